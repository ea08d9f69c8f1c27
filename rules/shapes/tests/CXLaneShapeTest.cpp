// The lane set's structure through the page methods: which adds find a place, which elements the
// container finds and deletes, and what the lane set answers for itself.
#include "rules/shapes/CXLaneShape.h"

#include <gtest/gtest.h>

#include "rules/shapes/tests/XLaneHost.h"

namespace {

using Rulepen::CXLaneShape;

// One page call of a script and its answer. "add": AddSubVideoAnalyseShape (a, b, c: marked name,
// data, param); "config": GetVideoAnalyseShapeConfigData of ID a, where the answer "*" stands for
// any non-empty text; "delete": DeleteVideoAnalyseShape of ID a; "lanes": the lanes as
// "left,right:line line;..." with '-' for a missing right boundary and '*' after a configured line.
struct Step {
    // Picks the branch of the loop in AnswersAndLeavesTheLanes. "draws" is a fifth word beside the
    // four above; its answer is a count written as text, such as "3".
    const char* op;
    // Elements are named by the IDs that earlier adds are expected to answer, so putting in or
    // taking out an add shifts the IDs in the later steps of its case.
    std::string a;
    std::string b;
    std::string c;
    // Compared as text. For an add it is the new element's ID, and empty means that the add found
    // no place.
    std::string answer;
};
// One script, run from a fresh lane set. Its steps share that set, so they build on what the
// earlier ones left.
struct ScriptCase {
    // Becomes the test's name through the lambda at the end of the suite, so it must be unique and
    // hold only letters, digits and underscores.
    const char* name;
    std::vector<Step> steps;
};

// Points lie on a grid from 0 to 8191 laid over the window, so 819 is x 100 when the window is
// 1000 pixels wide. The lanes made of these lines, x 100 to 300 and x 350 to 550, do not overlap.
const std::string kLeftA = R"({"LeftLane":[[819,819],[819,7372]]})";    // x 100
const std::string kRightA = R"({"RightLane":[[2457,819],[2457,7372]]})";  // x 300
const std::string kLeftB = R"({"LeftLane":[[2867,819],[2867,7372]]})";    // x 350
const std::string kRightB = R"({"RightLane":[[4505,819],[4505,7372]]})";  // x 550
// Runs over the whole width of the window at half its height. It crosses both lanes, so the points
// alone cannot decide which lane it belongs to.
const std::string kStop = R"({"StopLine":[[0,4096],[8191,4096]]})";
const std::string kStopLower = R"({"StopLine":[[0,6553],[8191,6553]]})";
// Lies between the boundaries of the first lane, x 100 to 300, and wholly left of the second one,
// which starts at x 350.
const std::string kStay = R"({"StayBoundaryLine":[[1638,4096],[1966,4096]]})";  // x 200 to 240, y 500

class LaneScriptTest : public RulepenTesting::XLaneHost, public ::testing::WithParamInterface<ScriptCase> {
  protected:
    std::string Summary() {
        std::string text;
        for (const CXLaneShape::LaneRecord& lane : lanes_->Lanes()) {
            text += text.empty() ? "" : ";";
            text += std::to_string(lane.left->ShapeID()) + "," +
                    (lane.right != nullptr ? std::to_string(lane.right->ShapeID()) : "-") + ":";
            bool first = true;
            for (const CXLaneShape::LaneLineSlot& slot : lane.slots) {
                if (slot.line != nullptr) {
                    text += (first ? "" : " ") + std::to_string(slot.line->ShapeID()) + (slot.configured ? "*" : "");
                    first = false;
                }
            }
        }
        return text;
    }
    std::string Delete(const std::string& id) {
        Json::Value params(Json::objectValue);
        params["containerID"] = container_;
        params["shapeID"] = id;
        // A call that finds no method gives a null value, which asBool turns into false, so
        // "false" covers that case as well as a refused deletion.
        return Call("DeleteVideoAnalyseShape", params).asBool() ? "true" : "false";
    }
};

TEST_P(LaneScriptTest, AnswersAndLeavesTheLanes) {
    // Taken after the fixture has made the lane set, so the set's own connection is left out of
    // the count.
    const size_t drawsBefore = players_.Connections(kPlayer);
    for (const Step& step : GetParam().steps) {
        // Made a string so that == compares text and not the addresses of two char pointers.
        const std::string op = step.op;
        if (op == "add") {
            EXPECT_EQ(Add(step.a, step.b, step.c), step.answer) << "add " << step.a << " " << step.c;
        } else if (op == "config") {
            const std::string config = Config(step.a);
            if (step.answer == "*") {
                EXPECT_FALSE(config.empty()) << "config of " << step.a;
            } else {
                EXPECT_EQ(config, step.answer) << "config of " << step.a;
            }
        } else if (op == "delete") {
            EXPECT_EQ(Delete(step.a), step.answer) << "delete " << step.a;
        } else if (op == "lanes") {
            EXPECT_EQ(Summary(), step.answer);
        } else if (op == "draws") {
            // Elements joined to the player's draw signal since the lane set was made.
            EXPECT_EQ(std::to_string(players_.Connections(kPlayer) - drawsBefore), step.answer);
        }
    }
}

// IDs count up from the lane set's own 1, so the first element added is 2. A refused add uses up
// no ID: in the last case two refusals follow 4 and the next line still gets 5. Deleting boundary
// 3 of the lane 2,3:4 drops 2 and 4 with it, which leaves the 2 draw connections of the lane 5,6.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaneScriptTest,
    ::testing::Values(
        ScriptCase{"RightBoundaryBeforeAnyLeftOne",
                   {{"add", "RightLane", kRightA, "", ""}, {"lanes", "", "", "", ""}, {"draws", "", "", "", "0"}}},
        ScriptCase{"SecondRightBoundaryOfOneLane",
                   {{"add", "LeftLane", kLeftA, "", "2"},
                    {"add", "RightLane", kRightA, "", "3"},
                    {"add", "RightLane", kRightA, "", ""},
                    {"lanes", "", "", "", "2,3:"},
                    {"draws", "", "", "", "2"}}},
        ScriptCase{"StopLineOfAnUnknownLaneGoesToTheFirstLaneWithout",
                   {{"add", "LeftLane", kLeftA, "", "2"},
                    {"add", "RightLane", kRightA, "", "3"},
                    {"add", "LeftLane", kLeftB, "", "4"},
                    {"add", "RightLane", kRightB, "", "5"},
                    {"add", "StopLine", kStop, R"({"leftLaneShapeID":"99"})", "6"},
                    {"add", "StopLine", kStop, R"({"leftLaneShapeID":"99"})", "7"},
                    {"add", "StopLine", kStop, R"({"leftLaneShapeID":"99"})", ""},
                    {"lanes", "", "", "", "2,3:6*;4,5:7*"}}},
        ScriptCase{"SecondAddOfALaneAndKindReusesTheLine",
                   {{"add", "LeftLane", kLeftA, "", "2"},
                    {"add", "RightLane", kRightA, "", "3"},
                    {"add", "StopLine", kStop, R"({"leftLaneShapeID":"2"})", "4"},
                    {"add", "StopLine", kStopLower, R"({"leftLaneShapeID":"2","LineThickness":7})", "5"},
                    {"lanes", "", "", "", "2,3:5*"},
                    {"config", "4", "", "", ""},
                    {"config", "5", "", "", "*"},
                    {"draws", "", "", "", "3"}}},
        ScriptCase{"LeftBoundaryIsFoundOnceItsLaneIsComplete",
                   {{"add", "LeftLane", kLeftA, "", "2"},
                    {"config", "2", "", "", ""},
                    {"add", "RightLane", kRightA, "", "3"},
                    {"config", "2", "", "", "*"},
                    {"config", "3", "", "", "*"}}},
        ScriptCase{"LineWithoutDataIsNotFoundYetDeleted",
                   {{"add", "LeftLane", kLeftA, "", "2"},
                    {"add", "RightLane", kRightA, "", "3"},
                    {"add", "StopLine", "", "", "4"},
                    {"lanes", "", "", "", "2,3:4"},
                    {"config", "4", "", "", ""},
                    {"delete", "4", "", "", "true"},
                    {"lanes", "", "", "", "2,3:"},
                    {"draws", "", "", "", "2"}}},
        ScriptCase{"DeletingARightBoundaryRemovesTheWholeLane",
                   {{"add", "LeftLane", kLeftA, "", "2"},
                    {"add", "RightLane", kRightA, "", "3"},
                    {"add", "StopLine", kStop, "", "4"},
                    {"add", "LeftLane", kLeftB, "", "5"},
                    {"add", "RightLane", kRightB, "", "6"},
                    {"delete", "3", "", "", "true"},
                    {"lanes", "", "", "", "5,6:"},
                    {"config", "2", "", "", ""},
                    {"config", "4", "", "", ""},
                    {"delete", "3", "", "", "false"},
                    {"draws", "", "", "", "2"}}},
        ScriptCase{"TheLaneSetHasNoConfigurationOfItsOwn",
                   {{"add", "LeftLane", kLeftA, "", "2"},
                    {"add", "RightLane", kRightA, "", "3"},
                    {"config", "1", "", "", ""},
                    {"config", "2", "", "", "*"}}},
        ScriptCase{"UnknownNamesAndStayLinesOffTheBoundariesFindNoPlace",
                   {{"add", "LeftLane", kLeftA, "", "2"},
                    {"add", "RightLane", kRightA, "", "3"},
                    {"add", "LeftLane", kLeftB, "", "4"},
                    {"add", "KerbLine", kStop, "", ""},
                    {"add", "StayBoundaryLine", kStay, R"({"leftLaneShapeID":"4"})", ""},
                    {"add", "StayBoundaryLine", kStay, "", "5"},
                    {"lanes", "", "", "", "2,3:5*;4,-:"}}}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

class CXLaneShapeTest : public RulepenTesting::XLaneHost {};

TEST_F(CXLaneShapeTest, AReusedLineTakesTheNewStyle) {
    AddLane(100, 300);
    const std::string first = Add("StopLine", Data("StopLine", {{0, 500}, {1000, 500}}), R"({"leftLaneShapeID":"2"})");
    Rulepen::CRulepen* line = Element(first);
    ASSERT_NE(line, nullptr);
    const std::string second =
        Add("StopLine", Data("StopLine", {{0, 600}, {1000, 600}}), R"({"leftLaneShapeID":"2","LineThickness":7})");
    EXPECT_EQ(Element(second), line);
    EXPECT_EQ(line->DrawState().lineThickness, 7);
    // The line was given from x 0 to 1000 and ends up cut to the boundaries at x 100 and 300. The
    // 0.2 allows for the grid: 819 steps cover 100 pixels, so one step is about 0.12 of a pixel.
    ExpectPoints(line->Points(), {{100, 600}, {300, 600}}, 0.2f);
}

TEST_F(CXLaneShapeTest, SelectReachesBoundariesAndConfiguredLinesOnly) {
    AddLane(100, 300);
    const std::string drawn = Add("DetectLine");
    const std::string stop = Add("StopLine", Data("StopLine", {{0, 500}, {1000, 500}}));
    ASSERT_TRUE(lanes_->Select(false));
    EXPECT_FALSE(Element("2")->IsSelected());
    EXPECT_FALSE(Element("3")->IsSelected());
    EXPECT_FALSE(Element(stop)->IsSelected());
    EXPECT_FALSE(lanes_->IsSelected());
    Rulepen::CRulepen* unconfigured = lanes_->Lanes()[0].slots[0].line;
    ASSERT_NE(unconfigured, nullptr);
    EXPECT_EQ(unconfigured->EditState(), 1);  // waits to be drawn: a selection does not touch it
}

TEST_F(CXLaneShapeTest, DetachReleasesEveryElement) {
    // Includes the lane set's own connection, which the last check relies on.
    const size_t before = players_.Connections(kPlayer);
    AddLane(100, 300);
    Add("StopLine", Data("StopLine", {{0, 500}, {1000, 500}}));
    EXPECT_EQ(players_.Connections(kPlayer), before + 3);
    Call("DeleteVideoAnalyseShape", [this] {
        Json::Value params(Json::objectValue);
        params["containerID"] = container_;
        params["shapeID"] = laneSetID_;
        return params;
    }());
    // Lets tasks handed over by other threads run before the connections are counted; a release
    // still waiting there would be missed otherwise.
    RunPosted();
    // One below the start: the three elements and the lane set itself, which was counted in
    // before, have all let go of the draw signal.
    EXPECT_EQ(players_.Connections(kPlayer), before - 1);
}

}  // namespace
