// The activity level map: the statistics service is a fake answering one value per group; the play
// library's size query and grab are fakes answering a flat frame; the element and the labelled file
// are the window library stand-in's.
#include "media/analytics/CActiveLevelMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/tests/PageArgument.h"
#include "media/analytics/HeatMapImage.h"
#include "media/analytics/tests/FlatFrame.h"
#include "media/analytics/tests/WindowLibraryLog.h"
#include "media/overlays/tests/OverlayHost.h"
#include "platform/RunFolder.h"

namespace {

using OverlayTesting::OverlayHost;

// The saved file's expected size is worked out from these two, so the fake size query and the fake
// grab have to agree on them.
constexpr int kFrameWidth = 64;
constexpr int kFrameHeight = 48;
constexpr auto FakeQueryInfo = &AnalyticsTesting::FrameSizeQuery<kFrameWidth, kFrameHeight>;
constexpr auto FakeGrab = &AnalyticsTesting::FlatFrameGrab<20>;

// Builds the binary part of a reply: four zero bytes, the group count at offset 4, then one 32-bit
// value per group from offset 8. The count is passed apart from the values so that a test can
// claim more groups than the bytes carry.
std::vector<std::uint8_t> StatReply(std::uint32_t count, const std::vector<std::int32_t>& values) {
    std::vector<std::uint8_t> bytes(8 + 4 * values.size(), 0);
    std::memcpy(bytes.data() + 4, &count, 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::memcpy(bytes.data() + 8 + 4 * i, &values[i], 4);
    }
    return bytes;
}

// Four values share 704 columns, 704 / 4 = 176 each, and are scaled against the maximum 10 passed
// last. Bars grow from row 0 of the buffer toward higher rows.
TEST(ActivityBarsTest, FourGroupsOnA704PixelPictureGiveBarsOf176Columns) {
    const int w = 704;
    const int h = 30;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h * 3), 0);
    ASSERT_TRUE(Avcore::CActiveLevelMap::DrawBars(pixels.data(), w, h, 24, {10, 10, 0, 5}, 10));
    // Pixels are three bytes with blue first, so the index is the pixel number times 3.
    auto blue = [&](int x, int y) { return pixels[(static_cast<std::size_t>(y) * w + x) * 3]; };
    // Full bars are h / 3 = 10 rows; outlines at columns 0, 175, 176 and 351, and on the top row.
    EXPECT_EQ(blue(0, 0), 226);
    EXPECT_EQ(blue(175, 0), 226);
    EXPECT_EQ(blue(176, 0), 226);
    EXPECT_EQ(blue(351, 0), 226);
    // A full bar fills rows 0 to 9: row 9 carries the outline and row 10 keeps the buffer's 0.
    EXPECT_EQ(blue(100, 9), 226);
    EXPECT_EQ(blue(100, 10), 0);
    // Inside: 0.85 of the bar colour, which lightens upward.
    EXPECT_EQ(blue(100, 0), static_cast<std::uint8_t>(0.85f * 87));
    // The shade is worked out in whole numbers before the factor: 77 * 5 / 10 = 38, 87 + 38 = 125,
    // and 0.85 * 125 = 106.25 is cut to 106.
    EXPECT_EQ(blue(100, 5), static_cast<std::uint8_t>(0.85f * (87 + 77 * 5 / 10)));
    // A value of 0 draws nothing; half the maximum draws half the height.
    EXPECT_EQ(blue(400, 0), 0);
    // Column 600 lies in the fourth bar, columns 528 to 703. Its value 5 of 10 gives 5 rows, so
    // row 4 is the outline and row 5 is untouched.
    EXPECT_EQ(blue(600, 4), 226);
    EXPECT_EQ(blue(600, 5), 0);
    // A depth of 16 bits and an empty list of values are both refused.
    EXPECT_FALSE(Avcore::CActiveLevelMap::DrawBars(pixels.data(), w, h, 16, {1}, 1));
    EXPECT_FALSE(Avcore::CActiveLevelMap::DrawBars(pixels.data(), w, h, 24, {}, 1));
}

TEST(ActivityBarsTest, LabelSizesShrinkWithTheGroupCount) {
    // The counts sit on both sides of each step, at 16, 32 and 64, so a limit moved by one fails.
    const std::pair<int, int> cases[] = {{1, 20}, {16, 20}, {17, 18}, {32, 18}, {33, 14}, {64, 14}, {65, 10}};
    for (auto [count, size] : cases) {
        EXPECT_EQ(Avcore::CActiveLevelMap::LabelSize(count), size) << count;
    }
}

TEST(ActivityBarsTest, RepliesNeedTheAskedGroupCount) {
    const std::vector<std::uint8_t> reply = StatReply(3, {4, -1, 7});
    EXPECT_EQ(Avcore::CActiveLevelMap::ReadValues(reply.data(), static_cast<int>(reply.size()), 3),
              (std::vector<int>{4, -1, 7}));
    EXPECT_TRUE(Avcore::CActiveLevelMap::ReadValues(reply.data(), static_cast<int>(reply.size()), 4).empty());
    // Only the values the buffer holds.
    EXPECT_EQ(Avcore::CActiveLevelMap::ReadValues(reply.data(), 16, 3), (std::vector<int>{4, -1}));
    // As an int this count is negative, and times 4 in 32 bits it wraps to 4. With only the header
    // present, the answer has to be empty either way.
    const std::vector<std::uint8_t> huge = StatReply(0x80000001u, {});
    EXPECT_TRUE(Avcore::CActiveLevelMap::ReadValues(huge.data(), 8, static_cast<int>(0x80000001u)).empty());
}

// Runs the controller against fakes bound into the host's slots. The slots are bound before the
// controller is made and started, and tests change values_ or places_ to alter what the next call
// answers.
class ActiveLevelMapTest : public OverlayHost {
  protected:
    void SetUp() override {
        windowLibrary_ = UseWindowLibrary();
        // Kept before the slot is bound again, because Resolve hands every other name on to it.
        resolve_ = context_.ResolveFunction;
        context_.ResolveFunction.bind(this, &ActiveLevelMapTest::Resolve);
        devices_ = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>();
        devices_->TransmitInfoExOf.bind(this, &ActiveLevelMapTest::TransmitEx);
        customer_->GetStoragePath.bind(this, &ActiveLevelMapTest::StoragePath);
        files_->GetRootPath.bind(this, &ActiveLevelMapTest::RootPath);
        PermitFolders({base_});
        ctrl_ = std::make_unique<Avcore::CActiveLevelMap>(&context_);
        StartUp();
    }
    // The controller goes first, while the slots bound to this fixture still have a whole object
    // behind them.
    void TearDown() override { ctrl_.reset(); }
    void* Resolve(const char* module, const char* name) {
        // A string cannot be built from a null pointer, so a null name is taken as empty and
        // passed on.
        const std::string n = name == nullptr ? "" : name;
        if (n == "REEL_QueryInfo") {
            return reinterpret_cast<void*>(FakeQueryInfo);
        }
        if (n == "REEL_GetPicBMPEx") {
            return reinterpret_cast<void*>(FakeGrab);
        }
        return resolve_(module, name);
    }
    // The answer has two parts: the JSON text reports success, and the statistics travel in the
    // binary buffer with their length. The parsed request is kept, so a test sees the last one
    // sent.
    bool TransmitEx(int, const char* request, char* reply, int size, const void*, int,
                    Partsdeck::IRemoteDeviceMgrSet::TransmitBinary* binary, int) {
        Foundation::ParseJson(request, request_);
        std::snprintf(reply, static_cast<std::size_t>(size), "{\"result\": true}");
        std::memcpy(binary->buffer, values_.data(), values_.size());
        binary->size = static_cast<int>(values_.size());
        return true;
    }
    // The returned pointer stays valid because base_ is const and lives as long as the fixture.
    const char* StoragePath(const char*) { return base_.c_str(); }
    const char* RootPath() { return "/"; }
    // The span is fixed, which also fixes the file name. The trailing 1 and 2 reach the device as
    // PtzPresetId and Channel.
    std::string Create(int groups) {
        return ctrl_->CreateActiveLevelMap("2023-05-01 10:00:00", "2023-05-01 11:00:00", groups, 1, 2);
    }
    // The video view's place in its parent, and its own rectangle.
    wpRect ViewPlace(int window) {
        auto found = places_.find(window);
        return found == places_.end() ? wpRect{0, 0, 0, 0} : found->second;
    }
    // The same size as the view's place but moved to the origin: 345 to 615 by 18 to 238 becomes
    // 270 by 220.
    wpRect ViewOwnRect(int window) {
        const wpRect place = ViewPlace(window);
        return wpRect{0, 0, place.right - place.left, place.bottom - place.top};
    }
    // Gives the selected window a place off the origin, so a map laid at its own rectangle alone
    // would show. The log is cleared so that Placed counts only what follows.
    void UseViewPlaces() {
        display_->GetWindowClientRect.bind(this, &ActiveLevelMapTest::ViewPlace);
        display_->GetWindowDisplayRect.bind(this, &ActiveLevelMapTest::ViewOwnRect);
        places_[fakes_.selectedWindow] = wpRect{345, 18, 615, 238};
        AnalyticsTesting::ClearWindowLibraryLog(context_);
    }
    std::vector<std::string> Placed() {
        return AnalyticsTesting::WindowLibraryCalls(context_, "Element.Place");
    }
    // Window ids that are not node indexes, and the windows asked for their player.
    void UseNodeWindowIds() {
        display_->GetWindowId.bind(this, &ActiveLevelMapTest::WindowIdOf);
        players_->GetActivePlayer.bind(this, &ActiveLevelMapTest::ActivePlayerOf);
    }
    // Node 0 becomes window 100, so an index passed on as a window id cannot go unnoticed; views
    // other than 0 have no window.
    int WindowIdOf(int node, int view) { return view == 0 ? 100 + node : -1; }
    int ActivePlayerOf(int window) {
        playersAsked_.push_back(window);
        return 7;
    }

    bool windowLibrary_ = false;
    Foundation::ResolveFunctionSlot resolve_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    std::unique_ptr<Avcore::CActiveLevelMap> ctrl_;
    // Declared before base_, which reads its path: members are initialised in the order of their
    // declaration.
    const platform::RunFolder own_{"activity"};
    const std::string base_ = own_.Path().string();
    // Four groups, matching Create(4), with 5 as the largest value.
    std::vector<std::uint8_t> values_ = StatReply(4, {1, 5, 0, 3});
    Json::Value request_;
    std::map<int, wpRect> places_;
    std::vector<int> playersAsked_;
};

TEST_F(ActiveLevelMapTest, ASpanDrawsItsBarsSavesThePictureAndAsksForTheGroups) {
    if (!windowLibrary_) {
        GTEST_SKIP() << "the window library is not built";
    }
    EXPECT_TRUE(ctrl_->EnableActiveLevelMap(true));
    const std::string path = Create(4);
    // The name keeps only the digits of each time, with "~" between begin and end.
    EXPECT_EQ(path, base_ + "/20230501100000~20230501110000.bmp");
    EXPECT_TRUE(std::filesystem::exists(path));
    // A row of 64 pixels takes 192 bytes, a multiple of 4, so the bitmap needs no padding: 54
    // bytes of headers and 64 * 48 * 3 = 9216 make 9270.
    EXPECT_EQ(std::filesystem::file_size(path), 54u + kFrameWidth * kFrameHeight * 3u);
    const Json::Value& condition = request_["params"]["condition"];
    EXPECT_EQ(request_["method"].asString(), "videoStatisticsService.getStatData");
    EXPECT_EQ(condition["VideoStatDataInfo"]["PartitionNum"].asInt(), 4);
    EXPECT_EQ(condition["Channel"].asInt(), 2);
    EXPECT_EQ(condition["PtzPresetId"].asInt(), 1);
    EXPECT_TRUE(ctrl_->SaveActiveLevelMap(FoundationTesting::PageArgument<Foundation::WritePath>(base_ + "/again.bmp")));
    // While enabled, with the picture shown, a double click is handled.
    EXPECT_EQ(ctrl_->OnLButtonDblClk(nullptr, 0), 1);
}

TEST_F(ActiveLevelMapTest, ValuesAllZeroOrBelowOrAnotherCountAnswerNothing) {
    // With no value above 0, no picture is made and the path comes back empty.
    values_ = StatReply(3, {0, -2, 0});
    EXPECT_EQ(Create(3), "");
    // The reply carries three groups where four were asked for, so it is refused although its
    // values are good.
    values_ = StatReply(3, {1, 2, 3});
    EXPECT_EQ(Create(4), "");
    EXPECT_FALSE(ctrl_->SaveActiveLevelMap(FoundationTesting::PageArgument<Foundation::WritePath>("")));
}

TEST_F(ActiveLevelMapTest, ADoubleClickWhileDisabledIsNotTaken) {
    int primary = 0;
    EXPECT_FALSE(ctrl_->AcceptLButtonDblClk(0, nullptr, &primary, nullptr));
    EXPECT_EQ(ctrl_->OnLButtonDblClk(nullptr, 0), -1);
    ctrl_->EnableActiveLevelMap(true);
    EXPECT_TRUE(ctrl_->AcceptLButtonDblClk(0, nullptr, &primary, nullptr));
    EXPECT_EQ(primary, 4);
    // Enabling puts one handler on the selected window and disabling takes it off again.
    EXPECT_EQ(fakes_.handlers.HandlersOf(fakes_.selectedWindow).size(), 1u);
    ctrl_->EnableActiveLevelMap(false);
    EXPECT_TRUE(fakes_.handlers.HandlersOf(fakes_.selectedWindow).empty());
    EXPECT_FALSE(ctrl_->AcceptLButtonDblClk(0, nullptr, &primary, nullptr));
}

TEST_F(ActiveLevelMapTest, TheMapLiesOverItsWindowsPictureThroughDoubleClicksAndLayouts) {
    if (!windowLibrary_) {
        GTEST_SKIP() << "the window library is not built";
    }
    UseViewPlaces();
    const int window = fakes_.selectedWindow;
    ASSERT_TRUE(ctrl_->EnableActiveLevelMap(true));
    ASSERT_FALSE(Create(4).empty());
    // In the view's parent's coordinates: the view's place plus its own rectangle.
    EXPECT_EQ(Placed(), std::vector<std::string>{"Element.Place(345, 18, 270, 220)"});
    // The new place is set before the click because the map reads the view's place while handling
    // it.
    places_[window] = wpRect{160, 0, 800, 480};
    EXPECT_EQ(ctrl_->OnLButtonDblClk(nullptr, 0), 1);
    EXPECT_EQ(Placed().back(), "Element.Place(160, 0, 640, 480)");
    places_[window] = wpRect{25, 258, 295, 478};
    // The view's place has already changed here, so reacting to the wrong window would add a third
    // placement to the log.
    regionChange_.Emit(window + 1, wpRect{0, 0, 50, 50});
    EXPECT_EQ(Placed().size(), 2u) << "another window's layout leaves it";
    regionChange_.Emit(window, wpRect{25, 258, 295, 478});
    EXPECT_EQ(Placed().back(), "Element.Place(25, 258, 270, 220)");
    ASSERT_TRUE(ctrl_->EnableActiveLevelMap(false));
    // A layout arriving after the map was disabled must not bring it back, so the last placement
    // is still the empty one.
    regionChange_.Emit(window, wpRect{25, 258, 295, 478});
    EXPECT_EQ(Placed().back(), "Element.Place(0, 0, 0, 0)") << "a hidden map stays hidden";
}

TEST_F(ActiveLevelMapTest, BeforeAnyEnableTheMapIsMadeOverNodeZero) {
    if (!windowLibrary_) {
        GTEST_SKIP() << "the window library is not built";
    }
    UseNodeWindowIds();
    EXPECT_EQ(Create(4), base_ + "/20230501100000~20230501110000.bmp");
    // Without an enable, no window was chosen, so the controller starts from node 0 and must turn
    // it into its window id, 100, before asking for the player.
    EXPECT_EQ(playersAsked_, std::vector<int>{100});
}

}  // namespace
