// The editing slots through the real analysis library: the rule being edited chosen by name,
// shapes, rules and whole elements removed by name, empty shapes added for drawing, and the point
// texts of the output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rules/engine/tests/RecordsFixture.h"

namespace {

using namespace Ruledraw;
using namespace EngineTest;

using EditingTest = RecordsTest;

std::string NameOfRule(CRuledraw* engine, int32_t index) {
    return reinterpret_cast<const char*>(engine->RuleRecord(index) + ScenekitApi::Rule::kName);
}

TEST_F(EditingTest, SaveWhileARuleLineIsHalfDrawnRemovesItsRecordAndContainer) {
    engine->SetRulesetup(kThreeRules, 2);
    ASSERT_EQ(engine->UpdateRuleShape("CrossLineDetection", "L1", 0, 0), 1);
    ASSERT_EQ(engine->RuleCount(), 4);
    ASSERT_EQ(Containers(), 3);
    engine->HandleLeftPress(480, 270);
    engine->HandleLeftRelease(480, 270);
    engine->HandleMove(700, 400);
    ASSERT_EQ(At(2)->GetCurrentState(), 2);

    EXPECT_TRUE(engine->SetCurShape("save"));
    EXPECT_EQ(engine->RuleCount(), 3);
    ASSERT_EQ(Containers(), 2);
    EXPECT_EQ(At(0)->RuleName(), "A");
    EXPECT_EQ(At(1)->RuleName(), "B");
    EXPECT_EQ(engine->Resources().CurrentContainer(), nullptr);
    EXPECT_EQ(engine->CurrentRuleRecord(), nullptr);
}

TEST_F(EditingTest, SaveEndsEditingOfFinishedShapesWithoutRemovingThem) {
    engine->SetRulesetup(kThreeRules, 2);
    ASSERT_TRUE(engine->SetCurShape("A"));
    EXPECT_TRUE(engine->SetCurShape("save"));
    EXPECT_EQ(Containers(), 2);
    EXPECT_EQ(engine->RuleCount(), 3);
    EXPECT_EQ(engine->Resources().CurrentContainer(), nullptr);
}

TEST_F(EditingTest, AnExistingRuleIsSelectedWithItsRecordAndAnUnknownNameSelectsNothing) {
    engine->SetRulesetup(kThreeRules, 2);
    // "B" is third in the table (after the gate) and second in the list.
    EXPECT_TRUE(engine->SetCurShape("B"));
    EXPECT_EQ(engine->Resources().CurrentContainer(), At(1));
    EXPECT_EQ(engine->CurrentRuleRecord(), engine->RuleRecord(2));
    EXPECT_TRUE(At(1)->GetCurrentShape()->IsHighlighted());

    EXPECT_FALSE(engine->SetCurShape("nobody"));
    EXPECT_EQ(engine->Resources().CurrentContainer(), nullptr);
    EXPECT_EQ(engine->CurrentRuleRecord(), nullptr);
}

TEST_F(EditingTest, ARuleWithoutAContainerIsNotSelected) {
    engine->SetRulesetup(kThreeRules, 2);
    // The gate keeps its record but has no shapes.
    EXPECT_FALSE(engine->SetCurShape("G"));
    EXPECT_EQ(engine->CurrentRuleRecord(), nullptr);
}

TEST_F(EditingTest, AGlobalElementIsSelectedByNameThoughItIsNoRule) {
    EXPECT_EQ(engine->SetGlobalShapes("TrafficLane", "w_lane@7", 0, 0), 1);
    EXPECT_FALSE(engine->SetCurShape("w_lane7"));
    EXPECT_EQ(engine->Resources().CurrentContainer(), At(0));
}

TEST_F(EditingTest, TheRuleDeletedAfterAGateIsTheOneNamedAndTheOthersKeepTheirRecords) {
    engine->SetRulesetup(kThreeRules, 2);
    // "B" is at position 1 of the list, where the table holds the gate.
    EXPECT_TRUE(engine->DeleteShape("B", 0));
    ASSERT_EQ(engine->RuleCount(), 2);
    EXPECT_EQ(NameOfRule(engine, 0), "A");
    EXPECT_EQ(NameOfRule(engine, 1), "G");
    EXPECT_EQ(NameOfRule(engine, 2), "");
    ASSERT_EQ(Containers(), 1);
    EXPECT_EQ(engine->CurrentRuleRecord(), nullptr);

    // The next write-back of another rule packs that rule's own record.
    ASSERT_TRUE(engine->SetCurShape("A"));
    engine->OutputShapeInfo(2, "A", 3);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].first, "OutPutShapeRect");
    std::vector<uint8_t> table(ScenekitApi::kRuleTableSize, 0);
    int extra = 0;
    ASSERT_NE(ForwardParseData(ScenekitApi::kRuleCommand, texts[0].second.c_str(), table.data(),
                               ScenekitApi::kRuleTableSize, &extra),
              0);
    EXPECT_STREQ(reinterpret_cast<const char*>(table.data() + 8 + ScenekitApi::Rule::kName), "A");
    EXPECT_STREQ(reinterpret_cast<const char*>(table.data() + 8 + ScenekitApi::Rule::kTypeName),
                 "CrossLineDetection");
}

TEST_F(EditingTest, ANameNoContainerCarriesDeletesNothing) {
    engine->SetRulesetup(kThreeRules, 2);
    EXPECT_FALSE(engine->DeleteShape("nobody", 0));
    EXPECT_FALSE(engine->DeleteShape(nullptr, 0));
    EXPECT_EQ(Containers(), 2);
    EXPECT_EQ(engine->RuleCount(), 3);
}

TEST_F(EditingTest, TheMainDirectionAndAParkingSpaceAreDeletedWholeAndDeselected) {
    ASSERT_EQ(engine->SetGlobalShapes("MainDirection", "OCX_MainDirection", 0, 0), 1);
    ASSERT_EQ(engine->SetGlobalShapes("ParkingSpace", "P&1", 0, 0), 1);
    ASSERT_EQ(Containers(), 2);
    EXPECT_TRUE(engine->DeleteShape("OCX_MainDirection", 0));
    EXPECT_TRUE(engine->DeleteShape("P&1", 0));
    EXPECT_EQ(Containers(), 0);
    EXPECT_EQ(engine->Resources().CurrentContainer(), nullptr);
}

TEST_F(EditingTest, ALaneGetsAnEmptyDetectLineWhichDeletingRemovesAgain) {
    ASSERT_EQ(engine->SetGlobalShapes("TrafficLane", "w_lane@7", 0, 0), 1);
    // While the new lane is still to be drawn it takes no detect line.
    EXPECT_EQ(engine->SetGlobalShapes("TrafficLane", "w_lane7_line", 0, 0), 1);
    EXPECT_LT(At(0)->FindShapeByName("w_lane7_line"), 0);
    engine->SetCurShape("save");
    const int32_t before = At(0)->CountShapes(kLaneLine);
    EXPECT_EQ(engine->SetGlobalShapes("TrafficLane", "w_lane7_line", 0, 0), 1);
    ASSERT_EQ(Containers(), 1);
    EXPECT_EQ(At(0)->CountShapes(kLaneLine), before + 1);
    EXPECT_GE(At(0)->FindShapeByName("w_lane7_line"), 0);
    EXPECT_TRUE(engine->Resources().IsCurrentShapeDrawing());
    // No lane of that name: nothing is added.
    EXPECT_EQ(engine->SetGlobalShapes("TrafficLane", "w_lane9_line", 0, 0), 0);

    engine->SetCurShape("save");
    EXPECT_TRUE(engine->DeleteShape("w_lane7_line", 0));
    EXPECT_EQ(At(0)->CountShapes(kLaneLine), before);
}

TEST_F(EditingTest, AModuleTakesEmptyRegionsNamedAndOwnedAndRefusesOtherKinds) {
    ASSERT_EQ(engine->AddModule(0, 0, 0, 4), 1);
    uint8_t* module = engine->CurrentModuleRecord();
    ASSERT_NE(module, nullptr);
    CIvsResource& resources = engine->Resources();
    EXPECT_TRUE(resources.AddEmptyShape(0, kDetectRegion, module, "", 4));
    // The caller counts the new exclude region first.
    for (int32_t excludes = 1; excludes <= 2; ++excludes) {
        std::memcpy(module + ScenekitApi::Module::kExcludeCount, &excludes, 4);
        EXPECT_TRUE(resources.AddEmptyShape(0, kExcludeRegion, module, "", 4));
    }
    EXPECT_EQ(At(0)->FindShape(kDetectRegion, 0)->Name(), "Detect Region");
    EXPECT_EQ(At(0)->FindShape(kExcludeRegion, 0)->Name(), "Exclude Region:1");
    EXPECT_EQ(At(0)->FindShape(kExcludeRegion, 1)->Name(), "Exclude Region:2");
    EXPECT_EQ(At(0)->GetOwnerIdAt(0), 4);

    EXPECT_FALSE(resources.AddEmptyShape(0, kLaneLine, module, "", 4));
    EXPECT_FALSE(resources.AddEmptyShape(1, kDetectRegion, module, "", 4));
    EXPECT_FALSE(resources.AddEmptyShape(-1, kDetectRegion, module, "", 4));
    EXPECT_EQ(At(0)->ShapeCount(), 3);
}

TEST_F(EditingTest, NoEmptyShapeIsAddedWhileTheContainersShapeIsBeingDrawn) {
    ASSERT_EQ(engine->SetGlobalShapes("TrafficLane", "w_lane@7", 0, 0), 1);
    engine->SetCurShape("save");
    ASSERT_EQ(engine->SetGlobalShapes("TrafficLane", "w_lane7_line", 0, 0), 1);
    ASSERT_TRUE(engine->Resources().IsCurrentShapeDrawing());
    const int32_t lines = At(0)->CountShapes(kLaneLine);
    EXPECT_FALSE(engine->Resources().AddEmptyShape(0, kLaneLine, nullptr, "again", 0));
    EXPECT_EQ(At(0)->CountShapes(kLaneLine), lines);
}

struct PointsCase {
    const char* key;
    std::vector<Point> points;
    const char* text;
};

class FormatPointsTest : public ::testing::TestWithParam<PointsCase> {};

TEST_P(FormatPointsTest, Writes) {
    const PointsCase& c = GetParam();
    EXPECT_EQ(CRuledraw::FormatPoints(c.key, c.points.data(), static_cast<int32_t>(c.points.size())), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FormatPointsTest,
    ::testing::Values(PointsCase{"CheckedLength", {{1, 2}, {3, 4}}, R"({"CheckedLength":[[1,2],[3,4]]})"},
                      PointsCase{"K", {{-5, 8191}}, R"({"K":[[-5,8191]]})"}, PointsCase{"K", {}, R"({"K":[]})"}),
    [](const auto& info) { return std::to_string(info.param.points.size()) + "Points"; });

}  // namespace
