// The rectangle shapes: the size limits of a pair, the measured box, the double rectangle, the
// proportional rectangle and the shape with two vertical edges.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "rules/engine/CShapeDRect.h"
#include "rules/engine/CShapeParallelEdge.h"
#include "rules/engine/CShapeRect.h"
#include "rules/engine/CShapeRectArrow.h"
#include "rules/engine/CShapeScaleRect.h"
#include "rules/engine/tests/ShapeHost.h"

namespace {

using namespace Ruledraw;
using EngineTest::CallsOf;
using EngineTest::DrawCall;
using EngineTest::ShapeHost;

// A snapshot, so a case can hold the corners from before a second drag. The comparisons depend on
// the order of the points as well as on their values.
std::vector<Point> PointsOf(CShapeBase& shape) {
    std::vector<Point> points;
    shape.CopyPointsTo(points);
    return points;
}

// Press, move and release: one stroke of the left button.
void Stroke(CShapeBase& shape, Point from, Point to) {
    // The shape has to be in kArmed first. The move already goes to the release point, so the
    // release finds the shape drawn up to there.
    shape.OnLButtonDown(0, from.x, from.y);
    shape.OnMouseMove(0, to.x, to.y);
    shape.OnLButtonUp(0, to.x, to.y);
}

// Selects a finished shape, grabs it at a point and drags it to another.
bool Drag(CShapeBase& shape, Point grab, Point to) {
    // Selecting on every call lets a case drag twice in a row, whatever state the first drag left
    // behind.
    shape.SetState(kSelected);
    // Tested before the press, while the corner is still at the grab point. The result tells only
    // that the corner was found: a drag that is refused afterwards returns true as well, so the
    // cases check the points or the size separately.
    const bool hit = shape.HitTest(grab.x, grab.y) == 1;
    shape.OnLButtonDown(0, grab.x, grab.y);
    shape.OnMouseMove(0, to.x, to.y);
    shape.OnLButtonUp(0, to.x, to.y);
    return hit;
}

bool SizeIs(CShapeBase& shape, int32_t width, int32_t height) {
    int32_t w = 0;
    int32_t h = 0;
    // GetSize has to stay on the left of the &&, since w and h are filled by it and compared
    // afterwards. A shape that cannot give a size counts as a mismatch.
    return shape.GetSize(&w, &h) && w == width && h == height;
}

// Clicks the base p0-p1 of an arrow rectangle and releases the third point at t.
void ClickArrowRect(CShapeBase& shape, Point p0, Point p1, Point t) {
    // The first stroke sets both ends of the base, p0 at the press and p1 at the release. The
    // second is a click in place at t, which decides on which side of the base the rectangle
    // grows.
    shape.OnLButtonDown(0, p0.x, p0.y);
    shape.OnMouseMove(0, p1.x, p1.y);
    shape.OnLButtonUp(0, p1.x, p1.y);
    shape.OnLButtonDown(0, t.x, t.y);
    shape.OnMouseMove(0, t.x, t.y);
    shape.OnLButtonUp(0, t.x, t.y);
}

std::vector<Point> MarkersOf(CShapeBase& shape) {
    Point out[2] = {};
    // Goes in as the room in the array. The value that comes back is not looked at, and as the
    // array starts zeroed, a marker that was not written would show as (0, 0).
    int32_t count = 2;
    shape.GetDirectionPoints(out, &count);
    return {out[0], out[1]};
}

// One rule as a named yes-or-no check. The name ends up in the test's name, so it must be unique
// here and hold only ASCII letters, digits and underscores.
struct RectCase {
    const char* name;
    std::function<bool(ShapeHost&)> holds;
};

// Building the table runs no check; each lambda makes its own shapes on the host it is given, so
// the rows can stand in any order.
std::vector<RectCase> RectCases() {
    return {
        {"AMinRectIsDrawnWithinItsPartnerLessTen",
         [](ShapeHost& host) {
             CShapeRect rect(0, 2, 0, host.Engine());
             rect.SetName("MinRect");
             // For MinRect the partner's size less ten is an upper limit: 100 x 80 gives 90 x 70.
             // The stroke asks for 200 x 150, so the second corner stops at (50 + 90, 50 + 70) =
             // (140, 120).
             rect.SetPartnerSize(100, 80);
             ShapeHost::Prepare(rect, kArmed);
             Stroke(rect, {50, 50}, {250, 200});
             return rect.GetState() == kComplete &&
                    PointsOf(rect) == std::vector<Point>{{50, 50}, {140, 120}} && SizeIs(rect, 90, 70);
         }},
        {"AMinRectCornerIsNotDraggedBeyondTheLimit",
         [](ShapeHost& host) {
             CShapeRect rect(0, 2, 0, host.Engine());
             rect.SetName("MinRect");
             rect.SetPartnerSize(100, 80);
             const Point corners[] = {{50, 50}, {130, 110}};
             rect.SetPoints(corners, 2);
             ShapeHost::Prepare(rect, kInactive);
             // This would make 100 x 65. The height fits below 70 but the width exceeds 90, and
             // the whole move is refused, so the size stays 80 x 60. The next drag asks for 88 x
             // 68, inside both limits, and is taken.
             const bool refusedHit = Drag(rect, {130, 110}, {150, 115});
             const bool refused = SizeIs(rect, 80, 60);
             const bool allowedHit = Drag(rect, {130, 110}, {138, 118});
             return refusedHit && refused && allowedHit && SizeIs(rect, 88, 68);
         }},
        {"AMaxRectIsAtLeastItsPartnerAndTen",
         [](ShapeHost& host) {
             CShapeRect rect(0, 2, 0, host.Engine());
             rect.SetName("MaxRect");
             // For MaxRect the limit works the other way: 50 x 40 and ten more gives at least 60 x
             // 50. The stroke of 20 x 10 runs up and to the left, and the rectangle is enlarged in
             // that same direction, to (40, 50).
             rect.SetPartnerSize(50, 40);
             ShapeHost::Prepare(rect, kArmed);
             Stroke(rect, {100, 100}, {80, 90});
             const bool drawn =
                 PointsOf(rect) == std::vector<Point>{{100, 100}, {40, 50}} && SizeIs(rect, 60, 50);
             // Would shrink the rectangle to 55 x 45, below the least size, so nothing moves.
             Drag(rect, {40, 50}, {45, 55});
             return drawn && SizeIs(rect, 60, 50);
         }},
        {"ACornerOnTheSameXIsThrownAway",
         [](ShapeHost& host) {
             CShapeRect rect(0, 2, 0, host.Engine());
             ShapeHost::Prepare(rect, kArmed);
             // The stroke is 70 pixels high but has no width, which is enough to drop it and arm
             // the shape again.
             Stroke(rect, {50, 50}, {50, 120});
             return rect.GetState() == kArmed && rect.PointCount() == 0;
         }},
        {"AReleaseOnTheFirstCornerStartsAgain",
         [](ShapeHost& host) {
             CShapeRect rect(0, 2, 0, host.Engine());
             ShapeHost::Prepare(rect, kArmed);
             // The release is 3 and 2 pixels from the press, which still counts as the first
             // corner.
             Stroke(rect, {50, 50}, {53, 52});
             return rect.GetState() == kArmed && rect.PointCount() == 0;
         }},
        {"AMeasuredBoxReportsItsSizeInPicturePixels",
         [](ShapeHost& host) {
             // Switched on before the stroke, since the report is sent while the box is being
             // drawn.
             host.CaptureOutput();
             CShapeRect rect(22, 2, 0, host.Engine());
             rect.SetName("ObjectBox");
             ShapeHost::Prepare(rect, kArmed);
             // The box is 100 x 50 in the window and 480 x 180 in the picture. The axes have their
             // own factors, 4.8 across and 3.6 down, so the proportions of the box change in the
             // report.
             Stroke(rect, {100, 100}, {200, 150});
             const auto texts = CallsOf(ShapeHost::DrawOnce(rect), "DrawText");
             bool shown = false;
             // Searches all texts, because the case does not fix how many others the shape draws
             // or in which order.
             for (const DrawCall& call : texts) {
                 shown = shown || call.text == "480 * 180";
             }
             // The check for an empty list must come first, as back() needs an element. The last
             // report is compared with SizeJson, so both have to produce the same text.
             return !host.Texts().empty() && host.Texts().back().first == "OutPutObjectRect" &&
                    host.Texts().back().second == "{\"ObjectBox\":[480,180]}" &&
                    rect.SizeJson() == host.Texts().back().second && shown;
         }},
        {"TheSizeReportLeavesTheShapeFreeForOtherThreads",
         [](ShapeHost& host) {
             host.CaptureOutput();
             CShapeRect rect(22, 2, 0, host.Engine());
             rect.SetName("ObjectBox");
             ShapeHost::Prepare(rect, kArmed);
             // The receiver asks the shape from a thread of its own while the report is delivered.
             int32_t seenWidth = -1;
             // If the shape held its lock while delivering the report, the reader would wait for
             // the lock and join would wait for the reader, and the test would hang instead of
             // failing. A thread of its own is needed because a recursive lock would let the
             // delivering thread through.
             host.OnText([&rect, &seenWidth] {
                 std::thread reader([&rect, &seenWidth] {
                     int32_t height = 0;
                     rect.GetSize(&seenWidth, &height);
                 });
                 // Joining here finishes the read within the delivery and orders the write to
                 // seenWidth before the comparison below, so a plain int is enough.
                 reader.join();
             });
             rect.OnLButtonDown(0, 100, 100);
             rect.OnMouseMove(0, 200, 150);
             // One press and one move give exactly one report, before any release. The reader sees
             // 100, the width in window pixels, not the picture width.
             return host.Texts().size() == 1u && seenWidth == 100;
         }},
        {"ASizeLimitIsDrawnInItsOwnColourAndWidth",
         [](ShapeHost& host) {
             CShapeRect rect(0, 2, 0, host.Engine());
             rect.SetName("MaxRect");
             const Point corners[] = {{50, 50}, {130, 110}};
             rect.SetPoints(corners, 2);
             const auto rects = CallsOf(ShapeHost::DrawOnce(ShapeHost::Prepare(rect, kInactive)), "DrawRect");
             // A single DrawRect is expected, so an unselected rectangle draws no handles.
             return rects.size() == 1 && rects[0].width == 3.0f && rects[0].colour.red == 6.0f &&
                    rects[0].colour.green == 200.0f && rects[0].colour.blue == 249.0f;
         }},
        {"ASelectedRectangleShowsEightPixelHandlesAtItsCorners",
         [](ShapeHost& host) {
             CShapeRect rect(0, 2, 0, host.Engine());
             rect.SetName("MaxRect");
             const Point corners[] = {{50, 50}, {130, 110}};
             rect.SetPoints(corners, 2);
             const auto rects = CallsOf(ShapeHost::DrawOnce(ShapeHost::Prepare(rect, kSelected)), "DrawRect");
             // One rectangle for the outline and four for the handles. The last handle is centred
             // on the corner (130, 110): it starts at x 126 and ends at y 114, four pixels to
             // either side.
             return rects.size() == 5 && rects[0].width == 3.0f && rects[4].width == 2.0f &&
                    rects[4].style == 0 && rects[4].points[0].x == 126.0f && rects[4].points[1].y == 114.0f;
         }},
        {"ACompletedRectangleIsLeftAtTheNextPress",
         [](ShapeHost& host) {
             CShapeRect rect(0, 2, 0, host.Engine());
             ShapeHost::Prepare(rect, kArmed);
             Stroke(rect, {50, 50}, {150, 120});
             const bool complete = rect.GetState() == kComplete;
             // The press is far from the rectangle. It only ends the kComplete state: the two
             // corners stay, and no new rectangle is begun.
             rect.OnLButtonDown(0, 300, 200);
             return complete && rect.GetState() == kInactive && rect.PointCount() == 2;
         }},
        {"ADoubleRectangleReleasedFivePixelsFromItsPressIsThrownAway",
         [](ShapeHost& host) {
             CShapeDRect rect(14, 0, host.Engine());
             ShapeHost::Prepare(rect, kArmed);
             Stroke(rect, {50, 50}, {55, 55});
             return rect.GetState() == kArmed && rect.PointCount() == 0;
         }},
        {"ADoubleRectangleHasItsInnerRectangleInsetByTheMargins",
         [](ShapeHost& host) {
             CShapeDRect rect(14, 0, host.Engine());
             ShapeHost::Prepare(rect, kArmed);
             // Drawn from the lower right to the upper left, yet the points come out in fixed
             // order: outer top left, outer bottom right, inner top left, inner bottom right.
             // Margins of 8 turn the outer 100 x 80 into an inner 84 x 64.
             Stroke(rect, {150, 130}, {50, 50});
             int32_t innerWidth = 0;
             int32_t innerHeight = 0;
             Point centre{};
             return rect.GetState() == kComplete &&
                    PointsOf(rect) == std::vector<Point>{{50, 50}, {150, 130}, {58, 58}, {142, 122}} &&
                    rect.GetInnerSize(&innerWidth, &innerHeight) && innerWidth == 84 && innerHeight == 64 &&
                    rect.GetCentre(&centre) && centre == Point{100, 90};
         }},
        {"AConstrainedDoubleRectangleIsAnEighthOfTheWindowAtMost",
         [](ShapeHost& host) {
             CShapeDRect rect(14, 0, host.Engine());
             rect.SetConstrained(true);
             ShapeHost::Prepare(rect, kArmed);
             // The stroke of 380 x 280 is cut to an eighth of the 400 x 300 window. The height,
             // 37.5, is rounded down to 37.
             Stroke(rect, {10, 10}, {390, 290});
             int32_t width = 0;
             int32_t height = 0;
             return rect.GetState() == kComplete && rect.GetOuterSize(&width, &height) && width == 50 &&
                    height == 37;
         }},
        {"AConstrainedDoubleRectangleReachesTheLeastInnerSize",
         [](ShapeHost& host) {
             CShapeDRect rect(14, 0, host.Engine());
             rect.SetConstrained(true);
             ShapeHost::Prepare(rect, kArmed);
             // A stroke of 20 x 20 with margins of 8 would leave only 4 x 4 inside, so the
             // rectangle is enlarged until the inner one has its least size. 400 / 30 is rounded
             // down to 13.
             Stroke(rect, {100, 100}, {120, 120});
             int32_t width = 0;
             int32_t height = 0;
             // A thirtieth of 400 x 300.
             return rect.GetState() == kComplete && rect.GetInnerSize(&width, &height) && width == 13 &&
                    height == 10;
         }},
        {"ASizeLockedDoubleRectangleCopiesTheProportionsAndScalesItsMargins",
         [](ShapeHost& host) {
             CShapeDRect rect(14, 0, host.Engine());
             // The pattern is 100 x 50 outside and 84 x 34 inside with margins of 8. The stroke is
             // 40 x 100, and its height gives the scale, 100 / 50 = 2. The result is 200 x 100,
             // with margins of 16 and an inner rectangle of 168 x 68.
             rect.SetSizeLock(true, 100, 50, 84, 34, 8, 8);
             ShapeHost::Prepare(rect, kArmed);
             Stroke(rect, {50, 50}, {90, 150});
             int32_t marginX = 0;
             int32_t marginY = 0;
             rect.GetMargins(&marginX, &marginY);
             return PointsOf(rect) == std::vector<Point>{{50, 50}, {250, 150}, {66, 66}, {234, 134}} &&
                    marginX == 16 && marginY == 16 && rect.GetScale() == 2.0f && rect.HitTest(66, 66) == -1 &&
                    rect.HitHandle() == -1;
         }},
        {"ARightReleaseCompletesADoubleRectangleWithFourOrderedPoints",
         [](ShapeHost& host) {
             CShapeDRect rect(14, 0, host.Engine());
             ShapeHost::Prepare(rect, kArmed);
             rect.OnLButtonDown(0, 50, 50);
             rect.OnMouseMove(0, 60, 60);
             // At 10 x 10 the right release is ignored and the drawing goes on, so a second one
             // can still complete the shape.
             rect.OnRButtonUp(0, 60, 60);
             const bool tooSmall = rect.GetState() == kDrawing;
             // No move comes before this release, so the outer x of 100 is taken from the release
             // itself. The height is only 5, less than two margins of 8, which would turn the
             // inner corners upside down; the case therefore asks that they still come out in
             // order.
             rect.OnRButtonUp(0, 100, 55);
             const std::vector<Point> points = PointsOf(rect);
             return tooSmall && rect.GetState() == kComplete && points.size() == 4 &&
                    points[0] == Point{50, 50} && points[1].x == 100 && points[2].x < points[3].x &&
                    points[2].y < points[3].y;
         }},
        {"AnInnerCornerDragKeepsTheInnerRectangleCentred",
         [](ShapeHost& host) {
             CShapeDRect rect(14, 0, host.Engine());
             ShapeHost::Prepare(rect, kArmed);
             Stroke(rect, {50, 50}, {150, 130});
             // The corner moves by (12, 8), which makes the margins 20 and 16. The opposite inner
             // corner moves inwards by as much, to (150 - 20, 130 - 16) = (130, 114), and the
             // outer rectangle stays.
             const bool hit = Drag(rect, {58, 58}, {70, 66});
             int32_t marginX = 0;
             int32_t marginY = 0;
             rect.GetMargins(&marginX, &marginY);
             const bool moved =
                 PointsOf(rect) == std::vector<Point>{{50, 50}, {150, 130}, {70, 66}, {130, 114}} &&
                 marginX == 20 && marginY == 16;
             // Onto the outer side: refused.
             Drag(rect, {70, 66}, {52, 66});
             return hit && moved && PointsOf(rect)[2] == Point{70, 66};
         }},
        {"AnOuterCornerDragKeepsTheMargins",
         [](ShapeHost& host) {
             CShapeDRect rect(14, 0, host.Engine());
             ShapeHost::Prepare(rect, kArmed);
             Stroke(rect, {50, 50}, {150, 130});
             // The outer corner moves by (20, 10) and the inner corner next to it goes along, from
             // (142, 122) to (162, 132). The top left corners of both rectangles stay where they
             // are.
             const bool hit = Drag(rect, {150, 130}, {170, 140});
             const bool moved =
                 PointsOf(rect) == std::vector<Point>{{50, 50}, {170, 140}, {58, 58}, {162, 132}};
             // Closer than 4 pixels between the inner corners: refused.
             Drag(rect, {170, 140}, {70, 140});
             return hit && moved && PointsOf(rect)[1] == Point{170, 140};
         }},
        {"ADoubleRectangleDrawsYellowOutsideAndRedInside",
         [](ShapeHost& host) {
             CShapeDRect rect(14, 0, host.Engine());
             const Point points[] = {{50, 50}, {150, 130}, {58, 58}, {142, 122}};
             rect.SetPoints(points, 4);
             ShapeHost::Prepare(rect, kInactive);
             // Turning visibility off does not remove the two rectangles: both are still expected
             // in the calls.
             rect.SetVisible(false);
             const auto rects = CallsOf(ShapeHost::DrawOnce(rect), "DrawRect");
             // Set after the first drawing was recorded, so the colours are checked on the
             // inactive shape and the text on the refused one.
             rect.SetState(kRefused);
             bool disabled = false;
             for (const DrawCall& call : CallsOf(ShapeHost::DrawOnce(rect), "DrawText")) {
                 disabled = disabled || call.text == "Rule isn't enable!";
             }
             return rects.size() == 2 && rects[0].colour.red == 255.0f && rects[0].colour.green == 255.0f &&
                    rects[0].colour.blue == 0.0f && rects[1].colour.green == 0.0f && rects[1].width == 2.0f &&
                    disabled;
         }},
        {"AScaleRectangle160WideIs90High",
         [](ShapeHost& host) {
             CShapeScaleRect rect(23, 2, 0, host.Engine());
             ShapeHost::Prepare(rect, kArmed);
             // Only the width of the stroke counts: 160 * 9 / 16 = 90, so the lower edge is at 50
             // + 90 = 140 although the release was at y 60.
             Stroke(rect, {50, 50}, {210, 60});
             const bool down =
                 rect.GetState() == kComplete && PointsOf(rect) == std::vector<Point>{{50, 50}, {210, 140}};
             CShapeScaleRect upwards(23, 2, 0, host.Engine());
             ShapeHost::Prepare(upwards, kArmed);
             // Drawn upwards, the height is taken off the start instead: 200 - 90 = 110. The
             // points are still stored with the top left corner first.
             Stroke(upwards, {210, 200}, {50, 150});
             return down && PointsOf(upwards) == std::vector<Point>{{50, 110}, {210, 200}};
         }},
        {"AScaleRectangleLeavingTheWindowIsNotFinished",
         [](ShapeHost& host) {
             CShapeScaleRect rect(23, 2, 0, host.Engine());
             ShapeHost::Prepare(rect, kArmed);
             // 199 pixels of width need about 112 of height, and 250 + 112 lies below the window's
             // 300. The shape stays in kDrawing with its second corner back on the first, so the
             // stroke can be carried on.
             Stroke(rect, {200, 250}, {399, 260});
             return rect.GetState() == kDrawing &&
                    PointsOf(rect) == std::vector<Point>{{200, 250}, {200, 250}};
         }},
        {"AScaleRectangleCornerDragKeepsTheRatio",
         [](ShapeHost& host) {
             CShapeScaleRect rect(23, 2, 0, host.Engine());
             const Point points[] = {{50, 50}, {210, 140}};
             rect.SetPoints(points, 2);
             ShapeHost::Prepare(rect, kInactive);
             // The new width of 80 gives a height of 45, so the corner lands at y 95 and the
             // cursor's y of 60 is ignored.
             const bool hit = Drag(rect, {210, 140}, {130, 60});
             const bool moved = PointsOf(rect) == std::vector<Point>{{50, 50}, {130, 95}};
             // Six pixels wide or less: refused.
             Drag(rect, {130, 95}, {55, 95});
             return hit && moved && PointsOf(rect)[1] == Point{130, 95};
         }},
        {"AParallelEdgeReleasedFiveWideBecomesTwenty",
         [](ShapeHost& host) {
             CShapeParallelEdge shape(3, 4, 0, host.Engine());
             ShapeHost::Prepare(shape, kArmed);
             // The stroke is only 5 wide, so the right edge is put 20 pixels from the left one,
             // while the height of 100 is kept. The two given corners become four, clockwise from
             // the top left.
             Stroke(shape, {100, 100}, {105, 200});
             return shape.GetState() == kComplete &&
                    PointsOf(shape) == std::vector<Point>{{100, 100}, {120, 100}, {120, 200}, {100, 200}};
         }},
        {"DraggingTheTopLeftCornerDownMovesTheWholeLeftEdge",
         [](ShapeHost& host) {
             CShapeParallelEdge shape(3, 4, 0, host.Engine());
             const Point points[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
             shape.SetPoints(points, 4);
             ShapeHost::Prepare(shape, kInactive);
             // The lower left corner follows by the same 10 pixels, so the left edge keeps its
             // length of 100 and stays vertical, while the right edge does not move. Dragged on to
             // y 215, the lower end would be at 315, beyond the window's 300.
             const bool hit = Drag(shape, {100, 100}, {100, 110});
             const bool moved =
                 PointsOf(shape) == std::vector<Point>{{100, 110}, {200, 100}, {200, 200}, {100, 210}};
             // The lower end would leave the window: refused.
             Drag(shape, {100, 110}, {100, 215});
             return hit && moved && PointsOf(shape)[0] == Point{100, 110};
         }},
        {"AParallelEdgeMarksItsTopEdgeWithTheDirection",
         [](ShapeHost& host) {
             // Returns the number of lines drawn and hands the markers out through the pointer, so
             // both can be compared between a shape with a direction and one without.
             auto linesWith = [&host](int32_t direction, std::vector<Point>* markers) {
                 CShapeParallelEdge shape(3, 4, 0, host.Engine());
                 const Point points[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
                 shape.SetPoints(points, 4);
                 shape.SetDirection(direction);
                 const size_t count =
                     CallsOf(ShapeHost::DrawOnce(ShapeHost::Prepare(shape, kSelected)), "DrawLine").size();
                 Point out[2] = {};
                 int32_t n = 2;
                 shape.GetDirectionPoints(out, &n);
                 // Replaces the old contents, so after the two calls below the vector holds only
                 // the markers of the second.
                 markers->assign(out, out + 2);
                 return count;
             };
             std::vector<Point> markers;
             const size_t plain = linesWith(-1, &markers);
             const size_t arrowed = linesWith(0, &markers);
             // The count is compared with that of the plain shape, so the case does not depend on
             // how many lines the shape itself takes. The markers lie 20 pixels above and below
             // the middle of the top edge, (150, 100).
             return arrowed == plain + 2 && markers == std::vector<Point>{{150, 80}, {150, 120}};
         }},
        {"AnArrowRectangleTakesAFifteenthOfTheWindowAsItsDepth",
         [](ShapeHost& host) {
             CShapeRectArrow shape(4, 4, 0, host.Engine());
             ShapeHost::Prepare(shape, kArmed);
             // The third click is 50 pixels below the base, but the depth is 300 / 15 = 20. The
             // click only selects the side.
             ClickArrowRect(shape, {100, 100}, {200, 100}, {150, 150});
             return shape.GetState() == kComplete &&
                    PointsOf(shape) == std::vector<Point>{{100, 100}, {200, 100}, {200, 120}, {100, 120}};
         }},
        {"AnArrowRectangleWaitsWhenTheThirdClickIsOnItsBase",
         [](ShapeHost& host) {
             CShapeRectArrow shape(4, 4, 0, host.Engine());
             ShapeHost::Prepare(shape, kArmed);
             // Two pixels from the base do not settle the side, so the base is kept and the shape
             // goes on waiting. The later move and release above the base complete it without
             // another press, with the far edge at 100 - 20 = 80.
             ClickArrowRect(shape, {100, 100}, {200, 100}, {150, 102});
             const bool waits = shape.GetState() == kDrawing && shape.PointCount() == 2;
             shape.OnMouseMove(0, 150, 80);
             shape.OnLButtonUp(0, 150, 80);
             return waits &&
                    PointsOf(shape) == std::vector<Point>{{100, 100}, {200, 100}, {200, 80}, {100, 80}};
         }},
        {"AnArrowRectangleLeavingTheWindowIsThrownAway",
         [](ShapeHost& host) {
             CShapeRectArrow shape(4, 4, 0, host.Engine());
             ShapeHost::Prepare(shape, kArmed);
             // The depth of 20 would put the far edge at y 310, below the window. The base is
             // dropped as well, and the shape is armed for a new start.
             ClickArrowRect(shape, {100, 290}, {200, 290}, {150, 299});
             return shape.GetState() == kArmed && shape.PointCount() == 0;
         }},
        {"AnArrowRectangleSlantedBaseGetsItsDepthAcross",
         [](ShapeHost&) {
             Point nextToA;
             Point nextToB;
             // The depth is measured at right angles to the base: 20 along the diagonal is 20 /
             // 1.414, about 14 on each axis, which gives (114, 86). The fourth argument is the
             // third click and only decides the sign, as the second call shows.
             CShapeRectArrow::FarCorners({100, 100}, {200, 200}, 20, {200, 100}, &nextToA, &nextToB);
             const bool above = nextToA == Point{114, 86} && nextToB == Point{214, 186};
             CShapeRectArrow::FarCorners({100, 100}, {200, 200}, 20, {100, 200}, &nextToA, &nextToB);
             const bool below = nextToA == Point{86, 114} && nextToB == Point{186, 214};
             CShapeRectArrow::FarCorners({100, 100}, {100, 200}, 20, {150, 150}, &nextToA, &nextToB);
             // The same two outputs serve all three calls, so the first two results had to be kept
             // in flags. The values read here belong to the vertical base, where the depth goes
             // fully into x.
             return above && below && nextToA.x == 120 && nextToB == Point{120, 200};
         }},
        {"AnArrowRectangleArrowRunsFromAToB",
         [](ShapeHost& host) {
             auto drawn = [&host](int32_t direction, std::vector<Point>* markers,
                                  std::vector<DrawCall>* texts) {
                 CShapeRectArrow shape(4, 4, 0, host.Engine());
                 // Set before drawing begins, so the finished shape already has its direction when
                 // the markers are read.
                 shape.SetDirection(direction);
                 ShapeHost::Prepare(shape, kArmed);
                 ClickArrowRect(shape, {100, 100}, {200, 100}, {150, 150});
                 *markers = MarkersOf(shape);
                 *texts = CallsOf(ShapeHost::DrawOnce(shape), "DrawText");
             };
             std::vector<Point> forward;
             std::vector<Point> backward;
             std::vector<DrawCall> forwardTexts;
             std::vector<DrawCall> backwardTexts;
             drawn(0, &forward, &forwardTexts);
             drawn(1, &backward, &backwardTexts);
             // Compares the whole text, as other labels may be among the calls. A missing letter
             // gives (-1, -1), which matches none of the expected places.
             auto letterAt = [](const std::vector<DrawCall>& texts, const char* letter) {
                 for (const DrawCall& call : texts) {
                     if (call.text == letter) {
                         return call.points[0];
                     }
                 }
                 return FloatPoint{-1.0f, -1.0f};
             };
             // The markers overhang the rectangle by the smallest side, 12 pixels, at both ends.
             const FloatPoint a0 = letterAt(forwardTexts, "A");
             const FloatPoint a1 = letterAt(backwardTexts, "A");
             // Direction 1 returns the markers in reverse order, but the letter A stays at y 88 in
             // both drawings. The order of the markers carries the arrow's sense, not the place of
             // the letter.
             return forward == std::vector<Point>{{150, 88}, {150, 132}} &&
                    backward == std::vector<Point>{{150, 132}, {150, 88}} && a0.x == 150.0f &&
                    a0.y == 88.0f && a1.x == 150.0f && a1.y == 88.0f &&
                    letterAt(forwardTexts, "B").y == 132.0f;
         }},
        {"AnArrowRectangleCornerDragKeepsItsEdgesParallel",
         [](ShapeHost& host) {
             CShapeRectArrow level(4, 4, 0, host.Engine());
             const Point points[] = {{100, 100}, {200, 100}, {200, 120}, {100, 120}};
             level.SetPoints(points, 4);
             ShapeHost::Prepare(level, kInactive);
             // The corner opposite the dragged one, (100, 100), stays. The neighbours each take
             // one coordinate, x 220 on the base and y 140 on the far edge, so the shape remains a
             // rectangle.
             const bool hit = Drag(level, {200, 120}, {220, 140});
             const bool levelMoved =
                 PointsOf(level) == std::vector<Point>{{100, 100}, {220, 100}, {220, 140}, {100, 140}};
             CShapeRectArrow slanted(4, 4, 0, host.Engine());
             const Point diagonal[] = {{100, 100}, {200, 200}, {214, 186}, {114, 86}};
             slanted.SetPoints(diagonal, 4);
             ShapeHost::Prepare(slanted, kInactive);
             // The pull of (10, -10) is at right angles to the base, so only the depth grows: both
             // far corners move by it and the base keeps its two points.
             Drag(slanted, {214, 186}, {224, 176});
             return hit && levelMoved &&
                    PointsOf(slanted) == std::vector<Point>{{100, 100}, {200, 200}, {224, 176}, {124, 76}};
         }},
        {"AnArrowRectangleRescalesItsBaseAndDepth",
         [](ShapeHost& host) {
             CShapeRectArrow shape(4, 4, 0, host.Engine());
             const Point points[] = {{100, 100}, {200, 100}, {200, 120}, {100, 120}};
             shape.SetPoints(points, 4);
             ShapeHost::Prepare(shape, kInactive);
             // The window doubles from 400 x 300, but the points are converted by the Rescale call
             // that follows. It must stay first in the && chain, because the points are read after
             // it.
             shape.SetWindow(0, 0, 800, 600);
             return shape.Rescale() &&
                    PointsOf(shape) == std::vector<Point>{{200, 200}, {400, 200}, {400, 240}, {200, 240}} &&
                    shape.MinSide() == 24;
         }},
    };
}

class CShapeRectTest : public ::testing::TestWithParam<RectCase> {};

TEST_P(CShapeRectTest, Holds) {
    // Each case gets a host of its own, so a text receiver or recorded calls from one case do not
    // reach the next.
    ShapeHost host;
    EXPECT_TRUE(GetParam().holds(host));
}

// The case name replaces the running index that googletest would otherwise append, so rows can be
// added or moved without renaming the other tests.
INSTANTIATE_TEST_SUITE_P(Rules, CShapeRectTest, ::testing::ValuesIn(RectCases()),
                         [](const ::testing::TestParamInfo<RectCase>& info) { return info.param.name; });

}  // namespace
