// The two-point line through its window's event table: constrained kinds, lane keys, its JSON, its
// drawing, moves and the hooks a parent shape sets.
#include "rules/shapes/CLineShape.h"

#include <gtest/gtest.h>

#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::CLineShape;
using Rulepen::PointList;

// Fixture with hook targets for a single line. They are public so that a test body, which is a
// derived class, can take their addresses.
class CLineShapeTest : public RulepenTesting::LineShapeHost {
  public:
    CLineShape& MakeLine(const char* type, const char* marked = "Line", const char* data = "",
                         const char* param = "") {
        // An empty data text leaves the line to be drawn with the mouse; a filled one loads it at
        // once.
        return Make<CLineShape>(type, marked, data, param);
    }
    // False is the refusing answer for both check hooks. They differ in what the line does next:
    // this one costs it the point just added, RefuseLine all its points.
    bool Refuse(const PointList&, Rulepen::CRulepen*, bool) { return false; }
    bool RefuseLine(PointList, Rulepen::CRulepen*) { return false; }
    // Keeps a copy of each reported list, so a test can compare the last one with the points the
    // line holds.
    void Commit(Rulepen::CRulepen*, const PointList& points) { committed_.push_back(points); }

    std::vector<PointList> committed_;
};

// Two clicks on a fresh line of each type: the points it keeps and the one event it sends.
struct ClickCase {
    const char* name;
    const char* type;
    const char* marked;
    PointList points;
    const char* shapeType;
};

class LineClickTest : public CLineShapeTest, public ::testing::WithParamInterface<ClickCase> {};

// Every case gets the same clicks at (100, 50) and (300, 400). The second click finishes the line
// and sends its only event.
TEST_P(LineClickTest, KeepsTheConstrainedPointsAndReportsOnce) {
    const ClickCase& c = GetParam();
    CLineShape& line = MakeLine(c.type, c.marked);
    Click(100, 50);
    Click(300, 400);
    EXPECT_EQ(line.EditState(), 9);
    ExpectPoints(line.Points(), c.points);
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["eventType"], 0);
    EXPECT_EQ(events[0]["shapeType"], c.shapeType);
    EXPECT_EQ(events[0]["shapeID"], "7");
    EXPECT_EQ(events[0]["curState"], 3);
    Json::Value data(Json::arrayValue);
    for (const Rulepen::wpPoint& point : c.points) {
        Json::Value pair(Json::arrayValue);
        // Scaled to the grid and cut, not rounded: x 100 becomes 853 and y 50 becomes 758.
        pair.append(static_cast<int>(point.x * 8191 / 960));
        pair.append(static_cast<int>(point.y * 8191 / 540));
        data.append(pair);
    }
    EXPECT_EQ(events[0]["data"], data);
}

// A vertical line gives its second point the x of the first, a horizontal one the y. The marked
// name "Vertical" constrains a plain LineShape as well. "StopLine" changes only the reported type
// and leaves the points free.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineClickTest,
    ::testing::Values(ClickCase{"Vertical", "Vertical", "Line", {{100, 50}, {100, 400}}, "Vertical"},
                      ClickCase{"Horizontal", "Horizontal", "Line", {{100, 50}, {300, 50}}, "Horizontal"},
                      ClickCase{"Free", "LineShape", "Line", {{100, 50}, {300, 400}}, "LineShape"},
                      ClickCase{"VerticalByMarkedName", "LineShape", "Vertical", {{100, 50}, {100, 400}},
                                "Vertical"},
                      ClickCase{"LaneNameIsTheType", "LineShape", "StopLine", {{100, 50}, {300, 400}},
                                "StopLine"}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// Loaded data: the answer of Init, the state and the configuration text written back.
struct LoadCase {
    const char* name;
    const char* type;
    const char* marked;
    const char* data;
    bool accepted;
    // State after loading: 9 for a complete line, 0 for refused data and 1 for a line that waits
    // for the mouse.
    int state;
    const char* config;
};

class LineLoadTest : public CLineShapeTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LineLoadTest, ReadsAndWritesItsKeys) {
    const LoadCase& c = GetParam();
    display_.rects[kNode] = wpRect{0, 0, 8, 8};  // too small: the grid maps one to one
    CLineShape& line = MakeLine(c.type, c.marked, c.data);
    EXPECT_EQ(initAnswer_, c.accepted);
    EXPECT_EQ(line.EditState(), c.state);
    EXPECT_EQ(std::string(line.GetConfigData()), c.config);
}

// A line marked "StopLine" reads its points from that key, so data under "LineShape" is refused.
// Writing uses both the type's key and the marked name, in alphabetical order, which puts "Edge"
// before "Horizontal".
INSTANTIATE_TEST_SUITE_P(
    Cases, LineLoadTest,
    ::testing::Values(
        LoadCase{"StopLine", "LineShape", "StopLine", R"({"StopLine":[[100,4000],[8000,4000]]})", true, 9,
                 "{\"LineShape\":[[100,4000],[8000,4000]],\"StopLine\":[[100,4000],[8000,4000]]}\n"},
        LoadCase{"HorizontalUnderItsKey", "Horizontal", "Edge", R"({"Horizontal":[[1,2],[3,2]]})", true, 9,
                 "{\"Edge\":[[1,2],[3,2]],\"Horizontal\":[[1,2],[3,2]]}\n"},
        LoadCase{"OnePointRefused", "LineShape", "Line", R"({"LineShape":[[1,2]]})", false, 0, ""},
        LoadCase{"WrongKeyRefused", "LineShape", "StopLine", R"({"LineShape":[[1,2],[3,4]]})", false, 0, ""},
        LoadCase{"NotJsonRefused", "LineShape", "Line", "LineShape", false, 0, ""},
        LoadCase{"PairOfTextRefused", "LineShape", "Line", R"({"LineShape":[["a",2],[3,4]]})", false, 0, ""},
        LoadCase{"EmptyDataDrawnByMouse", "LineShape", "Line", "", true, 1, ""}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(CLineShapeTest, ALineWithOnePointStillDrawingWritesNothing) {
    CLineShape& line = MakeLine("LineShape");
    Click(100, 100);
    EXPECT_EQ(line.Points().size(), 1u);
    // A single point is not a line yet, so the text stays empty and no half-drawn list is written.
    EXPECT_EQ(std::string(line.GetConfigData()), "");
}

TEST_F(CLineShapeTest, LeftLaneShowsNoCompletionTip) {
    MakeLine("LineShape", "LeftLane");
    Click(100, 100);
    // Clears the tips of the first click, so the last one seen belongs to the click that finishes
    // the line.
    tips_.clear();
    Click(200, 200);
    ASSERT_FALSE(tips_.empty());
    // The finishing click still sends a tip, but an empty one.
    EXPECT_EQ(tips_.back(), "");
    MakeLine("LineShape", "RightLane");
    tips_.clear();
    // The second line is on top of the table: its clicks finish it with the usual tip.
    shapes_.front()->Detach();
    shapes_.erase(shapes_.begin());
    Click(100, 100);
    Click(200, 200);
    ASSERT_FALSE(tips_.empty());
    EXPECT_EQ(tips_.back(), "T:com.DrawingIsCompletedTip");
}

TEST_F(CLineShapeTest, DashedAndDottedPensDrawOnePixelWide) {
    for (int style : {0, 1, 2}) {
        CLineShape& line = MakeLine("LineShape", "Line", R"({"LineShape":[[0,0],[4096,4096]]})");
        // Only the pen style is passed, so the widths checked below come from the line itself.
        line.ApplyStyleText((R"({"PenStyle":)" + std::to_string(style) + "}").c_str());
        for (bool selected : {true, false}) {
            line.Select(selected);
            const auto lines = Only(DrawOnce(), "DrawLine");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].style, style);
            // A solid pen is 4 wide when selected and 2 otherwise. Styles 1 and 2 stay at 1 in
            // both states.
            EXPECT_FLOAT_EQ(lines[0].width, style == 0 ? (selected ? 4.0f : 2.0f) : 1.0f)
                << "style " << style << " selected " << selected;
        }
        // Removes this line before the next style is tried, or the next drawing would hold two
        // segments.
        line.Detach();
        shapes_.clear();
    }
}

TEST_F(CLineShapeTest, MoveByLeavesTheWindowDragShapeDoesNot) {
    CLineShape& line = MakeLine("LineShape", "Line", R"({"LineShape":[[0,0],[4096,4096]]})");
    const PointList start = line.Points();
    wpRect window{0, 0, 960, 540};
    // The fraction is cut off, so -50.7 moves the line by -50. Its first point starts at x 0 and
    // ends up left of the window, which MoveBy allows.
    EXPECT_TRUE(line.MoveBy(&window, {0, 0}, {-50.7f, 20}));
    ExpectPoints(line.Points(), {{start[0].x - 50, start[0].y + 20}, {start[1].x - 50, start[1].y + 20}});
    // Undoes the move, so DragShape below begins from the starting points again.
    line.MoveBy(&window, {0, 0}, {50, -20});
    PointList points = line.Points();
    // DragShape changes the list it is given. Going 50 to the left would leave the window, so that
    // part is dropped while the 20 down still applies.
    EXPECT_TRUE(line.DragShape(&window, points, {0, 0}, {-50, 20}));
    ExpectPoints(points, {{start[0].x, start[0].y + 20}, {start[1].x, start[1].y + 20}});
}

TEST_F(CLineShapeTest, ARefusingPointsChangedHookTakesTheAddedPointAway) {
    CLineShape& line = MakeLine("LineShape");
    line.PointsChangedHook = CLineShape::PointsCheck(this, &CLineShapeTest::Refuse);
    Click(100, 100);
    EXPECT_TRUE(line.Points().empty());
    // The refused first point leaves the line in state 4, not in the 1 of a line that was never
    // clicked.
    EXPECT_EQ(line.EditState(), 4);
}

TEST_F(CLineShapeTest, ARefusingLinePointCheckHookEmptiesTheList) {
    CLineShape& line = MakeLine("LineShape");
    Click(100, 100);
    // Set only after the first click, so the check judges the second one. Its refusal removes the
    // accepted first point too.
    line.LinePointCheckHook = CLineShape::LinePointCheck(this, &CLineShapeTest::RefuseLine);
    Click(300, 300);
    EXPECT_TRUE(line.Points().empty());
    EXPECT_NE(line.EditState(), 9);
    // The line never finished, so nothing is reported.
    EXPECT_TRUE(Events("VideoAnalyzeConfig").empty());
}

TEST_F(CLineShapeTest, TheCommitHookLearnsThePointsTheLineKeeps) {
    CLineShape& line = MakeLine("LineShape", "Line", R"({"LineShape":[[0,0],[4096,4096]]})");
    line.PointsCommitHook = CLineShape::PointsCommit(this, &CLineShapeTest::Commit);
    const PointList start = line.Points();
    // The line runs from (0, 0) to about (480, 270), so (240, 135) is on it and far from both
    // ends. The drag moves the whole line by 10 pixels each way.
    Drag(240, 135, 250, 145);  // the middle of the line
    ASSERT_FALSE(committed_.empty());
    ExpectPoints(committed_.back(), line.Points());
    EXPECT_FLOAT_EQ(line.Points()[0].x, start[0].x + 10);
    // From here on every change is refused, while the commit hook stays set.
    line.PointsChangedHook = CLineShape::PointsCheck(this, &CLineShapeTest::Refuse);
    committed_.clear();
    // The press follows the line to its new middle. The commit hook is called even for a refused
    // drag and gets the points from before it.
    Drag(250, 145, 260, 155);
    ASSERT_FALSE(committed_.empty());
    ExpectPoints(committed_.back(), line.Points());
    EXPECT_FLOAT_EQ(line.Points()[0].x, start[0].x + 10);
}

TEST_F(CLineShapeTest, AVerticalVertexDragKeepsTheOtherPointsX) {
    CLineShape& line = MakeLine("Vertical", "Line");
    Click(100, 50);
    Click(300, 400);
    // Takes hold of the lower end. Its y follows the pointer to 300, but its x comes from the
    // other point and stays 100.
    Drag(100, 400, 200, 300);
    ExpectPoints(line.Points(), {{100, 50}, {100, 300}});
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["curState"], 3);
    // The event of a finished vertex drag tells that the line went from state 5 to state 3.
    EXPECT_EQ(events.back()["preState"], 5);
}

TEST_F(CLineShapeTest, DepthLineDrawsItsTwoLabelsAndRefusesUnreadableParams) {
    CLineShape& depth = MakeLine("LineShape", "DepthLine", R"({"LineShape":[[0,0],[4096,4096]]})",
                                 R"({"Depth":["near","far"]})");
    const auto texts = Only(DrawOnce(), "DrawTextAt");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "near");
    EXPECT_EQ(texts[1].text, "far");
    EXPECT_TRUE(initAnswer_);
    depth.Detach();
    shapes_.clear();
    // The point data is valid here; the unreadable param alone makes Init refuse the line.
    CLineShape& broken = MakeLine("LineShape", "DepthLine", R"({"LineShape":[[0,0],[4096,4096]]})", "{nope");
    EXPECT_FALSE(initAnswer_);
    EXPECT_EQ(broken.EditState(), 0);
    // Even a refused line has two labels, its built-in ones. The size is asserted first because
    // the next line reads an element.
    ASSERT_EQ(broken.DepthLabels().size(), 2u);
    // Written as escaped UTF-8 bytes, so the comparison does not depend on the encoding of the
    // source file.
    EXPECT_EQ(broken.DepthLabels()[0], "\xE8\xBF\x91\xE7\x89\xA9\xE7\x82\xB9");
}

}  // namespace
