// On-screen texts of a window: stream text records and "DavuzAdezado" blocks taken from the
// player's analysis data, laid out and drawn over every frame by the draw handler and onto the
// pictures captured from the window ("CatchOnePicture"); the page's switch and the caption written
// onto a copy of a picture inside the folders a page may use, through the window library's off-screen images.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/tests/ScopedPageFileFolders.h"
#include "media/core/CPageWorker.h"
#include "media/core/tests/PageWorkerHold.h"
#include "media/overlays/COSDPlusCtrl.h"
#include "media/overlays/tests/OverlayHost.h"
#include "media/overlays/tests/TextRecorder.h"
#include "platform/Raster.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace {

using OverlayTesting::OverlayHost;
using OverlayTesting::Surfaces;
using OverlayTesting::TextRenderer;

class OSDTextTest : public OverlayHost {
  protected:
    // Texts go to a recording renderer, and the window is 800 x 600; the coordinates and font
    // sizes the tests of this fixture expect are worked out from that size.
    OSDTextTest() {
        surfaces_.render = &render_;
        display_->GetWindowRenderer.bind(&surfaces_, &Surfaces::Of);
        fakes_.screenRects[fakes_.selectedWindow] = wpRect{0, 0, 800, 600};
        ctrl_ = new Avcore::COSDPlusCtrl(&context_);
        RegisterObject(ctrl_);
        StartUp();
    }
    // An answer that is no boolean counts as false, so a missing reply cannot pass as a successful
    // switch.
    bool Enable(bool on) {
        Json::Value params;
        params["state"] = on;
        const Json::Value result = Call("SetOSDEnable", params);
        return result.isBool() && result.asBool();
    }
    // Null until the page has switched the texts on once. SendRecord, SendJson and Draw use the
    // result unchecked, so a test has to call Enable(true) before them.
    Avcore::COSDPlus* Overlay() { return ctrl_->OverlayOf(fakes_.selectedWindow); }
    // The position is given on a grid of 0 to 8191 over the window, not in pixels. The text goes
    // as bare bytes with its length and no terminator.
    void SendRecord(uint16_t x, uint16_t y, uint8_t size, uint32_t color, const std::string& text) {
        Avcore::StreamTextRecord record{};
        record.x = x;
        record.y = y;
        record.size = size;
        record.color = color;
        std::vector<char> data(text.begin(), text.end());
        Overlay()->OnAnalysisData(7, data.data(), 12, static_cast<long>(data.size()), 0, &record);
    }
    void SendJson(const std::string& text) {
        std::vector<char> data(text.begin(), text.end());
        // The buffer gets a terminator, but the length passed on does not count it.
        data.push_back('\0');
        Overlay()->OnAnalysisData(7, data.data(), 5, static_cast<long>(text.size()), 0, nullptr);
    }
    void Draw() {
        // Forgets the previous frame, so that render_.texts holds the texts of this draw only. A
        // failed ASSERT here ends the helper, not the test that called it.
        render_.texts.clear();
        ASSERT_TRUE(Overlay()->OnDraw(fakes_.selectedWindow, 0, Dc()));
    }

    TextRenderer render_;
    Surfaces surfaces_{};
    Avcore::COSDPlusCtrl* ctrl_ = nullptr;
};

// Both lines share one rectangle that starts in the middle of the window, 4095 of 8191. They
// differ in colour and in FontSize, which lets the test of the blocks tell which line's values
// were used.
constexpr const char* kBlock =
    R"({"Event":[{"Code":"DavuzAdezado","Data":{"Rect":[4095,0,8191,100],"TextAlign":1,)"
    R"("Description":[{"FontColor":[0,255,0,1],"FontSize":40,"Text":"first"},)"
    R"({"FontColor":[255,0,0,1],"FontSize":10,"Text":"second line"}]}}]})";

TEST_F(OSDTextTest, StreamRecordColourSpacingAndSizeIn800PixelWindow) {
    ASSERT_TRUE(Enable(true));
    SendRecord(0, 0, 50, 0x11223344u, "one\ntwo");
    Draw();
    ASSERT_EQ(render_.texts.size(), 2u);
    const auto& first = render_.texts[0];
    EXPECT_EQ(first.text, "one");
    // The record's colour has red in its top byte and alpha in its lowest: 0x11, 0x22, 0x33 and
    // 0x44 are 17, 34, 51 and 68.
    EXPECT_EQ(first.pen.red, 17.0f);
    EXPECT_EQ(first.pen.green, 34.0f);
    EXPECT_EQ(first.pen.blue, 51.0f);
    EXPECT_EQ(first.pen.alpha, 68.0f);
    // The size is in thousandths of the window's width: 800 * 50 / 1000 = 40.
    EXPECT_FLOAT_EQ(first.pen.size, 0.8f * 50);
    EXPECT_STREQ(first.pen.font, "Tahoma");
    // Even at y = 0 the first line starts one line spacing of 24 pixels down, and the second
    // follows 24 below it.
    EXPECT_EQ(first.corner.y, 24.0f);
    EXPECT_EQ(first.opposite.y - first.corner.y, 24.0f);
    EXPECT_EQ(render_.texts[1].corner.y - first.corner.y, 24.0f);
    // The recorder measures 10 pixels for a character, so the three letters of either line make
    // 30.
    EXPECT_EQ(first.opposite.x - first.corner.x, 30.0f);  // the widest line
    EXPECT_EQ(first.alignment, 0);
}

TEST_F(OSDTextTest, StreamTextIsPulledBackInsideTheWindow) {
    ASSERT_TRUE(Enable(true));
    SendRecord(8191, 8191, 30, 0xFFFFFFFFu, "abcdefghij");
    Draw();
    ASSERT_EQ(render_.texts.size(), 1u);
    // 8191 is the right edge, 800. Ten characters of 10 pixels need 100, so the text moves left to
    // 700.
    EXPECT_EQ(render_.texts[0].corner.x, 700.0f);
    EXPECT_EQ(render_.texts[0].corner.y, 580.0f + 24.0f);
}

TEST_F(OSDTextTest, BlocksAreDrawnAndRemovedByANullData) {
    ASSERT_TRUE(Enable(true));
    // The record and the block are kept apart: the record's text is drawn first, as texts[0], and
    // the block's two lines follow it.
    SendRecord(0, 0, 20, 0x000000FFu, "kept");
    SendJson(kBlock);
    Draw();
    ASSERT_EQ(render_.texts.size(), 3u);
    const auto& line = render_.texts[1];
    EXPECT_EQ(line.text, "first");
    EXPECT_STREQ(line.pen.font, "SimSun");
    // Block sizes are scaled by the window's width over 1333, unlike the records' thousandths, so
    // 40 becomes about 24.
    EXPECT_FLOAT_EQ(line.pen.size, 40.0f * 800 / 1333);
    EXPECT_EQ(line.pen.green, 255.0f);
    EXPECT_EQ(render_.texts[2].pen.red, 255.0f);
    // This line asks for FontSize 10, yet it is drawn in the size of the block's first line.
    EXPECT_FLOAT_EQ(render_.texts[2].pen.size, 40.0f * 800 / 1333);
    // TextAlign 1 in the block reaches the renderer as alignment 2, so the two numberings are not
    // the same.
    EXPECT_EQ(line.alignment, 2);
    EXPECT_FLOAT_EQ(line.corner.x, 800.0f * 4095 / 8191);
    // The lines of a block are 20 pixels apart, while those of a record are 24 apart.
    EXPECT_EQ(render_.texts[2].corner.y - line.corner.y, 20.0f);
    // A null Data removes the block alone; the record's text stays for the next frames.
    SendJson(R"({"Event":[{"Code":"DavuzAdezado","Data":null}]})");
    Draw();
    ASSERT_EQ(render_.texts.size(), 1u);
    EXPECT_EQ(render_.texts[0].text, "kept");
}

TEST_F(OSDTextTest, WideBlockStartsAtTheLeftAndBadEventsKeepTheBlock) {
    ASSERT_TRUE(Enable(true));
    const std::string wide(100, 'w');
    SendJson(R"({"Event":[{"Code":"DavuzAdezado","Data":{"Rect":[8000,0,8191,10],"TextAlign":0,)"
             R"("Description":[{"FontColor":[1,2,3,1],"FontSize":20,"Text":")" +
             wide + R"("}]}}]})");
    Draw();
    ASSERT_EQ(render_.texts.size(), 1u);
    // 100 characters take 1000 pixels, more than the window's 800. Pulling the text back from the
    // right edge would end at -200, so it stops at 0.
    EXPECT_EQ(render_.texts[0].corner.x, 0.0f);
    // In turn: no JSON, no event, an event with another code, a block without Description, one
    // with an empty Description, and a TextAlign too large for an int. None of them replaces or
    // removes the wide block sent before.
    for (
        const char* bad :
        {"not json", R"({"Event":[]})", R"({"Event":[{"Code":"Other","Data":null}]})",
         R"({"Event":[{"Code":"DavuzAdezado","Data":{"Rect":[0,0,1,1],"TextAlign":0}}]})",
         R"({"Event":[{"Code":"DavuzAdezado","Data":{"Rect":[0,0,1,1],"TextAlign":0,"Description":[]}}]})",
         R"({"Event":[{"Code":"DavuzAdezado","Data":{"Rect":[0,0,1,1],"TextAlign":5e30,"Description":[{}]}}]})"}) {
        SendJson(bad);
        Draw();
        EXPECT_EQ(render_.texts.size(), 1u) << bad;
    }
    // A packet without a length is not read, whatever its buffer holds.
    std::string unended = R"({"Event":[{"Code":"DavuzAdezado","Data":null}]})";
    Overlay()->OnAnalysisData(7, unended.data(), 5, 0, 0, nullptr);
    Draw();
    EXPECT_EQ(render_.texts.size(), 1u);
}

// A line's font size that is no unsigned number, or one past its range, is taken as 0.
TEST_F(OSDTextTest, AFontSizeOutOfRangeIsTakenAsNone) {
    ASSERT_TRUE(Enable(true));
    for (const char* size : {"-1", "1e20", "\"big\""}) {
        SendJson(
            std::string(R"({"Event":[{"Code":"DavuzAdezado","Data":{"Rect":[0,0,8191,100],"TextAlign":0,)") +
            R"("Description":[{"FontColor":[1,2,3,1],"FontSize":)" + size + R"(,"Text":"t"}]}}]})");
        Draw();
        // The line is not dropped for its bad size; its text is still handed to the renderer.
        ASSERT_EQ(render_.texts.size(), 1u) << size;
        EXPECT_EQ(render_.texts[0].pen.size, 0.0f) << size;
    }
}

TEST_F(OSDTextTest, EmptyRecordDataAndPlayerEndClearTheText) {
    ASSERT_TRUE(Enable(true));
    Avcore::StreamTextRecord record{};
    // A record that arrives without data leaves no text to draw, even though the record itself is
    // there.
    Overlay()->OnAnalysisData(7, nullptr, 12, 0, 0, &record);
    Draw();
    EXPECT_TRUE(render_.texts.empty());
    SendRecord(0, 0, 20, 0, "text");
    ASSERT_FALSE(fakes_.statusHandlers.empty());
    // The status handler is called directly with player 7, the number that SendRecord passes along
    // with its data. After the close the text is gone, though no new record came.
    fakes_.statusHandlers.back().second(fakes_.selectedWindow, 7, Partsdeck::IPlayerMgrSet::PlayerClosed,
                                        Partsdeck::IPlayerMgrSet::SubStateNone);
    Draw();
    EXPECT_TRUE(render_.texts.empty());
}

TEST_F(OSDTextTest, SwitchConnectsAndDisconnectsTheHandlers) {
    // Switching off before anything was switched on answers false and makes no overlay.
    EXPECT_FALSE(Enable(false));
    EXPECT_EQ(Overlay(), nullptr);
    ASSERT_TRUE(Enable(true));
    EXPECT_EQ(fakes_.draws.size(), 1u);
    EXPECT_EQ(fakes_.dataHandlers.size(), 1u);
    ASSERT_TRUE(Enable(false));
    EXPECT_TRUE(fakes_.draws.empty());
    EXPECT_TRUE(fakes_.dataHandlers.empty());
    // Switching off disconnects the handlers but keeps the overlay object, so only the first
    // switch-on has to make one.
    EXPECT_NE(Overlay(), nullptr);
}

TEST_F(OSDTextTest, PictureCaptionIsWrittenOnlyInsideTheStorageFolders) {
    Json::Value params;
    params["picSrc"] = "/etc/hostname";
    params["osdInfo"] = R"({"osd":"text"})";
    params["picDst"] = "/etc/overwritten.jpg";
    const Json::Value result = Call("PictureAddOSD", params);
    // The answer has to be a real boolean false; a call that got no answer at all must not pass as
    // a refusal.
    EXPECT_TRUE(result.isBool() && !result.asBool());
}

// Pictures through the window library stand-in: a folder of the test's own that the page may use, and the
// "CatchOnePicture" signal that the serial snapshot fires.
class OSDPictureTest : public OverlayHost {
  protected:
    // The colour of the source pictures. The same 10, 80, 200 is written out in WritePicture and
    // in the checks, so all of them have to change together.
    static constexpr platform::ColorRef kBase = platform::rgb(10, 80, 200);

    // The set-up is here and not in a constructor, as a skip or a failed ASSERT in SetUp keeps the
    // test body from running. TearDown still runs then, so it has to cope with members that were
    // never filled.
    void SetUp() override {
        if (!UseWindowLibrary()) {
            GTEST_SKIP() << "the window library is not built";
        }
        folder_ = OverlayTesting::MakeTempFolder("osd-picture");
        ASSERT_FALSE(folder_.empty());
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            folder_ + ".settings.json", std::vector<std::string>{folder_});
        registries_.Signals().RegisterSignal("CatchOnePicture", &catchOnePicture_);
        // Player 7 plays channel 2, which ties the window to the pictures captured from channel 2.
        fakes_.playChannels[7] = 2;
        MakePageWorker();
        ctrl_ = new Avcore::COSDPlusCtrl(&context_);
        RegisterObject(ctrl_);
        StartUp();
    }
    // A hook for the derived fixture, empty here. SetUp calls it before the control is made, and
    // since SetUp runs after construction the call reaches the override, which it would not do
    // from this class's constructor.
    virtual void MakePageWorker() {}
    void TearDown() override {
        // The overlays let go of the signal before it goes.
        registries_.ClearMethods();
        registries_.ClearInterfaces();
        pageFolders_.reset();
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_);
            // The settings file lies next to the folder, not in it, so removing the folder does
            // not take it along.
            std::filesystem::remove(folder_ + ".settings.json");
        }
    }

    // Writes a picture in the one colour kBase and returns its path, so that any other colour
    // found in it later comes from the code under test.
    std::string WritePicture(const std::string& name, int width, int height, bool jpeg) {
        const std::string path = folder_ + "/" + name;
        if (!jpeg) {
            platform::Raster raster(width, height);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    raster.setPixel(x, y, kBase);
                }
            }
            EXPECT_TRUE(raster.savePng(path));
            return path;
        }
        const Streamformat::Picture picture(width, height, Streamformat::Rgb{10, 80, 200});
        const std::vector<uint8_t> bytes = Streamformat::JpegCodec::Encode(picture, 95);
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete before its path is handed out.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The picture in a PNG or JPEG file; `jpeg` tells which it was.
    static platform::Raster ReadPicture(const std::string& path, bool* jpeg = nullptr) {
        std::ifstream file(path, std::ios::binary);
        // The extra parentheses keep this from being read as the declaration of a function.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
        platform::Raster raster;
        // FF D8 starts each JPEG file. The format is told by the content and not by the name, so a
        // .jpg file rewritten as a PNG would be noticed.
        const bool isJpeg = bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
        if (jpeg != nullptr) {
            *jpeg = isJpeg;
        }
        if (!isJpeg) {
            platform::Raster::loadPng(path, raster);
            return raster;
        }
        Streamformat::Picture picture;
        if (Streamformat::JpegCodec::Decode(bytes.data(), bytes.size(), picture)) {
            raster = platform::Raster(picture.Width(), picture.Height());
            for (int y = 0; y < picture.Height(); ++y) {
                for (int x = 0; x < picture.Width(); ++x) {
                    const Streamformat::Rgb rgb = picture.PixelAt(x, y);
                    raster.setPixel(x, y, platform::rgb(rgb.r, rgb.g, rgb.b));
                }
            }
        }
        return raster;
    }
    static bool Near(platform::ColorRef pixel, int r, int g, int b) {
        constexpr int kRoom = 48;  // what a JPEG picture needs
        // Each channel has to be less than 48 away: a red of 57 still counts as near 10, one of 58
        // does not.
        return std::abs(platform::redOf(pixel) - r) < kRoom &&
               std::abs(platform::greenOf(pixel) - g) < kRoom &&
               std::abs(platform::blueOf(pixel) - b) < kRoom;
    }
    // The pixels of a part of the picture near a colour.
    static int CountNear(const platform::Raster& raster, int left, int top, int right, int bottom, int r,
                         int g, int b) {
        int count = 0;
        // Right and bottom are exclusive, and the area is cut to the picture. An empty picture
        // counts 0, so a test that expects 0 checks the picture's width first.
        for (int y = std::max(top, 0); y < std::min(bottom, raster.height()); ++y) {
            for (int x = std::max(left, 0); x < std::min(right, raster.width()); ++x) {
                count += Near(raster.pixel(x, y), r, g, b) ? 1 : 0;
            }
        }
        return count;
    }

    Avcore::COSDPlusCtrl* ctrl_ = nullptr;
    Foundation::CSignal4<int, const char*, int, int> catchOnePicture_;
    std::string folder_;
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
};

TEST_F(OSDPictureTest, CapturedPictureOfTheWindowGetsItsTextsAndKeepsItsPicture) {
    Json::Value params;
    params["state"] = true;
    ASSERT_TRUE(Call("SetOSDEnable", params).asBool());
    Avcore::COSDPlus* overlay = ctrl_->OverlayOf(fakes_.selectedWindow);
    ASSERT_NE(overlay, nullptr);
    Avcore::StreamTextRecord record{};
    // 255 is the most the 8-bit size can hold, which makes the letters about 82 pixels high on a
    // picture 320 wide.
    record.size = 255;
    record.color = 0xFF0000FFu;
    std::string text = "AB";
    overlay->OnAnalysisData(7, text.data(), 12, static_cast<long>(text.size()), 0, &record);
    std::string block =
        R"({"Event":[{"Code":"DavuzAdezado","Data":{"Rect":[4095,6000,8191,8191],"TextAlign":0,)"
        R"("Description":[{"FontColor":[0,255,0,1],"FontSize":40,"Text":"CD"}]}}]})";
    overlay->OnAnalysisData(7, block.data(), 5, static_cast<long>(block.size()), 0, nullptr);
    // The same texts are expected on both pictures, so a capture must not use them up.
    for (bool jpeg : {false, true}) {
        const std::string path = WritePicture(jpeg ? "snap.jpg" : "snap.png", kWidth, kHeight, jpeg);
        catchOnePicture_.Emit(5, path.c_str(), kWidth, kHeight);  // another channel's picture
        // Each pixel still has the base colour, so a picture of a channel the window does not show
        // was left alone.
        EXPECT_EQ(CountNear(ReadPicture(path), 0, 0, kWidth, kHeight, 10, 80, 200), kWidth * kHeight) << jpeg;
        catchOnePicture_.Emit(2, path.c_str(), kWidth, kHeight);
        bool stillJpeg = false;
        const platform::Raster picture = ReadPicture(path, &stillJpeg);
        ASSERT_EQ(picture.width(), kWidth);
        EXPECT_EQ(stillJpeg, jpeg) << "the file keeps its format";
        // The record's text from the top left (a font of 320 x 255 / 1000, 9 px down), the block's
        // at the grid point (4095, 6000) in its unscaled size, the picture round them.
        EXPECT_GT(CountNear(picture, 0, 9, 140, 100, 255, 0, 0), 400) << jpeg;
        // 4095 of 8191 is x = 160 on a width of 320, and 6000 of 8191 is y = 176 on a height of
        // 240; the area counted surrounds that point.
        EXPECT_GT(CountNear(picture, 150, 170, 240, 230, 0, 255, 0), 100) << jpeg;
        // No red to the right of x = 150 shows that the record's text stays at the left and was
        // not stretched over the picture.
        EXPECT_EQ(CountNear(picture, 150, 0, kWidth, 160, 255, 0, 0), 0) << jpeg;
        EXPECT_TRUE(Near(picture.pixel(300, 5), 10, 80, 200)) << jpeg;
        EXPECT_TRUE(Near(picture.pixel(5, 230), 10, 80, 200)) << jpeg;
    }
}

TEST_F(OSDPictureTest, CaptionIsWrittenOntoACopyInAPageFolder) {
    // 64 x 36 has the same shape as 1920 x 1080, so the source grows by 30 in both directions and
    // leaves no border.
    const std::string source = WritePicture("source.png", 64, 36, false);
    const std::string copy = folder_ + "/captioned.png";
    Json::Value params;
    params["picSrc"] = source;
    params["osdInfo"] = R"({"osd":"Gate"})";
    params["picDst"] = copy;
    ASSERT_TRUE(Call("PictureAddOSD", params).asBool());
    const platform::Raster picture = ReadPicture(copy);
    ASSERT_EQ(picture.width(), 1920);
    ASSERT_EQ(picture.height(), 1080);
    EXPECT_TRUE(Near(picture.pixel(100, 1000), 10, 80, 200)) << "the source scaled over the whole picture";
    // White text of size 116, 30 px from the top and right edges.
    EXPECT_GT(CountNear(picture, 1300, 30, 1890, 200, 255, 255, 255), 1000);
    // This area ends before row 29 and the next one starts at column 1891. Row 29 and column 1890
    // belong to no count, so a smoothed letter edge there fails nothing.
    EXPECT_EQ(CountNear(picture, 1300, 0, 1920, 29, 255, 255, 255), 0);
    EXPECT_EQ(CountNear(picture, 1891, 0, 1920, 1080, 255, 255, 255), 0);
    EXPECT_EQ(CountNear(picture, 0, 0, 1200, 1080, 255, 255, 255), 0);
    // A source that is no picture: the fetch fails, and so does the call; nothing is written.
    params["picSrc"] = folder_ + "/missing.png";
    params["picDst"] = folder_ + "/second.png";
    EXPECT_FALSE(Call("PictureAddOSD", params).asBool());
    // The failed call must not leave a partly made picture at the destination.
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/second.png"));
}

// With the page's worker: the picture is read, captioned and written there, and the page hears once
// it was written; a call refused is answered at once.
class OSDPictureLaterTest : public OSDPictureTest {
  protected:
    void MakePageWorker() override { pageWorker_ = RegisterPageWorker(); }
    void TearDown() override {
        // Nothing is handed to the test's queue once it is gone.
        if (pageWorker_ != nullptr) {
            pageWorker_->Close();
        }
        // The base part removes the folder the worker writes to, so it comes after the close.
        OSDPictureTest::TearDown();
    }
    // Hides the base's Send, hence the qualified call below. It returns the number of the request
    // without waiting; Reply and ResultOnceSettled look up the answer by that number.
    int Send(const std::string& source, const std::string& copy) {
        Json::Value params;
        params["picSrc"] = source;
        params["osdInfo"] = R"({"osd":"Gate"})";
        params["picDst"] = copy;
        return OverlayHost::Send("PictureAddOSD", params);
    }
    Avcore::CPageWorker* pageWorker_ = nullptr;
    AvcoreTesting::PageWorkerHold hold_;
};

TEST_F(OSDPictureLaterTest, TheCaptionIsWrittenOnTheWorkerAndAnswersOnceWritten) {
    const std::string source = WritePicture("source.png", 64, 36, false);
    const std::string copy = folder_ + "/captioned.png";
    // The worker is held, so the caption cannot be written before the checks below have looked at
    // the state in between.
    ASSERT_TRUE(hold_.Hold(*pageWorker_));
    const int id = Send(source, copy);
    // The answer comes while the worker is still held, so the folder check cannot depend on the
    // worker.
    EXPECT_EQ(Reply(Send("/etc/hostname", copy))["result"], false) << "refused at once, nothing read";
    // The accepted request has no answer yet; it gets one only after the picture was written.
    EXPECT_TRUE(Reply(id).isNull());
    EXPECT_FALSE(std::filesystem::exists(copy)) << "nothing written on the component thread";
    hold_.Release();
    EXPECT_EQ(ResultOnceSettled(id), true);
    const platform::Raster picture = ReadPicture(copy);
    ASSERT_EQ(picture.width(), 1920);
    EXPECT_GT(CountNear(picture, 1300, 30, 1890, 200, 255, 255, 255), 1000) << "the caption";
    // This source lies inside the page's folder and passes the folder check, so the failure comes
    // from reading it on the worker and is reported later.
    EXPECT_EQ(ResultOnceSettled(Send(folder_ + "/missing.png", folder_ + "/second.png")), false);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/second.png"));
    EXPECT_EQ(ResultOnceSettled(Send(source, folder_ + "/no-folder/third.png")), false)
        << "a file that cannot be written is no picture written";
}

TEST_F(OSDPictureLaterTest, APageThatClosedWhileTheCaptionWaitedHearsNothing) {
    const std::string source = WritePicture("source.png", 64, 36, false);
    ASSERT_TRUE(hold_.Hold(*pageWorker_));
    const int id = Send(source, folder_ + "/captioned.png");
    // The close has to come before the release, so that the caption is still waiting when its page
    // goes.
    pageWorker_->Close();
    hold_.Release();
    // That no answer comes can only be seen by waiting, so the wait is cut to 100 ms, and null
    // means that nothing arrived in that time.
    EXPECT_TRUE(ResultOnceSettled(id, std::chrono::milliseconds(100)).isNull());
}

}  // namespace
