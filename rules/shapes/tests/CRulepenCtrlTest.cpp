// The page methods of the rule shapes as a page calls them: scripts of JSON requests and the
// answers they must get, containers and shape IDs, selection, enabling and releasing.
#include "rules/shapes/CRulepenCtrl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "rules/shapes/tests/RulepenHost.h"

namespace {

using Rulepen::CRulepen;

// Different numbers for the two players, both unlike their window numbers, so that mixing up a
// window and a player shows in the results.
constexpr int kPlayerOfWindow0 = 5;
constexpr int kPlayerOfWindow1 = 6;

// One request of a script: params may name "$A" and "$B", the container IDs answered so far; an
// expected result "$A" or "$B" is a fresh decimal container ID, kept under that name.
struct Step {
    const char* method;
    const char* params;
    const char* result;
};
// The steps run in order against one fixture, so a later request can depend on what earlier ones
// created or released.
struct Script {
    const char* name;
    std::vector<Step> steps;
};

class CRulepenCtrlTest : public RulepenTesting::RulepenHost {
  protected:
    // View 3 of the display is mapped to window 1, so a request with that view index can be told
    // from one that falls back to the selected window. Window 2 is left without a player on
    // purpose; a test below selects it.
    void SetUp() override {
        RulepenHost::SetUp();
        AddWindow(0, kPlayerOfWindow0, wpRect{0, 0, 704, 576});
        AddWindow(1, kPlayerOfWindow1, wpRect{0, 0, 704, 576});
        players_.active[0] = kPlayerOfWindow0;
        players_.active[1] = kPlayerOfWindow1;
        display_.viewWindows[3] = 1;
    }

    // Puts the stored IDs in place of their names. The search goes on behind the inserted ID, so
    // the new text isn't searched again for the same name. A name with no ID yet stays in the text
    // as it is.
    std::string Substitute(std::string text) const {
        for (const auto& [name, id] : ids_) {
            for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + id.size())) {
                text.replace(at, name.size(), id);
            }
        }
        return text;
    }

    // Sends each request and compares the answer as a JSON value, so spacing and the order of
    // members don't matter. A failed assertion ends this script but not the test that called Run,
    // which then goes on with whatever was created.
    void Run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            Json::Value params;
            ASSERT_TRUE(Foundation::ParseJson(Substitute(step.params), params)) << step.params;
            const Json::Value result = Call(step.method, params);
            const std::string expected = step.result;
            // A container ID can't be known beforehand, so only its form is checked, decimal
            // digits, and that the controller finds a container by it. Storing it under the name
            // lets the steps that follow use it.
            if (expected == "$A" || expected == "$B") {
                ASSERT_TRUE(result.isString()) << step.method;
                const std::string id = result.asString();
                ASSERT_FALSE(id.empty()) << step.method;
                EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
                EXPECT_EQ(ctrl_->FindContainer(id.c_str()) != nullptr, true) << id;
                ids_[expected] = id;
                continue;
            }
            Json::Value wanted;
            ASSERT_TRUE(Foundation::ParseJson(expected, wanted)) << expected;
            EXPECT_EQ(result, wanted) << step.method << " " << Substitute(step.params);
        }
    }

    // The name must have been answered by an earlier step, as at() throws for an unknown one. The
    // result is null when the container is gone or has no such shape, so callers that use it
    // directly must be sure the shape exists.
    CRulepen* Shape(const char* container, int id) {
        Rulepen::CRulepenContainer* found = ctrl_->FindContainer(ids_.at(container).c_str());
        return found == nullptr ? nullptr : found->FindShape(id);
    }

    // Names such as "$A" to container IDs. The text stays here after a release, which lets a test
    // look up a container that should be gone. Each test has a fixture of its own and so starts
    // with none.
    std::map<std::string, std::string> ids_;
};

class PageScriptTest : public CRulepenCtrlTest, public ::testing::WithParamInterface<Script> {};

// The script is the whole test: what it expects stands in its steps, and the failure message names
// the method and the parameters after substitution.
TEST_P(PageScriptTest, AnswersEveryRequestAsExpected) {
    Run(GetParam().steps);
}

// Shape IDs are numbered over all containers. The lower-case "rectangle" and the empty container
// ID both fail without using a number, so the polygon in the second container gets "2". Without a
// container ID, a shape is looked up by its own ID alone. The corners 0 and 8191 fall on the
// picture's edges and so come back exactly. Showing a visible shape answers false because nothing
// changes. After the redraw the rectangle is waiting to be drawn again and its configuration is
// empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageScriptTest,
    ::testing::Values(
        Script{"ContainerForTheSelectedWindowOnlyWithAnActivePlayer",
               {{"CreateVideoAnalyseContainer", "{}", "$A"},
                {"CreateVideoAnalyseContainer", R"({"config": "anything"})", "$B"},
                {"ReleaseVideoAnalyseContainer", R"({"containerID": "$A"})", "true"},
                {"ReleaseVideoAnalyseContainer", R"({"containerID": "$A"})", "false"},
                {"ReleaseVideoAnalyseContainer", R"({"containerID": ""})", "false"}}},
        Script{
            "ContainerForAViewOfTheDisplay",
            {{"CreateVideoAnalyseContainer", R"({"viewIndex": 3})", "$A"},
             {"CreateMainVideoAnalyseShape",
              R"({"containerID": "$A", "eventName": "E", "shapeType": "Rect", "markedName": "R", "data": "", "param": ""})",
              R"("1")"}}},
        Script{
            "ShapeIDsCountAcrossContainersAndAFailureUsesNone",
            {{"CreateVideoAnalyseContainer", "{}", "$A"},
             {"CreateVideoAnalyseContainer", R"({"viewIndex": 3})", "$B"},
             {"CreateMainVideoAnalyseShape",
              R"({"containerID": "$A", "eventName": "E", "shapeType": "Rectangle", "shapeName": "R1", "data": "", "param": ""})",
              R"("1")"},
             {"CreateMainVideoAnalyseShape",
              R"({"containerID": "$B", "eventName": "E", "shapeType": "rectangle", "markedName": "X", "data": "", "param": ""})",
              R"("")"},
             {"CreateMainVideoAnalyseShape",
              R"({"containerID": "", "eventName": "E", "shapeType": "Rectangle", "markedName": "X", "data": "", "param": ""})",
              R"("")"},
             {"CreateMainVideoAnalyseShape",
              R"({"containerID": "$B", "eventName": "E", "shapeType": "Polygon", "markedName": "P2", "data": "", "param": ""})",
              R"("2")"},
             {"GetSelectedVideoAnalyseShapeID", R"({"containerID": "$A"})", R"("")"},
             {"DeleteVideoAnalyseShape", R"({"shapeID": "2"})", "true"},
             {"DeleteVideoAnalyseShape", R"({"shapeID": "2"})", "false"},
             {"DeleteVideoAnalyseShape", R"({"containerID": "$A", "shapeID": "1"})", "true"}}},
        Script{
            "TextsOfShapesAndTheContainer",
            {{"CreateVideoAnalyseContainer", "{}", "$A"},
             {"CreateMainVideoAnalyseShape",
              R"({"containerID": "$A", "eventName": "E", "shapeType": "Rectangle", "markedName": "Gate", "data": "{\"Rectangle\": [[0, 0], [8191, 8191]]}", "param": ""})",
              R"("1")"},
             {"GetVideoAnalyseShapeConfigData", R"({"containerID": "$A", "shapeID": "1"})",
              R"("{\"Gate\":[[0,0],[8191,8191]]}\n")"},
             {"GetVideoAnalyseShapeConfigData", R"({"shapeID": "1"})",
              R"("{\"Gate\":[[0,0],[8191,8191]]}\n")"},
             {"GetVideoAnalyseShapeConfigData", R"({"shapeID": "x"})", R"("")"},
             {"SetVideoAnalyseShapeShowName", R"({"containerID": "$A", "shapeID": "1", "name": "North"})",
              "true"},
             {"SetVideoAnalyseShapeTip", R"({"shapeID": "1", "tip": "South"})", "true"},
             {"SetVideoAnalyseShapeColor",
              R"({"containerID": "$A", "shapeID": "1", "red": 1, "green": 2, "blue": 3, "sel": true})",
              "true"},
             {"SetVideoAnalyseShapeThickness", R"({"shapeID": "1", "thickness": 5})", "true"},
             {"SetHaveAdjustBox", R"({"containerID": "$A", "shapeID": "1", "flag": false})", "true"},
             {"ShowVideoAnalyseShape", R"({"shapeID": "1", "flag": true})", "false"},
             {"ShowVideoAnalyseShape", R"({"containerID": "$A", "shapeID": "1", "flag": false})", "true"},
             {"SetVideoAnalyseContainerTip", R"({"containerID": "$A", "tip": "draw here"})", "true"},
             {"SetVideoAnalyseContainerTip", R"({"containerID": "$A", "winID": 4, "tip": "ignored"})",
              "true"},
             {"SetShowVideoAnalyseContainerTip", R"({"containerID": "$A", "show": false})", "true"},
             {"SetShowVideoAnalyseContainerTip", R"({"containerID": "", "show": false})", "false"},
             {"SetMaxPointNum", R"({"containerID": "$A", "shapeID": "1", "ptNum": 6})", "true"},
             {"SetMinPointNum", R"({"containerID": "$A", "shapeID": "9", "ptNum": 2})", "false"},
             {"FunctionSelectVideoAnalyseShape", R"({"containerID": "$A", "shapeID": "1", "flag": 1})",
              "true"},
             {"RedrawVideoAnalyseShape", R"({"containerID": "$A", "shapeID": "1"})", "true"},
             {"GetVideoAnalyseShapeConfigData", R"({"shapeID": "1"})", R"("")"}}}),
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

// Two reasons for the empty answer, one after the other. First the selected window has no player.
// Then window 0, which does have one, is selected again, but nothing is left to answer the
// question for the active player.
TEST_F(CRulepenCtrlTest, NoContainerWithoutAnActivePlayer) {
    display_.selected = 2;  // a window without a player
    EXPECT_EQ(Call("CreateVideoAnalyseContainer", Json::Value(Json::objectValue)), "");
    playerSet_->GetActivePlayer.clear();
    display_.selected = 0;
    EXPECT_EQ(Call("CreateVideoAnalyseContainer", Json::Value(Json::objectValue)), "");
}

// Each shape gets its corners at creation, so each starts finished and selected, in state 9, and
// creating the next one doesn't deselect it.
TEST_F(CRulepenCtrlTest, SelectingWithTheContainerDeselectsTheOthersWithoutItDoesNot) {
    Run({{"CreateVideoAnalyseContainer", "{}", "$A"}});
    for (int i = 0; i < 3; ++i) {
        Json::Value params;
        params["containerID"] = ids_["$A"];
        params["eventName"] = "E";
        params["shapeType"] = "Rectangle";
        params["markedName"] = "R";
        params["data"] = R"({"Rectangle": [[0, 0], [4095, 4095]]})";
        params["param"] = "";
        ASSERT_EQ(Call("CreateMainVideoAnalyseShape", params), std::to_string(i + 1));
        ASSERT_EQ(Shape("$A", i + 1)->EditState(), 9);
    }
    // Without the container ID, only the named shape is touched, and the other two stay selected.
    Run({{"SelectVideoAnalyseShape", R"({"shapeID": "1", "flag": true})", "true"}});
    EXPECT_EQ(Shape("$A", 2)->EditState(), 9);
    EXPECT_EQ(Shape("$A", 3)->EditState(), 9);
    // With the container ID, the container deselects the rest: shapes 1 and 3 go from 9 to 8, and
    // only shape 2 stays at 9.
    Run({{"SelectVideoAnalyseShape", R"({"containerID": "$A", "shapeID": "2", "flag": true})", "true"}});
    EXPECT_EQ(Shape("$A", 1)->EditState(), 8);
    EXPECT_EQ(Shape("$A", 2)->EditState(), 9);
    EXPECT_EQ(Shape("$A", 3)->EditState(), 8);
}

// The container passes its flag on only when the flag differs from the one it holds. The first
// false disables the shape, which is then enabled by itself. The second false is no change for the
// container, so the shape stays enabled. The requests also show that the container takes the flag
// under either name, "flag" or "enable".
TEST_F(CRulepenCtrlTest, EnablingTheContainerReachesEveryShapeOnlyOnAChange) {
    Run({{"CreateVideoAnalyseContainer", "{}", "$A"},
         {"CreateMainVideoAnalyseShape",
          R"({"containerID": "$A", "eventName": "E", "shapeType": "Rectangle", "markedName": "R", "data": "", "param": ""})",
          R"("1")"},
         {"EnableVideoAnalyseContainer", R"({"containerID": "$A", "flag": false})", "true"}});
    EXPECT_FALSE(Shape("$A", 1)->IsEnabled());
    Run({{"EnableVideoAnalyseShape", R"({"containerID": "$A", "shapeID": "1", "enable": true})", "true"},
         {"EnableVideoAnalyseContainer", R"({"containerID": "$A", "flag": false})", "true"}});
    EXPECT_TRUE(Shape("$A", 1)->IsEnabled());  // a second false changes nothing
    Run({{"EnableVideoAnalyseContainer", R"({"containerID": "$A", "enable": true})", "true"}});
    EXPECT_TRUE(Shape("$A", 1)->IsEnabled());
}

// The rectangle was created without data, so its request to be drawn becomes the tip of the
// container. The call with a window ID is answered with true but leaves that text alone.
TEST_F(CRulepenCtrlTest, TipOfAShapeIsDrawnMidWindowAndTheWindowIdOverloadChangesNothing) {
    Run({{"CreateVideoAnalyseContainer", "{}", "$A"},
         {"CreateMainVideoAnalyseShape",
          R"({"containerID": "$A", "eventName": "E", "shapeType": "Rectangle", "markedName": "R", "data": "", "param": ""})",
          R"("1")"}});
    Rulepen::CRulepenContainer* container = ctrl_->FindContainer(ids_["$A"].c_str());
    EXPECT_EQ(container->TipText(), "T:com.PleaseDrawShapeTip");
    Run({{"SetVideoAnalyseContainerTip", R"({"containerID": "$A", "winID": 0, "tip": "other"})", "true"}});
    EXPECT_EQ(container->TipText(), "T:com.PleaseDrawShapeTip");
    players_.Draw(kPlayerOfWindow0, 0);
    std::vector<RulepenTesting::DrawCall> texts;
    // The frame may hold other calls than the tip, so only the text calls are kept before
    // counting.
    for (const RulepenTesting::DrawCall& call : render_.Calls()) {
        if (call.operation == "DrawTextAt") {
            texts.push_back(call);
        }
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "T:com.PleaseDrawShapeTip");
    // 24 characters of 6 pixels centred in 704: from 352 - 72.
    EXPECT_FLOAT_EQ(texts[0].from.x, 280);
    // Half the height of the window, 576 / 2.
    EXPECT_FLOAT_EQ(texts[0].from.y, 288);
    EXPECT_FLOAT_EQ(texts[0].color.red, 255);
    EXPECT_FLOAT_EQ(texts[0].color.blue, 0);
}

// The counts before the release show that there is something to remove: one event handler for each
// shape, and one draw connection more than there are shapes. After it both counts must be zero,
// and the shape can't be found by its ID any more.
TEST_F(CRulepenCtrlTest, ReleasingTheContainerDetachesEveryShape) {
    Run({{"CreateVideoAnalyseContainer", "{}", "$A"},
         {"CreateMainVideoAnalyseShape",
          R"({"containerID": "$A", "eventName": "E", "shapeType": "Rectangle", "markedName": "R", "data": "", "param": ""})",
          R"("1")"},
         {"CreateMainVideoAnalyseShape",
          R"({"containerID": "$A", "eventName": "E", "shapeType": "Polygon", "markedName": "P", "data": "", "param": ""})",
          R"("2")"}});
    EXPECT_EQ(display_.table.HandlersOf(0).size(), 2u);
    EXPECT_EQ(players_.Connections(kPlayerOfWindow0), 3u);  // two shapes and the tip
    Run({{"ReleaseVideoAnalyseContainer", R"({"containerID": "$A"})", "true"}});
    EXPECT_TRUE(display_.table.HandlersOf(0).empty());
    EXPECT_EQ(players_.Connections(kPlayerOfWindow0), 0u);
    Run({{"GetVideoAnalyseShapeConfigData", R"({"shapeID": "1"})", R"("")"}});
}

// The signal stands for the host going down without the page having released anything. The stored
// ID no longer leads to a container, and the player has lost its draw connections.
TEST_F(CRulepenCtrlTest, ReleaseOfTheHostReleasesTheContainers) {
    Run({{"CreateVideoAnalyseContainer", "{}", "$A"},
         {"CreateMainVideoAnalyseShape",
          R"({"containerID": "$A", "eventName": "E", "shapeType": "Rectangle", "markedName": "R", "data": "", "param": ""})",
          R"("1")"}});
    signals_.implComPreRelease.Emit();
    EXPECT_EQ(ctrl_->FindContainer(ids_["$A"].c_str()), nullptr);
    EXPECT_EQ(players_.Connections(kPlayerOfWindow0), 0u);
}

// The player draws the tip on its own thread while the page releases the container.
TEST_F(CRulepenCtrlTest, ReleaseDuringATipDrawLeavesTheDrawItsState) {
    // No shape is needed. The tip alone gives the container a draw connection and something to
    // draw.
    Run({{"CreateVideoAnalyseContainer", "{}", "$A"},
         {"SetVideoAnalyseContainerTip", R"({"containerID": "$A", "tip": "hello"})", "true"}});
    // Written by the test and read by the player thread, hence atomic. It is declared before the
    // thread, which holds it by reference.
    std::atomic<bool> stop{false};
    // From here to the join, the test body must not use an assertion that returns early:
    // destroying a thread that is still joinable ends the whole program.
    std::thread player([&] {
        while (!stop.load()) {
            players_.Draw(kPlayerOfWindow0, 0);
        }
    });
    // Let the player draw a while, release, and keep it drawing over the release.
    while (render_.Calls().empty()) {
        // Waits for the first recorded call, so that the release meets a player that is already
        // drawing and not one that has yet to start.
        std::this_thread::yield();
    }
    // Runs on the test's thread while the player keeps drawing. A failed assertion inside Run
    // returns only from Run, so the join below is still reached.
    Run({{"ReleaseVideoAnalyseContainer", R"({"containerID": "$A"})", "true"}});
    // How many draws were recorded depends on the scheduling, so the test asks for no more than
    // one. The count is taken before the player is told to stop.
    const size_t drawnBeforeTheEnd = render_.Calls().size();
    stop = true;
    // The join comes before the last checks, so no draw is running while the connections are
    // counted.
    player.join();
    EXPECT_EQ(players_.Connections(kPlayerOfWindow0), 0u);
    EXPECT_GE(drawnBeforeTheEnd, 1u);
}

}  // namespace
