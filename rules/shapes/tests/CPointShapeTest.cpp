// Point marks, spots, re-spots and the progress bar: their data, drawing and mouse handling.
#include "rules/shapes/CPointShape.h"
#include "rules/shapes/CProgressShap.h"
#include "rules/shapes/CSpotShape.h"

#include <gtest/gtest.h>

#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::CPointShape;
using Rulepen::CProgressShap;
using Rulepen::CReSpotShape;
using Rulepen::CSpotShape;
using RulepenTesting::DrawCall;

// Turns the JSON of point marks, spots, re-spots and the progress bar into window pixels, then
// checks how they draw and how the marks and spots answer the mouse. A test builds its shape with
// Make, which leaves the load result in initAnswer_, sends it clicks or drags if needed, and reads
// back points, recorded draw calls or page events. Grid coordinates run from 0 to 8191 and are
// scaled to a 960 x 540 window, so 4096 lands on (480, 270).
class CPointShapeTest : public RulepenTesting::LineShapeHost {};

// --- point marks ---

TEST_F(CPointShapeTest, LoadsGridPointsIntoTheWindow) {
    auto& one = Make<CPointShape>("PointShape", "P", R"({"Point":[[4096,4096]]})");
    ASSERT_TRUE(initAnswer_);
    ExpectPoints(one.Points(), {{480, 270}});
    auto& none = Make<CPointShape>("PointShape", "P", R"({"Point":[]})");
    EXPECT_TRUE(initAnswer_);
    // An empty list is a valid load: the mark goes straight to state 9, the same state a placed
    // point ends in, although it holds no points.
    EXPECT_EQ(none.EditState(), 9);
    EXPECT_TRUE(none.Points().empty());
    auto& three = Make<CPointShape>("PointShape", "P", R"({"Point":[[1,1],[2,2],[3,3]]})");
    EXPECT_EQ(three.Points().size(), 3u);
    // The key must be exactly "Point". With "Points" the load is refused and the edit state stays
    // 0.
    auto& broken = Make<CPointShape>("PointShape", "P", R"({"Points":[]})");
    EXPECT_FALSE(initAnswer_);
    EXPECT_EQ(broken.EditState(), 0);
}

TEST_F(CPointShapeTest, NormalDrawsCirclesTheDefaultCrosses) {
    auto& normal = Make<CPointShape>("PointShape", "P", R"({"Point":[[4096,4096]]})", R"({"PointType":"Normal"})");
    EXPECT_EQ(normal.Type(), CPointShape::kNormal);
    std::vector<DrawCall> circles = Only(DrawOnce(), "DrawEllipse");
    ASSERT_EQ(circles.size(), 1u);
    // The circle reaches 5 pixels to either side of the centre at x 480.
    EXPECT_FLOAT_EQ(circles[0].from.x, 475);
    EXPECT_FLOAT_EQ(circles[0].to.x, 485);
    // DrawOnce draws the shapes that are still attached, so the circle mark has to go first.
    // Otherwise its ellipse would turn up in the second drawing and break the check that a default
    // mark draws none.
    normal.Detach();
    shapes_.clear();
    Make<CPointShape>("PointShape", "P", R"({"Point":[[4096,4096]]})");
    const std::vector<DrawCall> calls = DrawOnce();
    const std::vector<DrawCall> crosses = Only(calls, "DrawPointMark");
    ASSERT_EQ(crosses.size(), 1u);
    EXPECT_EQ(crosses[0].style, 15);  // the size
    EXPECT_TRUE(Only(calls, "DrawEllipse").empty());
}

TEST_F(CPointShapeTest, OneClickPlacesThePointAndReportsIt) {
    auto& mark = Make<CPointShape>("PointShape", "P", "");
    Click(480, 270);
    EXPECT_EQ(mark.EditState(), 9);
    ExpectPoints(mark.Points(), {{480, 270}});
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["shapeType"], "PointShape");
    // Reporting cuts the fraction off: 480 * 8191 / 960 is 4095.5 and goes out as 4095, one less
    // than the 4096 that loads to the same pixel.
    EXPECT_EQ(events[0]["data"][0][0], 4095);
}

TEST_F(CPointShapeTest, APointDraggedOntoTheLeftEdgeStays) {
    auto& mark = Make<CPointShape>("PointShape", "P", R"({"Point":[[4096,4096]]})");
    // The border itself is refused for a point mark: x 0 leaves it where it was. The next drag can
    // therefore press at (480, 270) again and shows that the mark is still movable.
    Drag(480, 270, 0, 270);
    ExpectPoints(mark.Points(), {{480, 270}});
    Drag(480, 270, 500, 300);
    ExpectPoints(mark.Points(), {{500, 300}});
}

// --- spots ---

TEST_F(CPointShapeTest, ASpotLoadsItsCentreAndRadius) {
    auto& spot = Make<CSpotShape>("Spot", "S", R"({"Spot":[4096,4096],"radius":20})");
    ASSERT_TRUE(initAnswer_);
    ExpectPoints(spot.Points(), {{480, 270}});
    EXPECT_EQ(spot.Radius(), 20);
    // The text is rebuilt from the pixel position, so 4096 comes back as 4095. The radius is not
    // written.
    EXPECT_EQ(std::string(spot.GetConfigData()), "{\"Spot\":[4095,4095]}\n");
    const std::vector<DrawCall> circles = Only(DrawOnce(), "FillEllipse");
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_FLOAT_EQ(circles[0].from.x, 460);
    EXPECT_FLOAT_EQ(circles[0].to.y, 290);
    auto& real = Make<CSpotShape>("Spot", "S", R"({"Spot":[4096,4096],"radius":20.5})");
    // A radius that is not a whole number does not fail the load; the spot takes a radius of 5
    // instead.
    EXPECT_EQ(real.Radius(), 5);
    Make<CSpotShape>("Spot", "S", "{");
    EXPECT_FALSE(initAnswer_);
}

TEST_F(CPointShapeTest, APressFivePixelsFromTheCentreHitsSixMisses) {
    auto& spot = Make<CSpotShape>("Spot", "S", R"({"Spot":[4096,4096]})");
    // Taking the selection away moves the spot from state 9 to 8, so the press is tested against
    // an unselected spot.
    spot.Select(false);
    ASSERT_EQ(spot.EditState(), 8);
    WinEventArgs event{};
    event.windowRect = wpRect{0, 0, 960, 540};
    event.x = 485;
    event.y = 270;
    int bid = 0;
    int rank = 0;
    EXPECT_TRUE(spot.AcceptLButtonDown(0, &event, &bid, &rank));
    EXPECT_EQ(rank, 5);
    // The hit distance includes its limit: 485 is 5 pixels from the centre at 480 and hits, 486 is
    // 6 pixels away and misses.
    event.x = 486;
    EXPECT_FALSE(spot.AcceptLButtonDown(0, &event, &bid, &rank));
}

TEST_F(CPointShapeTest, AClickReportsIdleADragReportsMoved) {
    auto& spot = Make<CSpotShape>("Spot", "S", "");
    Click(300, 200);
    EXPECT_EQ(spot.EditState(), 9);
    std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["curState"], 3);
    EXPECT_EQ(events[0]["shapeType"], "Spot");
    Drag(300, 200, 350, 220);
    ExpectPoints(spot.Points(), {{350, 220}});
    events = Events("VideoAnalyzeConfig");
    // The event list is not cleared between the two gestures, so the drag's report is the second
    // entry, behind the one from the click.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["curState"], 4);
    EXPECT_EQ(display_.viewStates.back(), (std::pair<int, int>{kNode, 0}));
}

TEST_F(CPointShapeTest, AReSpotNearTheRightBorderPutsItsLabelLeft) {
    auto& inside = Make<CReSpotShape>("ReSpot", "R", R"({"ReSpot":[4096,4096]})");
    inside.SetShowName("Gate");
    std::vector<DrawCall> boxes = Only(DrawOnce(), "FillRectangle");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FLOAT_EQ(boxes[0].from.x, 480 + 9);
    inside.Detach();
    shapes_.clear();
    // 8100 loads to x 949. A box starting 9 pixels to the right would begin at 958, two pixels
    // before the window's end, so the label is put on the other side and ends at 940.
    auto& border = Make<CReSpotShape>("ReSpot", "R", R"({"ReSpot":[8100,4096]})");
    border.SetShowName("Gate");
    boxes = Only(DrawOnce(), "FillRectangle");
    ASSERT_EQ(boxes.size(), 1u);
    const float x = border.Points()[0].x;
    EXPECT_FLOAT_EQ(boxes[0].to.x, x - 9);
    EXPECT_EQ(border.Radius(), 6);
    // rfind with start position 0 tests for a prefix, so the coordinates themselves are left
    // unchecked.
    EXPECT_EQ(std::string(border.GetConfigData()).rfind("{\"ReSpot\":[", 0), 0u);
}

TEST_F(CPointShapeTest, TheSpotsAndReSpotsLabelsAreLeftAligned) {
    auto& spot = Make<CSpotShape>("Spot", "S", R"({"Spot":[4096,4096]})");
    spot.SetShowName("Gate");
    auto& reSpot = Make<CReSpotShape>("ReSpot", "R", R"({"ReSpot":[2048,2048]})");
    reSpot.SetShowName("Door");
    const std::vector<DrawCall> labels = Only(DrawOnce(), "DrawTextInBox");
    ASSERT_EQ(labels.size(), 2u);
    for (const DrawCall& label : labels) {
        EXPECT_EQ(label.lastArgument, 1) << label.text;
    }
}

// --- the progress bar ---

TEST_F(CPointShapeTest, TheProgressBarFillsByItsShowName) {
    // The grid y of 8000 becomes 8000 * 540 / 8191 = 527.4, rounded to 527, which gives a frame 13
    // pixels high along the bottom of the window.
    auto& bar = Make<CProgressShap>("Progress", "Bar", R"({"Progress":[[0,8000],[8191,8191]]})");
    ASSERT_TRUE(initAnswer_);
    bar.SetShowName("50");
    std::vector<DrawCall> calls = DrawOnce();
    const std::vector<DrawCall> frames = Only(calls, "DrawRectangle");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FLOAT_EQ(frames[0].from.x, 0);
    EXPECT_FLOAT_EQ(frames[0].from.y, 527);
    EXPECT_FLOAT_EQ(frames[0].to.x, 960);
    EXPECT_FLOAT_EQ(frames[0].to.y, 540);
    std::vector<DrawCall> fills = Only(calls, "FillRectangle");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_FLOAT_EQ(fills[0].from.x, 1);
    EXPECT_FLOAT_EQ(fills[0].from.y, 528);
    // The fill starts one pixel inside the frame, and its right end is the share of 959, the
    // frame's right side less one pixel: 959 * 0.5 = 479.5.
    EXPECT_FLOAT_EQ(fills[0].to.x, 479.5f);
    EXPECT_FLOAT_EQ(fills[0].to.y, 539);

    bar.SetShowName("150");
    fills = Only(DrawOnce(), "FillRectangle");
    ASSERT_EQ(fills.size(), 1u);
    // A value above 100 is not cut back: 959 * 1.5 = 1438.5 lies beyond the frame's right side at
    // 960.
    EXPECT_GT(fills[0].to.x, 960);

    bar.SetShowName("30");
    DrawOnce();
    // An empty show name keeps the last progress, so the bar still fills to 30 percent.
    bar.SetShowName("");
    fills = Only(DrawOnce(), "FillRectangle");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_FLOAT_EQ(fills[0].to.x, 959 * 0.3f);
    EXPECT_EQ(bar.Progress(), 30);
}

}  // namespace
