// The stream-carried on-screen display: both layouts of the stream data read into items (shown bit,
// empty texts, the pointer form's count kept to 23), lines wrapped at UTF-8 character boundaries,
// the window entry's switches, and its draws over a port of the play library that has shown a frame
// (placement above the bottom edge, the shadow pass, the product fields that wrap).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "media/overlays/COSDSvacCtrl.h"
#include "media/overlays/CSvacOsdWindow.h"
#include "media/overlays/tests/OverlayHost.h"
#include "media/overlays/tests/TextRecorder.h"
#include "media/players/PlayLibrary.h"
#include "sdkshelf/reelcast/tests/ReelcastFixture.h"
#include "sdkshelf/streamformat/OsdRecords.h"

namespace {

using Avcore::CSvacOsdWindow;
using Avcore::SvacOsdItem;
using Avcore::SvacStreamRecord;

// Copies the bytes with memcpy because the records put values at unaligned offsets: the first text
// pointer of the pointer form lies at 2460 + 24 = 2484, which is not a multiple of 8. Nothing
// checks the range, so offset + sizeof(T) must stay within data.
template <class T>
void Write(std::vector<char>& data, size_t offset, T value) {
    std::memcpy(data.data() + offset, &value, sizeof(T));
}

// One item of the item form.
void PutItem(std::vector<char>& data, size_t item, uint8_t flags, const char* text, uint16_t x, uint16_t y) {
    // Fields are addressed from the start of their own item, so item 1 begins kItemSize bytes into
    // the block. The buffer must already hold item + 1 whole items.
    const size_t base = item * CSvacOsdWindow::kItemSize;
    data[base] = static_cast<char>(flags);
    data[base + 175795] = 1;
    data[base + 175796] = 24;
    // y comes before x in the layout, the reverse of the parameter order.
    Write<uint16_t>(data, base + 175798, y);
    Write<uint16_t>(data, base + 175800, x);
    // The terminating zero is not copied; the text ends because the caller's buffer was filled
    // with zeros.
    std::memcpy(data.data() + base + 175808, text, std::strlen(text));
}

// Two items go in and one comes out: flags 8 marks a shown item, while flags 4 leaves the second
// one out although it has text. The shown text is split at its newline into two lines.
TEST(SvacOsdData, ItemFormTakesOnlyShownItemsWithText) {
    std::vector<char> data(2 * CSvacOsdWindow::kItemSize, 0);
    PutItem(data, 0, 8, "line one\nline two", 100, 200);
    PutItem(data, 1, 4, "hidden", 1, 2);
    std::vector<SvacOsdItem> items;
    ASSERT_TRUE(CSvacOsdWindow::ParseStreamData(
        SvacStreamRecord{1, static_cast<int32_t>(data.size()), data.data()}, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].lineCount, 2);
    EXPECT_STREQ(items[0].lines[0], "line one");
    EXPECT_STREQ(items[0].lines[1], "line two");
    EXPECT_EQ(items[0].x, 100);
    EXPECT_EQ(items[0].y, 200);
    EXPECT_EQ(items[0].fontSize, 24);
    EXPECT_EQ(items[0].alignment, 1);
    // Not a whole number of items: not read.
    EXPECT_FALSE(CSvacOsdWindow::ParseStreamData(SvacStreamRecord{1, 1000, data.data()}, items));
}

// The block is filled with 'a', so strlen can give 248 only if the parser ended the line itself
// instead of looking for a zero in the data. The other fields hold filler too, which is why they
// are not checked.
TEST(SvacOsdData, ItemTextIsReadOnlyWithinItsItem) {
    std::vector<char> data(CSvacOsdWindow::kItemSize, 'a');  // no terminating zero anywhere
    data[0] = 8;
    std::vector<SvacOsdItem> items;
    ASSERT_TRUE(CSvacOsdWindow::ParseStreamData(
        SvacStreamRecord{1, static_cast<int32_t>(data.size()), data.data()}, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(std::strlen(items[0].lines[0]), 248u);
}

// The count is a 32-bit value at 2448 and the records follow from 2460, 36 bytes each. Room for 23
// of them ends at 2460 + 23 * 36 = 3288, exactly the length passed in, so a larger count would
// read past the block.
TEST(SvacOsdData, PointerFormCountIsKeptToTheBlock) {
    std::vector<char> data(CSvacOsdWindow::kPointerFormLength, 0);
    const char* text = "osd";
    for (int i = 0; i < CSvacOsdWindow::kMaxRecords; ++i) {
        const size_t base = 2460 + 36 * static_cast<size_t>(i);
        // Each record's x is its own index, so a parsed item tells which record it came from.
        Write<int32_t>(data, base + 16, i);
        Write<const char*>(data, base + 24, text);
    }
    struct Case {
        int32_t count;
        size_t items;
    };
    for (const Case& c : {Case{0, 0}, Case{1000, 23}, Case{-5, 0}, Case{2, 2}}) {
        Write<int32_t>(data, 2448, c.count);
        // The list starts with three items so that a count of 0 or -5 also proves that earlier
        // items are dropped, not merely that none are added.
        std::vector<SvacOsdItem> items(3);
        ASSERT_TRUE(CSvacOsdWindow::ParseStreamData(SvacStreamRecord{13, 3288, data.data()}, items));
        EXPECT_EQ(items.size(), c.items) << c.count;
    }
    // With a count of 2 and no text pointer in record 0, the one item left must be record 1,
    // recognised by its x of 1.
    Write<const char*>(data, 2460 + 24, nullptr);
    Write<int32_t>(data, 2448, 2);
    std::vector<SvacOsdItem> items;
    ASSERT_TRUE(CSvacOsdWindow::ParseStreamData(SvacStreamRecord{13, 3288, data.data()}, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].x, 1);
}

// Each byte measures 10 pixels.
struct ByteWidths {
    float Width(const std::string& text) { return 10.0f * static_cast<float>(text.size()); }
};

// Widths follow bytes, so cutting by width alone could end a piece inside a character. Five bytes
// measure 50 px and stay whole; in the long line two characters take 60 px, and a third would make
// 90, which is already too wide once the unit is taken into account.
TEST(SvacOsdData, WrappingKeepsMultiByteCharactersWhole) {
    ByteWidths widths;
    const CSvacOsdWindow::Measure measure(&widths, &ByteWidths::Width);
    EXPECT_EQ(CSvacOsdWindow::WrapLine("short", 100, 10, measure), std::vector<std::string>{"short"});
    // Three-byte characters (30 px each) in a 100 px window with a unit of 10: two per line.
    const std::string line = "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B\xE4\xBA\x94";
    const auto pieces = CSvacOsdWindow::WrapLine(line, 100, 10, measure);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], "\xE4\xB8\x80\xE4\xBA\x8C");
    EXPECT_EQ(pieces[1], "\xE4\xB8\x89\xE5\x9B\x9B");
    EXPECT_EQ(pieces[2], "\xE4\xBA\x94");
    // A character cut at the end of the text stays as it is.
    const auto cut = CSvacOsdWindow::WrapLine("abcdefghij\xE4\xB8", 100, 10, measure);
    // The text ends after two bytes of a three-byte character. The last piece must still end with
    // the second of them, so the incomplete character is neither dropped nor read beyond the text.
    EXPECT_EQ(cut.back().back(), '\xB8');
}

// Creates the control and registers it with the host before StartUp() runs. The fixture keeps a
// plain pointer and does not delete the control itself.
class SvacOsdCtrlTest : public OverlayTesting::OverlayHost {
  protected:
    SvacOsdCtrlTest() {
        ctrl_ = new Avcore::COSDSvacCtrl(&context_);
        RegisterObject(ctrl_);
        StartUp();
    }
    Avcore::COSDSvacCtrl* ctrl_ = nullptr;
};

// Follows one window entry through its switches: playing turns it on and connects one draw
// handler, the encoding of a demuxed frame turns it off or on again, and closing the player turns
// it off and leaves no items.
TEST_F(SvacOsdCtrlTest, PlayingSwitchesOnAndOtherEncodingsOff) {
    const int node = fakes_.selectedWindow;
    ctrl_->OnPlayerStatus(node, 7, Partsdeck::IPlayerMgrSet::PlayerPlaying,
                          Partsdeck::IPlayerMgrSet::SubStateNone);
    CSvacOsdWindow* window = ctrl_->WindowOf(node);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsOn());
    EXPECT_EQ(fakes_.draws.size(), 1u);
    // The element at index 2 is what decides here: 4 switches the entry off and removes its draw
    // handler, and 13 set in the same array switches it on again.
    int32_t frame[4] = {1, 0, 4, 0};
    int32_t extra[8] = {};
    window->OnDemuxFrame(frame, extra);
    EXPECT_FALSE(window->IsOn());
    EXPECT_TRUE(fakes_.draws.empty());
    frame[2] = 13;
    window->OnDemuxFrame(frame, extra);
    EXPECT_TRUE(window->IsOn());
    ctrl_->OnPlayerStatus(node, 7, Partsdeck::IPlayerMgrSet::PlayerClosed,
                          Partsdeck::IPlayerMgrSet::SubStateNone);
    EXPECT_FALSE(window->IsOn());
    EXPECT_TRUE(window->Items().empty());
}

// Draws of a window entry: the play library stand-in answers the video size of a port that showed
// a frame as big as the window, so item pixels are window pixels; texts go to a recorder.
class SvacOsdDrawTest : public SvacOsdCtrlTest {
  protected:
    // Brings a port to the point where it can answer a picture size. The steps build on each
    // other: the port is taken first, its mode is set before the stream is opened, and the frame
    // is queued before playing starts.
    void SetUp() override {
        surfaces_.render = &render_;
        display_->GetWindowRenderer.bind(&surfaces_, &OverlayTesting::Surfaces::Of);
        ASSERT_EQ(Avcore::Reel::GetFreePort(&context_, &port_), 1);
        ASSERT_EQ(Avcore::Reel::SetStreamOpenMode(&context_, port_, ReelcastApi::kStreamModeFile), 1);
        ASSERT_EQ(Avcore::Reel::OpenStream(&context_, port_, nullptr, 0, 1 << 20), 1);
        const std::vector<uint8_t> frame = ReelcastTesting::VideoFrame(1, 1000, kWidth, kHeight);
        ASSERT_EQ(Avcore::Reel::InputData(&context_, port_, reinterpret_cast<const char*>(frame.data()),
                                          static_cast<int>(frame.size())),
                  1);
        ASSERT_EQ(Avcore::Reel::Play(&context_, port_, 0), 1);
        char size[24] = {};
        int returned = 0;
        // The size is not there as soon as Play returns, so it is polled for. Without this wait a
        // draw could come too early and fail for lack of a video size.
        ASSERT_TRUE(ReelcastTesting::WaitUntil([&] {
            return Avcore::Reel::QueryInfo(&context_, port_, ReelcastApi::kQueryPictureSize, size, 24,
                                           &returned) != 0;
        }));
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when there may be no port to give
        // back.
        if (port_ > 0) {
            Avcore::Reel::Stop(&context_, port_);
            Avcore::Reel::CloseStream(&context_, port_);
            Avcore::Reel::ReleasePort(&context_, port_);
        }
    }
    // Status 2 for the selected window, then one block of text records as the player hands it on.
    CSvacOsdWindow* PlayWithText(int x, int y, int size, const std::string& text) {
        const int node = fakes_.selectedWindow;
        ctrl_->OnPlayerStatus(node, 7, Partsdeck::IPlayerMgrSet::PlayerPlaying,
                              Partsdeck::IPlayerMgrSet::SubStateNone);
        CSvacOsdWindow* window = ctrl_->WindowOf(node);
        // The block is a local and its record merely points at the caller's text, so both may be
        // gone when the draw handler runs later. The entry has to take over what it needs during
        // OnStreamData.
        ReelcastApi::OsdTextBlock block{};
        block.count = 1;
        block.records[0].x = x;
        block.records[0].y = y;
        block.records[0].fontSize = size;
        block.records[0].text = text.c_str();
        const SvacStreamRecord record{13, static_cast<int32_t>(sizeof(block)),
                                      reinterpret_cast<const char*>(&block)};
        window->OnStreamData(7, port_, const_cast<SvacStreamRecord*>(&record), 0);
        return window;
    }
    // One frame through the draw handler the entry connected.
    bool DrawConnected() {
        // Earlier texts are removed so that the recorder holds this frame alone and its indexes
        // start at 0.
        render_.texts.clear();
        // EXPECT is used because the ASSERT macros cannot be used in a function that returns a
        // value; the check for an empty list below therefore still has to protect back().
        EXPECT_EQ(fakes_.draws.size(), 1u);
        return !fakes_.draws.empty() && fakes_.draws.back().second(fakes_.selectedWindow, port_, Dc());
    }

  public:
    // Answers the same port for any window. It is public because a test class derived from this
    // one may not form &SvacOsdDrawTest::PortOf for a protected member.
    int PortOf(int) { return port_; }

  protected:
    OverlayTesting::TextRenderer render_;
    OverlayTesting::Surfaces surfaces_{};
    int port_ = 0;
};

// Three lines need 16 + 16 + 20 = 52 px, so starting at kHeight - 10 they would run 42 px past the
// bottom. They are moved up as one block instead: the last line spans kHeight - 22 to kHeight - 2,
// which puts the first at kHeight - 54.
TEST_F(SvacOsdDrawTest, TextPassingTheBottomEndsTwoPixelsAboveItWithAShadowFirst) {
    PlayWithText(10, kHeight - 10, 16, "one\ntwo\nsix");
    ASSERT_TRUE(DrawConnected());
    ASSERT_EQ(render_.texts.size(), 6u);  // each line in black, then in white
    for (size_t i = 0; i < 6; i += 2) {
        // Even entries are the black pass and odd ones the white pass. Black takes the item's
        // position itself, and white goes one pixel right and down; black must come first because
        // later drawing covers earlier drawing.
        const auto& shadow = render_.texts[i];
        const auto& line = render_.texts[i + 1];
        EXPECT_EQ(shadow.text, line.text);
        EXPECT_EQ(shadow.pen.red + shadow.pen.green + shadow.pen.blue, 0.0f);
        EXPECT_EQ(line.pen.red + line.pen.green + line.pen.blue, 3 * 255.0f);
        EXPECT_EQ(line.pen.alpha, 1.0f);
        EXPECT_STREQ(line.pen.font, "DroidSerif");
        EXPECT_FLOAT_EQ(line.pen.size, 16.0f);
        EXPECT_EQ(line.corner.x, shadow.corner.x + 1);
        EXPECT_EQ(line.corner.y, shadow.corner.y + 1);
        EXPECT_EQ(shadow.corner.x, 10.0f);
        EXPECT_EQ(shadow.alignment, 0);
    }
    // Lines step by the size (16); the last is as high as its text (20) and ends 2 px above the bottom.
    EXPECT_EQ(render_.texts[2].corner.y - render_.texts[0].corner.y, 16.0f);
    EXPECT_EQ(render_.texts[4].opposite.y, kHeight - 2.0f);
    EXPECT_EQ(render_.texts[4].opposite.y - render_.texts[4].corner.y, 20.0f);
}

// The line measures 15 * 30 = 450 px. For the two wrapping product fields nine characters (270 px,
// 27 bytes) make the first piece and the other six (18 bytes) the second; a different field leaves
// all 45 bytes in one piece, wider than the window.
TEST_F(SvacOsdDrawTest, CameraAndZoraProductFieldsWrapWideLinesAtCharacterBoundaries) {
    // Fifteen three-byte characters of 30 px in a 320-px window; "1" is 10 px wide.
    std::string line;
    for (int i = 0; i < 15; ++i) {
        line += "\xE4\xB8\x80";
    }
    struct Case {
        const char* productField;
        std::vector<size_t> pieceBytes;
    };
    for (const Case& c : {Case{"Camera", {27, 18}}, Case{"ZORA", {27, 18}}, Case{"Other", {45}}}) {
        fakes_.productField = c.productField;
        CSvacOsdWindow* window = PlayWithText(0, 0, 16, line);
        ASSERT_TRUE(DrawConnected()) << c.productField;
        ASSERT_EQ(render_.texts.size(), 2 * c.pieceBytes.size()) << c.productField;
        std::string joined;
        for (size_t i = 0; i < c.pieceBytes.size(); ++i) {
            // The odd entry of each pair is the white text, so a piece is counted once and not
            // again for its shadow.
            const std::string& piece = render_.texts[2 * i + 1].text;
            EXPECT_EQ(piece.size(), c.pieceBytes[i]) << c.productField;
            EXPECT_EQ(static_cast<unsigned char>(piece.front()), 0xE4u) << "starts with a whole character";
            joined += piece;
        }
        // Joined again, the pieces must give the whole line, so no byte is lost or repeated at a
        // cut.
        EXPECT_EQ(joined, line) << c.productField;
        if (c.pieceBytes.size() > 1) {
            EXPECT_EQ(render_.texts[0].corner.x, 10.0f) << "kept one unit from the left edge";
        }
        // Closing switches the entry off before the next product field is tried, so each case
        // begins with its own switch-on.
        ctrl_->OnPlayerStatus(fakes_.selectedWindow, 7, Partsdeck::IPlayerMgrSet::PlayerClosed,
                              Partsdeck::IPlayerMgrSet::SubStateNone);
        EXPECT_FALSE(window->IsOn());
    }
}

// The entry is on and has a text, so the missing picture size of port 509 is what makes the
// handler answer false.
TEST_F(SvacOsdDrawTest, WithoutAVideoSizeNothingIsDrawn) {
    PlayWithText(0, 0, 16, "text");
    render_.texts.clear();
    ASSERT_FALSE(fakes_.draws.empty());
    EXPECT_FALSE(fakes_.draws.back().second(fakes_.selectedWindow, 509, Dc()))
        << "a port that showed nothing";
    EXPECT_TRUE(render_.texts.empty());
}

// The player hands the port's decode information on as stream data, as the window players do.
void ForwardDecodeInfo(int, const ReelcastApi::DecodeInfo* info, void* user, int) {
    static_cast<CSvacOsdWindow*>(user)->OnStreamData(7, 0, const_cast<ReelcastApi::DecodeInfo*>(info), 0);
}

// Sets the encoding in the header and lets the writer join it to the unchanged payload. Timestamps
// go on from the frame fed in SetUp, 40 ms apart: sequence 2 gives 1040 and sequence 3 gives 1080.
std::vector<uint8_t> FrameOfEncoding(uint32_t sequence, int encoding) {
    std::vector<uint8_t> frame = ReelcastTesting::VideoFrame(sequence, 1000 + 40 * (sequence - 1), 320, 240);
    Streamformat::FrameHeader header{};
    std::memcpy(&header, frame.data(), sizeof(header));
    Streamformat::SetVideoEncoding(header, encoding);
    return Streamformat::FrameWriter::Write(
        header, std::vector<uint8_t>(frame.begin() + sizeof(header), frame.end()));
}

// Runs the whole path from bytes fed into the port to recorded draws: the decode callback brings
// the encoding, an on-screen display frame brings the text, and a later frame of encoding 4 ends
// both.
TEST_F(SvacOsdDrawTest, FramesOfThePortSwitchTheDisplayAndBringTheTexts) {
    players_->GetPlayPort.bind(this, &SvacOsdDrawTest::PortOf);
    const int node = fakes_.selectedWindow;
    ctrl_->OnPlayerStatus(node, 7, Partsdeck::IPlayerMgrSet::PlayerPlaying,
                          Partsdeck::IPlayerMgrSet::SubStateNone);
    CSvacOsdWindow* window = ctrl_->WindowOf(node);
    ASSERT_EQ(Avcore::Reel::SetDecInfoCallBack(&context_, port_, &ForwardDecodeInfo, window), 1);
    // A failed ASSERT in here leaves the lambda, not the test.
    auto feed = [&](const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(Avcore::Reel::InputData(&context_, port_, reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<int>(bytes.size())),
                  1);
    };
    feed(FrameOfEncoding(2, 13));
    Streamformat::FrameHeader header{};
    header.kind = Streamformat::kFrameOsd;
    // Sequence and timestamp are those of the video frame fed just before, so the text belongs to
    // that picture.
    header.sequence = 2;
    header.streamType = Streamformat::kOsdTextRecords;
    header.timestampMs = 1040;
    feed(Streamformat::FrameWriter::Write(header,
                                          Streamformat::WriteOsdTexts({{0, 20, 30, 40, "from the port"}})));
    // Feeding only hands over bytes; the item appears once the port has played that far, hence the
    // wait.
    ASSERT_TRUE(ReelcastTesting::WaitUntil([&] { return window->Items().size() == 1; }));
    EXPECT_TRUE(window->IsOn());
    ASSERT_TRUE(DrawConnected());
    ASSERT_EQ(render_.texts.size(), 2u);
    EXPECT_EQ(render_.texts[1].text, "from the port");
    EXPECT_EQ(render_.texts[0].corner.x, 30.0f);
    feed(FrameOfEncoding(3, 4));
    ASSERT_TRUE(ReelcastTesting::WaitUntil([&] { return !window->IsOn(); }));
    EXPECT_TRUE(window->Items().empty());
    // The switch-off came from playback and not from a direct call of the test, so the handler
    // list is read under its mutex.
    std::lock_guard<std::mutex> lock(fakes_.drawMutex);
    EXPECT_TRUE(fakes_.draws.empty());
}

}  // namespace
