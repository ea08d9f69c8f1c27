// The calibration area with its rulers in a 960 x 540 window: rulers kept inside the area, carried
// by a move of it and reporting their places when the move ends, the area's corners kept around
// the vertical rulers, and the rulers' places by name.
#include "rules/shapes/CCalibrationRegion.h"

#include <gtest/gtest.h>

#include <map>

#include "rules/shapes/CLineShape.h"
#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::CCalibrationRegion;
using Rulepen::CLineShape;
using Rulepen::CRulepen;
using Rulepen::PointList;

// Kept apart from the ruler numbers 51 to 57, since the tests tell shapes apart by number, also in
// the events.
constexpr int kAreaID = 50;

// Every test starts with a finished area, because rulers can only be drawn inside one. Tests that
// need rulers then call DrawRulers or Ruler.
class CCalibrationRegionTest : public RulepenTesting::LineShapeHost {
  protected:
    // The area (100, 100) .. (500, 400), drawn.
    void SetUp() override {
        LineShapeHost::SetUp();
        region_ = &Make<CCalibrationRegion>("CalibrateRegion", "Calibration", "");
        area_ = region_->AddSubShape("Polygon", "", "", kAreaID);
        ASSERT_NE(area_, nullptr);
        // Each click sets one corner; the right press after the loop ends the drawing and brings
        // the area to state 9.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{100, 100}, {500, 100}, {500, 400}, {100, 400}}) {
            Click(x, y);
        }
        RightPress();
        ASSERT_EQ(area_->EditState(), 9);
    }
    // Adds a ruler and clicks its two ends. It checks nothing itself: a click outside the area is
    // not taken, so callers compare the returned ruler's state with 9.
    CRulepen* Ruler(const char* name, int id, int x0, int y0, int x1, int y1) {
        CRulepen* ruler = region_->AddSubShape(name, "", "", id);
        Click(x0, y0);
        Click(x1, y1);
        return ruler;
    }
    // Vertical rulers at x 200 and 300, "Horizontal" (the first line) at y 380, "line" (the extra one).
    void DrawRulers() {
        // The order matters for the last two: the first non-vertical ruler becomes the first line
        // and the next one the extra line.
        ASSERT_EQ(Ruler("Vertical", 51, 200, 150, 200, 350)->EditState(), 9);
        ASSERT_EQ(Ruler("Vertical", 52, 300, 150, 300, 350)->EditState(), 9);
        ASSERT_EQ(Ruler("Horizontal", 53, 150, 380, 450, 380)->EditState(), 9);
        ASSERT_EQ(Ruler("line", 54, 150, 120, 450, 200)->EditState(), 9);
    }

    CCalibrationRegion* region_ = nullptr;
    CRulepen* area_ = nullptr;
};

TEST_F(CCalibrationRegionTest, RulersTakeTheirPlacesByName) {
    DrawRulers();
    EXPECT_EQ(region_->VerticalRulers().size(), 2u);
    EXPECT_EQ(region_->FirstLine(), region_->FindSubShape(53));
    EXPECT_EQ(region_->ExtraLine(), region_->FindSubShape(54));
    EXPECT_EQ(static_cast<CLineShape*>(region_->FirstLine())->LineKind(), CLineShape::kHorizontal);
    EXPECT_EQ(static_cast<CLineShape*>(region_->ExtraLine())->LineKind(), CLineShape::kFree);
    ExpectPoints(region_->FindSubShape(51)->Points(), {{200, 150}, {200, 350}});
    // A third vertical ruler joins the list; a fourth, with a first line there, is the extra line
    // (the one it replaces leaves the window).
    CRulepen* third = region_->AddSubShape("Vertical", "", "", 55);
    // A ruler counts as soon as it is added; this one has had no clicks yet.
    EXPECT_EQ(region_->VerticalRulers().size(), 3u);
    CRulepen* fourth = region_->AddSubShape("Vertical", "", "", 56);
    EXPECT_EQ(region_->VerticalRulers().size(), 3u);
    EXPECT_EQ(region_->ExtraLine(), fourth);
    EXPECT_EQ(region_->FindSubShape(54), nullptr);
    // The fourth vertical ruler keeps its vertical kind although it now stands in the extra line's
    // place.
    EXPECT_EQ(static_cast<CLineShape*>(fourth)->LineKind(), CLineShape::kVertical);
    EXPECT_NE(third, nullptr);
}

// A second "line" or "Horizontal" is the extra line, a free line with the plain line's key.
TEST_F(CCalibrationRegionTest, ASecondLineOrHorizontalIsTheExtraLine) {
    CRulepen* first = region_->AddSubShape("line", "", "", 53);
    EXPECT_EQ(region_->FirstLine(), first);
    CRulepen* second = region_->AddSubShape("line", "", "", 54);
    EXPECT_EQ(region_->ExtraLine(), second);
    EXPECT_EQ(static_cast<CLineShape*>(second)->LineKind(), CLineShape::kFree);
    CRulepen* horizontal = region_->AddSubShape("Horizontal", "", "", 55);
    EXPECT_EQ(region_->ExtraLine(), horizontal);
    // As the extra line, a "Horizontal" is free to slope, but it still goes by its own name.
    EXPECT_EQ(static_cast<CLineShape*>(horizontal)->LineKind(), CLineShape::kFree);
    EXPECT_EQ(horizontal->MarkedName(), "Horizontal");
    // A name that is none of the known ruler names also goes to the extra line's place, and the
    // first line is left alone.
    CRulepen* other = region_->AddSubShape("Scale", "", "", 56);
    EXPECT_EQ(region_->ExtraLine(), other);
    EXPECT_EQ(region_->FirstLine(), first);
    EXPECT_EQ(region_->AddSubShape(nullptr, "", "", 57), nullptr);
}

TEST_F(CCalibrationRegionTest, RulersAreDrawnAndDraggedOnlyInsideTheArea) {
    CRulepen* outside = region_->AddSubShape("Vertical", "", "", 51);
    // x 600 is right of the area's side at 500, so the click sets no end and the ruler still waits
    // in state 1.
    Click(600, 200);
    EXPECT_EQ(outside->EditState(), 1);
    Click(200, 150);
    Click(200, 450);  // the second end outside: not taken
    EXPECT_EQ(outside->Points().size(), 1u);
    Click(200, 350);
    ASSERT_EQ(outside->EditState(), 9);
    // Pulls one end to y 420, below the area's lower side at 400; the whole change is refused
    // rather than cut at the side.
    Drag(200, 350, 200, 420);
    ExpectPoints(outside->Points(), {{200, 150}, {200, 350}});
    // Grabbed away from its ends, the ruler moves as a whole by (220, 10) and keeps its length.
    Drag(200, 250, 420, 260);  // whole, still inside
    ExpectPoints(outside->Points(), {{420, 160}, {420, 360}});
    // A further 100 to the right would put it at x 520, outside the area, so it stays where it
    // was.
    Drag(420, 260, 520, 260);  // whole, out of the area
    ExpectPoints(outside->Points(), {{420, 160}, {420, 360}});
}

TEST_F(CCalibrationRegionTest, WhenAnAreaMoveEndsTheVerticalRulersAndTheFirstLineReportOnce) {
    DrawRulers();
    // Drops the events of the drawing, so the counts below come from this one drag.
    ClearTexts();
    // The press is inside the area but clear of every ruler, so it takes hold of the area;
    // everything then moves by (20, 10).
    Drag(420, 300, 440, 310);
    ExpectPoints(area_->Points(), {{120, 110}, {520, 110}, {520, 410}, {120, 410}});
    ExpectPoints(region_->FindSubShape(51)->Points(), {{220, 160}, {220, 360}});
    ExpectPoints(region_->FindSubShape(54)->Points(), {{170, 130}, {470, 210}});
    std::map<std::string, int> counts;
    for (const Json::Value& params : Events("VideoAnalyzeConfig")) {
        const std::string id = params["shapeID"].asString();
        if (id == "50") {
            continue;  // the area reports its own press and move
        }
        ++counts[id];
        EXPECT_EQ(params["eventType"].asInt(), 0) << id;
        EXPECT_EQ(params["preState"].asInt(), 4) << id;
        EXPECT_EQ(params["curState"].asInt(), 3) << id;
    }
    // Counting by number shows a double report as 2. The extra line, 54, moved too, as checked
    // above, but is not among those that report.
    EXPECT_EQ(counts, (std::map<std::string, int>{{"51", 1}, {"52", 1}, {"53", 1}}));
    // A corner drag is no move: nobody else reports.
    ClearTexts();
    Drag(520, 110, 530, 105);
    for (const Json::Value& params : Events("VideoAnalyzeConfig")) {
        EXPECT_EQ(params["shapeID"].asString(), "50");
    }
}

TEST_F(CCalibrationRegionTest, AnAreaDraggedOntoTheLeftEdgeStaysAndItsRulersWithIt) {
    DrawRulers();
    // A step of 100 would bring the left side to x 0, which already counts as the edge, so neither
    // the area nor a ruler moves.
    Drag(420, 300, 320, 300);
    ExpectPoints(area_->Points(), {{100, 100}, {500, 100}, {500, 400}, {100, 400}});
    ExpectPoints(region_->FindSubShape(51)->Points(), {{200, 150}, {200, 350}});
    ExpectPoints(region_->FindSubShape(54)->Points(), {{150, 120}, {450, 200}});
    // One pixel less leaves the left side at x 1 and is accepted. The rulers take the same step of
    // 99, which keeps them in place within the area.
    Drag(420, 300, 321, 300);
    ExpectPoints(area_->Points(), {{1, 100}, {401, 100}, {401, 400}, {1, 400}});
    ExpectPoints(region_->FindSubShape(51)->Points(), {{101, 150}, {101, 350}});
    ExpectPoints(region_->FindSubShape(54)->Points(), {{51, 120}, {351, 200}});
}

TEST_F(CCalibrationRegionTest, ACornerDragLeavingAVerticalRulerEndOutsideIsRefused) {
    DrawRulers();
    // The new lower side would run from (250, 300) to (100, 400) and leave the ruler end out. The
    // next drag, to (480, 390), keeps both vertical rulers inside and is taken.
    Drag(500, 400, 250, 300);  // the ruler end (300, 350) would lie outside
    ExpectPoints(area_->Points(), {{100, 100}, {500, 100}, {500, 400}, {100, 400}});
    Drag(500, 400, 480, 390);
    ExpectPoints(area_->Points(), {{100, 100}, {500, 100}, {480, 390}, {100, 400}});
}

// The horizontal ruler's end at (450, 380) falls outside the new area too, yet the drag goes
// through: only vertical rulers hold the corners back.
TEST_F(CCalibrationRegionTest, WithHorizontalRulersOnlyTheSameCornerDragIsAllowed) {
    ASSERT_EQ(Ruler("Horizontal", 53, 150, 380, 450, 380)->EditState(), 9);
    Drag(500, 400, 250, 300);
    ExpectPoints(area_->Points(), {{100, 100}, {500, 100}, {250, 300}, {100, 400}});
}

TEST_F(CCalibrationRegionTest, DeletingTheAreaRemovesEveryRulerAndARulerLeavesTheArea) {
    DrawRulers();
    EXPECT_TRUE(region_->DeleteSubShape(51));
    EXPECT_EQ(region_->FindSubShape(51), nullptr);
    EXPECT_EQ(region_->FindSubShape(kAreaID), area_);
    // An unknown number is answered with false and removes nothing.
    EXPECT_FALSE(region_->DeleteSubShape(99));
    // Checked before the deletion as well, so that the false afterwards shows a change.
    EXPECT_TRUE(dataMgr_->HasSignal(kAreaID));
    EXPECT_TRUE(region_->DeleteSubShape(kAreaID));
    EXPECT_FALSE(dataMgr_->HasSignal(kAreaID)) << "the area's number keeps no entry";
    EXPECT_EQ(region_->AreaPolygon(), nullptr);
    EXPECT_TRUE(region_->VerticalRulers().empty());
    EXPECT_EQ(region_->FirstLine(), nullptr);
    EXPECT_EQ(region_->ExtraLine(), nullptr);
    // Number 51 is left out because it was already deleted on its own above.
    for (int id : {52, 53, 54}) {
        EXPECT_EQ(region_->FindSubShape(id), nullptr) << id;
    }
}

}  // namespace
