// The crossing lines and the arrow line: their direction marks, keys and the point order the arrow
// keeps.
#include "rules/shapes/CArrowLineShape.h"
#include "rules/shapes/CDetectLineShape.h"

#include <gtest/gtest.h>

#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::CArrowLineShape;
using Rulepen::CDetectLineShape;
using Rulepen::PointList;
using RulepenTesting::DrawCall;

// Changed and its list are public because a test body is a derived class, and naming
// &CDetectLineShapeTest::Changed there would not compile for a protected member.
class CDetectLineShapeTest : public RulepenTesting::LineShapeHost {
  public:
    void Changed(int id) { changedIDs_.push_back(id); }
    std::vector<int> changedIDs_;
};

// The arrows and "A"/"B" labels a freshly loaded line draws.
struct MarkCase {
    const char* name;
    const char* type;
    const char* data;
    const char* param;
    // Arrow count expected from one drawing. The labels follow from it: none without arrows,
    // otherwise both "A" and "B", even for a single arrow.
    size_t arrows;
};

class DirectionMarkTest : public CDetectLineShapeTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(DirectionMarkTest, DrawsTheArrowsOfItsDirection) {
    const MarkCase& c = GetParam();
    // The line is complete from its data, so one drawing shows its marks without any mouse input.
    Make<CDetectLineShape>(c.type, "Cross", c.data, c.param);
    ASSERT_TRUE(initAnswer_);
    const std::vector<DrawCall> calls = DrawOnce();
    EXPECT_EQ(Only(calls, "DrawArrow").size(), c.arrows);
    EXPECT_EQ(Only(calls, "DrawTextAt").size(), c.arrows == 0 ? 0u : 2u);
}

// An empty param gives a CaptureLine no arrow but a TarnLineShape one. A DetectLine has two even
// with Direction 0. The param "[1]" is valid JSON but not an object, and a TarnLineShape then
// draws both arrows, as it does for Direction 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectionMarkTest,
    ::testing::Values(
        MarkCase{"DetectBothWhateverItsParam", "DetectLine", R"({"DetectLine":[[0,0],[4096,4096]]})",
                 R"({"Direction":0})", 2},
        MarkCase{"CaptureNoneWithoutDirection", "CaptureLine", R"({"CaptureLine":[[0,0],[4096,4096]]})", "", 0},
        MarkCase{"CaptureOneWithDirection", "CaptureLine", R"({"CaptureLine":[[0,0],[4096,4096]]})",
                 R"({"Direction":1})", 1},
        MarkCase{"TarnFiveBoth", "TarnLineShape", R"({"LineShape":[[0,0],[4096,4096]]})", R"({"Direction":5})", 2},
        MarkCase{"TarnEmptyParamOne", "TarnLineShape", R"({"LineShape":[[0,0],[4096,4096]]})", "", 1},
        MarkCase{"TarnNonObjectBoth", "TarnLineShape", R"({"LineShape":[[0,0],[4096,4096]]})", "[1]", 2}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

TEST_F(CDetectLineShapeTest, TheDirectionLineArrowRunsFromAToBAndReversedPointsSwapTheSides) {
    // Grid height 4096 of 8191 is the middle of the 540 pixel window, about y 270, so the line
    // runs level from left to right.
    Make<CDetectLineShape>("TarnLineShape", "Cross", R"({"LineShape":[[0,4096],[8191,4096]]})", "");
    std::vector<DrawCall> calls = DrawOnce();
    std::vector<DrawCall> labels = Only(calls, "DrawTextAt");
    ASSERT_EQ(labels.size(), 2u);
    // Going right on screen, the left side is above.
    const DrawCall& a = labels[0].text == "A" ? labels[0] : labels[1];
    // The labels are told apart by their text, so the test does not depend on which one is drawn
    // first.
    const DrawCall& b = labels[0].text == "A" ? labels[1] : labels[0];
    EXPECT_LT(a.from.y, b.from.y);
    const std::vector<DrawCall> arrows = Only(calls, "DrawArrow");
    ASSERT_EQ(arrows.size(), 1u);
    // The arrow starts at the height of "A" and ends at the height of "B", so it crosses the line
    // from the A side to the B side.
    EXPECT_FLOAT_EQ(arrows[0].from.y, a.from.y);
    EXPECT_FLOAT_EQ(arrows[0].to.y, b.from.y);

    Make<CDetectLineShape>("TarnLineShape", "Cross", R"({"LineShape":[[8191,4096],[0,4096]]})", "");
    // The first line is detached and dropped so that the next drawing holds only the labels of the
    // reversed one.
    shapes_.front()->Detach();
    shapes_.erase(shapes_.begin());
    labels = Only(DrawOnce(), "DrawTextAt");
    ASSERT_EQ(labels.size(), 2u);
    const DrawCall& reversedA = labels[0].text == "A" ? labels[0] : labels[1];
    // With its points swapped the line runs to the left, so its left side is now the lower one and
    // "A" sits below the middle at 270.
    EXPECT_GT(reversedA.from.y, 270.0f);
}

TEST_F(CDetectLineShapeTest, ConfigurationKeys) {
    display_.rects[kNode] = wpRect{0, 0, 8, 8};  // too small: the grid maps one to one
    auto& detect = Make<CDetectLineShape>("DetectLine", "Cross", R"({"DetectLine":[[1,2],[3,4]]})");
    EXPECT_EQ(std::string(detect.GetConfigData()), "{\"DetectLine\":[[1,2],[3,4]]}\n");
    // A TarnLineShape reads and writes the key "LineShape", while a DetectLine uses its own type
    // name.
    auto& direction = Make<CDetectLineShape>("TarnLineShape", "Cross", R"({"LineShape":[[1,2],[3,4]]})");
    EXPECT_EQ(std::string(direction.GetConfigData()), "{\"LineShape\":[[1,2],[3,4]]}\n");
    // Data under another type's key is refused even though its points are well formed. An empty
    // point list under the right key is refused too.
    Make<CDetectLineShape>("DetectLine", "Cross", R"({"LineShape":[[1,2],[3,4]]})");
    EXPECT_FALSE(initAnswer_);
    Make<CDetectLineShape>("DetectLine", "Cross", R"({"DetectLine":[]})");
    EXPECT_FALSE(initAnswer_);
}

TEST_F(CDetectLineShapeTest, ACaptureLineHasBarsAndBoxesAtBothEnds) {
    auto& capture = Make<CDetectLineShape>("CaptureLine", "Cross", R"({"CaptureLine":[[0,0],[4096,4096]]})");
    // Selection handles are drawn as rectangles as well and would upset the count of the end
    // boxes.
    capture.Select(false);
    const std::vector<DrawCall> calls = DrawOnce();
    EXPECT_EQ(Only(calls, "DrawLine").size(), 3u);       // the segment and two bars
    EXPECT_EQ(Only(calls, "DrawRectangle").size(), 2u);  // the end boxes (no handles unselected)
}

TEST_F(CDetectLineShapeTest, ARightPressWithOnePointStartsAgainWithTwoItFinishes) {
    auto& detect = Make<CDetectLineShape>("DetectLine", "Cross", "");
    Click(100, 100);
    // One point is too few for a line, so the right press clears it and the state returns to 1,
    // ready for a new first click.
    RightPress();
    EXPECT_EQ(detect.EditState(), 1);
    EXPECT_TRUE(detect.Points().empty());
    Click(100, 100);
    Click(200, 150);
    // A third point is accepted: this line does not finish at its second click but waits for the
    // right press.
    Click(300, 100);
    RightPress();
    EXPECT_EQ(detect.EditState(), 9);
    ExpectPoints(detect.Points(), {{100, 100}, {200, 150}, {300, 100}});
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    // Only the finished line is reported; the attempt that was given up sent no event.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["shapeType"], "DetectLine");
}

// --- the arrow line ---

TEST_F(CDetectLineShapeTest, AnArrowDrawnUpKeepsPointingUp) {
    auto& arrow = Make<CArrowLineShape>("ArrowLineShape", "Lane", "");
    // The hook takes an object and a member function of it. It receives the ID of the shape, which
    // is 7 for the shapes this host makes.
    arrow.ArrowChangedHook = CArrowLineShape::ArrowChanged(this, &CDetectLineShapeTest::Changed);
    Click(100, 400);
    Click(100, 100);
    // Direction 3 is an arrow whose second point is higher on screen, here y 400 to y 100. The
    // tests below get 4 for a downward or level one.
    EXPECT_EQ(arrow.DrawState().direction, 3);
    ExpectPoints(arrow.Points(), {{100, 400}, {100, 100}});
    // The upper point dragged below the lower one: the points are reported swapped.
    Drag(100, 100, 100, 500);
    ExpectPoints(arrow.Points(), {{100, 500}, {100, 400}});
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_FALSE(events.empty());
    const Json::Value& data = events.back()["data"];
    // The event carries the swapped order in grid units, cut to whole numbers: 500 * 8191 / 540
    // gives 7584 for the start and 400 gives 6067 for the end.
    EXPECT_EQ(data[0][1], 500 * 8191 / 540);
    EXPECT_EQ(data[1][1], 400 * 8191 / 540);
    // The hook ran twice, once for the drawing and once for the drag.
    EXPECT_EQ(changedIDs_, (std::vector<int>{7, 7}));
    const std::vector<DrawCall> arrows = Only(DrawOnce(), "DrawArrow");
    ASSERT_EQ(arrows.size(), 1u);
    // The tip is at the second point, which after the swap is the upper one at y 400.
    EXPECT_FLOAT_EQ(arrows[0].to.y, 400);
}

TEST_F(CDetectLineShapeTest, DirectionFiveSurvivesFinishingAndNeverReorders) {
    auto& arrow = Make<CArrowLineShape>("ArrowLineShape", "Lane", "");
    // Set before the first click, because finishing an arrow otherwise picks 3 or 4 from its
    // points; this one would get 3.
    arrow.SetDirection(5);
    Click(100, 400);
    Click(100, 100);
    EXPECT_EQ(arrow.DrawState().direction, 5);
    Drag(100, 100, 100, 500);
    // The same drag turns an arrow of direction 3 round. Here the dragged point simply stays
    // second.
    ExpectPoints(arrow.Points(), {{100, 400}, {100, 500}});
}

TEST_F(CDetectLineShapeTest, AHorizontalArrowGetsDirectionFourAndIsNotReordered) {
    auto& arrow = Make<CArrowLineShape>("ArrowLineShape", "Lane", "");
    Click(300, 200);
    Click(100, 200);
    EXPECT_EQ(arrow.DrawState().direction, 4);
    ExpectPoints(arrow.Points(), {{300, 200}, {100, 200}});
    // Both points have y 200, so neither order points up and asking for direction 3 leaves them as
    // they were drawn.
    arrow.SetDirection(3);
    ExpectPoints(arrow.Points(), {{300, 200}, {100, 200}});
}

TEST_F(CDetectLineShapeTest, SetDirectionReordersTheArrow) {
    auto& arrow = Make<CArrowLineShape>("ArrowLineShape", "Lane", "");
    Click(100, 100);
    Click(100, 400);
    EXPECT_EQ(arrow.DrawState().direction, 4);
    // The arrow was drawn downwards, from y 100 to y 400. Asking for direction 3 swaps its ends so
    // that it points up.
    arrow.SetDirection(3);
    ExpectPoints(arrow.Points(), {{100, 400}, {100, 100}});
}

TEST_F(CDetectLineShapeTest, CanalizeLineWritesUnderTheArrowKeyAndTheMarkedName) {
    display_.rects[kNode] = wpRect{0, 0, 8, 8};
    auto& arrow = Make<CArrowLineShape>("ArrowLineShape", "Channel", R"({"ArrowLineShape":[[1,2],[3,4]]})", "",
                                        "CanalizeLine");
    ASSERT_TRUE(initAnswer_);
    EXPECT_EQ(arrow.LineKind(), Rulepen::CLineShape::kArrow);
    // The same points are written twice, once under the type's key and once under the marked name
    // "Channel".
    EXPECT_EQ(std::string(arrow.GetConfigData()), "{\"ArrowLineShape\":[[1,2],[3,4]],\"Channel\":[[1,2],[3,4]]}\n");
    // Without the last argument and with its data under "LineShape", the same class loads as a
    // free line.
    auto& plain = Make<CArrowLineShape>("ArrowLineShape", "Channel", R"({"LineShape":[[1,2],[3,4]]})");
    EXPECT_EQ(plain.LineKind(), Rulepen::CLineShape::kFree);
}

}  // namespace
