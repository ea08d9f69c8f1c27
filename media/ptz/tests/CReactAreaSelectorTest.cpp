// Reaction areas and region clips as a person picks them: rectangles dragged over the selected
// window (mouse injected into the window system) reach the page on the 0..8191 grid, or become the
// part of the picture that the window's suspended window shows.
#include <string>
#include <vector>

#include "media/players/PlayLibrary.h"
#include "media/ptz/CReactAreaSelector.h"
#include "media/ptz/CRegionClipper.h"
#include "media/ptz/tests/PtzHost.h"
#include "sdkshelf/reelcast/ReelcastSim.h"

namespace {

using platform::Point;
using platform::WM_LBUTTONDOWN;
using platform::WM_LBUTTONUP;

// Runs the reaction-area object on the shared host. Its page methods act on the selected window's
// player, and the selector behind that player can be looked up to check what they did.
class ReactAreaTest : public PtzTesting::PtzHost {
  protected:
    void LoadPtzObjects() override { react_ = Load<Avcore::CReactAreaSelector>(); }
    void SetUp() override {
        PtzHost::SetUp();
        CreateOneWindow(704, 576);
    }
    bool Activate(const std::string& name) {
        Json::Value params;
        params["eventName"] = name;
        return Call("ActivateReactAreaSelection", params).asBool();
    }
    // For the methods without parameters; they still get an empty JSON object rather than a null
    // value.
    bool CallNone(const char* method) { return Call(method, Json::Value(Json::objectValue)).asBool(); }

    Avcore::CReactAreaSelector* react_ = nullptr;
};

// The limit counts bytes and includes 100 itself. A refused name leaves the earlier selection
// running under its old name, which the drag afterwards proves.
TEST_F(ReactAreaTest, EventNamesOfUpTo100BytesAreTaken) {
    EXPECT_TRUE(Activate(std::string(100, 'n')));
    EXPECT_FALSE(Activate(std::string(101, 'n')));
    Drag({Point{100, 80}, Point{110, 90}, Point{352, 288}, Point{352, 288}});
    const std::vector<Json::Value> events = Events("ReactAreaSelected");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["eventName"].asString(), std::string(100, 'n')) << "the accepted name stays";
    EXPECT_EQ(events[0]["data"]["left"].asInt(), 1163);
    EXPECT_EQ(events[0]["data"]["top"].asInt(), 1137);
    EXPECT_EQ(events[0]["data"]["right"].asInt(), 4095);
    EXPECT_EQ(events[0]["data"]["bottom"].asInt(), 4095);
}

// Activating again only replaces the name reported with the event. Hiding the rectangle and ending
// the selection are separate things: after hiding, the next drag reports and draws again.
TEST_F(ReactAreaTest, ANewNameKeepsTheSelectorAndTheRectangleStaysUntilHidden) {
    ASSERT_TRUE(Activate("first"));
    Avcore::CRectAreaSelOP* selector = react_->SelectorOf(21);
    ASSERT_TRUE(Activate("second"));
    EXPECT_EQ(react_->SelectorOf(21), selector) << "one selector per player";
    Mouse(WM_LBUTTONDOWN, 200, 100);
    Mouse(WM_LBUTTONUP, 200, 100);
    std::vector<Json::Value> events = Events("ReactAreaSelected");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["eventName"].asString(), "second");
    EXPECT_EQ(events[0]["data"]["left"], events[0]["data"]["right"]) << "a click";
    EXPECT_EQ(events[0]["data"]["top"], events[0]["data"]["bottom"]);

    Drag({Point{100, 80}, Point{110, 90}, Point{300, 200}, Point{300, 200}});
    EXPECT_GT(DrawFrame(), 0) << "the rectangle stays drawn after the drag";
    EXPECT_TRUE(CallNone("DisableReactAreaDrawing"));
    EXPECT_EQ(DrawFrame(), 0);
    Drag({Point{100, 80}, Point{110, 90}, Point{300, 200}, Point{300, 200}});
    // The click and the two drags: the events add up over the whole test.
    EXPECT_EQ(Events("ReactAreaSelected").size(), 3u) << "selection goes on";
    EXPECT_GT(DrawFrame(), 0);
}

// Hiding needs a selector and fails without one, while deactivating succeeds even when there is
// nothing to switch off.
TEST_F(ReactAreaTest, WithoutAPlayerOrASelectionTheMethodsAnswerAsTheyMust) {
    EXPECT_FALSE(CallNone("DisableReactAreaDrawing")) << "no selector";
    EXPECT_TRUE(CallNone("DeactivateReactAreaSelection")) << "nothing to switch off";
    ASSERT_TRUE(Activate("zone"));
    EXPECT_TRUE(CallNone("DeactivateReactAreaSelection"));
    // Deactivating keeps the selector, only disabled; the exit of the local functions further down
    // removes it from the table.
    EXPECT_FALSE(react_->SelectorOf(21)->IsEnabled());
    players.players.clear();
    EXPECT_FALSE(Activate("zone")) << "no active player";
    EXPECT_TRUE(CallNone("DeactivateReactAreaSelection"));

    // The player comes back under the same id, so a selector can be made again for the exit signal
    // to clear.
    players.players[21] = PtzTesting::FakePlayers::Player{windowId_, 11, 2};
    ASSERT_TRUE(Activate("zone"));
    signals_.localFuncOPExit.Emit();
    EXPECT_EQ(react_->SelectorOf(21), nullptr) << "the table is emptied";
}

// Plays a stream on a real port of the simulated play library. Dragging sets a second display
// region on that port, and the tests read it back from the simulation next to the position of the
// suspended window.
class RegionClipTest : public PtzTesting::PtzHost {
  protected:
    void LoadPtzObjects() override { clipper_ = Load<Avcore::CRegionClipper>(); }
    void SetUp() override {
        PtzHost::SetUp();
        reset_ = reinterpret_cast<ReelcastSim::ResetFn>(
            context_.ResolveFunction(Avcore::kPlayLibraryModule, "REEL_Sim_Reset"));
        ASSERT_NE(reset_, nullptr);
        // The simulation keeps its state between tests, so ports and regions of an earlier test
        // have to go before this one starts.
        reset_();
    }
    void TearDown() override {
        // The host goes first, so that its objects let go of their port while the simulation still
        // knows it.
        PtzHost::TearDown();
        reset_();
    }
    // A 1920 x 1080 stream in a window whose video area is width x height, played on a real port.
    void PlayStream(int width, int height) {
        CreateOneWindow(width, height);
        PtzTesting::FakePlayers::Player& player = players.players[21];
        player.pictureWidth = 1920;
        player.pictureHeight = 1080;
        // The port is written straight into the fake player's entry, which is where the clipper
        // and SecondRegion() both find it.
        ASSERT_EQ(Avcore::Reel::GetFreePort(&context_, &player.port), 1);
        ASSERT_EQ(Avcore::Reel::OpenStream(&context_, player.port, nullptr, 0, 1024 * 1024), 1);
    }
    bool Cut(bool enable) {
        Json::Value params;
        params["enable"] = enable;
        return Call("CutResolute", params).asBool();
    }
    bool Size(int width, int height) {
        Json::Value params;
        params["width"] = width;
        params["height"] = height;
        return Call("SetCalWndSize", params).asBool();
    }
    ReelcastSim::DisplayRegion SecondRegion() {
        ReelcastSim::DisplayRegion out{};
        auto get = reinterpret_cast<ReelcastSim::GetDisplayRegionFn>(
            context_.ResolveFunction(Avcore::kPlayLibraryModule, "REEL_Sim_GetDisplayRegion"));
        get(players.players[21].port, 1, &out);
        return out;
    }
    // Where the suspended window lies in its parent.
    wpRect SuspendedRect() {
        wpRect rect{0, 0, 0, 0};
        Window(0).pipView->GetRect(&rect);
        return rect;
    }

    Avcore::CRegionClipper* clipper_ = nullptr;
    ReelcastSim::ResetFn reset_ = nullptr;
};

// The requested size is cut to a third: 1920 x 1080 gives 640 x 360, and 960 x 540 gives 320 x
// 180. A third of 1000 x 2000 would be about 333 x 667; it is shown as 180 x 360, which keeps the
// 1:2 shape at a height of 360.
TEST_F(RegionClipTest, TheSuspendedWindowTakesTheRequestedAspect) {
    PlayStream(960, 540);
    EXPECT_FALSE(Size(1920, 1080)) << "clipping is off";
    ASSERT_TRUE(Cut(true));
    // The suspended window has to stay in the top-left corner of this area, whatever its size.
    const wpRect client = display_->GetWindowClientRect(windowId_);
    struct Case {
        int width, height, shownWidth, shownHeight;
    };
    for (const Case& c : {Case{1920, 1080, 640, 360}, Case{960, 540, 320, 180}, Case{1000, 2000, 180, 360}}) {
        ASSERT_TRUE(Size(c.width, c.height));
        const wpRect shown = SuspendedRect();
        EXPECT_EQ(shown.left, client.left) << c.width << "x" << c.height;
        EXPECT_EQ(shown.top, client.top) << c.width << "x" << c.height;
        EXPECT_EQ(shown.right - shown.left, static_cast<float>(c.shownWidth)) << c.width << "x" << c.height;
        EXPECT_EQ(shown.bottom - shown.top, static_cast<float>(c.shownHeight)) << c.width << "x" << c.height;
    }
    // A size with an empty side has no aspect to keep and is refused.
    EXPECT_FALSE(Size(0, 100));
}

// Follows the region from switching on to switching off. The click comes first because it must
// leave the region unset, which could no longer be seen after a real drag.
TEST_F(RegionClipTest, ADragShowsThatPartOfThePictureInTheSuspendedWindow) {
    PlayStream(960, 540);
    EXPECT_TRUE(Cut(true));
    // Unlike the PTZ locate, switching on a second time answers false.
    EXPECT_FALSE(Cut(true)) << "already on";
    Mouse(WM_LBUTTONDOWN, 100, 100);
    Mouse(WM_LBUTTONUP, 100, 100);
    EXPECT_EQ(SecondRegion().set, 0) << "a click changes nothing";

    Drag({Point{100, 50}, Point{120, 60}, Point{300, 200}, Point{300, 200}});
    const ReelcastSim::DisplayRegion region = SecondRegion();
    EXPECT_EQ(region.set, 1);
    // The window is 960 x 540 and the picture 1920 x 1080, so each pixel counts double: 100,50
    // becomes 200,100 and 300,200 becomes 600,400.
    EXPECT_EQ(std::vector<int>(std::begin(region.rect), std::end(region.rect)),
              (std::vector<int>{200, 100, 600, 400})) << "video pixels: twice the window's";
    // The library draws the region into the suspended window's native window, so the handles have
    // to match.
    EXPECT_EQ(region.window, reinterpret_cast<intptr_t>(Window(0).pipView->GetNativeWindow()));
    EXPECT_EQ(region.enable, 1);
    EXPECT_EQ(DrawFrame(), 0) << "the band is hidden";

    EXPECT_TRUE(Cut(false));
    // Switching off clears the rectangle, the window and the enable mark, so the library no longer
    // draws into the suspended window.
    const ReelcastSim::DisplayRegion off = SecondRegion();
    EXPECT_EQ(std::vector<int>(std::begin(off.rect), std::end(off.rect)), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(off.window, 0);
    EXPECT_EQ(off.enable, 0);
}

TEST_F(RegionClipTest, TheEndOfThePlayerShrinksTheSuspendedWindow) {
    PlayStream(960, 540);
    ASSERT_TRUE(Cut(true));
    // Gives the suspended window a real size of 640 x 360 first; otherwise a size of zero at the
    // end would prove nothing.
    ASSERT_TRUE(Size(1920, 1080));
    players.ReportStatus(21, Partsdeck::IPlayerMgrSet::PlayerClosed);
    const wpRect shrunk = SuspendedRect();
    EXPECT_EQ(shrunk.right - shrunk.left, 0.0f);
    EXPECT_EQ(shrunk.bottom - shrunk.top, 0.0f);
}

}  // namespace
