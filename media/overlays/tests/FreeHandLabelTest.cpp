// Free-hand labelling of the selected window: strokes drawn by left drags over the window, kept to
// 32, thinned on straight runs, wiped by a right click, drawn by the player's draw callback in the
// pen each stroke began with.
#include <gtest/gtest.h>

#include "media/overlays/CInforLabelingOPCtrl.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using Avcore::CInforLabelingOP;
using Avcore::LabelStroke;
using Avcore::wpPoint;
using OverlayTesting::OverlayHost;

// The display's node index of a window id differs from the id, as on the live display.
struct NodeIndexes {
    int NodeOfWindow(int window) { return window + 100; }
};

class FreeHandLabelTest : public OverlayHost {
  protected:
    FreeHandLabelTest() {
        // The lookup is bound before the control is created and started, so it is in place for
        // whatever asks for a node during StartUp().
        display_->GetNodeIndexOfWindow.bind(&nodes_, &NodeIndexes::NodeOfWindow);
        // The same 100 that NodeOfWindow adds; the two numbers have to change together.
        fakes_.windowKeyOffset = 100;
        ctrl_ = new Avcore::CInforLabelingOPCtrl(&context_);
        RegisterObject(ctrl_);
        StartUp();
    }
    // Null as long as no operator was made for the selected window, for example after a refused
    // Enable(true), so tests dereference it after a successful one.
    CInforLabelingOP* Op() { return ctrl_->OperatorOf(fakes_.selectedWindow); }
    bool Enable(bool on) {
        Json::Value params;
        params["enable"] = on;
        return Call("SetMouseDrawEnable", params).asBool();
    }
    // "SetMouseDrawPen" with a blue pen.
    bool SetBluePen(int alpha, int thickness) {
        Json::Value pen;
        pen["red"] = 0;
        pen["green"] = 0;
        pen["blue"] = 255;
        pen["alpha"] = alpha;
        pen["thickness"] = thickness;
        return Call("SetMouseDrawPen", pen).asBool();
    }

    NodeIndexes nodes_;
    Avcore::CInforLabelingOPCtrl* ctrl_ = nullptr;
};

// Drag i starts at y 5 + i, which makes the starting height the stroke's mark: 33 drags start at 5
// to 37, and with 32 kept the range is 6 to 37.
TEST_F(FreeHandLabelTest, ThirtyThreeDragsKeepTheNewestThirtyTwoStrokes) {
    ASSERT_TRUE(Enable(true));
    for (int i = 0; i < 33; ++i) {
        Drag(10, 5 + i, 60, 5 + i + 20);
    }
    ASSERT_EQ(Op()->Strokes().size(), 32u);
    // The first stroke (from y 5) is gone; the oldest kept one began at y 6.
    EXPECT_EQ(Op()->Strokes().front().points.front().y, 6.0f);
    EXPECT_EQ(Op()->Strokes().back().points.front().y, 37.0f);
}

TEST_F(FreeHandLabelTest, StraightHorizontalDragKeepsItsEnds) {
    ASSERT_TRUE(Enable(true));
    Press(10, 50);
    // 95 moves at the same height. Each new point makes the one before it a middle point of a
    // straight run, so it is replaced and two points remain.
    for (int x = 12; x <= 200; x += 2) {
        Move(x, 50);
    }
    Release(200, 50);
    ASSERT_EQ(Op()->Strokes().size(), 1u);
    const auto& points = Op()->Strokes().front().points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points.front().x, 10.0f);
    EXPECT_EQ(points.back().x, 200.0f);
}

TEST_F(FreeHandLabelTest, LongCurvedStrokeDropsItsOldestPoints) {
    LabelStroke stroke{Panekit::wpColor{255, 0, 0, 1}, 2, {}};
    for (int i = 0; i < 300; ++i) {
        // With x rising by 1, the steps of i * i % 97 differ by 2 modulo 97 from one to the next,
        // never by 0. No three neighbours lie on a line, so thinning removes nothing and all 300
        // points stay.
        CInforLabelingOP::AddPoint(wpPoint{static_cast<float>(i), static_cast<float>(i * i % 97)}, stroke);
    }
    ASSERT_EQ(stroke.points.size(), 300u);
    // The point that finds 300 already stored first pushes out the 20 oldest: 300 - 20 + 1 = 281,
    // and the front is then the point with x 20.
    CInforLabelingOP::AddPoint(wpPoint{1000, 3}, stroke);
    ASSERT_EQ(stroke.points.size(), 281u);
    EXPECT_EQ(stroke.points.front().x, 20.0f);
    EXPECT_EQ(stroke.points.back().x, 1000.0f);
}

TEST_F(FreeHandLabelTest, VerticalRunsAndTurnsThinAsExpected) {
    struct Case {
        wpPoint a, b, c;
        size_t kept;
    };
    const Case cases[] = {
        {{5, 1}, {5, 2}, {5, 3}, 2},     // vertical, b between
        {{5, 1}, {5, 3}, {5, 2}, 3},     // vertical, b beyond c
        {{0, 0}, {1, 1}, {2, 2}, 2},     // diagonal
        {{0, 0}, {1, 1}, {2, 3}, 3},     // turn
        {{0, 0}, {0, 5}, {1, 6}, 3},     // a above b
    };
    // The stroke starts with a and b, and c is added. Two points left means that b lay on the line
    // between a and c and gave way to c; three means that b is a corner or a turning point and has
    // to stay.
    for (const Case& c : cases) {
        LabelStroke stroke{Panekit::wpColor{255, 0, 0, 1}, 2, {c.a, c.b}};
        CInforLabelingOP::AddPoint(c.c, stroke);
        EXPECT_EQ(stroke.points.size(), c.kept) << c.b.x << "," << c.b.y;
    }
}

TEST_F(FreeHandLabelTest, RightClickWipesAndIsRefusedWithoutStrokes) {
    ASSERT_TRUE(Enable(true));
    // With nothing to wipe the click is not taken, which the false result shows; the same click
    // after a drag returns true.
    EXPECT_FALSE(RightPress(20, 20));
    Drag(10, 10, 50, 40);
    ASSERT_EQ(Op()->Strokes().size(), 1u);
    EXPECT_TRUE(RightPress(20, 20));
    EXPECT_TRUE(Op()->Strokes().empty());
}

TEST_F(FreeHandLabelTest, PressWithoutMoveAndMovesOutsideLeaveNoStroke) {
    ASSERT_TRUE(Enable(true));
    Press(10, 10);
    // A move beyond the window's width adds no point, so the stroke has just its starting point at
    // the release and is dropped. The second press and release covers the case without any move.
    Move(kWidth + 30, 10);
    Release(10, 10);
    Press(10, 10);
    Release(10, 10);
    EXPECT_TRUE(Op()->Strokes().empty());
}

TEST_F(FreeHandLabelTest, StrokesAreDrawnOpaqueInThePenTheyBeganWith) {
    if (!UseWindowLibrary()) {
        GTEST_SKIP() << "window library not built";
    }
    ASSERT_TRUE(Enable(true));
    Drag(10, 20, 200, 20);
    // Alpha 0 would make the line invisible if it were used; the pixel at (100, 80) is still full
    // blue. The change comes between the drags, so the first stroke must keep its red.
    ASSERT_TRUE(SetBluePen(0, 3));
    Drag(10, 80, 200, 80);
    ASSERT_EQ(DrawFrame(), 1);
    EXPECT_EQ(Pixel(100, 20), platform::rgb(255, 0, 0));
    EXPECT_EQ(Pixel(100, 80), platform::rgb(0, 0, 255));
    EXPECT_EQ(Pixel(100, 150), platform::rgb(0, 0, 0));
}

// Whatever thickness a page asks for, a stroke is at most 64 pixels wide.
TEST_F(FreeHandLabelTest, AThicknessBeyondSixtyFourPixelsDrawsSixtyFour) {
    if (!UseWindowLibrary()) {
        GTEST_SKIP() << "window library not built";
    }
    ASSERT_TRUE(Enable(true));
    // The huge thickness is accepted and limited, not refused, so the call still returns true.
    ASSERT_TRUE(SetBluePen(255, 2000000000));
    Drag(10, 100, 300, 100);
    ASSERT_EQ(DrawFrame(), 1);
    // 64 rows across the line: 31 above it and 32 below.
    EXPECT_EQ(Pixel(150, 69), platform::rgb(0, 0, 255));
    EXPECT_EQ(Pixel(150, 132), platform::rgb(0, 0, 255));
    // The band covers rows 69 to 132. The checks outside it are at 67 and 134, which leaves the
    // rows directly beside the band, 68 and 133, untested.
    EXPECT_EQ(Pixel(150, 67), platform::rgb(0, 0, 0));
    EXPECT_EQ(Pixel(150, 134), platform::rgb(0, 0, 0));
}

TEST_F(FreeHandLabelTest, SwitchesAndPlayerEndWipeTheStrokes) {
    // Without a player in the window, switching on fails and creates no operator.
    fakes_.activePlayers.clear();
    EXPECT_FALSE(Enable(true));
    EXPECT_EQ(Op(), nullptr);
    Json::Value pen;
    // All five values are given, so the refusal below comes from the absent player and not from an
    // incomplete pen.
    for (const char* name : {"red", "green", "blue", "alpha", "thickness"}) {
        pen[name] = 1;
    }
    EXPECT_FALSE(Call("SetMouseDrawPen", pen).asBool());
    fakes_.activePlayers[fakes_.selectedWindow] = 7;
    ASSERT_TRUE(Enable(true));
    Drag(10, 10, 50, 40);
    ASSERT_TRUE(Enable(true));  // on again restarts
    EXPECT_TRUE(Op()->Strokes().empty());
    Drag(10, 10, 50, 40);
    ASSERT_EQ(fakes_.statusHandlers.size(), 1u);
    // Calls the registered handler directly, as if the player had reported its end. activePlayers
    // keeps its entry, which lets Enable(true) succeed again further down.
    fakes_.statusHandlers[0].second(fakes_.selectedWindow, 7, Partsdeck::IPlayerMgrSet::PlayerClosed,
                                    Partsdeck::IPlayerMgrSet::PlayingSubState{});
    EXPECT_FALSE(Op()->IsEnabled());
    EXPECT_TRUE(Op()->Strokes().empty());
    // The handlers are looked up by the node index, not by the window id.
    EXPECT_TRUE(fakes_.handlers.HandlersOf(nodes_.NodeOfWindow(fakes_.selectedWindow)).empty());
    ASSERT_TRUE(Enable(true));
    LocalFuncExit();
    // The exit switches the operator off but does not delete it, so Op() can still be dereferenced
    // here.
    EXPECT_FALSE(Op()->IsEnabled());
    EXPECT_TRUE(fakes_.draws.empty());
}

}  // namespace
