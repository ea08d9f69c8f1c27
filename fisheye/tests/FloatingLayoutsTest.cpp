// The layouts whose main picture floats over the e-PTZ windows in a second view.
#include <gtest/gtest.h>

#include <vector>

#include "fisheye/CBkFloatingLayout.h"
#include "fisheye/CFisheye.h"
#include "fisheye/CFisheyeOpt.h"
#include "fisheye/SavedLayout.h"
#include "fisheye/tests/FisheyeHost.h"
#include "platform/Clocks.h"

namespace {

using Fisheye::CBkFloatingLayout;
using Fisheye::EptzRecord;
using FisheyeTesting::Drawn;
using FisheyeTesting::FisheyeHost;

// A view of the window library as the mode sees it: where it was placed and its event handler.
// Where a view was attached and what was attached under it.
class RecordingLayoutItem : public Panekit::ILayoutItem {
  public:
    // Only records the last call and reports success, so a second attach would overwrite what the
    // first one left.
    bool Attach(ILayoutItem* to, int kindOf, int id) override {
        parent = to;
        kind = kindOf;
        identifier = id;
        return true;
    }
    bool AddChild(ILayoutItem* child) override {
        children.push_back(child);
        return true;
    }
    ILayoutItem* parent = nullptr;
    int kind = 0;
    int identifier = 0;
    std::vector<ILayoutItem*> children;
};

class PlacedView : public Panekit::IView {
  public:
    Panekit::ILayoutItem* GetLayoutItem() override { return &item; }
    HWND GetNativeWindow() override { return window; }
    void SetDrawHandler(Panekit::DrawHandler) override {}
    void SetActiveTest(Panekit::ActiveTest) override {}
    // Replaces the previous handler. An empty handler clears it, which is how HasHandler tells
    // whether a mode still listens to the view.
    void SetEventHandler(Panekit::EventHandler handler) override { handler_ = handler; }
    // Width and height go into the fields named right and bottom, so throughout these tests
    // places[i].right is a width and a width of 0 means the view is hidden.
    void Place(float x, float y, float w, float h) override { places.push_back(wpRect{x, y, w, h}); }
    void FollowParent() override {}
    // Hands the rectangle back untouched, so a caller reads only what it passed in and never the
    // last placement.
    wpRect* GetRect(wpRect* out) override { return out; }
    wpRect* GetClientRect(wpRect* out) override { return out; }
    Panekit::IElement* CreateElement(const char*) override { return nullptr; }
    bool OfferInput(WinEventArgs*, wpRect*) override { return false; }
    void ShowView(bool) override {}
    void Redraw(bool) override { ++redraws; }
    void RedrawPart(bool) override {}
    Panekit::IWindowRender* GetRenderer(HDC) override { return nullptr; }
    bool SetViewState(int, int) override { return false; }
    void Commit() override {}
    Panekit::IntPair MapPointToParent(Panekit::IntPair) override { return Panekit::IntPair{}; }
    bool Reattach(HWND, bool) override { return false; }
    bool SetTransparency(int, std::uint32_t, int) override { return false; }
    HDC CreateDC(int, int, int) override { return nullptr; }
    void ResetCache(bool) override {}
    bool CopyToMidDC(int, int) override { return false; }
    void PaintCache(HDC, int, int) override {}

    // Delivers one event the way the window library would, in the view's own coordinates. The
    // tests send kind 5 for a press, 10 for a move and 6 for a release. Without a handler it
    // returns false instead of calling an empty one.
    bool Send(int kind, int x, int y) {
        WinEventArgs event{};
        event.kind = kind;
        event.x = x;
        event.y = y;
        return !handler_.empty() && handler_(&event, 0);
    }
    bool HasHandler() const { return !handler_.empty(); }

    std::vector<wpRect> places;  // (left, top, width, height)
    int redraws = 0;
    RecordingLayoutItem item;
    HWND window = nullptr;
    std::string kind;

  private:
    Panekit::EventHandler handler_;
};

// Brings up one fisheye on node 0 with player 7 on port 5, then lets each test pick a layout with
// Show and drive it through window events.
class FloatingLayouts : public ::testing::Test {
  protected:
    void SetUp() override {
        // With the manual clock, time passes only through advanceMs, so anything that depends on
        // the time between events gives the same result on each run.
        platform::Clocks::setManual(true);
        fisheye = &host.Create();
        host.AddPlayer(0, 7, 5);
        Json::Value enable;
        enable["enable"] = true;
        // Fisheye display is switched on before a test asks for a layout; if this fails, the rest
        // of the test is pointless, hence the assert.
        ASSERT_TRUE(host.Call("ControlFe", enable).asBool());
    }
    // The clock setting is static and outlives the fixture, so it is put back for the tests that
    // follow in the same process.
    void TearDown() override { platform::Clocks::setManual(false); }
    // Switches node 0 to the named layout and returns its mode, or null when the layout is not a
    // floating one. The window keeps ownership: the pointer is good only until the next Show
    // replaces the mode. The log is cleared last, so later checks see only calls made after the
    // switch.
    CBkFloatingLayout* Show(const char* name) {
        Json::Value show;
        show["mode"] = name;
        EXPECT_TRUE(host.Call("SetFeShowMode", show).asBool());
        host.ClearCallLog();
        return dynamic_cast<CBkFloatingLayout*>(fisheye->WindowOf(0).Mode());
    }

    FisheyeHost host;
    Fisheye::CFisheye* fisheye = nullptr;
    const int W = 640;
    const int H = 288;
    // Half the side of the floating square, a sixth of the window height: 288 / 6 = 48, which
    // makes the square 96 by 96. W and H repeat the window size the host starts with.
    const int e = 288 / 6;
};

// Counts the placements step by step: one from SetSecondView (hidden), one from the press (the
// square), one from the release (hidden again).
TEST_F(FloatingLayouts, APressInACellShowsTheSquareAndTheReleaseHidesIt) {
    struct Case {
        const char* mode;
        wpRect square;  // left, top, width, height
    };
    // With e = 48 the four-window layouts centre the square at left 272, top 96. The two-window
    // layout has the same left but top 192, so its lower edge, 192 + 96 = 288, meets the bottom of
    // the window.
    const Case cases[] = {
        {"BkOriSusPlusFourEptz", {float(W / 2 - e), float(H / 2 - e), float(2 * e), float(2 * e)}},
        {"BkOriSusPlusTwoEptz", {float(W / 2 - e), float(H - 2 * e), float(2 * e), float(2 * e)}},
        {"BkPanoSusPlusFourEptz", {float(W / 2 - e), float(H / 2 - e), float(2 * e), float(2 * e)}},
    };
    for (const Case& c : cases) {
        CBkFloatingLayout* mode = Show(c.mode);
        ASSERT_NE(mode, nullptr) << c.mode;
        PlacedView view;
        mode->SetSecondView(&view);
        ASSERT_EQ(view.places.size(), 1u);
        EXPECT_EQ(view.places[0].right, 0) << "hidden until the first press";
        host.Press(0, 20, 20);
        EXPECT_EQ(mode->DragState(), 1) << c.mode;
        ASSERT_EQ(view.places.size(), 2u);
        EXPECT_EQ(view.places[1].left, c.square.left) << c.mode;
        EXPECT_EQ(view.places[1].top, c.square.top) << c.mode;
        EXPECT_EQ(view.places[1].right, c.square.right) << c.mode;
        EXPECT_EQ(view.places[1].bottom, c.square.bottom) << c.mode;
        host.Release(0, 20, 20);
        ASSERT_EQ(view.places.size(), 3u);
        EXPECT_EQ(view.places[2].left, 0);
        EXPECT_EQ(view.places[2].right, 0);
        EXPECT_EQ(view.places[2].bottom, 0);
        // The view lives for one pass of the loop while the mode lives on until the next Show, so
        // the mode must drop its pointer here or it would keep one to a destroyed view.
        mode->SetSecondView(nullptr);
    }
}

// Events on the floating view belong to the second region. The test expects the turn there first,
// and then the resulting value carried over to the main region, in exactly that order.
TEST_F(FloatingLayouts, ARotationOnTheFloatingViewTurnsTheSecondRegionThenCopiesItsValue) {
    CBkFloatingLayout* mode = Show("BkOriSusPlusFourEptz");
    PlacedView view;
    mode->SetSecondView(&view);
    EXPECT_TRUE(view.Send(5, 4, 4));
    EXPECT_EQ(mode->DragState(), 3);
    host.ClearCallLog();
    // Time stands still between events under the manual clock, so it is moved on by hand before
    // the drag continues.
    platform::Clocks::advanceMs(50);
    // The view is 96 wide with its centre at (48, 48). Going from (4, 4) to (92, 4) sweeps from
    // the upper left corner to the upper right, which is a clockwise turn about that centre.
    view.Send(10, 2 * e - 4, 4);
    const auto records = host.EptzRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].command, 13);
    EXPECT_EQ(records[0].window, 0);
    EXPECT_EQ(records[0].secondRegion, 1);
    EXPECT_GT(records[0].arg8, 0) << "from the upper left to the upper right turns clockwise";
    EXPECT_EQ(records[1].command, 33);
    EXPECT_EQ(records[1].window, 0);
    EXPECT_EQ(records[1].arg8, 3);
    EXPECT_EQ(records[1].secondRegion, 1);
    EXPECT_EQ(records[2].command, 32);
    EXPECT_EQ(records[2].arg8, 3);
    // The value itself is not fixed by the test; what matters is that the one seen on the second
    // region is the one written to the main region (secondRegion 0).
    EXPECT_EQ(records[2].value, records[1].value);
    EXPECT_EQ(records[2].secondRegion, 0);
    view.Send(6, 2 * e - 4, 4);
    EXPECT_EQ(mode->DragState(), 0);
    mode->SetSecondView(nullptr);
}

// Sends the move without a press before it. Only command 13, the turn, is ruled out; other records
// may still appear.
TEST_F(FloatingLayouts, APointerPassingOverTheViewWithoutAPressTurnsNothing) {
    CBkFloatingLayout* mode = Show("BkOriSusPlusFourEptz");
    PlacedView view;
    mode->SetSecondView(&view);
    host.ClearCallLog();
    platform::Clocks::advanceMs(50);
    view.Send(10, 30, 30);
    for (const EptzRecord& r : host.EptzRecords()) {
        EXPECT_NE(r.command, 13);
    }
    mode->SetSecondView(nullptr);
}

// Without a view to place, the square has to be drawn into the node's own window, so the test
// looks at what one frame paints after a press.
TEST_F(FloatingLayouts, WithoutASecondViewTheSquareIsFramedInTheNodeWindow) {
    Show("BkOriSusPlusFourEptz");
    host.Press(0, 20, 20);
    host.DrawFrame(7);
    bool framed = false;
    for (const Drawn& d : host.render.Take()) {
        // A frame may hold other shapes, so the square is picked out by its 4 pixel line and its
        // colour. Its corners should be (272, 96) and (368, 192).
        if (d.kind == 'r' && d.width == 4.0f && d.colour.red == 255 && d.colour.green == 0) {
            framed = true;
            EXPECT_EQ(d.x0, W / 2 - e);
            EXPECT_EQ(d.y0, H / 2 - e);
            EXPECT_EQ(d.x1, W / 2 + e);
            EXPECT_EQ(d.y1, H / 2 + e);
        }
    }
    // Without this check the test would pass when no such rectangle was drawn, as the comparisons
    // above would never run.
    EXPECT_TRUE(framed);
    host.Release(0, 20, 20);
}

// The last argument of RestoreLayout selects the region: true fills the table for the second
// region with the saved value alone, false fills it for the main region with the window positions.
TEST_F(FloatingLayouts, RestoringTheSecondRegionWritesOnlyTheValues) {
    for (const char* name : {"BkOriSusPlusFourEptz", "BkPanoSusPlusFourEptz"}) {
        CBkFloatingLayout* mode = Show(name);
        Fisheye::SavedLayout saved(0, name, 1);
        saved.value = 777;
        const int position[4] = {100, 200, 300, 0};
        saved.SetPosition(1, position);
        Fisheye::EptzTable table{};
        ASSERT_TRUE(mode->RestoreLayout(&saved, &table, true));
        // Position 1 was saved, yet window 1 stays invalid and zero here, because the second
        // region has no e-PTZ windows to restore.
        EXPECT_EQ(table.windows[1].valid, 0) << name;
        EXPECT_EQ(table.windows[1].position[0], 0) << name;
        EXPECT_EQ(table.values.valid, 1);
        // The third letter tells the two layouts apart: P in BkPano, O in BkOri. The 777 must land
        // in the field for that kind of picture and leave the other at 0.
        const bool panorama = name[2] == 'P';
        EXPECT_EQ(panorama ? table.values.panoramaValue : table.values.originalValue, 777) << name;
        EXPECT_EQ(panorama ? table.values.originalValue : table.values.panoramaValue, 0) << name;
        Fisheye::EptzTable main{};
        ASSERT_TRUE(mode->RestoreLayout(&saved, &main, false));
        EXPECT_EQ(main.windows[1].valid, 1);
        // Element 1 of the saved {100, 200, 300, 0}, showing that the position was carried over
        // for the main region.
        EXPECT_EQ(main.windows[1].position[1], 200);
    }
}

// With mount flag 1 the drag gives a single record on the second region, with none of the copying
// seen in the rotation test.
TEST_F(FloatingLayouts, ThePanoramaUnderACeilingMountPansWithoutCopyingAndSavesNoValue) {
    CBkFloatingLayout* mode = Show("BkPanoSusPlusFourEptz");
    mode->SetMountFlag(1);
    PlacedView view;
    mode->SetSecondView(&view);
    view.Send(5, 10, 10);
    host.ClearCallLog();
    platform::Clocks::advanceMs(50);
    view.Send(10, 10, 30);
    const auto records = host.EptzRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].command, 4);
    EXPECT_EQ(records[0].secondRegion, 1);
    view.Send(6, 10, 30);
    Fisheye::SavedLayout saved(0, "BkPanoSusPlusFourEptz", 2);
    saved.value = 55;
    ASSERT_TRUE(mode->SaveLayout(&saved));
    // The 55 set beforehand survives, so SaveLayout leaves the value alone in this mount while
    // still storing the four window positions.
    EXPECT_EQ(saved.value, 55);
    EXPECT_EQ(saved.positions.size(), 4u);
    mode->SetSecondView(nullptr);
}

// The press first makes the square visible, so the zero width found at the end must come from the
// mode's own clean-up.
TEST_F(FloatingLayouts, TheDestroyedModeHidesItsViewAndLetsItGo) {
    CBkFloatingLayout* mode = Show("BkOriSusPlusTwoEptz");
    PlacedView view;
    mode->SetSecondView(&view);
    host.Press(0, 20, 20);
    ASSERT_TRUE(view.HasHandler());
    Show("BkOnePano");  // the floating mode is detached and destroyed
    EXPECT_FALSE(view.HasHandler());
    ASSERT_FALSE(view.places.empty());
    EXPECT_EQ(view.places.back().right, 0);
    EXPECT_GT(view.redraws, 0);
}

}  // namespace

namespace {

// The window library's view making, as the fisheye window reaches it by name.
struct MadeViews {
    // Static, because it is reached through a plain function pointer. The new view is already
    // counted when its handle is made, so the first gets 0x7001. Each view is held by its own
    // unique_ptr, so earlier pointers stay good when the vector grows.
    static Panekit::IView* Create(const char* kind) {
        views.push_back(std::make_unique<PlacedView>());
        views.back()->kind = kind;
        views.back()->window = reinterpret_cast<HWND>(static_cast<intptr_t>(0x7000 + views.size()));
        return views.back().get();
    }
    // Notes the call without deleting anything, so a test can still inspect the view afterwards.
    static void Destroy(Panekit::IView* view) {
        destroyed.push_back(view);
    }
    static std::vector<std::unique_ptr<PlacedView>> views;
    static std::vector<Panekit::IView*> destroyed;
};
std::vector<std::unique_ptr<PlacedView>> MadeViews::views;
std::vector<Panekit::IView*> MadeViews::destroyed;

class NodeViews {
  public:
    Panekit::IView* Of(int node) { return node == 0 ? &view : nullptr; }
    PlacedView view;
};

class SecondView : public FloatingLayouts {
  protected:
    void SetUp() override {
        MadeViews::views.clear();
        MadeViews::destroyed.clear();
        host.functions["CreateView"] = reinterpret_cast<void*>(&MadeViews::Create);
        host.functions["DestroyView"] = reinterpret_cast<void*>(&MadeViews::Destroy);
        host.display->GetWindowView.bind(&nodes, &NodeViews::Of);
        FloatingLayouts::SetUp();
    }
    NodeViews nodes;
};

// Follows one view through its life: made for the first floating layout, released for a plain one,
// taken up again by the next floating layout, and released but not destroyed when the fisheye is
// switched off.
TEST_F(SecondView, AFloatingLayoutMakesItOnceUnderTheNodesViewAndNamesItsWindowToTheSecondRegion) {
    host.ClearCallLog();
    Json::Value show;
    show["mode"] = "BkOriSusPlusFourEptz";
    ASSERT_TRUE(host.Call("SetFeShowMode", show).asBool());
    ASSERT_EQ(MadeViews::views.size(), 1u);
    PlacedView& view = *MadeViews::views[0];
    EXPECT_EQ(view.kind, "ofplayview");
    EXPECT_EQ(view.item.parent, &nodes.view.item);
    EXPECT_EQ(view.item.kind, 4);
    EXPECT_EQ(view.item.identifier, -1);
    EXPECT_EQ(nodes.view.item.children, (std::vector<Panekit::ILayoutItem*>{&view.item}));
    EXPECT_TRUE(view.HasHandler()) << "the mode hears the view's events";
    // The call should name port 5 and the view's window handle; 0x7001 is printed in decimal as
    // 28673.
    EXPECT_NE(host.CallLog().find("REEL_FisheyeSecondRegion(5," + std::to_string(0x7001) + ","), std::string::npos)
        << host.CallLog();
    // Another layout: the view is hidden and let go by the mode before it is detached, and it is
    // kept for the next floating layout.
    show["mode"] = "BkOriPlusFourEptz";
    ASSERT_TRUE(host.Call("SetFeShowMode", show).asBool());
    EXPECT_FALSE(view.HasHandler());
    ASSERT_FALSE(view.places.empty());
    EXPECT_EQ(view.places.back().right, 0);
    EXPECT_EQ(view.places.back().bottom, 0);
    show["mode"] = "BkPanoSusPlusFourEptz";
    ASSERT_TRUE(host.Call("SetFeShowMode", show).asBool());
    // Still one view, so the second floating layout reused the first one instead of asking the
    // library again.
    EXPECT_EQ(MadeViews::views.size(), 1u);
    EXPECT_TRUE(view.HasHandler());
    Json::Value off;
    off["enable"] = false;
    ASSERT_TRUE(host.Call("ControlFe", off).asBool());
    EXPECT_FALSE(view.HasHandler());
    EXPECT_TRUE(MadeViews::destroyed.empty());
}

// A missing view maker must not block the layout: the mode change still succeeds and the second
// region is started with window 0 in place of a handle.
TEST_F(SecondView, WithoutTheWindowLibraryTheSecondRegionStartsWithoutAView) {
    host.functions["CreateView"] = nullptr;
    Json::Value show;
    show["mode"] = "BkOriSusPlusTwoEptz";
    host.ClearCallLog();
    ASSERT_TRUE(host.Call("SetFeShowMode", show).asBool());
    EXPECT_TRUE(MadeViews::views.empty());
    EXPECT_NE(host.CallLog().find("REEL_FisheyeSecondRegion(5,0,"), std::string::npos) << host.CallLog();
}

}  // namespace
