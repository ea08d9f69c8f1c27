// The region: drawing vertex by vertex without crossing borders, the crossing message, closing,
// vertex drags inside the parent and around the children, and the direction arrow.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "rules/engine/CShapeRegion.h"
#include "rules/engine/tests/ShapeHost.h"

namespace {

using namespace Ruledraw;
using EngineTest::CallsOf;
using EngineTest::DrawCall;
using EngineTest::ShapeHost;

// Compared letter for letter with the recorded text, so a change to the region's wording has to be
// made here too.
constexpr const char* kCrossText = "Region borders can't be crossing! R-click then Redraw!";

// Hands back a snapshot, so a case can compare the points after one drag and again after the next.
std::vector<Point> PointsOf(CShapeBase& shape) {
    std::vector<Point> points;
    shape.CopyPointsTo(points);
    return points;
}

// Press at the first vertex, then for every further vertex move there and release.
void DrawVertices(CShapeBase& shape, const std::vector<Point>& points) {
    // The first vertex comes from a press alone; each later one comes from a move and a release
    // with no new press. The list needs at least one point, since points[0] is read before the
    // loop.
    shape.OnLButtonDown(0, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) {
        shape.OnMouseMove(0, points[i].x, points[i].y);
        shape.OnLButtonUp(0, points[i].x, points[i].y);
    }
}

// Places one more vertex on a drawing that DrawVertices left open, without the press that would
// begin it again.
void Release(CShapeBase& shape, Point at) {
    shape.OnMouseMove(0, at.x, at.y);
    shape.OnLButtonUp(0, at.x, at.y);
}

// The result tells only whether the grab point was hit, not whether the drag was accepted; cases
// read the points for that. Setting kSelected first gives a second drag the same starting state,
// and the hit test runs before the press can change anything.
bool Drag(CShapeBase& shape, Point grab, Point to) {
    shape.SetState(kSelected);
    const bool hit = shape.HitTest(grab.x, grab.y) == 1;
    shape.OnLButtonDown(0, grab.x, grab.y);
    shape.OnMouseMove(0, to.x, to.y);
    shape.OnLButtonUp(0, to.x, to.y);
    return hit;
}

// Text and x must match exactly; y is not compared.
bool ShowsTextAt(const std::vector<DrawCall>& calls, const std::string& text, float x) {
    for (const DrawCall& call : CallsOf(calls, "DrawText")) {
        if (call.text == text && call.points[0].x == x) {
            return true;
        }
    }
    return false;
}

// The arrowhead wings (10 pixels long) drawn from a tip.
int WingsAt(const std::vector<DrawCall>& calls, FloatPoint tip) {
    int wings = 0;
    for (const DrawCall& call : CallsOf(calls, "DrawLine")) {
        const float dx = call.points[1].x - call.points[0].x;
        const float dy = call.points[1].y - call.points[0].y;
        // The tip must be the line's first point and match exactly, while the length may differ by
        // just under half a pixel: a line from (150, 120) to (157, 113) is about 9.9 long and
        // counts. One full arrowhead gives 2.
        if (call.points[0].x == tip.x && call.points[0].y == tip.y &&
            std::fabs(std::hypot(dx, dy) - 10.0f) < 0.5f) {
            ++wings;
        }
    }
    return wings;
}

// Each call builds a new region, so one direction can't affect the next. The returned records own
// their points and text and so outlive the region.
std::vector<DrawCall> DrawnSquare(ShapeHost& host, const std::vector<Point>& square, int32_t direction) {
    CShapeRegion region(1, 20, host.Engine());
    region.SetPoints(square.data(), static_cast<int32_t>(square.size()));
    region.SetDirection(direction);
    return ShapeHost::DrawOnce(ShapeHost::Prepare(region, kInactive));
}

// A case folds its checks into one bool, so a failure is reported by the case's name alone.
struct RegionCase {
    const char* name;
    std::function<bool(ShapeHost&)> holds;
};

std::vector<RegionCase> RegionCases() {
    return {
        {"AFourthVertexCrossingTheFirstEdgeIsRefused",
         [](ShapeHost& host) {
             // The second constructor argument is the vertex limit: 20 is never reached in these
             // cases, while the case built with 4 runs into it.
             CShapeRegion region(1, 20, host.Engine());
             ShapeHost::Prepare(region, kArmed);
             // The edge from (200, 200) to (150, 50) would cut the first edge near (167, 100), so
             // the vertex is dropped and drawing stays open.
             DrawVertices(region, {{100, 100}, {200, 100}, {200, 200}, {150, 50}});
             return region.PointCount() == 3 && region.GetState() == kDrawing;
         }},
        {"AReleaseWithinTwoPixelsOfTheFirstVertexCloses",
         [](ShapeHost& host) {
             CShapeRegion region(1, 20, host.Engine());
             ShapeHost::Prepare(region, kArmed);
             // The release is 2 pixels off on each axis, about 2.8 in a straight line, so a
             // straight-line limit of 2 would fail this case. The closing release is not stored:
             // the count stays 3.
             DrawVertices(region, {{100, 100}, {200, 100}, {200, 200}, {98, 102}});
             return region.PointCount() == 3 && region.GetState() == kComplete;
         }},
        {"AReleaseThreePixelsFromTheFirstVertexAddsOne",
         [](ShapeHost& host) {
             CShapeRegion region(1, 20, host.Engine());
             ShapeHost::Prepare(region, kArmed);
             // The new edge ends at y = 103, short of the first edge at y = 100, so no crossing
             // interferes and only the closing distance decides.
             DrawVertices(region, {{100, 100}, {200, 100}, {200, 200}, {97, 103}});
             return region.PointCount() == 4 && region.GetState() == kDrawing;
         }},
        {"AClickOnAnExistingVertexAddsNothing",
         [](ShapeHost& host) {
             CShapeRegion region(1, 20, host.Engine());
             ShapeHost::Prepare(region, kArmed);
             DrawVertices(region, {{100, 100}, {200, 100}, {200, 200}, {200, 100}});
             return region.PointCount() == 3 && region.GetState() == kDrawing;
         }},
        {"AtTheLimitACrossingLastVertexIsRemovedAndDrawingGoesOn",
         [](ShapeHost& host) {
             CShapeRegion region(1, 4, host.Engine());
             ShapeHost::Prepare(region, kArmed);
             // The fourth vertex crosses nothing by itself, but it reaches the limit, and the
             // closing edge from (200, 200) to (100, 100) would cut the second edge at (150, 150).
             DrawVertices(region, {{100, 100}, {200, 100}, {100, 200}, {200, 200}});
             const bool removed = region.PointCount() == 3 && region.GetState() == kDrawing;
             // From (50, 150) the closing edge is clear, so the same fourth place is filled again
             // and the region completes.
             Release(region, {50, 150});
             return removed && region.GetState() == kComplete &&
                    PointsOf(region) == std::vector<Point>{{100, 100}, {200, 100}, {100, 200}, {50, 150}};
         }},
        {"ARightClickOnABowTieShowsTheCrossingMessageUntilRedrawn",
         [](ShapeHost& host) {
             CShapeRegion region(1, 20, host.Engine());
             ShapeHost::Prepare(region, kArmed);
             // The same bow tie as in the limit case, but with room for 20 vertices the fourth one
             // is kept, and the crossing only matters once the right click asks to close.
             DrawVertices(region, {{100, 100}, {200, 100}, {100, 200}, {200, 200}});
             region.OnRButtonUp(0, 200, 200);
             // Must be read before the first draw, because that draw empties the region and puts
             // it back to kArmed.
             const bool refused = region.GetState() == kCrossing && region.IsClosingEdgeCrossing();
             const bool shown = ShowsTextAt(ShapeHost::DrawOnce(region), kCrossText, 20.0f);
             const bool emptied = region.GetState() == kArmed && region.PointCount() == 0;
             // The region is already empty here, so the message has to outlast the points that
             // caused it.
             const bool stays = ShowsTextAt(ShapeHost::DrawOnce(region), kCrossText, 20.0f);
             // The last release is 1 pixel from the first vertex and closes a plain triangle,
             // which ends the message. Arming the region once more must not bring it back.
             DrawVertices(region, {{100, 100}, {200, 100}, {200, 200}, {101, 101}});
             const auto done = ShapeHost::DrawOnce(region);
             return refused && shown && emptied && stays && !ShowsTextAt(done, kCrossText, 20.0f) &&
                    !ShowsTextAt(ShapeHost::DrawOnce(ShapeHost::Prepare(region, kArmed)), kCrossText, 20.0f);
         }},
        {"ASecondRightClickEmptiesACrossingRegion",
         [](ShapeHost& host) {
             CShapeRegion region(1, 20, host.Engine());
             ShapeHost::Prepare(region, kArmed);
             DrawVertices(region, {{100, 100}, {200, 100}, {100, 200}, {200, 200}});
             region.OnRButtonUp(0, 200, 200);
             // Nothing is drawn between the two clicks, so it is the click itself that empties the
             // region.
             region.OnRButtonUp(0, 200, 200);
             return region.GetState() == kArmed && region.PointCount() == 0;
         }},
        {"ARightClickOnTwoVerticesChangesNothing",
         [](ShapeHost& host) {
             CShapeRegion region(1, 20, host.Engine());
             ShapeHost::Prepare(region, kArmed);
             DrawVertices(region, {{100, 100}, {200, 100}});
             // Two vertices enclose nothing, so the click is ignored; with the third vertex
             // placed, the same click completes the region.
             region.OnRButtonUp(0, 200, 100);
             const bool unchanged = region.GetState() == kDrawing && region.PointCount() == 2;
             Release(region, {200, 200});
             region.OnRButtonUp(0, 200, 200);
             return unchanged && region.GetState() == kComplete && region.PointCount() == 3;
         }},
        {"AVertexDragThatCrossesAnEdgeIsRefused",
         [](ShapeHost& host) {
             CShapeRegion region(1, 20, host.Engine());
             const Point square[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
             region.SetPoints(square, 4);
             ShapeHost::Prepare(region, kInactive);
             // Moving the corner to (50, 150) would take the edge from (200, 100) across the left
             // side near (100, 133).
             const bool hit = Drag(region, {200, 200}, {50, 150});
             const bool refused = PointsOf(region)[2] == Point{200, 200};
             // Grabbing the old position again shows that the refused drag left the corner in
             // place and still movable.
             Drag(region, {200, 200}, {230, 210});
             return hit && refused && PointsOf(region)[2] == Point{230, 210};
         }},
        {"AnExcludeRegionMayNotLeaveItsDetectRegionEitherWay",
         [](ShapeHost& host) {
             CShapeRegion detect(5, 20, host.Engine());
             const Point outer[] = {{50, 50}, {350, 50}, {350, 250}, {50, 250}};
             detect.SetPoints(outer, 4);
             CShapeRegion exclude(6, 20, host.Engine());
             const Point inner[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
             exclude.SetPoints(inner, 4);
             exclude.SetLimitShape(&detect);
             // The shapes are linked both ways, child to limit and parent to child, because the
             // case drags a vertex from each side.
             detect.AddChild(&exclude);
             ShapeHost::Prepare(detect, kInactive);
             ShapeHost::Prepare(exclude, kInactive);
             Drag(exclude, {200, 200}, {360, 200});
             const bool childStays = PointsOf(exclude)[2] == Point{200, 200};
             // The dragged outline would not cross itself, but it would leave the child's corner
             // (200, 200) outside, so only the child can be the reason for refusing it.
             Drag(detect, {350, 250}, {150, 150});
             const bool parentStays = PointsOf(detect)[2] == Point{350, 250};
             // Both last drags keep the child inside, which shows that the links refuse bad
             // positions and don't freeze the vertices.
             Drag(detect, {350, 250}, {340, 260});
             Drag(exclude, {200, 200}, {300, 220});
             return childStays && parentStays && PointsOf(detect)[2] == Point{340, 260} &&
                    PointsOf(exclude)[2] == Point{300, 220};
         }},
        {"AWholeMoveTakesTheChildrenAlong",
         [](ShapeHost& host) {
             CShapeRegion detect(5, 20, host.Engine());
             const Point outer[] = {{50, 50}, {250, 50}, {250, 250}, {50, 250}};
             detect.SetPoints(outer, 4);
             CShapeRegion exclude(6, 20, host.Engine());
             const Point inner[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
             exclude.SetPoints(inner, 4);
             ShapeHost::Prepare(exclude, kInactive);
             detect.AddChild(&exclude);
             ShapeHost::Prepare(detect, kInactive);
             detect.SetState(kSelected);
             // The press lands well away from the outer vertices and edges, so the whole shape
             // moves. The offset (10, 20) takes (50, 50) to (60, 70) and the child's (100, 100) to
             // (110, 120), already on the move, before a release.
             detect.OnLButtonDown(0, 150, 150);
             detect.OnMouseMove(0, 160, 170);
             return PointsOf(detect)[0] == Point{60, 70} && PointsOf(exclude)[0] == Point{110, 120};
         }},
        {"DirectionZeroPointsInwardsAndOneOutwardsWhicheverWayDrawn",
         [](ShapeHost& host) {
             // Both squares start at (100, 100), but the first edge is the top side in one and the
             // left side in the other. Markers sit 20 pixels either side of that edge's midpoint.
             // Direction 2 draws both arrowheads; -1 must draw none on the inside.
             const std::vector<Point> clockwise{{100, 100}, {200, 100}, {200, 200}, {100, 200}};
             const std::vector<Point> counter{{100, 100}, {100, 200}, {200, 200}, {200, 100}};
             // The first edge's markers: (150, 80) outside and (150, 120) inside for the first
             // square, (80, 150) outside and (120, 150) inside for the second.
             return WingsAt(DrawnSquare(host, clockwise, 0), {150, 120}) == 2 &&
                    WingsAt(DrawnSquare(host, clockwise, 0), {150, 80}) == 0 &&
                    WingsAt(DrawnSquare(host, clockwise, 1), {150, 80}) == 2 &&
                    WingsAt(DrawnSquare(host, counter, 0), {120, 150}) == 2 &&
                    WingsAt(DrawnSquare(host, counter, 1), {80, 150}) == 2 &&
                    WingsAt(DrawnSquare(host, counter, 1), {120, 150}) == 0 &&
                    WingsAt(DrawnSquare(host, clockwise, 2), {150, 80}) == 2 &&
                    WingsAt(DrawnSquare(host, clockwise, 2), {150, 120}) == 2 &&
                    WingsAt(DrawnSquare(host, clockwise, -1), {150, 120}) == 0;
         }},
        {"ADisabledRulesRegionSaysSo",
         [](ShapeHost& host) {
             CShapeRegion region(1, 20, host.Engine());
             const Point square[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
             region.SetPoints(square, 4);
             // The region has four valid points, so the text depends on the state and not on a
             // missing outline.
             return ShowsTextAt(ShapeHost::DrawOnce(ShapeHost::Prepare(region, kRefused)),
                                "Rule isn't enable!", 200.0f);
         }},
        {"AStartedRegionAsksForItsFirstVertexAtTheCentre",
         [](ShapeHost& host) {
             CShapeRegion region(1, 20, host.Engine());
             return ShowsTextAt(ShapeHost::DrawOnce(ShapeHost::Prepare(region, kArmed)), "Please draw region",
                                200.0f);
         }},
    };
}

class CShapeRegionTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(CShapeRegionTest, Holds) {
    // A new host for each case keeps recorded calls and engine state from leaking into the next.
    ShapeHost host;
    EXPECT_TRUE(GetParam().holds(host));
}

// The case name becomes the test name, so it must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rules, CShapeRegionTest, ::testing::ValuesIn(RegionCases()),
                         [](const ::testing::TestParamInfo<RegionCase>& info) { return info.param.name; });

}  // namespace
