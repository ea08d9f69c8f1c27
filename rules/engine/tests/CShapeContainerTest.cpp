// The shape container: shapes made by kind, named, found, selected by a press, lanes kept apart and
// clipped, rulers reported, and the frame drawn by container type.
#include <gtest/gtest.h>

#include <functional>

#include "rules/engine/CShapeContainer.h"
#include "rules/engine/CShapeDRect.h"
#include "rules/engine/tests/ShapeHost.h"

namespace {

using namespace Ruledraw;
using EngineTest::CallsOf;
using EngineTest::DrawCall;
using EngineTest::RecordingDrawContext;
using EngineTest::ShapeHost;

// The corners run round the outline from (x, y), and the first is not repeated at the end. The far
// corner is at x + side, so Square(50, 50, 200) spans 50 to 250.
std::vector<Point> Square(int32_t x, int32_t y, int32_t side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// Without points the shape is created from null and a count of 0, ready to be drawn with the
// pointer later. The result tells whether the kind was accepted; most cases ignore it and check
// the container instead.
bool Add(CShapeContainer& container, int32_t kind, const std::vector<Point>& points = {}) {
    return container.CreateShape(kind, 20, points.empty() ? nullptr : points.data(),
                                 static_cast<int32_t>(points.size()));
}

// Accepts the result of FindShape directly: a null shape gives an empty list, the same as a shape
// without points.
std::vector<Point> PointsOf(CShapeBase* shape) {
    std::vector<Point> points;
    if (shape != nullptr) {
        shape->CopyPointsTo(points);
    }
    return points;
}

// A two-point line drawn with the pointer: press, move, release.
void DrawSegment(CShapeContainer& container, Point from, Point to) {
    // The press goes to the container's current shape, so callers first call RestartDrawing to
    // have one armed. Move and release use the same end point.
    container.OnLButtonDown(0, from.x, from.y);
    container.OnMouseMove(0, to.x, to.y);
    container.OnLButtonUp(0, to.x, to.y);
}

// Two vertical lanes at x = 100 and x = 300 and an armed lane line, in a 400 x 300 lane container.
void MakeLanes(CShapeContainer& lanes) {
    Add(lanes, kLeftLane, {{100, 20}, {100, 280}});
    Add(lanes, kRightLane, {{300, 20}, {300, 280}});
    // Created without points, because the cases draw this line themselves between the two finished
    // lanes.
    Add(lanes, kLaneLine);
    lanes.SetWindowRect(0, 0, 400, 300, false);
    // The lane line must be current before RestartDrawing, since that is the shape to be armed for
    // the next press.
    lanes.SelectShape(kLaneLine, 0);
    lanes.RestartDrawing();
}

// As in the base tests, the name ends up in the gtest name and must be unique and free of spaces
// or punctuation.
struct ContainerCase {
    const char* name;
    std::function<bool(ShapeHost&)> holds;
};

// Cases build their own container, whose first argument is the container type. The type decides
// which rules apply, so changing that number changes what a case tests.
std::vector<ContainerCase> ContainerCases() {
    return {
        {"AKindOutsideTheTableMakesNothing",
         [](ShapeHost& host) {
             CShapeContainer container(2, 0, 0, host.Engine());
             // A refused kind leaves no trace: the creation returns false, the count stays 0 and
             // no shape becomes current.
             return !container.CreateShape(24, 20, nullptr, 0) &&
                    !container.CreateShape(-1, 20, nullptr, 0) && container.ShapeCount() == 0 &&
                    container.GetCurrentShape() == nullptr;
         }},
        {"AModuleIsNamedWithItsRuleTextAndNumberedExcludeRegions",
         [](ShapeHost& host) {
             CShapeContainer module(2, 0, 0, host.Engine());
             Add(module, kDetectRegion, Square(50, 50, 200));
             Add(module, kExcludeRegion, Square(60, 60, 20));
             Add(module, kExcludeRegion, Square(100, 100, 20));
             // A kind of -1 names all the shapes and puts the text before each name. Exclude
             // regions are numbered from 1 while their index starts at 0, so index 1 becomes
             // "T:Exclude Region:2".
             module.AssignNames("T", -1, 0, 42);
             return module.FindShape(kDetectRegion, 0)->Name() == "T:Detect Region" &&
                    module.FindShape(kExcludeRegion, 0)->Name() == "T:Exclude Region:1" &&
                    module.FindShape(kExcludeRegion, 1)->Name() == "T:Exclude Region:2";
         }},
        {"TheExcludeNumberIsReadAfterTheFirstColon",
         [](ShapeHost& host) {
             CShapeContainer module(2, 0, 0, host.Engine());
             Add(module, kDetectRegion, Square(50, 50, 200));
             for (int32_t i = 0; i < 3; ++i) {
                 // The squares start at x = 60, 100 and 140 and are 20 wide, so they stay apart
                 // and inside the detect region.
                 Add(module, kExcludeRegion, Square(60 + 40 * i, 60, 20));
             }
             module.AssignNames("T", kExcludeRegion, 2, 0);  // "Exclude Region:3"
             // The number is read from the name of the current shape, so the region is selected
             // first. The name carries 3 and the result is 2, which is the zero-based index again.
             module.SelectShape(kExcludeRegion, 2);
             const bool numbered = module.GetExcludeRegionNumber() == 2;
             module.AssignNames("T", -1, 0, 0);  // "T:Exclude Region:3": a letter follows the colon
             return numbered && module.GetExcludeRegionNumber() == -1;
         }},
        {"EitherOfMaxRectAndMinRectFindsThePair",
         [](ShapeHost& host) {
             CShapeContainer sizes(35, 0, 0, host.Engine());
             Add(sizes, kRectShape, {{10, 10}, {100, 100}});
             Add(sizes, kRectShape, {{20, 20}, {50, 50}});
             // The names are set by hand here because the lookup goes by these exact texts.
             sizes.FindShape(kRectShape, 0)->SetName("MaxRect");
             sizes.FindShape(kRectShape, 1)->SetName("MinRect");
             // "MinRect" belongs to the second rectangle, yet index 0 is returned: either name
             // matches either rectangle of the pair, and the first match wins. An empty or unknown
             // name gives -1.
             return sizes.FindShapeIndex("MinRect") == 0 && sizes.FindShapeIndex("") == -1 &&
                    sizes.GetShapeKind("MaxRect") == kRectShape && sizes.GetShapeKind("Other") == -1;
         }},
        {"FourRulersAfterTheCalibrationAreaGiveFourRecords",
         [](ShapeHost& host) {
             CShapeContainer calibration(34, 0, 0, host.Engine());
             // The area takes the first place in the container but gets no record, so five shapes
             // give four records.
             Add(calibration, kCalibrateRegion, Square(10, 10, 300));
             Add(calibration, kHorizontalRuler, {{20, 50}, {80, 50}});
             Add(calibration, kHorizontalRuler, {{20, 90}, {90, 90}});
             Add(calibration, kVerticalRuler, {{120, 40}, {120, 100}});
             Add(calibration, kVerticalRuler, {{160, 40}, {160, 120}});
             // Room for exactly the four rulers; the records follow the order in which the rulers
             // were added, the horizontal ones first.
             RulerRecord records[4] = {};
             int32_t count = 0;
             return calibration.GetRulerRecords(records, &count) && count == 4 &&
                    std::string(records[0].typeName) == "Horizontal" && records[1].x2 == 90 &&
                    std::string(records[2].typeName) == "Vertical" && records[3].y2 == 120;
         }},
        {"ALaneLineCrossingOnlyTheLeftLaneIsClearedAndArmedAgain",
         [](ShapeHost& host) {
             CShapeContainer lanes(1, 0, 0, host.Engine());
             MakeLanes(lanes);
             // From x = 50 to x = 200 the line passes the left lane at 100 but stops short of the
             // right one at 300. Its points are thrown away and the shape is armed again, so the
             // user can retry at once.
             DrawSegment(lanes, {50, 150}, {200, 150});
             return PointsOf(lanes.FindShape(kLaneLine, 0)).empty() && lanes.GetCurrentState() == kArmed;
         }},
        {"ALaneLineCrossingBothLanesIsClippedToThem",
         [](ShapeHost& host) {
             CShapeContainer lanes(1, 0, 0, host.Engine());
             MakeLanes(lanes);
             // The line rises by 1 over 300 pixels. At x = 100 it is at 150.17, which becomes 150;
             // at x = 300 it is at 150.83, which becomes 151. The ends are therefore rounded to
             // the nearest pixel, as cutting off the fraction would give 150 twice.
             DrawSegment(lanes, {50, 150}, {350, 151});
             const std::vector<Point> expected{{100, 150}, {300, 151}};
             return PointsOf(lanes.FindShape(kLaneLine, 0)) == expected &&
                    lanes.GetCurrentState() == kInactive;
         }},
        {"AFinishedLeftLaneHandsOverToTheRightLane",
         [](ShapeHost& host) {
             CShapeContainer lanes(1, 0, 0, host.Engine());
             // Neither lane has points yet, so the right one still needs drawing when the left one
             // is finished.
             Add(lanes, kLeftLane);
             Add(lanes, kRightLane);
             lanes.SetWindowRect(0, 0, 400, 300, false);
             lanes.RestartDrawing();  // a lane container without a current shape starts at its first
             // The release completes the left lane, which turns inactive, and the right lane
             // becomes current and armed without another call to SelectShape or RestartDrawing.
             DrawSegment(lanes, {100, 20}, {100, 280});
             return lanes.GetCurrentKind() == kRightLane && lanes.GetCurrentState() == kArmed &&
                    lanes.FindShape(kLeftLane, 0)->GetState() == kInactive;
         }},
        {"AParkingSpaceIsLabelledWithTheRuleNameBeforeItsAmpersand",
         [](ShapeHost& host) {
             CShapeContainer parking(63, 0, 0, host.Engine());
             Add(parking, kRegionShape, Square(10, 10, 50));
             Add(parking, kRegionShape, Square(100, 10, 50));
             RecordingDrawContext context;
             // The text before the ampersand, "P7", is expected as the label of both spaces.
             parking.AssignNames("P7&space", -1, 0, 0);
             parking.Draw(&context);
             // Kept in a variable because the second naming below changes the labels.
             const bool cut = parking.FindShape(kRegionShape, 0)->Label() == "P7" &&
                              parking.FindShape(kRegionShape, 1)->Label() == "P7";
             // A name without an ampersand gives an empty label. The earlier "P7" must not linger,
             // which is why the same container is named and drawn a second time.
             parking.AssignNames("P7", -1, 0, 0);
             parking.Draw(&context);
             return cut && parking.FindShape(kRegionShape, 0)->Label().empty() &&
                    parking.FindShape(kRegionShape, 1)->Label().empty();
         }},
        {"APressOnADrawingShapeOfADisabledContainerRefusesIt",
         [](ShapeHost& host) {
             CShapeContainer rule(3, 0, 0, host.Engine());
             Add(rule, kLineShape);
             rule.SetWindowRect(0, 0, 400, 300, false);
             rule.RestartDrawing();
             // Disabled after RestartDrawing, so the press meets a shape that was already waiting
             // to be drawn.
             rule.SetEnabled(false);
             rule.OnLButtonDown(0, 100, 100);
             // The refusal shows in the state, and the press leaves no first point behind.
             return rule.GetCurrentState() == kRefused && rule.GetCurrentShape()->PointCount() == 0;
         }},
        {"RemovingAnExcludeRegionMakesTheDetectRegionEditableAgain",
         [](ShapeHost& host) {
             CShapeContainer module(2, 0, 0, host.Engine());
             Add(module, kDetectRegion, Square(50, 50, 200));
             Add(module, kExcludeRegion, Square(60, 60, 20));
             // This pointer is used again after the exclude region is removed, so removing one
             // shape must not replace or move the others.
             CShapeBase* detect = module.FindShape(kDetectRegion, 0);
             const bool lockedWhileItHasOne = !detect->IsEditable();
             // The order matters: the detect region is asked again only after the removal. It was
             // locked while an exclude region depended on its outline and is released with the
             // last one.
             return lockedWhileItHasOne && module.RemoveShape(kExcludeRegion, 0) && detect->IsEditable() &&
                    module.CountShapes(kExcludeRegion) == 0;
         }},
        {"ARemovedDetectRegionIsNoLimitOfItsExcludeRegions",
         [](ShapeHost& host) {
             CShapeContainer module(2, 0, 0, host.Engine());
             Add(module, kDetectRegion, Square(50, 50, 200));
             Add(module, kExcludeRegion, Square(60, 60, 20));
             CShapeBase* exclude = module.FindShape(kExcludeRegion, 0);
             // The limit is set when the exclude region is created, with the detect region already
             // in place; no case code links the two.
             const bool limited = exclude->LimitShape() == module.FindShape(kDetectRegion, 0);
             // Made current first, so the removal also has to clear the current shape. Otherwise
             // the container would go on pointing at a shape it no longer holds.
             module.SelectShape(kDetectRegion, 0);
             module.RemoveShape(kDetectRegion, 0);
             return limited && exclude->LimitShape() == nullptr && module.GetCurrentShape() == nullptr;
         }},
        {"RemovingTheCalibrationAreaEmptiesTheContainer",
         [](ShapeHost& host) {
             CShapeContainer calibration(34, 0, 0, host.Engine());
             Add(calibration, kCalibrateRegion, Square(10, 10, 300));
             Add(calibration, kHorizontalRuler, {{20, 50}, {80, 50}});
             // The ruler goes together with the area that encloses it, and the count drops from 2
             // to 0. Removing a detect region differs: its exclude regions stay and merely lose
             // their limit.
             return calibration.RemoveShape(kCalibrateRegion, 0) && calibration.ShapeCount() == 0 &&
                    calibration.GetCurrentShape() == nullptr;
         }},
        {"ASecondRectangleTakesTheFirstAsItsPartner",
         [](ShapeHost& host) {
             CShapeContainer sizes(35, 0, 0, host.Engine());
             // The first rectangle is 100 x 60; less ten on both axes this leaves 90 x 50 for its
             // partner, while the pointer below spans 150 x 150.
             Add(sizes, kRectShape, {{10, 10}, {110, 70}});
             sizes.FindShape(kRectShape, 0)->SetName("MaxRect");
             Add(sizes, kRectShape);
             sizes.FindShape(kRectShape, 1)->SetName("MinRect");
             sizes.SetWindowRect(0, 0, 400, 300, false);
             // Index 1 is the empty rectangle. It must be current before drawing restarts, or the
             // segment would go to another shape.
             sizes.SelectShape(kRectShape, 1);
             sizes.RestartDrawing();
             // Drawn larger than its partner less ten: it stays within 90 x 50.
             DrawSegment(sizes, {200, 100}, {350, 250});
             int32_t width = 0;
             int32_t height = 0;
             return sizes.FindShape(kRectShape, 1)->GetSize(&width, &height) && width <= 90 && height <= 50;
         }},
        {"ASecondDoubleRectangleIsLockedToTheSizesOfTheFirst",
         [](ShapeHost& host) {
             CShapeContainer filters(32, 0, 0, host.Engine());
             // Two corner pairs: an outer rectangle of 100 x 80 and an inner one set in by 8 on
             // each side.
             Add(filters, kDoubleRect, {{100, 100}, {200, 180}, {108, 108}, {192, 172}});
             Add(filters, kDoubleRect);
             // The outer rectangle is 50 x 40, half the first in both directions, which makes the
             // expected scale easy to verify.
             Add(filters, kDoubleRect, {{10, 10}, {60, 50}, {18, 18}, {52, 42}});
             Point centre{};
             float scale = 0.0f;
             // FindShape returns the base type, so the cast is needed to reach SizeLocked.
             const bool lockedSecond =
                 dynamic_cast<CShapeDRect*>(filters.FindShape(kDoubleRect, 1))->SizeLocked();
             // The centre is that of the outer rectangle, ((10 + 60) / 2, (10 + 50) / 2) = (35,
             // 30), and the scale is its size relative to the first shape, 50 / 100 = 0.5. That
             // value is exact in a float, so == is fine.
             filters.GetFilterCentre(2, &centre, &scale);
             return lockedSecond && centre == Point{35, 30} && scale == 0.5f;
         }},
        {"NewShapesAreShownButAPlainRectangleWaits",
         [](ShapeHost& host) {
             CShapeContainer rule(3, 0, 0, host.Engine());
             Add(rule, kRectShape, {{10, 10}, {100, 100}});
             // The two kinds are told apart by the calls they leave: DrawLine for the region's
             // outline, DrawRect for a rectangle.
             Add(rule, kRegionShape, Square(10, 10, 50));
             RecordingDrawContext context;
             rule.Draw(&context);
             // Only the region (shown) draws its outline; the rectangle stays hidden.
             return CallsOf(context.calls, "DrawRect").empty() && !CallsOf(context.calls, "DrawLine").empty();
         }},
        {"RulersAreChildrenOfTheCalibrationAreaAndBecomeCurrent",
         [](ShapeHost& host) {
             CShapeContainer calibration(34, 0, 0, host.Engine());
             Add(calibration, kCalibrateRegion, Square(10, 10, 300));
             Add(calibration, kVerticalRuler, {{120, 40}, {120, 100}});
             // No shape was selected here; adding the ruler made it current.
             CShapeBase* ruler = calibration.GetCurrentShape();
             // The null test comes first, as the other terms go through the pointer.
             return ruler != nullptr && ruler->Kind() == kVerticalRuler && ruler->IsVerticalRuler() &&
                    ruler->LimitShape() == calibration.FindShape(kCalibrateRegion, 0) &&
                    ruler->IsHighlighted();
         }},
        {"SelectingTheVerticalRulerSelectsItAndDropsTheOthers",
         [](ShapeHost& host) {
             CShapeContainer calibration(34, 0, 0, host.Engine());
             Add(calibration, kCalibrateRegion, Square(10, 10, 300));
             Add(calibration, kHorizontalRuler, {{20, 50}, {80, 50}});
             Add(calibration, kVerticalRuler, {{120, 40}, {120, 100}});
             Add(calibration, kVerticalRuler, {{160, 40}, {160, 120}});
             // Selected by hand, so that the call below has something to let go of.
             calibration.FindShape(kHorizontalRuler, 0)->SetState(kSelected);
             // The index counts within the named kind: 1 is the second vertical ruler, although it
             // is the fourth shape of the container.
             calibration.SelectCalibrationShape("Vertical", 1);
             return calibration.GetCurrentShape() == calibration.FindShape(kVerticalRuler, 1) &&
                    calibration.GetCurrentState() == kSelected &&
                    calibration.FindShape(kHorizontalRuler, 0)->GetState() == kInactive;
         }},
        {"ALaneStyleGoesToTheNamedLaneOfTheContainer",
         [](ShapeHost& host) {
             CShapeContainer lanes(1, 0, 0, host.Engine());
             Add(lanes, kLeftLane, {{100, 20}, {100, 280}});
             Add(lanes, kRightLane, {{300, 20}, {300, 280}});
             lanes.AssignNames("Lane1", -1, 0, 0);
             // Both lanes take their name from "Lane1", so the last argument picks the side: the
             // right lane gets style 2 and the left one keeps 0.
             lanes.SetLaneStyle("Lane1", 2, 0x0000FF, 1, "eRightLane");
             // No lane has this name, so style 3 must not appear anywhere. Asking for a kind the
             // container does not hold gives -1 rather than a default style.
             lanes.SetLaneStyle("Nothing", 3, 0x00FF00, 1, "");
             return lanes.GetKindLineStyle(kRightLane) == 2 && lanes.GetKindLineStyle(kLeftLane) == 0 &&
                    lanes.GetKindLineStyle(kLaneLine) == -1;
         }},
        {"TheCurrentShapeHasDefaultsWithoutOne",
         [](ShapeHost& host) {
             CShapeContainer rule(3, 0, 0, host.Engine());
             // An empty container answers all these queries without a shape behind them. The
             // handle defaults to -2 where the others use -1, so a caller cannot test for "none"
             // with one value.
             return !rule.IsCurrentDrawing() && rule.GetCurrentState() == -1 && rule.GetCurrentKind() == -1 &&
                    rule.GetCurrentHandle() == -2 && !rule.IsCurrentClosingCrossing() &&
                    rule.GetExcludeRegionNumber() == -1 && rule.GetOwnerIdAt(0) == -1 &&
                    rule.GetShapeName(0, 0).empty() && !rule.SelectShape(0, 0);
         }},
    };
}

// Adds nothing to the gtest base; it gives the container cases a suite name of their own.
class CShapeContainerTest : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(CShapeContainerTest, Holds) {
    // Created before the case runs and destroyed after it, so the engine outlives the containers
    // that were given it.
    ShapeHost host;
    EXPECT_TRUE(GetParam().holds(host));
}

// Uses the case name as the test name, so a failure points straight to the broken rule.
INSTANTIATE_TEST_SUITE_P(Rules, CShapeContainerTest, ::testing::ValuesIn(ContainerCases()),
                         [](const ::testing::TestParamInfo<ContainerCase>& info) { return info.param.name; });

// A press without a current shape selects the region it lands in and highlights every shape; a
// press elsewhere on the selected one lets it go.
TEST(CShapeContainerPressTest, APressSelectsTheRegionUnderThePointer) {
    ShapeHost host;
    CShapeContainer rule(5, 0, 0, host.Engine());
    Add(rule, kRegionShape, Square(100, 100, 100));
    rule.SetWindowRect(0, 0, 400, 300, false);
    rule.SelectShape(kRegionShape, 5);  // no such shape: nothing is current
    ASSERT_EQ(rule.GetCurrentShape(), nullptr);

    // The region spans 100 to 200 on both axes, so (150, 100) lies in the middle of its top edge.
    rule.OnLButtonDown(0, 150, 100);  // on the top edge
    EXPECT_EQ(rule.GetCurrentKind(), kRegionShape);
    EXPECT_EQ(rule.GetCurrentState(), kSelected);
    EXPECT_TRUE(rule.GetCurrentShape()->IsHighlighted());

    // The release ends the first press, so the next one counts as a new press and not as part of a
    // drag.
    rule.OnLButtonUp(0, 150, 100);
    // The region ends at 200 on both axes, so (350, 280) misses its outline and its corners by a
    // wide margin.
    rule.OnLButtonDown(0, 350, 280);  // far outside
    EXPECT_EQ(rule.GetCurrentState(), kInactive);
}

// A type-0 container marks the two ends of each finished line instead of drawing it; the mark
// colour of the frame gains green for a highlighted line and blue for the others.
TEST(CShapeContainerDrawTest, FinishedLinesOfTypeZeroAreMarkedAtTheirEnds) {
    ShapeHost host;
    CShapeContainer marks(0, 0, 0, host.Engine());
    Add(marks, kLineShape, {{10, 20}, {30, 40}});
    Add(marks, kLineShape, {{50, 60}, {70, 80}});
    // Index 1 is the second line; the first stays plain so the two mark colours can be compared in
    // one frame.
    marks.SetHighlighted(true, kLineShape, 1);
    RecordingDrawContext context;
    marks.Draw(&context);

    const std::vector<DrawCall> points = CallsOf(context.calls, "DrawPointMark");
    // Two lines with two ends each give four marks. The assertion stops the test here because the
    // checks below index into the list.
    ASSERT_EQ(points.size(), 4u);
    // A mark reaches 2 pixels to either side of the end: for (10, 20) it runs from (8, 18) to (12,
    // 22).
    EXPECT_EQ(points[0].points[0].x, 8.0f);
    EXPECT_EQ(points[0].points[1].y, 22.0f);
    EXPECT_EQ(points[0].width, 2.0f);
    EXPECT_EQ(points[0].colour.blue, 255.0f);
    EXPECT_EQ(points[0].colour.green, 0.0f);
    // Marks come line by line, so index 2 is the first end of the second, highlighted line.
    EXPECT_EQ(points[2].colour.green, 255.0f);
    EXPECT_EQ(CallsOf(context.calls, "DrawLine").size(), 0u);
}

// The lane guides join the ends of both lanes and carry the two lane labels, the right one kept
// clear of the window's right edge.
TEST(CShapeContainerDrawTest, LanesAreJoinedAndLabelled) {
    ShapeHost host;
    CShapeContainer lanes(1, 0, 0, host.Engine());
    Add(lanes, kLeftLane, {{100, 20}, {100, 280}});
    // At x = 395 this lane is 5 pixels from the right edge of the 400 wide window, too close for
    // its label to start there.
    Add(lanes, kRightLane, {{395, 20}, {395, 280}});
    lanes.SetWindowRect(0, 0, 400, 300, false);
    RecordingDrawContext context;
    lanes.Draw(&context);

    std::vector<std::string> texts;
    for (const DrawCall& call : CallsOf(context.calls, "DrawText")) {
        // Text and position are joined into one string so that a single search checks both; the
        // cast drops any fraction of x.
        texts.push_back(call.text + "@" + std::to_string(static_cast<int>(call.points[0].x)));
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "w_lineleft@100"), texts.end());
    // The label is moved 12 pixels to the left of its lane, from 395 to 383, while the left label
    // keeps its lane's own x of 100.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "w_lineRight@383"), texts.end());
    const std::vector<DrawCall> lines = CallsOf(context.calls, "DrawLine");
    // At least two guides are needed, one joining the first ends and one the last; other lines may
    // follow, so the count is not fixed. It also protects the access to lines[0].
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].points[1].x, 395.0f);  // left first to right first
    EXPECT_EQ(lines[0].colour.green, 255.0f);
    EXPECT_EQ(lines[0].style, 1);
}

}  // namespace
