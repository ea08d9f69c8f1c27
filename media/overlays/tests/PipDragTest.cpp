// Dragging the inset windows of the picture-in-picture layout: the display's handler adds and takes
// off the operators under the windows' event keys (their node indexes, not their window ids); a
// drag moves the inset with the pointer, each axis only while the inset stays inside the large
// window. The pointer comes in the inset view's own pixels, which move with it: slot 44 maps it into
// the views' parent, a frame that stays.
#include <gtest/gtest.h>

#include <vector>

#include "interfaces/IPipWinCtrlSet.h"
#include "media/overlays/CPipVideoWindowCtrl.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using OverlayTesting::OverlayHost;
using IntPair = Partsdeck::IMultiNodeDisplayMgrSet::IntPair;

constexpr int kLarge = 0;
constexpr int kInset = 3;
// The event key of a window: its node index, which differs from its id as on the live display.
constexpr int kKeyOffset = 100;

// The layout: the large window 0 fills 0..320 x 0..240, the inset window 3 lies inside it.
struct PipLayout {
    wpRect inset{200, 20, 300, 100};
    std::vector<wpRect> placed;
    Partsdeck::IPipWinCtrlSet::PipChangeHandler handler;

    // A point of the inset view's own pixels in the parent's coordinates.
    IntPair Map(int window, IntPair point) {
        return window == kInset ? IntPair{point.first + static_cast<int>(inset.left),
                                          point.second + static_cast<int>(inset.top)}
                                : point;
    }
    int NodeOfWindow(int window) { return window + kKeyOffset; }
    int LargeOf(int, int) { return kLarge; }
    wpRect Inset(int) { return inset; }
    bool Place(int, wpRect rect) {
        inset = rect;
        placed.push_back(rect);
        return true;
    }
    bool Connect(Partsdeck::IPipWinCtrlSet::PipChangeHandler h) {
        handler = h;
        return true;
    }
};

class PipDragTest : public OverlayHost {
  protected:
    PipDragTest() {
        pipSet_ = RegisterEmpty<Partsdeck::IPipWinCtrlSet>();
        pipSet_->ConnectPipChange.bind(&layout_, &PipLayout::Connect);
        display_->GetNodeSize.bind(&layout_, &PipLayout::Map);
        display_->GetNodeIndexOfWindow.bind(&layout_, &PipLayout::NodeOfWindow);
        fakes_.windowKeyOffset = kKeyOffset;
        display_->GetPairedFirstWindow.bind(&layout_, &PipLayout::LargeOf);
        display_->GetWindowCellRect.bind(&layout_, &PipLayout::Inset);
        display_->PlaceWindow.bind(&layout_, &PipLayout::Place);
        fakes_.screenRects[kLarge] = wpRect{0, 0, kWidth, kHeight};
        registries_.Signals().RegisterSignal("PluginInitializedSignal", &pluginInitialized_);
        ctrl_ = new Avcore::CPipVideoWindowCtrl(&context_);
        RegisterObject(ctrl_);
        StartUp();
        pluginInitialized_.Emit();
    }
    // The control disconnects from this fixture's signal and layout as it goes: release it first.
    ~PipDragTest() override { ReleaseObjects(); }
    void SetUp() override { ASSERT_FALSE(layout_.handler.empty()); }
    // A pointer step at (x, y) of the parent, as the inset view sees it.
    bool Step(int kind, int x, int y) {
        return Mouse(kind, x - static_cast<int>(layout_.inset.left), y - static_cast<int>(layout_.inset.top),
                     kInset);
    }

    Foundation::CSharedPtr<Partsdeck::IPipWinCtrlSet> pipSet_;
    PipLayout layout_;
    Foundation::CSignal0<> pluginInitialized_;
    Avcore::CPipVideoWindowCtrl* ctrl_ = nullptr;
};

TEST_F(PipDragTest, DragFollowsThePointerInsideTheLargeWindow) {
    ASSERT_TRUE(layout_.handler(kInset, true));
    ASSERT_TRUE(Step(5, 250, 50));
    ASSERT_TRUE(Step(10, 240, 70));
    EXPECT_EQ(layout_.inset.left, 190.0f);
    EXPECT_EQ(layout_.inset.top, 40.0f);
    EXPECT_EQ(fakes_.viewFlags.back(), (std::pair<int, int>{kInset, 1}));
    ASSERT_TRUE(Step(6, 240, 70));
    EXPECT_EQ(fakes_.viewFlags.back(), (std::pair<int, int>{kInset, 0}));
    EXPECT_FALSE(Step(10, 200, 70));
}

TEST_F(PipDragTest, DragPastTheRightEdgeMovesOnlyVertically) {
    ASSERT_TRUE(layout_.handler(kInset, true));
    ASSERT_TRUE(Step(5, 250, 50));
    ASSERT_TRUE(Step(10, 280, 80));  // right would become 330 > 320
    EXPECT_EQ(layout_.inset.left, 200.0f);
    EXPECT_EQ(layout_.inset.right, 300.0f);
    EXPECT_EQ(layout_.inset.top, 50.0f);
    EXPECT_EQ(layout_.inset.bottom, 130.0f);
}

TEST_F(PipDragTest, PressOnAnotherWindowStartsNoDrag) {
    ASSERT_TRUE(layout_.handler(kInset, true));
    WinEventArgs press{};
    press.kind = 5;
    press.windowKey = kLarge + kKeyOffset;
    int primary = 0;
    EXPECT_FALSE(ctrl_->OperatorOf(kInset)->AcceptLButtonDown(0, &press, &primary, nullptr));
    press.windowKey = kInset;
    EXPECT_FALSE(ctrl_->OperatorOf(kInset)->AcceptLButtonDown(0, &press, &primary, nullptr))
        << "the window id is no event key";
    press.windowKey = kInset + kKeyOffset;
    EXPECT_TRUE(ctrl_->OperatorOf(kInset)->AcceptLButtonDown(0, &press, &primary, nullptr));
    EXPECT_EQ(primary, 4);
}

TEST_F(PipDragTest, InsetsLeavingTheLayoutOrAtExitNoLongerReact) {
    ASSERT_TRUE(layout_.handler(kInset, true));
    ASSERT_TRUE(layout_.handler(kInset, false));
    EXPECT_TRUE(fakes_.handlers.HandlersOf(kInset + kKeyOffset).empty());
    Step(5, 250, 50);
    EXPECT_EQ(ctrl_->OperatorOf(kInset)->State(), Avcore::CPipVideoWindowOP::Idle);
    ASSERT_TRUE(layout_.handler(kInset, true));
    EXPECT_EQ(fakes_.handlers.HandlersOf(kInset + kKeyOffset).size(), 1u);
    LocalFuncExit();
    EXPECT_TRUE(fakes_.handlers.HandlersOf(kInset + kKeyOffset).empty());
    Step(5, 250, 50);
    Step(10, 260, 60);
    EXPECT_TRUE(layout_.placed.empty());
}

TEST_F(PipDragTest, ZeroSizeInsetNeverMoves) {
    layout_.inset = wpRect{0, 0, 0, 0};
    ASSERT_TRUE(layout_.handler(kInset, true));
    ASSERT_TRUE(Step(5, 0, 0));
    ASSERT_TRUE(Step(10, 20, 20));
    EXPECT_TRUE(layout_.placed.empty());
}

}  // namespace
