// Super regions on a live video window through their page control: drawn, moved, resized, selected
// and deleted with the mouse, set by the page, kept through zoom and window changes, reported on the
// 0..8191 grid and drawn in the player's draw callback.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "media/overlays/tests/OverlayHost.h"
#include "media/ptz/CSuperRegionOPCtrl.h"

namespace {

using OverlayTesting::OverlayHost;

constexpr platform::ColorRef kYellow = platform::rgb(255, 255, 0);
constexpr platform::ColorRef kRed = platform::rgb(255, 0, 0);

// Each test starts with the control registered and started; SetRegionNum or CreateSuperRegions has
// to give the selected window its list before List() or Region() is used.
class SuperRegionTest : public OverlayHost {
  protected:
    SuperRegionTest() {
        control_ = new Avcore::CSuperRegionOPCtrl(&context_);
        RegisterObject(control_);
        StartUp();
    }

    Avcore::CSuperAreaList& List() {
        Avcore::CSuperAreaList* list = control_->SelectedList();
        EXPECT_NE(list, nullptr);
        return *list;
    }
    Avcore::CSuperArea& Region(int index) { return *List().Region(index); }
    static Json::Value Rect(int left, int top, int right, int bottom) {
        Json::Value params;
        params["left"] = left;
        params["top"] = top;
        params["right"] = right;
        params["bottom"] = bottom;
        return params;
    }
    static void ExpectGrid(const Json::Value& params, int left, int top, int right, int bottom) {
        EXPECT_EQ(params["left"].asInt(), left);
        EXPECT_EQ(params["top"].asInt(), top);
        EXPECT_EQ(params["right"].asInt(), right);
        EXPECT_EQ(params["bottom"].asInt(), bottom);
    }
    // A positive count makes regions drawn as a frame, a negative one makes the same number of
    // filled regions: -3 gives three.
    bool SetRegionNum(int count) {
        Json::Value params;
        params["regionNum"] = count;
        return Call("SetRegionNum", params).asBool();
    }

    Avcore::CSuperRegionOPCtrl* control_ = nullptr;
};

TEST_F(SuperRegionTest, ARegionDrawnBackwardsIsStoredOrderedAndReportedTwice) {
    ASSERT_TRUE(SetRegionNum(1));
    Drag(300, 200, 100, 50);
    Avcore::CSuperArea& region = Region(0);
    const wpRect stored = region.Region();
    EXPECT_EQ(stored.left, 100);
    EXPECT_EQ(stored.top, 50);
    EXPECT_EQ(stored.right, 300);
    EXPECT_EQ(stored.bottom, 200);
    EXPECT_EQ(region.State(), Avcore::CSuperArea::kSelected);
    // One finished drag sends both events with the same rectangle. They name the region
    // differently, index in the first and regionIndex in the second, and the first also carries
    // the action: 0 here, where the press hit no region, and 1 when it hits one.
    ASSERT_EQ(fakes_.forwarded.size(), 2u);
    EXPECT_EQ(fakes_.forwarded[0].first, "SuperRegionDataChangeded");
    EXPECT_EQ(fakes_.forwarded[1].first, "ModifySuperAreaData");
    const Json::Value& first = fakes_.forwarded[0].second;
    EXPECT_EQ(first["event"], "SuperRegionDataChangeded");
    // 100 * 8191 / 320, 50 * 8191 / 240, 300 * 8191 / 320, 200 * 8191 / 240, cut toward zero.
    ExpectGrid(first["params"], 2559, 1706, 7679, 6825);
    EXPECT_EQ(first["params"]["index"], 0);
    EXPECT_EQ(first["params"]["action"], 0);
    EXPECT_FALSE(first["params"].isMember("regionIndex"));
    const Json::Value& second = fakes_.forwarded[1].second;
    EXPECT_EQ(second["event"], "ModifySuperAreaData");
    ExpectGrid(second["params"], 2559, 1706, 7679, 6825);
    EXPECT_EQ(second["params"]["regionIndex"], 0);
}

TEST_F(SuperRegionTest, APressWithoutMovementLeavesTheRegionEmptyAndReportsNothing) {
    ASSERT_TRUE(SetRegionNum(1));
    Press(50, 50);
    // The press already takes the empty region into the drawing state, but only movement gives it
    // a size, so a release on the same spot puts it back to empty.
    EXPECT_EQ(Region(0).State(), Avcore::CSuperArea::kDrawPressed);
    Release(50, 50);
    EXPECT_EQ(Region(0).State(), Avcore::CSuperArea::kEmpty);
    EXPECT_TRUE(fakes_.forwarded.empty());
}

TEST_F(SuperRegionTest, MovingKeepsTheSizeAndStopsAtTheWindowEdge) {
    ASSERT_TRUE(SetRegionNum(1));
    Drag(100, 50, 200, 100);
    fakes_.forwarded.clear();
    // The pointer travels 250 to the right, which would put the region at 350 to 450. It is
    // stopped as a whole: the right edge at 320 and the left at 320 - 100 = 220, so the width of
    // 100 survives.
    Drag(150, 75, 400, 75);  // inside, then far beyond the right edge
    const wpRect moved = Region(0).Region();
    EXPECT_EQ(moved.left, 220);
    EXPECT_EQ(moved.right, 320);
    EXPECT_EQ(moved.top, 50);
    EXPECT_EQ(moved.bottom, 100);
    ASSERT_EQ(Forwarded("SuperRegionDataChangeded").size(), 1u);
    EXPECT_EQ(Forwarded("SuperRegionDataChangeded")[0]["action"], 1) << "the press hit the region";
}

TEST_F(SuperRegionTest, ACornerHandleResizesButNotBelowFourPixels) {
    ASSERT_TRUE(SetRegionNum(1));  // resizable
    Drag(100, 50, 200, 100);
    // The press lands on the corner itself, so it resizes where a press inside would move. The
    // corner follows the pointer by 50 in each direction while the opposite one stays at (100,
    // 50).
    Drag(200, 100, 250, 150);  // corner 2 (right, bottom)
    wpRect resized = Region(0).Region();
    EXPECT_EQ(resized.left, 100);
    EXPECT_EQ(resized.top, 50);
    EXPECT_EQ(resized.right, 250);
    EXPECT_EQ(resized.bottom, 150);
    // The opposite corner is (100, 50), so the pointer would leave 102 - 100 = 2 and 52 - 50 = 2.
    // The checks below fix just the minimum of 4, not where the edges end up.
    Drag(250, 150, 102, 52);  // would leave 2 x 2 pixels
    resized = Region(0).Region();
    EXPECT_GE(resized.right - resized.left, 4);
    EXPECT_GE(resized.bottom - resized.top, 4);
}

TEST_F(SuperRegionTest, ThePressOnAnotherRegionDeselectsTheFirst) {
    ASSERT_TRUE(SetRegionNum(2));
    Drag(10, 10, 60, 60);
    // This press is outside the first region, so it does not move that one but starts drawing the
    // next empty one. The first goes from kSelected to kFinished, the state of a drawn region that
    // is not selected.
    Drag(100, 100, 200, 200);
    EXPECT_EQ(Region(0).State(), Avcore::CSuperArea::kFinished);
    EXPECT_FALSE(Region(0).IsSelected());
    EXPECT_EQ(Region(1).State(), Avcore::CSuperArea::kSelected);
    EXPECT_EQ(List().CurrentIndex(), 1);
}

TEST_F(SuperRegionTest, TheRightButtonDeletesTheCurrentRegionAndSelectsTheNearestBelow) {
    ASSERT_TRUE(SetRegionNum(3));
    Drag(10, 10, 60, 60);
    Drag(100, 100, 150, 150);
    Drag(200, 100, 250, 150);
    ASSERT_EQ(List().CurrentIndex(), 2);
    fakes_.forwarded.clear();
    // (5, 5) is outside all three regions: the current one is deleted, not one under the pointer.
    RightPress(5, 5);
    ASSERT_EQ(Forwarded("SuperRegionDataChangeded").size(), 1u);
    const Json::Value deleted = Forwarded("SuperRegionDataChangeded")[0];
    EXPECT_EQ(deleted["index"], 2);
    // A deletion goes out as the same event with all four edges 0. The region stays in the list as
    // an empty one, so the others keep their indexes.
    ExpectGrid(deleted, 0, 0, 0, 0);
    EXPECT_EQ(deleted["action"], 0);
    EXPECT_EQ(Region(2).State(), Avcore::CSuperArea::kEmpty);
    EXPECT_EQ(List().CurrentIndex(), 1);
    EXPECT_EQ(Region(1).State(), Avcore::CSuperArea::kSelected);
}

TEST_F(SuperRegionTest, WithTheRightHalfZoomedARegionOverTheWholeWindowStartsNearTheMiddle) {
    // The window now shows grid columns 4096 to 8191, so window x stands for about 4096 + x * 4095
    // / 320: x 0 gives 4096 and x 320 gives 8191. Rows are not zoomed and still start at 0.
    fakes_.zoomRegions[fakes_.selectedWindow] = wpRect{4096, 0, 8191, 8191};
    ASSERT_TRUE(SetRegionNum(1));
    Drag(0, 0, 320, 240);
    const Json::Value report = Forwarded("SuperRegionDataChangeded").at(0);
    EXPECT_NEAR(report["left"].asInt(), 4096, 30);
    EXPECT_EQ(report["right"].asInt(), 8191);
    EXPECT_EQ(report["top"].asInt(), 0);
}

TEST_F(SuperRegionTest, RegionsFollowTheZoomAndTheWindowSize) {
    ASSERT_TRUE(SetRegionNum(1));
    Drag(160, 0, 320, 120);
    funcStatus_.Emit(const_cast<char*>("localEnlarge"), fakes_.selectedWindow, true);
    EXPECT_EQ(List().AcceptPriority(), 2);
    // The region's left edge, 160, is grid column 4095.5, which is now the window's left side; the
    // region, half as wide as the window before, widens to all of it.
    zoomChange_.Emit(fakes_.selectedWindow, wpRect{4096, 0, 8191, 8191});  // the right half fills the window
    wpRect zoomed = Region(0).Region();
    EXPECT_NEAR(zoomed.left, 0, 1);
    EXPECT_NEAR(zoomed.right, 320, 1);
    // Switching off restores the unzoomed place by itself, without a zoomChange_ signal for the
    // full grid.
    funcStatus_.Emit(const_cast<char*>("localEnlarge"), fakes_.selectedWindow, false);
    EXPECT_EQ(List().AcceptPriority(), 5);
    zoomed = Region(0).Region();
    EXPECT_NEAR(zoomed.left, 160, 1);
    EXPECT_NEAR(zoomed.right, 320, 1);
    regionChange_.Emit(fakes_.selectedWindow, wpRect{0, 0, 640, 480});
    const wpRect scaled = Region(0).Region();
    EXPECT_NEAR(scaled.left, 320, 1);
    EXPECT_NEAR(scaled.bottom, 240, 1);
}

TEST_F(SuperRegionTest, SetRegionNumMakesFilledResizableDeletableRegions) {
    ASSERT_TRUE(SetRegionNum(-3));
    EXPECT_EQ(List().Count(), 3);
    EXPECT_TRUE(List().IsDeletable());
    for (int index = 0; index < 3; ++index) {
        EXPECT_TRUE(Region(index).IsFilled());
        EXPECT_TRUE(Region(index).IsResizable());
        EXPECT_TRUE(Region(index).IsEnabled());
    }
    Json::Value mode;
    mode["mode"] = 5;
    EXPECT_TRUE(Call("DelSelReg", mode).asBool());
}

TEST_F(SuperRegionTest, PageMethodsOnTheSelectedWindow) {
    EXPECT_TRUE(SetRegionNum(0)) << "no list yet";
    EXPECT_FALSE(Call("SelectSuperRegion", Json::Value(Json::objectValue)).isBool()) << "names must fit";
    Json::Value three;
    three["num"] = 2;
    three["filled"] = false;
    three["adjustable"] = true;
    ASSERT_TRUE(Call("CreateSuperRegions", three).asBool());
    // Unlike those of SetRegionNum, the regions made by this CreateSuperRegions call cannot be
    // deleted with the right button.
    EXPECT_FALSE(List().IsDeletable());
    Drag(10, 10, 60, 60);
    RightPress(20, 20);
    EXPECT_EQ(Region(0).State(), Avcore::CSuperArea::kSelected) << "not deletable";
    EXPECT_FALSE(Call("ResetRegionDataOfAreas").asBool());

    Json::Value tip;
    tip["index"] = 0;
    tip["tip"] = "Gate";
    EXPECT_TRUE(Call("SetSuperRegionTip", tip).asBool());
    tip["tip"] = std::string(1025, 'x');
    EXPECT_FALSE(Call("SetSuperRegionTip", tip).asBool());
    EXPECT_EQ(Region(0).Label(), "Gate");

    Json::Value select;
    select["index"] = 5;
    EXPECT_FALSE(Call("SelectSuperRegion", select).asBool());

    fakes_.forwarded.clear();
    Json::Value reg = Rect(0, 0, 4095, 4095);
    reg["index"] = 5;
    // The answer is true although there is no region 5, while SelectSuperRegion answers false for
    // the same index; here the effect can be judged only by the events.
    EXPECT_TRUE(Call("SetSuperRegionReg", reg).asBool());
    EXPECT_TRUE(fakes_.forwarded.empty()) << "an index beyond the regions changes nothing";
    reg["index"] = 1;
    // A placement by the page sends ModifySuperAreaData just as a drag does, and it also selects
    // the region, which takes the selection from region 0.
    EXPECT_TRUE(Call("SetSuperRegionReg", reg).asBool());
    ExpectGrid(Forwarded("ModifySuperAreaData").at(0), 0, 0, 4095, 4095);
    const wpRect placed = Region(1).Region();
    EXPECT_EQ(placed.right, 160);  // 4095 * 320 / 8191 + 0.5
    EXPECT_EQ(placed.bottom, 120);
    EXPECT_EQ(Region(1).State(), Avcore::CSuperArea::kSelected);
    EXPECT_EQ(Region(0).State(), Avcore::CSuperArea::kFinished);
    reg["left"] = -1;
    fakes_.forwarded.clear();
    EXPECT_TRUE(Call("SetSuperRegionReg", reg).asBool());
    EXPECT_TRUE(fakes_.forwarded.empty()) << "negative values are refused";

    // Removing disables the regions and takes the mouse handler off the window, but the list
    // stays, so Region(0) can still be asked.
    EXPECT_TRUE(Call("RemoveAllArea").asBool());
    EXPECT_FALSE(Region(0).IsEnabled());
    EXPECT_TRUE(fakes_.handlers.HandlersOf(fakes_.selectedWindow).empty());
}

TEST_F(SuperRegionTest, SelectingAnEmptyRegionChangesNothing) {
    ASSERT_TRUE(SetRegionNum(2));
    Region(1).SetSelected(true);
    EXPECT_EQ(Region(1).State(), Avcore::CSuperArea::kEmpty);
    EXPECT_FALSE(Region(1).IsSelected());
}

TEST_F(SuperRegionTest, AClosedPlayerDisablesItsList) {
    ASSERT_TRUE(SetRegionNum(1));
    ASSERT_EQ(fakes_.statusHandlers.size(), 1u);
    // The status callback is called directly, in place of a player that closes. The list remains
    // with its region disabled, and the draw callback is gone, so nothing is drawn for the closed
    // player.
    fakes_.statusHandlers[0].second(fakes_.selectedWindow, 7, Partsdeck::IPlayerMgrSet::PlayerClosed,
                                    Partsdeck::IPlayerMgrSet::SubStateNone);
    EXPECT_FALSE(Region(0).IsEnabled());
    EXPECT_TRUE(fakes_.draws.empty());
}

TEST_F(SuperRegionTest, TheRegionIsDrawnWithItsFrameAndHandles) {
    if (!UseWindowLibrary()) {
        GTEST_SKIP() << "the window library stand-in is not built";
    }
    ASSERT_TRUE(SetRegionNum(1));
    EXPECT_EQ(DrawFrame(), 0) << "nothing to draw while empty";
    Drag(100, 50, 200, 150);
    ASSERT_EQ(DrawFrame(), 1);
    EXPECT_EQ(Pixel(150, 50), kYellow) << "top side of the frame";
    EXPECT_EQ(Pixel(100, 100), kYellow) << "left side";
    EXPECT_EQ(Pixel(150, 100), platform::rgb(0, 0, 0)) << "inside stays video";
    EXPECT_EQ(Pixel(98, 48), kRed) << "the handle of corner 0";
    EXPECT_EQ(Pixel(202, 152), kRed) << "the handle of corner 2";
    // The one region is already drawn, so this press cannot start another; it only takes the
    // selection away. The frame is still drawn, hence the 1 below.
    Press(5, 230);  // a miss deselects: no handles any more
    Release(5, 230);
    ASSERT_EQ(DrawFrame(), 1);
    EXPECT_EQ(Pixel(98, 48), platform::rgb(0, 0, 0));
}

TEST_F(SuperRegionTest, AFilledRegionCoversTheVideo) {
    if (!UseWindowLibrary()) {
        GTEST_SKIP() << "the window library stand-in is not built";
    }
    ASSERT_TRUE(SetRegionNum(-1));
    Drag(100, 50, 200, 150);
    // The region is filled black, so the background has to have another color for the fill to
    // show.
    raster_->fill(platform::rgb(0, 0, 200));
    std::lock_guard<std::mutex> lock(fakes_.drawMutex);
    ASSERT_EQ(fakes_.draws.size(), 1u);
    ASSERT_TRUE(fakes_.draws[0].second(fakes_.selectedWindow, 107, Dc()));
    EXPECT_EQ(Pixel(150, 100), platform::rgb(0, 0, 0)) << "filled black";
    EXPECT_EQ(Pixel(20, 20), platform::rgb(0, 0, 200)) << "outside untouched";
}

// Without new frames the overlay view paints only when asked: every change of what a region draws
// asks, and so does removing the regions.
TEST_F(SuperRegionTest, EveryChangeOfARegionAsksTheOverlayViewToPaint) {
    HWND overlay = UseOverlayView();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(SetRegionNum(2));
    Json::Value placed = Rect(0, 0, 4095, 4095);
    placed["index"] = 1;
    Json::Value tip;
    tip["index"] = 1;
    tip["tip"] = "Gate";
    Json::Value first;
    first["index"] = 0;
    // The order matters: region 0 has to be drawn before it can be selected, since an empty region
    // refuses, and placing region 1 in between takes the selection, so that selecting 0 is a real
    // change. Removal comes last because it disables the regions.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a region drawn with the mouse", [&] { Drag(10, 10, 60, 60); }},
        {"a region placed by the page", [&] { EXPECT_TRUE(Call("SetSuperRegionReg", placed).asBool()); }},
        {"a tip", [&] { EXPECT_TRUE(Call("SetSuperRegionTip", tip).asBool()); }},
        {"another region selected", [&] { EXPECT_TRUE(Call("SelectSuperRegion", first).asBool()); }},
        {"the regions removed", [&] { EXPECT_TRUE(Call("RemoveAllArea").asBool()); }},
    };
    for (const auto& [what, change] : changes) {
        // Clears the paint request left by the step before; without this needsPaint would stay
        // true and prove nothing for the steps after the first.
        ASSERT_TRUE(platform::Windows::validate(overlay));
        change();
        EXPECT_TRUE(platform::Windows::needsPaint(overlay)) << what;
    }
}

}  // namespace
