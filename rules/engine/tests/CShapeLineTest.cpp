// The line shapes: drawing point by point, the lanes' guard, the rulers, the direction marks.
#include <gtest/gtest.h>

#include <functional>

#include "rules/engine/CShapeILine.h"
#include "rules/engine/CShapeLine.h"
#include "rules/engine/CShapeMidArrowLine.h"
#include "rules/engine/CShapeVLine.h"
#include "rules/engine/tests/ShapeHost.h"

namespace {

using namespace Ruledraw;
using EngineTest::CallsOf;
using EngineTest::DrawCall;
using EngineTest::ShapeHost;

// Hands back a copy, so a case can compare number, order and coordinates of the points in a single
// == and keep the result while the shape moves on.
std::vector<Point> PointsOf(CShapeBase& shape) {
    std::vector<Point> points;
    shape.CopyPointsTo(points);
    return points;
}

// Press at the first point, then for every further point move there and release.
void DrawPoints(CShapeBase& shape, const std::vector<Point>& points) {
    // The list must hold at least one point, since points[0] is read unchecked. With just one
    // point the press is sent and no release follows. Later points come without a new press,
    // because a line that is being drawn takes a point at each release.
    shape.OnLButtonDown(0, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) {
        shape.OnMouseMove(0, points[i].x, points[i].y);
        shape.OnLButtonUp(0, points[i].x, points[i].y);
    }
}

// A finished line (100, 100) to (200, 100) with a direction, drawn once.
std::vector<DrawCall> DrawDirected(ShapeHost& host, int32_t direction) {
    // The segment is level with its middle at (150, 100), so the two direction markers lie 20
    // pixels above and below it, at y 80 and y 120. The cases tell the ends A and B apart by these
    // two values.
    CShapeLine line(0, 20, 0, host.Engine());
    const Point points[] = {{100, 100}, {200, 100}};
    line.SetPoints(points, 2);
    line.SetDirection(direction);
    return ShapeHost::DrawOnce(ShapeHost::Prepare(line, kInactive));
}

// One row of the table: a check that answers true when the rule holds. A failure reports only the
// row's name, so the name has to state the rule.
struct LineCase {
    // Becomes the last part of the test's name, so it may hold only ASCII letters, digits and
    // underscores and must be unique within the table; googletest rejects other names.
    const char* name;
    std::function<bool(ShapeHost&)> holds;
};

// The table is built when the suite is instantiated, but the checks run later, each with the host
// passed in. The outer lambdas capture nothing, so they depend on nothing that is gone by then.
std::vector<LineCase> LineCases() {
    return {
        {"AReleaseWithinThreePixelsAddsNoPoint",
         [](ShapeHost& host) {
             // The first release is 3 pixels off on both axes and still counts as the old point.
             // The second is 4 pixels off on x alone and is added, without a new press in between.
             CShapeLine line(0, 20, 0, host.Engine());
             ShapeHost::Prepare(line, kArmed);
             DrawPoints(line, {{10, 10}, {13, 13}});
             const bool unchanged = line.PointCount() == 1 && line.GetState() == kDrawing;
             line.OnMouseMove(0, 14, 10);
             line.OnLButtonUp(0, 14, 10);
             return unchanged && PointsOf(line) == std::vector<Point>{{10, 10}, {14, 10}};
         }},
        {"TheLimitCompletesTheLine",
         [](ShapeHost& host) {
             // The limit here is 2, so the second point finishes the lane by itself, with no right
             // click.
             CShapeLine lane(8, 2, 0, host.Engine());
             ShapeHost::Prepare(lane, kArmed);
             DrawPoints(lane, {{10, 10}, {10, 200}});
             return lane.GetState() == kComplete;
         }},
        {"ARightReleaseWithOnePointStartsAgain",
         [](ShapeHost& host) {
             CShapeLine line(0, 20, 0, host.Engine());
             ShapeHost::Prepare(line, kArmed);
             // One point is not yet a line: the right release drops it and goes back to kArmed
             // rather than kInactive, so the next press can start afresh.
             line.OnLButtonDown(0, 10, 10);
             line.OnMouseMove(0, 50, 50);
             line.OnRButtonUp(0, 50, 50);
             return line.GetState() == kArmed && line.PointCount() == 0;
         }},
        {"ARightReleaseWithThreePointsCompletes",
         [](ShapeHost& host) {
             CShapeLine line(0, 20, 0, host.Engine());
             ShapeHost::Prepare(line, kArmed);
             DrawPoints(line, {{10, 10}, {50, 50}, {90, 10}});
             // The cursor is moved away from the last point before the right release. The count
             // staying at 3 shows that the position of the right release is not added as a fourth
             // point.
             line.OnMouseMove(0, 120, 40);
             line.OnRButtonUp(0, 120, 40);
             return line.GetState() == kComplete && line.PointCount() == 3;
         }},
        {"ASelectedLaneLineLetsGoOnTheNextMove",
         [](ShapeHost& host) {
             CShapeLine laneLine(10, 2, 0, host.Engine());
             const Point points[] = {{10, 10}, {10, 200}};
             laneLine.SetPoints(points, 2);
             ShapeHost::Prepare(laneLine, kSelected);
             // The press lies on the line between its ends, where an ordinary line would start a
             // drag. Here the following move deselects the line and leaves its points where they
             // were.
             laneLine.OnLButtonDown(0, 10, 100);
             laneLine.OnMouseMove(0, 30, 100);
             return laneLine.GetState() == kInactive && PointsOf(laneLine)[0] == Point{10, 10};
         }},
        {"AReleaseAfterADragDeselects",
         [](ShapeHost& host) {
             CShapeLine line(0, 20, 0, host.Engine());
             const Point points[] = {{10, 10}, {100, 10}};
             line.SetPoints(points, 2);
             ShapeHost::Prepare(line, kSelected);
             // Grabbed at (50, 10) and moved to (60, 20), the whole line shifts by (10, 10), so
             // its first point goes from (10, 10) to (20, 20). The release then ends the
             // selection.
             line.OnLButtonDown(0, 50, 10);
             line.OnMouseMove(0, 60, 20);
             line.OnLButtonUp(0, 60, 20);
             return PointsOf(line)[0] == Point{20, 20} && line.GetState() == kInactive;
         }},
        {"DirectionZeroLabelsAThenBWithOneArrowAtB",
         [](ShapeHost& host) {
             const auto calls = DrawDirected(host, 0);
             const auto texts = CallsOf(calls, "DrawText");
             const auto lines = CallsOf(calls, "DrawLine");
             // The segment, the cross-bar from (150, 80) to (150, 120), two wings at B.
             return texts.size() == 2 && texts[0].text == "A" && texts[0].points[0].y == 80.0f &&
                    texts[1].text == "B" && texts[1].points[0].y == 120.0f && lines.size() == 4 &&
                    lines[2].points[0].y == 120.0f && lines[3].points[0].y == 120.0f;
         }},
        {"DirectionTwoDrawsBothArrows",
         [](ShapeHost& host) {
             // Six lines: the segment, the cross-bar, two wings at B (indices 2 and 3, y 120) and
             // two at A (indices 4 and 5, y 80). One wing of each pair is checked.
             const auto lines = CallsOf(DrawDirected(host, 2), "DrawLine");
             return lines.size() == 6 && lines[2].points[0].y == 120.0f && lines[4].points[0].y == 80.0f;
         }},
        {"DirectionThreeDrawsOneArrowAtTheEndWithoutLetters",
         [](ShapeHost& host) {
             // Three lines only: the segment and two wings that start at its end, x 200. There is
             // no cross-bar in this direction, so the wings move up to indices 1 and 2.
             const auto calls = DrawDirected(host, 3);
             const auto lines = CallsOf(calls, "DrawLine");
             return CallsOf(calls, "DrawText").empty() && lines.size() == 3 &&
                    lines[1].points[0].x == 200.0f && lines[2].points[0].x == 200.0f;
         }},
        {"ARightToLeftSegmentSwapsTheLetters",
         [](ShapeHost& host) {
             // The same segment as in DrawDirected with its ends exchanged. Only the order of the
             // two letters is checked, not their places.
             CShapeLine line(0, 20, 0, host.Engine());
             const Point points[] = {{200, 100}, {100, 100}};
             line.SetPoints(points, 2);
             line.SetDirection(0);
             const auto texts = CallsOf(ShapeHost::DrawOnce(ShapeHost::Prepare(line, kInactive)), "DrawText");
             return texts.size() == 2 && texts[0].text == "B" && texts[1].text == "A";
         }},
        {"ARulerLengthNearTheRightBorderIsDrawnLeftOfIt",
         [](ShapeHost& host) {
             // Gives the x of the length text, or -1 if the text, its number or its height is
             // wrong, so one comparison covers them all. The y of 55 is halfway between the ends
             // at 50 and 60.
             auto lengthTextX = [&host](int32_t x1, int32_t x2) {
                 CShapeLine ruler(18, 2, 0, host.Engine());
                 ruler.MakeHorizontalRuler();
                 const Point points[] = {{x1, 50}, {x2, 60}};
                 ruler.SetPoints(points, 2);
                 ruler.SetLengthText("2.5m");
                 const auto texts =
                     CallsOf(ShapeHost::DrawOnce(ShapeHost::Prepare(ruler, kInactive)), "DrawText");
                 return texts.size() == 1 && texts[0].text == "2.5m" && texts[0].points[0].y == 55.0f
                            ? texts[0].points[0].x
                            : -1.0f;
             };
             // The ruler from 350 to 390 gets its text at 325, left of its own left end, while the
             // one from 100 to 140 keeps it at 125, between its ends.
             return lengthTextX(350, 390) == 325.0f && lengthTextX(100, 140) == 125.0f;
         }},
        {"AVerticalRulerIsDrawnStraightDown",
         [](ShapeHost& host) {
             CShapeLine ruler(17, 2, 0, host.Engine());
             ruler.MakeVerticalRuler();
             const Point points[] = {{50, 20}, {70, 120}};
             ruler.SetPoints(points, 2);
             const auto lines =
                 CallsOf(ShapeHost::DrawOnce(ShapeHost::Prepare(ruler, kInactive)), "DrawLine");
             // The second point was set at x 70, yet the line ends at x 50: the drawing takes x
             // from the first point and only y from the second.
             return ruler.Name() == "Vertical" && lines.size() == 1 && lines[0].points[1].x == 50.0f &&
                    lines[0].points[1].y == 120.0f &&
                    CallsOf(ShapeHost::DrawOnce(ruler), "DrawShapeLabel").empty();
         }},
        {"AVerticalRulerEndMovesOnlyVertically",
         [](ShapeHost& host) {
             // Declared before the ruler, so it is destroyed after the ruler that is given its
             // address. The outline is closed by repeating the first corner, and the dragged end
             // at (50, 150) stays inside it.
             CShapeLine region(12, 20, 0, nullptr);
             const Point square[] = {{0, 0}, {300, 0}, {300, 300}, {0, 300}, {0, 0}};
             region.SetPoints(square, 5);
             CShapeLine ruler(17, 2, 0, host.Engine());
             ruler.MakeVerticalRuler();
             ruler.SetLimitShape(&region);
             const Point points[] = {{50, 20}, {50, 120}};
             ruler.SetPoints(points, 2);
             ShapeHost::Prepare(ruler, kInactive);
             // The end is hit before the state is set by hand and the drag begins. The move to
             // (90, 150) then changes y from 120 to 150 and leaves x at 50.
             const bool hit = ruler.HitTest(50, 120) == 1;
             ruler.SetState(kRulerEndMoving);
             ruler.OnLButtonDown(0, 50, 120);
             ruler.OnMouseMove(0, 90, 150);
             return hit && PointsOf(ruler)[1] == Point{50, 150};
         }},
        {"AnILineStaysVerticalWithTenPixelCaps",
         [](ShapeHost& host) {
             CShapeILine line(13, 0, host.Engine());
             ShapeHost::Prepare(line, kArmed);
             // The release at x 160 is pulled back to x 100, the x of the first point, and the
             // second point completes the shape. The cap at the top runs from 95 to 105, five
             // pixels to each side.
             DrawPoints(line, {{100, 50}, {160, 120}});
             const auto lines = CallsOf(ShapeHost::DrawOnce(line), "DrawLine");
             return PointsOf(line) == std::vector<Point>{{100, 50}, {100, 120}} &&
                    line.GetState() == kComplete && lines.size() == 3 && lines[1].points[0].x == 95.0f &&
                    lines[1].points[1].x == 105.0f && lines[1].points[0].y == 50.0f;
         }},
        {"AnILineIsNearWithinItsCaps",
         [](ShapeHost& host) {
             CShapeILine line(13, 0, host.Engine());
             // Asked without any points set. An x distance of 9 is near and one of 10 is not, so
             // the bound itself is outside.
             return line.IsNearPoint(100, 50, 109, 54) && !line.IsNearPoint(100, 50, 110, 50);
         }},
        {"ALeftLaneIsNotStartedOnOrBesideItsGuard",
         [](ShapeHost& host) {
             // The right lane (kind 9) guarded by the left lane at x = 100.
             CShapeLine right(9, 2, 0, host.Engine());
             right.SetGuardLine(100, 0, 100, 300);
             ShapeHost::Prepare(right, kArmed);
             // x 101 is on the permitted side but only one pixel from the guard, and is refused; x
             // 50 is on the wrong side. Neither refusal disarms the lane, so the press at x 150
             // still starts it.
             right.OnLButtonDown(0, 101, 150);
             const bool refusedOnGuard = right.PointCount() == 0;
             right.OnLButtonDown(0, 50, 150);
             const bool refusedOnWrongSide = right.PointCount() == 0;
             right.OnLButtonDown(0, 150, 150);
             return refusedOnGuard && refusedOnWrongSide && right.PointCount() == 1;
         }},
        {"ALaneEndDraggedAcrossTheOtherLaneIsRefused",
         [](ShapeHost& host) {
             CShapeLine left(8, 2, 0, host.Engine());
             const Point points[] = {{50, 10}, {50, 200}};
             left.SetPoints(points, 2);
             left.SetGuardLine(100, 0, 100, 300);
             ShapeHost::Prepare(left, kSelected);
             const bool hit = left.HitTest(50, 200) == 1 && left.HitHandle() == 1;
             // The move beyond the guard at x 100 is dropped as a whole, not cut off at the guard.
             // The drag stays alive, so the next move to (70, 210), back on the lane's own side,
             // is taken.
             left.OnMouseMove(0, 150, 200);
             const bool refused = PointsOf(left)[1] == Point{50, 200};
             left.OnMouseMove(0, 70, 210);
             return hit && refused && PointsOf(left)[1] == Point{70, 210};
         }},
        {"AVerticalLineCompletesOnAnyRightRelease",
         [](ShapeHost& host) {
             CShapeVLine line(21, 0, host.Engine());
             ShapeHost::Prepare(line, kArmed);
             // A single point is enough here, whereas CShapeLine goes back to kArmed when the
             // right button is released with one point.
             line.OnLButtonDown(0, 30, 30);
             line.OnRButtonUp(0, 30, 30);
             return line.GetState() == kComplete && line.PointCount() == 1;
         }},
        {"AMidArrowPointsByThePointOrder",
         [](ShapeHost& host) {
             auto arrowTipY = [&host](Point from, Point to) {
                 CShapeMidArrowLine line(20, 2, 0, host.Engine());
                 const Point points[] = {from, to};
                 line.SetPoints(points, 2);
                 const auto lines =
                     CallsOf(ShapeHost::DrawOnce(ShapeHost::Prepare(line, kInactive)), "DrawLine");
                 // Four lines are the segment, the cross-bar and two wings, so index 2 is the
                 // first wing. Any other number gives -1, which matches neither expected height.
                 return lines.size() == 4 ? lines[2].points[0].y : -1.0f;
             };
             // Left to right: marker 0 (150, 80) lies left of the line, so the head sits at (150, 120).
             return arrowTipY({100, 100}, {200, 100}) == 120.0f && arrowTipY({200, 100}, {100, 100}) == 80.0f;
         }},
    };
}

class CShapeLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CShapeLineTest, Holds) {
    // A new host for each case, so draw calls and texts recorded by one case cannot reach another.
    ShapeHost host;
    EXPECT_TRUE(GetParam().holds(host));
}

// Tests are listed as Rules/CShapeLineTest.Holds/ followed by the case name, which lets a single
// rule be run with a filter.
INSTANTIATE_TEST_SUITE_P(Rules, CShapeLineTest, ::testing::ValuesIn(LineCases()),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

}  // namespace
