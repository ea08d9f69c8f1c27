// The statistic picture mixers over a video window: made by name, fed the device's packets, composed
// on their worker over a grabbed frame and shown through the shape-element set. The play library's
// grab is a fake that answers a flat grey frame; the drawing surface is the window library
// stand-in's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "media/analytics/CHeatMapDataHandler.h"
#include "media/analytics/CHumanTrackDataHandler.h"
#include "media/analytics/CPicMixFactory.h"
#include "media/analytics/HeatMapImage.h"
#include "media/analytics/tests/FlatFrame.h"
#include "media/overlays/tests/OverlayHost.h"
#include "platform/RunFolder.h"

namespace {

using OverlayTesting::OverlayHost;

constexpr int kPictureWidth = 160;
constexpr int kPictureHeight = 120;
constexpr std::uint8_t kFrameGrey = 90;
constexpr auto FakeGrab = &AnalyticsTesting::FlatFrameGrab<kFrameGrey>;

// Packet bytes as the device lays them out.
struct PacketWriter {
    // The packet starts as a zeroed 32-byte header, and Append puts the records behind it. Header
    // fields that a test does not set stay 0.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(32, 0);
    // Writes the low count bytes of value at the given offset, lowest byte first, growing the
    // packet when needed: 320 in two bytes becomes 0x40, 0x01. The count must not exceed 4, as a
    // shift by 32 or more is undefined for this type.
    void Put(std::size_t at, std::uint32_t value, int count) {
        if (bytes.size() < at + static_cast<std::size_t>(count)) {
            bytes.resize(at + static_cast<std::size_t>(count), 0);
        }
        for (int i = 0; i < count; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
    void Append(std::uint32_t value) { Put(bytes.size(), value, 4); }
};

// Builds a heat packet: the announced total of lines at 8, the lines carried here at 12, then
// columns and rows as 16-bit values at 16 and 18. With no lines it is a bare header, which the
// tests send as the end of the data.
std::vector<std::uint8_t> HeatPacket(std::uint32_t total, int columns, int rows,
                                     const std::vector<std::vector<std::int32_t>>& lines) {
    PacketWriter w;
    w.Put(8, total, 4);
    w.Put(12, static_cast<std::uint32_t>(lines.size()), 4);
    w.Put(16, static_cast<std::uint32_t>(columns), 2);
    w.Put(18, static_cast<std::uint32_t>(rows), 2);
    for (const auto& line : lines) {
        // Each line opens with eight bytes before its values, so a line of two columns takes 16
        // bytes. The size arithmetic in the tests below relies on this.
        w.Append(0);
        w.Append(0);
        for (std::int32_t v : line) {
            w.Append(static_cast<std::uint32_t>(v));
        }
    }
    return w.bytes;
}

// Builds a track packet with the same header layout, holding the picture size that the coordinates
// refer to in place of the grid size. Each record is an id, a point count and then four bytes a
// point.
std::vector<std::uint8_t> TrackPacket(std::uint32_t total, int width, int height,
                                      const std::vector<std::vector<std::pair<int, int>>>& tracks) {
    PacketWriter w;
    w.Put(8, total, 4);
    w.Put(12, static_cast<std::uint32_t>(tracks.size()), 4);
    w.Put(16, static_cast<std::uint32_t>(width), 2);
    w.Put(18, static_cast<std::uint32_t>(height), 2);
    std::uint32_t id = 1;
    for (const auto& track : tracks) {
        w.Append(id++);
        w.Append(static_cast<std::uint32_t>(track.size()));
        for (auto [x, y] : track) {
            // Both coordinates pass through 16 bits first, so the sign bits of a negative y cannot
            // spill into x. The point (-2, 10) becomes 0xFFFE000A.
            w.Append((static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) << 16) |
                     static_cast<std::uint16_t>(y));
        }
    }
    return w.bytes;
}

// Sets a mixer over the selected window with a faked frame grab, picture size, storage folder and
// display call. Tests feed packets through process(), wait for the mixer's worker, and only then
// read the status events and the recorded paths. Clearing grabWorks_ or sizeKnown_ makes that one
// step fail.
class PicMixerTest : public OverlayHost {
  protected:
    void SetUp() override {
        windowLibrary_ = UseWindowLibrary();
        // Saved after UseWindowLibrary(), so the fallback in Resolve is the resolver that is in
        // place once the window library has been set up.
        resolve_ = context_.ResolveFunction;
        context_.ResolveFunction.bind(this, &PicMixerTest::Resolve);
        players_->GetPictureSize.bind(this, &PicMixerTest::PictureSize);
        shapes_ = RegisterEmpty<Partsdeck::IShapeEleDrawSet>();
        shapes_->DrawImageShape.bind(this, &PicMixerTest::Shown);
        customer_->GetStoragePath.bind(this, &PicMixerTest::StoragePath);
        files_->DeleteFile.bind(this, &PicMixerTest::Delete);
        translations_ = RegisterEmpty<Partsdeck::ITranslationTableSet>();
        translations_->Translate.bind(this, &PicMixerTest::Translate);
        node_ = fakes_.selectedWindow;
    }

    void* Resolve(const char* module, const char* name) {
        if (std::string(name == nullptr ? "" : name) == "REEL_GetPicBMPEx") {
            // With grabWorks_ off the name resolves to null and is not passed on, so the play
            // library looks as if it lacked the function.
            return grabWorks_ ? reinterpret_cast<void*>(FakeGrab) : nullptr;
        }
        return resolve_(module, name);
    }
    int PictureSize(int, int* w, int* h) {
        *w = kPictureWidth;
        *h = kPictureHeight;
        // The sizes are filled in even when the result is 0, so a mixer has to go by the result
        // and not by the numbers.
        return sizeKnown_ ? 1 : 0;
    }
    void Shown(const char* path, int) {
        shownPaths_.push_back(path);
        // Whether the file exists is noted during the call, because the heat mixer deletes its
        // temporary picture after showing it.
        shownExisted_.push_back(std::filesystem::exists(path));
    }
    const char* StoragePath(const char*) { return folder_.c_str(); }
    int Delete(const char* path) { return std::remove(path) == 0 ? 0 : -1; }
    const char* Translate(const char* key) {
        const std::string k = key;
        // The results are string literals, so the pointers stay valid after k is gone. Unknown
        // keys give an empty text.
        return k == "com.Unit" ? "Unit" : k == "com.Human" ? "People" : k == "com.Second" ? "s" : "";
    }

    // Collects the outcome of each run in the order reported. The heat mixers and the track mixer
    // share this event.
    std::vector<bool> Statuses() {
        std::vector<bool> out;
        for (const Json::Value& params : Events("HeatMapStatus")) {
            out.push_back(params["Status"].asBool());
        }
        return out;
    }

    // The factory is a temporary and hands out a plain pointer, which the unique_ptr takes over. A
    // name the factory does not know gives null.
    std::unique_ptr<Avcore::CPicMixProcess> Make(const char* name) {
        return std::unique_ptr<Avcore::CPicMixProcess>(Avcore::CPicMixFactory().Create(name, &context_, node_));
    }

    bool windowLibrary_ = false;
    bool grabWorks_ = true;
    bool sizeKnown_ = true;
    int node_ = 0;
    Foundation::ResolveFunctionSlot resolve_;
    Foundation::CSharedPtr<Partsdeck::IShapeEleDrawSet> shapes_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translations_;
    const platform::RunFolder own_{"picmix"};
    const std::string folder_ = own_.Path().string();
    std::vector<std::string> shownPaths_;
    std::vector<bool> shownExisted_;
};

TEST_F(PicMixerTest, TheFactoryKnowsItsThreeMixersAndNoOther) {
    EXPECT_NE(dynamic_cast<Avcore::CHeatMapDataHandler*>(Make("HumanStatistics").get()), nullptr);
    EXPECT_NE(dynamic_cast<Avcore::CHeatMapDataHandler*>(Make("AverageStayTime").get()), nullptr);
    EXPECT_NE(dynamic_cast<Avcore::CHumanTrackDataHandler*>(Make("HumanTrack").get()), nullptr);
    EXPECT_EQ(Make("HumanHeat"), nullptr);
    EXPECT_EQ(Make(""), nullptr);
    auto base = Make("HumanTrack");
    int lo = 1;
    int hi = 2;
    // The track mixer has no value range to set, so the call is refused even with valid pointers.
    EXPECT_FALSE(base->SetValueRange(&lo, &hi));
    EXPECT_TRUE(base->IsIdle());
}

TEST_F(PicMixerTest, TheUnitTextNamesTheMixersUnit) {
    auto people = Make("HumanStatistics");
    auto stay = Make("AverageStayTime");
    EXPECT_EQ(static_cast<Avcore::CHeatMapDataHandler*>(people.get())->unitText(), "Unit:People");
    EXPECT_EQ(static_cast<Avcore::CHeatMapDataHandler*>(stay.get())->unitText(), "Unit:s");
}

TEST(HeatCellByteTest, ValuesMapToZeroOrTenToTwoFiftyFive) {
    struct Case {
        std::int32_t value;
        int max;
        int cell;
    };
    // A positive value gives value x 255 / max, rounded down and held between 10 and 255: 5 of 10
    // gives 127, while 1 of 100 would give 2 and is raised to 10 so that it stays visible. Zero
    // and negative values give 0. The value 2000000000 would overflow 32 bits when multiplied, and
    // a max of 0 must not be divided by.
    const Case cases[] = {{0, 10, 0},   {-5, 10, 0},  {1, 10, 25},  {1, 100, 10}, {10, 10, 255},
                          {11, 10, 255}, {2000000000, 10, 255}, {5, 10, 127}, {1, 0, 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(Avcore::CHeatMapDataHandler::CellByte(c.value, c.max), c.cell) << c.value << "/" << c.max;
    }
}

TEST_F(PicMixerTest, TotalLinesZeroFailsAtOnce) {
    auto mixer = Make("HumanStatistics");
    // The length is the 32-byte header plus one line of 16 bytes, so the packet is complete and
    // the total of 0 alone makes it fail. The temporary vector lives until the call has returned.
    EXPECT_FALSE(mixer->process(HeatPacket(0, 2, 2, {{1, 2}}).data(), 32 + 16));
    EXPECT_EQ(Statuses(), std::vector<bool>{false});
    EXPECT_TRUE(mixer->IsIdle());
}

TEST_F(PicMixerTest, PacketsThatDoNotHoldTheirLinesOrChangeTheWidthStoreNothing) {
    auto mixer = Make("HumanStatistics");
    auto* heat = static_cast<Avcore::CHeatMapDataHandler*>(mixer.get());
    // Sets up a grid of two columns and three rows and fills its first row. The refused packets
    // that follow must leave this state as it is.
    std::vector<std::uint8_t> first = HeatPacket(3, 2, 3, {{5, 0}});
    ASSERT_TRUE(mixer->process(first.data(), static_cast<int>(first.size())));
    EXPECT_FALSE(mixer->IsIdle());
    // Announces two lines but carries one.
    std::vector<std::uint8_t> short_ = HeatPacket(3, 2, 3, {{1, 1}, {1, 1}});
    // Two lines make 64 bytes. Taking off 16 leaves room for one, although the header still
    // announces two.
    EXPECT_FALSE(mixer->process(short_.data(), static_cast<int>(short_.size()) - 16));
    // Another grid width.
    std::vector<std::uint8_t> wider = HeatPacket(3, 3, 3, {{1, 1, 1}});
    EXPECT_FALSE(mixer->process(wider.data(), static_cast<int>(wider.size())));
    // 20 bytes is less than the header itself, so its fields must not be relied on.
    EXPECT_FALSE(mixer->process(first.data(), 20));
    EXPECT_EQ(heat->rowsFilled(), 1);
    // The 5 became 127, which is 5 x 255 / 10, so the range's upper end is 10 when none has been
    // set.
    EXPECT_EQ(heat->grid(), (std::vector<std::uint8_t>{127, 0, 0, 0, 0, 0}));
    // Lines beyond the grid's rows are dropped.
    std::vector<std::uint8_t> more = HeatPacket(3, 2, 3, {{10, 10}, {10, 10}, {10, 10}});
    // Two rows are still free and three lines arrive. The packet is accepted, two lines are stored
    // and the third is dropped.
    EXPECT_TRUE(mixer->process(more.data(), static_cast<int>(more.size())));
    EXPECT_EQ(heat->rowsFilled(), 3);
}

TEST_F(PicMixerTest, TheEndOfDataComposesTheMapWithItsLegendAndShowsIt) {
    if (!windowLibrary_) {
        GTEST_SKIP() << "the window library is not built";
    }
    auto mixer = Make("HumanStatistics");
    auto* heat = static_cast<Avcore::CHeatMapDataHandler*>(mixer.get());
    std::vector<std::uint8_t> data = HeatPacket(2, 2, 2, {{10, 0}, {0, 0}});
    ASSERT_TRUE(mixer->process(data.data(), static_cast<int>(data.size())));
    // The data is in but nothing has been composed yet, so there is no picture to save.
    EXPECT_FALSE(mixer->SaveToFile((folder_ + "/early.bmp").c_str()));
    std::vector<std::uint8_t> end = HeatPacket(2, 2, 2, {});
    ASSERT_TRUE(mixer->process(end.data(), static_cast<int>(end.size())));
    // Composition runs on the mixer's worker. Without this wait the checks below would race with
    // it.
    heat->WaitForComposition();
    EXPECT_EQ(Statuses(), std::vector<bool>{true});
    EXPECT_TRUE(mixer->IsIdle());
    ASSERT_EQ(shownPaths_.size(), 1u);
    EXPECT_EQ(shownPaths_[0], folder_ + "//tmpSnapFile.bmp");
    EXPECT_TRUE(shownExisted_[0]);
    EXPECT_FALSE(std::filesystem::exists(shownPaths_[0]));
    // The grid is released once composed, so the cells of this run cannot mix with those of a
    // later one.
    EXPECT_TRUE(heat->grid().empty());
    const std::string saved = folder_ + "/saved.bmp";
    ASSERT_TRUE(mixer->SaveToFile(saved.c_str()));
    // A row of 160 pixels takes 480 bytes, already a multiple of four, so there is no padding: 54
    // + 480 x 120 = 57654 bytes.
    EXPECT_EQ(std::filesystem::file_size(saved), 54u + kPictureWidth * 3u * kPictureHeight);
    EXPECT_FALSE(mixer->SaveToFile(nullptr));
}

TEST_F(PicMixerTest, WithoutAFrameOrPictureSizeTheMapFails) {
    for (int round = 0; round < 2; ++round) {
        // The first round has a picture size but no grab, the second a grab but no picture size,
        // so each failure is tested on its own.
        grabWorks_ = round != 0;
        sizeKnown_ = round == 0;
        auto mixer = Make("AverageStayTime");
        std::vector<std::uint8_t> data = HeatPacket(1, 2, 1, {{3, 4}});
        ASSERT_TRUE(mixer->process(data.data(), static_cast<int>(data.size())));
        std::vector<std::uint8_t> end = HeatPacket(1, 2, 1, {});
        // The end packet is accepted even though composing will fail. The failure arrives later,
        // as a false status from the worker.
        ASSERT_TRUE(mixer->process(end.data(), static_cast<int>(end.size())));
        static_cast<Avcore::CHeatMapDataHandler*>(mixer.get())->WaitForComposition();
    }
    EXPECT_EQ(Statuses(), (std::vector<bool>{false, false}));
    EXPECT_TRUE(shownPaths_.empty());
}

TEST_F(PicMixerTest, TracksScaleToThePictureAndOnePointTracksDrawNothing) {
    auto mixer = Make("HumanTrack");
    auto* tracks = static_cast<Avcore::CHumanTrackDataHandler*>(mixer.get());
    // The packet is 60 bytes: the header, a record of 16 bytes with two points and one of 12 with
    // a single point. Both tracks are stored, since a one-point track is left out only when
    // drawing.
    std::vector<std::uint8_t> data = TrackPacket(3, 320, 240, {{{-2, 10}, {100, 200}}, {{5, 5}}});
    ASSERT_TRUE(mixer->process(data.data(), static_cast<int>(data.size())));
    // Cut short: the record's points do not fit.
    EXPECT_FALSE(mixer->process(data.data(), static_cast<int>(data.size()) - 2));
    ASSERT_EQ(tracks->tracks().size(), 2u);
    // Coordinates are kept as sent, with their sign and in the packet's 320 x 240 space. A y of
    // 200 lies beyond the 120-row picture until it is scaled.
    EXPECT_EQ(tracks->tracks()[0].points[0].x, -2.0f);
    EXPECT_EQ(tracks->tracks()[0].points[1].y, 200.0f);
    // Beyond the announced total nothing is stored.
    std::vector<std::uint8_t> more = TrackPacket(3, 320, 240, {{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}}});
    // Two tracks arrive where the total of 3 leaves room for one. The surplus is dropped without
    // failing the packet.
    ASSERT_TRUE(mixer->process(more.data(), static_cast<int>(more.size())));
    EXPECT_EQ(tracks->tracks().size(), 3u);
    EXPECT_FALSE(mixer->process(TrackPacket(0, 1, 1, {}).data(), 32));
    EXPECT_EQ(Statuses(), std::vector<bool>{false});
}

TEST(TrackColourTest, TheEighthTrackTakesTheFirstColourAgain) {
    const Panekit::wpColor first = Avcore::CHumanTrackDataHandler::TrackColour(0);
    // The palette has seven colours and the index wraps around, so 7 gives the same colour as 0.
    const Panekit::wpColor eighth = Avcore::CHumanTrackDataHandler::TrackColour(7);
    EXPECT_EQ(first.red, 255);
    EXPECT_EQ(first.green, 0);
    EXPECT_EQ(eighth.red, first.red);
    EXPECT_EQ(eighth.green, first.green);
    EXPECT_EQ(eighth.blue, first.blue);
    EXPECT_EQ(Avcore::CHumanTrackDataHandler::TrackColour(1).green, 140);
}

TEST_F(PicMixerTest, TheTrackPictureIsDrawnOverTheFrameAndShown) {
    if (!windowLibrary_) {
        GTEST_SKIP() << "the window library is not built";
    }
    auto mixer = Make("HumanTrack");
    // The first track runs from corner to corner of the 320 x 240 space, which is halved to fit
    // the 160 x 120 picture.
    std::vector<std::uint8_t> data = TrackPacket(2, 320, 240, {{{0, 0}, {320, 240}}, {{5, 5}}});
    ASSERT_TRUE(mixer->process(data.data(), static_cast<int>(data.size())));
    // A bare header ends the data and starts the drawing on the worker, so WaitForDrawing must
    // come before the results are read.
    ASSERT_TRUE(mixer->process(TrackPacket(2, 320, 240, {}).data(), 32));
    static_cast<Avcore::CHumanTrackDataHandler*>(mixer.get())->WaitForDrawing();
    EXPECT_EQ(Statuses(), std::vector<bool>{true});
    ASSERT_EQ(shownPaths_.size(), 1u);
    EXPECT_EQ(shownPaths_[0], folder_ + "tmpSnapFile.bmp");
    EXPECT_TRUE(mixer->SaveToFile((folder_ + "/tracks.bmp").c_str()));
}

}  // namespace
