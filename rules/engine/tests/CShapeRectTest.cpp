// The rectangle shapes: the size limits of a pair, the measured box, the double rectangle, the
// proportional rectangle and the shape with two vertical edges.
#include <gtest/gtest.h>

#include <functional>

#include "rules/engine/CShapeRect.h"
#include "rules/engine/tests/ShapeHost.h"

namespace {

using namespace Ruledraw;
using EngineTest::CallsOf;
using EngineTest::DrawCall;
using EngineTest::ShapeHost;

std::vector<Point> PointsOf(CShapeBase& shape) {
    std::vector<Point> points;
    shape.CopyPointsTo(points);
    return points;
}

// Press, move and release: one stroke of the left button.
void Stroke(CShapeBase& shape, Point from, Point to) {
    shape.OnLButtonDown(0, from.x, from.y);
    shape.OnMouseMove(0, to.x, to.y);
    shape.OnLButtonUp(0, to.x, to.y);
}

// Selects a finished shape, grabs it at a point and drags it to another.
bool Drag(CShapeBase& shape, Point grab, Point to) {
    shape.SetState(kSelected);
    const bool hit = shape.HitTest(grab.x, grab.y) == 1;
    shape.OnLButtonDown(0, grab.x, grab.y);
    shape.OnMouseMove(0, to.x, to.y);
    shape.OnLButtonUp(0, to.x, to.y);
    return hit;
}

bool SizeIs(CShapeBase& shape, int32_t width, int32_t height) {
    int32_t w = 0;
    int32_t h = 0;
    return shape.GetSize(&w, &h) && w == width && h == height;
}

struct RectCase {
    const char* name;
    std::function<bool(ShapeHost&)> holds;
};

std::vector<RectCase> RectCases() {
    return {
        {"AMinRectIsDrawnWithinItsPartnerLessTen",
         [](ShapeHost& host) {
             CShapeRect rect(0, 2, 0, host.Engine());
             rect.SetName("MinRect");
             rect.SetPartnerSize(100, 80);
             ShapeHost::Prepare(rect, kArmed);
             Stroke(rect, {50, 50}, {250, 200});
             return rect.GetState() == kComplete && PointsOf(rect) == std::vector<Point>{{50, 50}, {140, 120}} &&
                    SizeIs(rect, 90, 70);
         }},
        {"AMinRectCornerIsNotDraggedBeyondTheLimit",
         [](ShapeHost& host) {
             CShapeRect rect(0, 2, 0, host.Engine());
             rect.SetName("MinRect");
             rect.SetPartnerSize(100, 80);
             const Point corners[] = {{50, 50}, {130, 110}};
             rect.SetPoints(corners, 2);
             ShapeHost::Prepare(rect, kInactive);
             const bool refusedHit = Drag(rect, {130, 110}, {150, 115});
             const bool refused = SizeIs(rect, 80, 60);
             const bool allowedHit = Drag(rect, {130, 110}, {138, 118});
             return refusedHit && refused && allowedHit && SizeIs(rect, 88, 68);
         }},
        {"AMaxRectIsAtLeastItsPartnerAndTen",
         [](ShapeHost& host) {
             CShapeRect rect(0, 2, 0, host.Engine());
             rect.SetName("MaxRect");
             rect.SetPartnerSize(50, 40);
             ShapeHost::Prepare(rect, kArmed);
             Stroke(rect, {100, 100}, {80, 90});
             const bool drawn = PointsOf(rect) == std::vector<Point>{{100, 100}, {40, 50}} && SizeIs(rect, 60, 50);
             Drag(rect, {40, 50}, {45, 55});
             return drawn && SizeIs(rect, 60, 50);
         }},
        {"ACornerOnTheSameXIsThrownAway",
         [](ShapeHost& host) {
             CShapeRect rect(0, 2, 0, host.Engine());
             ShapeHost::Prepare(rect, kArmed);
             Stroke(rect, {50, 50}, {50, 120});
             return rect.GetState() == kArmed && rect.PointCount() == 0;
         }},
        {"AReleaseOnTheFirstCornerStartsAgain",
         [](ShapeHost& host) {
             CShapeRect rect(0, 2, 0, host.Engine());
             ShapeHost::Prepare(rect, kArmed);
             Stroke(rect, {50, 50}, {53, 52});
             return rect.GetState() == kArmed && rect.PointCount() == 0;
         }},
        {"AMeasuredBoxReportsItsSizeInPicturePixels",
         [](ShapeHost& host) {
             host.CaptureOutput();
             CShapeRect rect(22, 2, 0, host.Engine());
             rect.SetName("ObjectBox");
             ShapeHost::Prepare(rect, kArmed);
             Stroke(rect, {100, 100}, {200, 150});
             const auto texts = CallsOf(ShapeHost::DrawOnce(rect), "DrawText");
             bool shown = false;
             for (const DrawCall& call : texts) {
                 shown = shown || call.text == "480 * 180";
             }
             return !host.Texts().empty() && host.Texts().back().first == "OutPutObjectRect" &&
                    host.Texts().back().second == "{\"ObjectBox\":[480,180]}" && rect.SizeJson() == host.Texts().back().second &&
                    shown;
         }},
        {"ASizeLimitIsDrawnInItsOwnColourAndWidth",
         [](ShapeHost& host) {
             CShapeRect rect(0, 2, 0, host.Engine());
             rect.SetName("MaxRect");
             const Point corners[] = {{50, 50}, {130, 110}};
             rect.SetPoints(corners, 2);
             const auto rects = CallsOf(ShapeHost::DrawOnce(ShapeHost::Prepare(rect, kInactive)), "DrawRect");
             return rects.size() == 1 && rects[0].width == 3.0f && rects[0].colour.red == 6.0f &&
                    rects[0].colour.green == 200.0f && rects[0].colour.blue == 249.0f;
         }},
        {"ACompletedRectangleIsLeftAtTheNextPress",
         [](ShapeHost& host) {
             CShapeRect rect(0, 2, 0, host.Engine());
             ShapeHost::Prepare(rect, kArmed);
             Stroke(rect, {50, 50}, {150, 120});
             const bool complete = rect.GetState() == kComplete;
             rect.OnLButtonDown(0, 300, 200);
             return complete && rect.GetState() == kInactive && rect.PointCount() == 2;
         }},
    };
}

class CShapeRectTest : public ::testing::TestWithParam<RectCase> {};

TEST_P(CShapeRectTest, Holds) {
    ShapeHost host;
    EXPECT_TRUE(GetParam().holds(host));
}

INSTANTIATE_TEST_SUITE_P(Rules, CShapeRectTest, ::testing::ValuesIn(RectCases()),
                         [](const ::testing::TestParamInfo<RectCase>& info) { return info.param.name; });

}  // namespace
