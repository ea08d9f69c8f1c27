// The shape base: what every shape does the same way.
#include <gtest/gtest.h>

#include <functional>

#include "rules/engine/CShapeILine.h"
#include "rules/engine/CShapeLine.h"
#include "rules/engine/tests/ShapeHost.h"

namespace {

using namespace Ruledraw;
using EngineTest::ShapeHost;

// The base with nothing drawn of its own, for the rules that depend on the kind alone.
class ProbeShape : public CShapeBase {
  public:
    // Cases pick the kind alone; the other two base arguments stay fixed, so when two probes
    // behave differently the kind is the reason.
    explicit ProbeShape(int32_t kind) : CShapeBase(kind, 20, 0) {}
    // Empty on purpose: a call recorded from a probe comes from the base method a case invokes,
    // such as DrawHandles.
    void Draw(CDrawContext*) override {}
};

// Returns a snapshot taken at the time of the call, so a comparison after MoveBy or
// RescaleToWindow has to call it again.
std::vector<Point> PointsOf(CShapeBase& shape) {
    std::vector<Point> points;
    shape.CopyPointsTo(points);
    return points;
}

// The name becomes part of the gtest name, so it must be unique in the table and hold just
// letters, digits and underscores. A failure reports that name and a false result, not which term
// of the condition broke.
struct BaseCase {
    const char* name;
    std::function<bool(ShapeHost&)> holds;
};

// The lambdas capture nothing and build their own shapes, so cases can be added, removed or
// reordered without touching the others.
std::vector<BaseCase> BaseCases() {
    return {
        {"ANewShapeDrawsOnlyItsStartHintAtTheCentre",
         [](ShapeHost& host) {
             CShapeLine line(0, 20, 0, host.Engine());
             // The line has no points yet and is merely armed, the state in which the hint is
             // expected.
             const auto calls = ShapeHost::DrawOnce(ShapeHost::Prepare(line, kArmed));
             // The size is tested first, so calls[0] is not read when nothing was recorded. The
             // hint sits at (200, 150), the middle of a 400 x 300 area.
             return calls.size() == 1 && calls[0].op == "DrawText" && calls[0].text == "Please draw line" &&
                    calls[0].points[0].x == 200.0f && calls[0].points[0].y == 150.0f && calls[0].style == 0 &&
                    calls[0].flag == 1 && std::string(calls[0].font.fontName) == "STHeitiSC-Light";
         }},
        {"WithoutHintTextsANewShapeDrawsNothing",
         [](ShapeHost&) {
             // The null engine leaves the shape without a source of hint texts; drawing must then
             // record no call at all, not an empty text.
             CShapeILine line(13, 0, nullptr);
             return ShapeHost::DrawOnce(ShapeHost::Prepare(line, kArmed)).empty();
         }},
        {"NearPointAcceptsFourPixelsOnBothAxes",
         [](ShapeHost&) {
             ProbeShape shape(0);
             // The axes are compared separately: (14, 6) is 4 off on both and passes, although it
             // lies about 5.7 away in a straight line, while 5 off on a single axis fails.
             return shape.IsNearPoint(10, 10, 14, 6) && !shape.IsNearPoint(10, 10, 15, 10) &&
                    !shape.IsNearPoint(10, 10, 10, 15);
         }},
        {"OnePointContainsNothing",
         [](ShapeHost&) {
             ProbeShape shape(1);
             // The tested position is the stored point itself, so the refusal comes from there
             // being a single point and not from distance.
             const Point one{5, 5};
             shape.SetPoints(&one, 1);
             return !shape.ContainsPoint(5.0f, 5.0f);
         }},
        {"ContainsPointClosesTheOutline",
         [](ShapeHost&) {
             ProbeShape shape(1);
             // The left side, (0, 10) back to (0, 0), is not listed. The hit test has to add it
             // for the four points to enclose an area.
             const Point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
             shape.SetPoints(square, 4);
             return shape.ContainsPoint(5.5f, 5.5f) && !shape.ContainsPoint(11.0f, 5.0f);
         }},
        {"AMoveOnePixelOutOfTheWindowChangesNothing",
         [](ShapeHost&) {
             ProbeShape shape(0);
             shape.SetWindow(0, 0, 400, 300);
             const Point line[] = {{10, 10}, {399, 20}};
             shape.SetPoints(line, 2);
             // The far end would reach 399 + 2 = 401, past the right edge at 400. The first point
             // had room to move but must stay too: a move applies to all points or to none. Moving
             // by 1 reaches exactly 400, which is still inside.
             const bool moved = shape.MoveBy(2.0f, 0.0f);
             return !moved && PointsOf(shape) == std::vector<Point>{{10, 10}, {399, 20}} &&
                    shape.MoveBy(1.0f, 0.0f) && PointsOf(shape) == std::vector<Point>{{11, 10}, {400, 20}};
         }},
        {"AMoveTouchingAnEdgeOfTheLimitIsRefused",
         [](ShapeHost&) {
             // Declared before the shape that refers to it by address, so it is destroyed after
             // that shape.
             ProbeShape limit(12);
             const Point square[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
             limit.SetPoints(square, 4);
             ProbeShape shape(11);
             shape.SetWindow(0, 0, 400, 300);
             shape.SetLimitShape(&limit);
             // Moved up by 10, the upper end lands on (10, 0), a point of the edge (0, 0)-(100,
             // 0). Moved left by 10, the whole line lies on x = 0.
             const Point line[] = {{10, 10}, {10, 50}};
             shape.SetPoints(line, 2);
             // Onto the top edge: refused; onto the closing edge (0,100)-(0,0): the open border
             // does not hold it, so the move is taken.
             return !shape.MoveBy(0.0f, -10.0f) && PointsOf(shape)[0] == Point{10, 10} &&
                    shape.MoveBy(-10.0f, 0.0f) && PointsOf(shape)[0] == Point{0, 10};
         }},
        {"AMoveCarriesTheChildren",
         [](ShapeHost&) {
             ProbeShape parent(5);
             ProbeShape child(6);
             parent.SetWindow(0, 0, 400, 300);
             child.SetWindow(0, 0, 400, 300);
             const Point outer[] = {{10, 10}, {90, 10}, {90, 90}};
             const Point inner[] = {{40, 30}, {60, 30}, {60, 50}};
             parent.SetPoints(outer, 3);
             child.SetPoints(inner, 3);
             // The child is passed by address and stays the caller's object, so its new position
             // can be read from it directly.
             parent.AddChild(&child);
             // Only the parent is moved; the child's first point follows from (40, 30) to (45,
             // 35). The && makes sure it is read after the move.
             return parent.MoveBy(5.0f, 5.0f) && PointsOf(child)[0] == Point{45, 35};
         }},
        {"ALaneMovesOnlyOnItsSideOfTheGuard",
         [](ShapeHost&) {
             // A left lane whose guard is the right lane at x = 100; another kind may not move at all.
             const Point lane[] = {{50, 10}, {50, 200}};
             CShapeLine left(8, 2, 0, nullptr);
             CShapeLine other(15, 2, 0, nullptr);
             // Both lines get the same window, points and guard, which leaves the kind, 8 or 15,
             // as the one difference between them.
             for (CShapeLine* line : {&left, &other}) {
                 line->SetWindow(0, 0, 400, 300);
                 line->SetPoints(lane, 2);
                 line->SetGuardLine(100, 0, 100, 300);
             }
             // The moves add up: 50 + 20 = 70 stays left of the guard, then 70 + 40 = 110 would
             // pass x = 100 and is refused. The lane remains at 70, not at its starting 50. The
             // line of kind 15 is refused even a single pixel.
             return left.MoveBy(20.0f, 0.0f) && !left.MoveBy(40.0f, 0.0f) &&
                    PointsOf(left)[0] == Point{70, 10} && !other.MoveBy(1.0f, 0.0f);
         }},
        {"GetPointsDropsRepeatsButNotForRectangles",
         [](ShapeHost&) {
             const Point repeated[] = {{10, 10}, {10, 10}, {20, 20}};
             ProbeShape line(0);
             ProbeShape rectangle(2);
             ProbeShape doubleRectangle(14);
             for (CShapeBase* shape :
                  std::initializer_list<CShapeBase*>{&line, &rectangle, &doubleRectangle}) {
                 shape->SetPoints(repeated, 3);
             }
             Point out[30];
             // A count goes in as the room in the buffer and comes back as the number of points,
             // so the three calls have separate ones.
             int32_t lineCount = 30;
             int32_t rectangleCount = 30;
             int32_t doubleCount = 30;
             // The buffer is shared, so out[1] is checked before the next GetPoints overwrites it.
             // The repeated (10, 10) is dropped for kind 0, giving 2 points, and kept for kinds 2
             // and 14, giving 3. A null buffer is refused.
             return line.GetPoints(out, &lineCount) && lineCount == 2 && out[1] == Point{20, 20} &&
                    rectangle.GetPoints(out, &rectangleCount) && rectangleCount == 3 &&
                    doubleRectangle.GetPoints(out, &doubleCount) && doubleCount == 3 &&
                    !line.GetPoints(nullptr, &lineCount);
         }},
        {"ADoubleRectangleBelowItsMinimumIsRefused",
         [](ShapeHost&) {
             ProbeShape shape(14);
             // The first pair spans 5 x 40 and the second 10 x 10.
             const Point corners[] = {{0, 0}, {5, 40}, {10, 10}, {20, 20}};
             shape.SetPoints(corners, 4);
             shape.SetMinSize(8, 8);
             Point out[4];
             int32_t count = 4;
             const bool narrow = shape.GetPoints(out, &count);
             // A width of 5 failed against the minimum of 8; now 5 x 40 equals the minimum and
             // passes, so the limit is inclusive. The second pair is just 10 high and does not
             // cause a refusal.
             shape.SetMinSize(5, 40);
             // GetPoints writes to the count, so it is set to the buffer size again before the
             // second call.
             count = 4;
             return !narrow && shape.GetPoints(out, &count) && count == 4;
         }},
        {"AVerticalRulerRecord",
         [](ShapeHost&) {
             ProbeShape ruler(17);
             const Point ends[] = {{5, 10}, {7, 40}};
             ruler.SetPoints(ends, 2);
             RulerRecord records[2] = {};
             // A non-zero length beforehand shows that the ruler resets the field to 0 instead of
             // leaving it alone.
             records[1].length = 9.0;
             // The last argument is the slot to fill: records[1] is written and records[0] stays
             // zero. The ends differ in x, 5 and 7, but the record uses 5 for both, so a vertical
             // ruler is reported straight.
             return ruler.GetRulerRecord(17, records, 1) && records[1].x1 == 5 && records[1].y1 == 10 &&
                    records[1].x2 == 5 && records[1].y2 == 40 && records[1].length == 0.0 &&
                    std::string(records[1].typeName) == "Vertical" && records[0].x1 == 0;
         }},
        {"AHorizontalRulerRecord",
         [](ShapeHost&) {
             ProbeShape ruler(18);
             // The ends differ in y, and the record keeps the second one's 12: unlike the vertical
             // case, this end is reported as it was set.
             const Point ends[] = {{5, 10}, {70, 12}};
             ruler.SetPoints(ends, 2);
             RulerRecord record{};
             // A ruler without points has no ends to report and must return false.
             ProbeShape empty(18);
             return ruler.GetRulerRecord(18, &record, 0) && record.x2 == 70 && record.y2 == 12 &&
                    std::string(record.typeName) == "Horizontal" && !empty.GetRulerRecord(18, &record, 0);
         }},
        {"RescalingFromAZeroWideWindowChangesNothing",
         [](ShapeHost&) {
             ProbeShape shape(0);
             const Point points[] = {{10, 20}, {30, 40}};
             shape.SetPoints(points, 2);
             // The old width of 0 gives no usable ratio to 800. The points then stay as they are
             // on both axes, even though the height alone could be scaled from 300 to 600.
             shape.SetWindow(0, 0, 0, 300);
             shape.SetWindow(0, 0, 800, 600);
             shape.RescaleToWindow();
             return PointsOf(shape) == std::vector<Point>{{10, 20}, {30, 40}};
         }},
        {"RescalingDoublesAndRoundsHalvesUp",
         [](ShapeHost&) {
             ProbeShape shape(0);
             const Point points[] = {{10, 20}, {3, 5}};
             shape.SetPoints(points, 2);
             // Two windows are set because the rescale goes from the previous one to the current
             // one, here by 800 / 400 = 2.
             shape.SetWindow(0, 0, 400, 300);
             shape.SetWindow(0, 0, 800, 600);
             shape.RescaleToWindow();
             const bool doubled =
                 PointsOf(shape) == std::vector<Point>{{20, 40}, {6, 10}} && shape.MinSide() == 8;
             shape.SetWindow(0, 0, 1200, 900);  // by 1.5: 6 -> 9, 10 -> 15, 20 -> 30, 40 -> 60
             // Fresh points replace the doubled ones before the rescale. The factor is 1200 / 800
             // = 1.5, taken from the last two windows; measured from the first window of 400 it
             // would be 3.
             const Point odd[] = {{3, 1}};
             shape.SetPoints(odd, 1);
             shape.RescaleToWindow();
             return doubled && PointsOf(shape) == std::vector<Point>{{5, 2}};  // 4.5 -> 5, 1.5 -> 2
         }},
        {"ALabelPassesAtMost32Points",
         [](ShapeHost& host) {
             CShapeLine line(0, 40, 0, host.Engine());
             line.SetWindow(0, 0, 400, 300);
             line.SetName("T:<Line>");
             std::vector<Point> points;
             for (int i = 0; i < 40; ++i) {
                 points.push_back(Point{i, i});
             }
             EngineTest::RecordingDrawContext context;
             line.DrawLabel(&context, points, 40, DrawColour{1.0f, 1.0f, 2.0f, 3.0f}, 32);
             // at() throws when nothing was recorded, which gtest reports as a failure of this
             // case.
             const auto& call = context.calls.at(0);
             return call.op == "DrawShapeLabel" && call.points.size() == 32u && call.size == 32 &&
                    call.flag == 1 && call.text == "T:<Line>" && call.colour.blue == 3.0f;
         }},
        {"AHiddenLabelDrawsNothing",
         [](ShapeHost& host) {
             CShapeLine line(10, 2, 0, host.Engine());
             // With the label switched off, DrawLabel must not reach the context at all, even
             // though points are supplied.
             line.SetShowLabel(false);
             EngineTest::RecordingDrawContext context;
             line.DrawLabel(&context, {{1, 1}, {2, 2}}, 2, DrawColour{}, 32);
             return context.calls.empty();
         }},
        {"ALabelOfFortyPointsPassesThirtyTwo",
         [](ShapeHost& host) {
             CShapeLine line(0, 40, 0, host.Engine());
             line.SetName("Area");
             line.SetWindow(0, 0, 400, 300);
             std::vector<Point> points;
             for (int32_t i = 0; i < 40; ++i) {
                 // Both coordinates rise with the index, so a kept point tells which one it was.
                 // Expecting x = 41 at index 31 means the first 32 are passed in order; the last
                 // 32 would end at 49.
                 points.push_back(Point{10 + i, 20 + i});
             }
             EngineTest::RecordingDrawContext context;
             line.DrawLabel(&context, points, 40, DrawColour{1.0f, 6.0f, 7.0f, 8.0f}, 32);
             return context.calls.size() == 1u && context.calls[0].op == "DrawShapeLabel" &&
                    context.calls[0].points.size() == 32u && context.calls[0].points[31].x == 41.0f &&
                    context.calls[0].text == "Area" && context.calls[0].size == 32 &&
                    context.calls[0].flag == 1 && context.calls[0].colour.green == 7.0f;
         }},
        {"HandlesAreSquaresOfSixPixels",
         [](ShapeHost&) {
             ProbeShape shape(0);
             shape.SetVisible(true);
             // One square is drawn per point, reaching 3 pixels to either side: (30, 40) gives the
             // corners (27, 37) and (33, 43).
             const Point points[] = {{10, 20}, {30, 40}};
             shape.SetPoints(points, 2);
             EngineTest::RecordingDrawContext context;
             shape.DrawHandles(&context, DrawColour{1.0f, 0.0f, 0.0f, 255.0f});
             return context.calls.size() == 2u && context.calls[1].op == "DrawRect" &&
                    context.calls[1].points[0].x == 27.0f && context.calls[1].points[1].y == 43.0f &&
                    context.calls[1].width == 2.0f;
         }},
    };
}

// Holds no state of its own; the parameter carries the whole case.
class CShapeBaseTest : public ::testing::TestWithParam<BaseCase> {};

TEST_P(CShapeBaseTest, Holds) {
    // A new host for each case keeps anything a shape does to its engine from reaching the next
    // one.
    ShapeHost host;
    EXPECT_TRUE(GetParam().holds(host));
}

// The generator replaces gtest's numeric suffixes with the case names, so a single rule can be
// picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Rules, CShapeBaseTest, ::testing::ValuesIn(BaseCases()),
                         [](const ::testing::TestParamInfo<BaseCase>& info) { return info.param.name; });

}  // namespace
