// The lane rules while the user draws and edits: boundary order and convexity, lines cut into one
// segment per lane, line ends kept on the boundaries; and the lane geometry helpers.
#include "rules/shapes/XLaneGeometry.h"

#include <gtest/gtest.h>

#include "rules/shapes/tests/XLaneHost.h"

namespace {

using Rulepen::CXLaneShape;
using Rulepen::PointList;
using Rulepen::wpPoint;

// --- the helpers ---

TEST(XLaneGeometry, RightOfLeftAlsoForAHorizontalRightBoundary) {
    const PointList left{{100, 100}, {100, 900}};
    EXPECT_TRUE(Rulepen::IsRightOfLeft(left, {{300, 100}, {300, 900}}));
    EXPECT_FALSE(Rulepen::IsRightOfLeft(left, {{50, 100}, {50, 900}}));
    // Slanted: at y 100 the right boundary through (300, 500)-(200, 900) lies at x 400.
    EXPECT_TRUE(Rulepen::IsRightOfLeft(left, {{300, 500}, {200, 900}}));
    EXPECT_FALSE(Rulepen::IsRightOfLeft({{500, 100}, {500, 900}}, {{300, 500}, {200, 900}}));
    // Horizontal: right of the left one when its smaller x is at least the left one's first x.
    EXPECT_TRUE(Rulepen::IsRightOfLeft(left, {{400, 500}, {100, 500}}));
    EXPECT_FALSE(Rulepen::IsRightOfLeft(left, {{400, 500}, {99, 500}}));
}

TEST(XLaneGeometry, ClampLaneDeltaBlocksEachAxisAtTheWindowEdge) {
    const PointList points{{10, 100}, {50, 900}};
    const Rulepen::LaneDelta free = Rulepen::ClampLaneDelta(1000, 1000, points, {0, 0}, {5.7f, 60.9f});
    EXPECT_EQ(free.dx, 5);
    EXPECT_EQ(free.dy, 60);
    const Rulepen::LaneDelta blocked = Rulepen::ClampLaneDelta(1000, 1000, points, {0, 0}, {-10, 100});
    EXPECT_EQ(blocked.dx, 0);  // 10 - 10 reaches the left edge
    EXPECT_EQ(blocked.dy, 0);  // 900 + 100 reaches the bottom
}

TEST(XLaneGeometry, PositionsRunFromTheUpperEnd) {
    const PointList leftEdge{{1, 0}, {1, 1000}};
    const PointList rightEdge{{999, 0}, {999, 1000}};
    // Stored lower end first: the position still counts from the upper end.
    const PointList slanted{{300, 900}, {100, 100}};
    EXPECT_NEAR(Rulepen::PositionOnBoundary(slanted, {150, 300}, leftEdge, rightEdge), 0.25f, 1e-4);
    EXPECT_NEAR(Rulepen::PositionOnBoundary({{100, 100}, {100, 900}}, {100, 700}, leftEdge, rightEdge), 0.75f, 1e-4);
    EXPECT_EQ(Rulepen::PositionOnBoundary(slanted, {500, 300}, leftEdge, rightEdge), Rulepen::kOffBoundary);
    EXPECT_EQ(Rulepen::PositionOnBoundary({{100, 100}}, {100, 100}, leftEdge, rightEdge), Rulepen::kOffBoundary);
    EXPECT_EQ(Rulepen::PositionOnBoundary(slanted, {1, 500}, leftEdge, rightEdge), Rulepen::kOnWindowEdge);
    const wpPoint back = Rulepen::PointAtPosition(slanted, {0, 0}, 0.25f);
    EXPECT_NEAR(back.x, 150, 1e-3);
    EXPECT_NEAR(back.y, 300, 1e-3);
    const wpPoint none = Rulepen::PointAtPosition(slanted, {0, 0}, Rulepen::kOffBoundary);
    EXPECT_TRUE(Rulepen::IsNoPoint(none));
}

// --- the rules through the window ---

class XLaneRulesTest : public RulepenTesting::XLaneHost {
  protected:
    const CXLaneShape::LaneRecord& Lane(size_t index) { return lanes_->Lanes().at(index); }
};

TEST_F(XLaneRulesTest, ARightBoundarysFirstPointOnTheLeftOneIsNotTaken) {
    AddBoundary("LeftLane", 100, 100, 100, 900);
    ASSERT_EQ(Add("RightLane"), "3");
    Rulepen::CRulepen* right = Lane(0).right;
    ASSERT_NE(right, nullptr);
    Send(kPress, 200, 500);
    Send(kMove, 100, 500);
    Send(kRelease, 100, 500);
    EXPECT_TRUE(right->Points().empty());
    Click(300, 100);
    Click(300, 900);
    EXPECT_EQ(right->EditState(), 9);
    ExpectPoints(right->Points(), {{300, 100}, {300, 900}});
}

TEST_F(XLaneRulesTest, ARightBoundaryDrawnLeftOfTheLeftOneSwapsAndReportsTheLane) {
    AddBoundary("LeftLane", 300, 100, 300, 900);
    // A line loaded before the lane is complete keeps its points and gets no position.
    const std::string stop = Add("StopLine", Data("StopLine", {{120, 500}, {280, 500}}));
    ASSERT_EQ(stop, "3");
    Rulepen::CXLaneShape::LinePosition position;
    EXPECT_FALSE(lanes_->PositionOf(Lane(0).slots[4].line, position));
    ExpectPoints(Lane(0).slots[4].line->Points(), {{120, 500}, {280, 500}});
    ASSERT_EQ(Add("RightLane"), "4");
    ClearTexts();
    Click(100, 100);
    Click(100, 900);
    ExpectPoints(Lane(0).left->Points(), {{100, 100}, {100, 900}});
    ExpectPoints(Lane(0).right->Points(), {{300, 100}, {300, 900}});
    EXPECT_EQ(Lane(0).left->ShapeID(), 2);
    const std::vector<Json::Value> events = ShapeEvents();
    ASSERT_GE(events.size(), 3u);
    const char* const order[] = {"2", "4", "3"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i]["shapeID"], order[i]);
        EXPECT_EQ(events[i]["eventType"], 0);
        EXPECT_EQ(events[i]["preState"], 3);
        EXPECT_EQ(events[i]["curState"], 4);
        EXPECT_EQ(events[i]["eventName"], "TrafficLane");
        EXPECT_TRUE(events[i]["data"].isArray());
    }
    EXPECT_EQ(events[0]["markedName"], "LeftLane");
    EXPECT_EQ(events[0]["data"], GridData({{100, 100}, {100, 900}}));
    EXPECT_EQ(events[1]["data"], GridData({{300, 100}, {300, 900}}));
    EXPECT_EQ(events[2]["markedName"], "StopLine");
    // Then the right boundary's own event of its drawing, and after it its lane's lines.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3]["shapeID"], "4");
    EXPECT_EQ(events[3]["curState"], 3);
    EXPECT_EQ(events[4]["shapeID"], "3");
    EXPECT_EQ(events[4]["preState"], 5);
    EXPECT_EQ(events[4]["curState"], 3);
}

// A handle drag of the right boundary's lower end: refused drags leave both boundaries as they were.
struct EndDragCase {
    const char* name;
    wpPoint to;
    bool kept;
};

class BoundaryEndDragTest : public XLaneRulesTest, public ::testing::WithParamInterface<EndDragCase> {};

TEST_P(BoundaryEndDragTest, KeepsTheLaneInOrderAndConvex) {
    const EndDragCase& c = GetParam();
    AddLane(100, 300);
    const std::string stop = Add("StopLine", Data("StopLine", {{0, 500}, {1000, 500}}));
    // One step: every step of a handle drag is checked on its own.
    Send(kPress, 300, 900);
    Send(kMove, static_cast<int>(c.to.x), static_cast<int>(c.to.y));
    Send(kRelease, static_cast<int>(c.to.x), static_cast<int>(c.to.y));
    ExpectPoints(Lane(0).left->Points(), {{100, 100}, {100, 900}});
    if (c.kept) {
        ExpectPoints(Lane(0).right->Points(), {{300, 100}, {300, 900}});
        ExpectPoints(Element(stop)->Points(), {{100, 500}, {300, 500}}, 0.2f);
    } else {
        ExpectPoints(Lane(0).right->Points(), {{300, 100}, c.to});
        // The line's right end stays at its place on the moved boundary: halfway down.
        const PointList& line = Element(stop)->Points();
        ASSERT_EQ(line.size(), 2u);
        EXPECT_NEAR(line[1].x, (300 + c.to.x) / 2, 0.5f);
        EXPECT_NEAR(line[1].y, (100 + c.to.y) / 2, 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoundaryEndDragTest,
                         ::testing::Values(EndDragCase{"CrossingTheLeftBoundary", {40, 800}, true},
                                           EndDragCase{"MakingTheLaneConcave", {150, 200}, true},
                                           EndDragCase{"WideningTheLane", {500, 900}, false}),
                         [](const ::testing::TestParamInfo<EndDragCase>& info) { return std::string(info.param.name); });

TEST_F(XLaneRulesTest, ADataOnlyLineKeepsItsPointsUntilARefitPutsItAtTheUpperEnds) {
    AddLane(100, 300);
    const std::string gate = Add("GateMidLine", Data("LineShape", {{150, 500}, {250, 520}}));
    ASSERT_FALSE(gate.empty());
    const Rulepen::CRulepen* line = Element(gate);
    ExpectPoints(line->Points(), {{150, 500}, {250, 520}});
    CXLaneShape::LinePosition position;
    EXPECT_FALSE(lanes_->PositionOf(line, position));
    Send(kPress, 300, 900);
    Send(kMove, 500, 900);
    Send(kRelease, 500, 900);
    ExpectPoints(line->Points(), {{100, 100}, {300, 100}}, 0.01f);
    ASSERT_TRUE(lanes_->PositionOf(line, position));
    EXPECT_EQ(position.leftPos, 0);
    EXPECT_EQ(position.rightPos, 0);
}

TEST_F(XLaneRulesTest, ABoundaryMoveBlockedOnBothAxesIsRefused) {
    AddBoundary("LeftLane", 10, 5, 10, 900);
    AddBoundary("RightLane", 300, 100, 300, 900);
    // Its box would reach the left and the top edge: the lane refuses although the line's own
    // move would have let it touch them.
    Send(kPress, 10, 500);
    Send(kMove, 0, 495);
    Send(kRelease, 0, 495);
    ExpectPoints(Lane(0).left->Points(), {{10, 5}, {10, 900}});
    // Away from the edges it moves.
    Send(kPress, 10, 500);
    Send(kMove, 30, 510);
    Send(kRelease, 30, 510);
    ExpectPoints(Lane(0).left->Points(), {{30, 15}, {30, 910}});
}

TEST_F(XLaneRulesTest, AStopLineDrawnAcrossThreeLanesIsCutPerLane) {
    const std::string laneA = AddLane(100, 300);
    const std::string laneB = AddLane(350, 550);
    const std::string laneC = AddLane(600, 800);
    const std::string stop = Add("StopLine", "", "{\"leftLaneShapeID\":\"" + laneB + "\"}");
    ClearTexts();
    Click(50, 400);
    Click(950, 600);
    const Rulepen::CRulepen* line = Lane(1).slots[4].line;
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(Lane(1).slots[4].configured);
    // Ends on lane B's boundaries, on the drawn line: y = 400 + (x - 50) * 200 / 900.
    ExpectPoints(line->Points(), {{350, 400 + 300.0f * 200 / 900}, {550, 400 + 500.0f * 200 / 900}}, 0.05f);
    const std::vector<Json::Value> events = ShapeEvents();
    ASSERT_GE(events.size(), 3u);
    const std::string lanesInOrder[] = {laneA, laneB, laneC};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i]["eventParam"]["leftLaneShapeID"], lanesInOrder[i]);
        EXPECT_EQ(events[i]["eventType"], 0);
        EXPECT_EQ(events[i]["preState"], 0);
        EXPECT_EQ(events[i]["markedName"], "Lanes");
        EXPECT_EQ(events[i]["shapeType"], "Lanes");
    }
    for (size_t i : {0u, 2u}) {
        const float x0 = i == 0 ? 100 : 600;
        const float x1 = i == 0 ? 300 : 800;
        EXPECT_EQ(events[i]["shapeID"], "0");
        EXPECT_EQ(events[i]["curState"], 0);
        Json::Value data(Json::arrayValue);
        for (float x : {x0, x1}) {
            Json::Value pair(Json::arrayValue);
            pair.append(static_cast<int>(x * 8191 / 1000 + 0.5f));
            pair.append(static_cast<int>((400 + (x - 50) * 200 / 900) * 8191 / 1000 + 0.5f));
            data.append(pair);
        }
        EXPECT_EQ(events[i]["data"], data);
    }
    EXPECT_EQ(events[1]["shapeID"], stop);
    EXPECT_EQ(events[1]["curState"], 3);
    EXPECT_FALSE(events[1].isMember("data"));
    // Then the line's own event, with its fitted ends.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[3]["shapeID"], stop);
    EXPECT_EQ(events[3]["curState"], 3);
    EXPECT_EQ(events[3]["data"], GridData(line->Points()));
}

TEST_F(XLaneRulesTest, ALineFromTheWindowsLeftEdgeStartsOnTheEdgeLine) {
    AddBoundary("LeftLane", 100, 100, 100, 400);
    AddBoundary("RightLane", 300, 100, 300, 900);
    const std::string stop = Add("StopLine");
    Click(0, 600);
    Click(400, 600);
    const Rulepen::CRulepen* line = Element(stop);
    ASSERT_NE(line, nullptr);
    ExpectPoints(line->Points(), {{1, 600}, {300, 600}}, 0.05f);
    CXLaneShape::LinePosition position;
    ASSERT_TRUE(lanes_->PositionOf(line, position));
    EXPECT_EQ(position.leftPos, Rulepen::kOnWindowEdge);
    EXPECT_NEAR(position.rightPos, 500.0f / 800, 1e-4);
}

// The window's edge lines follow the window: after a relayout a line short of the right boundary is
// still refused, and one drawn to the new right edge ends there.
class XLaneRelayoutTest : public XLaneRulesTest {
  protected:
    void Relayout(int width, int height) {
        const wpRect rect{0, 0, static_cast<float>(width), static_cast<float>(height)};
        display_.rects[kNode] = rect;
        regionSignal_.Emit(kNode, rect);
    }
};

TEST_F(XLaneRelayoutTest, ALineShortOfTheRightBoundaryIsRefusedBeforeAndAfter) {
    AddLane(600, 900);
    Add("StopLine");
    Click(500, 550);
    Click(850, 600);
    const Rulepen::CRulepen* line = Lane(0).slots[4].line;
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(Lane(0).slots[4].configured);
    EXPECT_TRUE(line->Points().empty());
    Relayout(1500, 1000);
    ExpectPoints(Lane(0).left->Points(), {{900, 100}, {900, 900}});
    Click(750, 550);
    Click(1275, 600);  // across the old window's right edge line at x 999
    EXPECT_FALSE(Lane(0).slots[4].configured);
    EXPECT_TRUE(line->Points().empty());
    ExpectPoints(lanes_->RightWindowEdge(), {{1499, 0}, {1499, 1000}});
}

// The right edge line lies on the window's last pixel column: a line drawn there, where the lane has no
// right boundary, ends on it, in the window as it was made and after it grew.
struct RightEdgeCase {
    const char* name;
    int width;  // after the relayout; 1000 for none
    int pressX;
    wpPoint start;
    int releaseX;  // -1 for the last pixel column
};

class XLaneRightEdgeTest : public XLaneRelayoutTest, public ::testing::WithParamInterface<RightEdgeCase> {};

TEST_P(XLaneRightEdgeTest, ALineToTheLastPixelColumnEndsOnTheEdgeLine) {
    const RightEdgeCase& c = GetParam();
    AddBoundary("LeftLane", 300, 100, 300, 900);
    AddBoundary("RightLane", 800, 100, 800, 400);
    Add("StopLine");
    if (c.width != kSize) {
        Relayout(c.width, kSize);
    }
    Click(c.pressX, 600);
    Click(c.releaseX >= 0 ? c.releaseX : c.width - 1, 600);
    ASSERT_TRUE(Lane(0).slots[4].configured);
    const Rulepen::CRulepen* line = Lane(0).slots[4].line;
    ExpectPoints(line->Points(), {c.start, {static_cast<float>(c.width - 1), 600}}, 0.05f);
    CXLaneShape::LinePosition position;
    ASSERT_TRUE(lanes_->PositionOf(line, position));
    EXPECT_EQ(position.rightPos, Rulepen::kOnWindowEdge);
}

INSTANTIATE_TEST_SUITE_P(Windows, XLaneRightEdgeTest,
                         ::testing::Values(RightEdgeCase{"AsMade", 1000, 200, {300, 600}, -1},
                                           RightEdgeCase{"ThreePixelsShort", 1000, 200, {300, 600}, 996},
                                           RightEdgeCase{"Grown", 2000, 400, {600, 600}, -1}),
                         [](const ::testing::TestParamInfo<RightEdgeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(XLaneRulesTest, ALineInsideOneLaneGetsNoSegmentAndIsDrawnAgain) {
    AddLane(100, 300);
    const std::string detect = Add("DetectLine");
    ClearTexts();
    Click(150, 500);
    Click(250, 520);
    const Rulepen::CRulepen* line = Lane(0).slots[0].line;
    EXPECT_FALSE(Lane(0).slots[0].configured);
    EXPECT_TRUE(line->Points().empty());
    for (const Json::Value& event : ShapeEvents()) {
        EXPECT_FALSE(event.isMember("eventParam")) << event.toStyledString();
    }
    // Drawn again across the lane, it is cut at the boundaries.
    Click(50, 500);
    Click(350, 500);
    EXPECT_TRUE(Lane(0).slots[0].configured);
    ExpectPoints(line->Points(), {{100, 500}, {300, 500}}, 0.05f);
}

TEST_F(XLaneRulesTest, ALaneLineMovesOnlyWhileItMeetsBothBoundaries) {
    AddLane(100, 300);
    const std::string stop = Add("StopLine", Data("StopLine", {{0, 500}, {1000, 500}}));
    const Rulepen::CRulepen* line = Element(stop);
    Drag(200, 500, 200, 600);
    ExpectPoints(line->Points(), {{100, 600}, {300, 600}}, 0.2f);
    // Sideways along itself: re-cut at the boundaries, so its ends stay there.
    Drag(200, 600, 250, 600);
    ExpectPoints(line->Points(), {{100, 600}, {300, 600}}, 0.2f);
    // Below the boundaries' lower ends it would meet neither: it stays.
    Send(kPress, 200, 600);
    Send(kMove, 200, 950);
    Send(kRelease, 200, 950);
    ExpectPoints(line->Points(), {{100, 600}, {300, 600}}, 0.2f);
    CXLaneShape::LinePosition position;
    ASSERT_TRUE(lanes_->PositionOf(line, position));
    EXPECT_NEAR(position.leftPos, 0.625f, 1e-3);
    EXPECT_NEAR(position.rightPos, 0.625f, 1e-3);
}

TEST_F(XLaneRulesTest, ALaneLineEndSlidesAlongItsBoundary) {
    AddLane(100, 300);
    const std::string stop = Add("StopLine", Data("StopLine", {{0, 500}, {1000, 500}}));
    const Rulepen::CRulepen* line = Element(stop);
    // With the right boundary hidden the press reaches the line's end instead of the boundary.
    Lane(0).right->Show(false);
    Drag(300, 500, 350, 700);
    // The end follows the line from the other end through the pointer onto the right boundary.
    const PointList& points = line->Points();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[1].x, 300, 0.05f);
    EXPECT_NEAR(points[1].y, 500 + 200.0f * 200 / 250, 0.5f);
    ExpectPoints({points[0]}, {{100, 500}}, 0.2f);
}

}  // namespace
