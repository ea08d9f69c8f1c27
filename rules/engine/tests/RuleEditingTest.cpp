// The editing slots through the real analysis library: the rule being edited chosen by name,
// shapes, rules and whole elements removed by name, empty shapes added for drawing, and the point
// texts of the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "rules/engine/tests/RecordsFixture.h"

namespace {

using namespace Ruledraw;
using namespace EngineTest;

using EditingTest = RecordsTest;

// Reads the name in place and does not check the index against RuleCount, which lets a test look
// just behind the last rule.
std::string NameOfRule(CRuledraw* engine, int32_t index) {
    return reinterpret_cast<const char*>(engine->RuleRecord(index) + ScenekitApi::Rule::kName);
}

// Loading gives three records but two containers, so the new line becomes record 3 and container
// 2. Its drawing stops after one point, in state 2, and "save" must then take back both the record
// and the container and leave the loaded rules in order.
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

// "A" was loaded with both of its points, so the same "save" that discards an unfinished line just
// clears the selection here.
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

    // A failed lookup is not neutral: the selection of "B" made above is dropped, both the
    // container and the rule record.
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

// The "@" acts as a separator: "w_lane@7" is built as "w_lane7", the name to look it up by.
// SetCurShape returns false because no rule record has that name, yet the lane's container is
// current afterwards, so false does not mean that nothing was selected.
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
    // Index 2 now lies behind the last rule; the empty name shows that the vacated place was
    // cleared.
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
    // Parsing the sent text back checks its content without depending on the JSON layout. A
    // nonzero result means success, and the first record then begins 8 bytes into the table.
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

// A lane's name plus "_line" addresses a detect line inside that lane, so the container count
// stays at one. The result 1 says that the lane was found, not that a line was added: the first
// such call below returns 1 and adds nothing.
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

// The caller keeps the count in the module record and raises it before each exclude region is
// added; the regions come out numbered 1 and 2. An empty name argument yields these default names.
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

    // A module takes no lane line, and with one container the indices 1 and -1 are both out of
    // range. The total of 3 below is one detect region plus two exclude regions.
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

const char* kModuleWithThreeExcludes =
    R"([{"Enable":true,"Id":3,"Name":"m3","DetectRegion":[[0,0],[8191,0],[8191,8191]],)"
    R"("ExcludeRegion":[[[100,100],[900,100],[900,900]],[[1000,1000],[1900,1000],[1900,1900]],)"
    R"([[2000,2000],[2900,2000],[2900,2900]]]}])";

int32_t ExcludeCount(const uint8_t* module) {
    int32_t count = 0;
    std::memcpy(&count, module + ScenekitApi::Module::kExcludeCount, 4);
    return count;
}

// Regions lie kPolygonSize bytes apart, and 4 bytes precede the first point of each. For region 1
// the x is read at kExcludeRegions + kPolygonSize + 4.
int32_t FirstExcludeX(const uint8_t* module, int32_t region) {
    int32_t x = 0;
    std::memcpy(&x, module + ScenekitApi::Module::kExcludeRegions + region * ScenekitApi::kPolygonSize + 4, 4);
    return x;
}

// Module 3 is loaded without exclude regions, so the record's count goes from 0 to 1 and the
// container gains the matching shape. AddExcludeRegion raises the count itself, unlike a direct
// AddEmptyShape, where the caller does it.
TEST_F(EditingTest, AnExcludeRegionIsAddedNumberedAndArmedForDrawing) {
    engine->SetRulesetup(kTwoModules, 1);
    engine->SetCurModule(3);
    engine->AddExcludeRegion("", 0);
    EXPECT_EQ(ExcludeCount(engine->CurrentModuleRecord()), 1);
    ASSERT_EQ(At(0)->CountShapes(kExcludeRegion), 1);
    EXPECT_EQ(At(0)->FindShape(kExcludeRegion, 0)->Name(), "Exclude Region:1");
    EXPECT_EQ(engine->Resources().CurrentContainer(), At(0));
    EXPECT_TRUE(engine->Resources().IsCurrentShapeDrawing());
}

TEST_F(EditingTest, AtTenExcludeRegionsNoneIsAddedAndTheLimitIsShownUntilTheNextSlot) {
    engine->SetRulesetup(kTwoModules, 1);
    engine->SetCurModule(3);
    const int32_t ten = 10;
    // The count alone is set to 10, without building ten shapes, which shows that the limit is
    // judged by the record and not by the container.
    std::memcpy(engine->CurrentModuleRecord() + ScenekitApi::Module::kExcludeCount, &ten, 4);
    const int32_t shapes = At(0)->ShapeCount();
    engine->AddExcludeRegion("", 0);
    EXPECT_EQ(At(0)->ShapeCount(), shapes);
    EXPECT_EQ(ExcludeCount(engine->CurrentModuleRecord()), 10);

    const std::string message = "OCX_Exclude region reached upper limit.";
    RecordingDrawContext frame;
    engine->OnDraw(3, &frame);
    const auto drawn = std::find_if(frame.calls.begin(), frame.calls.end(),
                                    [&](const DrawCall& call) { return call.text == message; });
    ASSERT_NE(drawn, frame.calls.end());
    EXPECT_EQ(drawn->op, "DrawText");
    // Mid-video on 1920 x 1080 with the context's 8-pixel characters 16 pixels high.
    EXPECT_FLOAT_EQ(drawn->points[0].x, (1920.0f - 8.0f * message.size()) / 2.0f);
    // The message has 39 characters and is 312 pixels wide, so x is (1920 - 312) / 2 = 804 and y
    // is (1080 - 16) / 2 = 532.
    EXPECT_FLOAT_EQ(drawn->points[0].y, (1080.0f - 16.0f) / 2.0f);
    EXPECT_FLOAT_EQ(drawn->font.colour.green, 255.0f);
    EXPECT_FLOAT_EQ(drawn->font.colour.alpha, 0.0f);

    // Selecting a module, even the one already current, counts as the next slot and clears the
    // message before the following frame.
    engine->SetCurModule(3);
    RecordingDrawContext next;
    engine->OnDraw(3, &next);
    EXPECT_TRUE(std::none_of(next.calls.begin(), next.calls.end(),
                             [&](const DrawCall& call) { return call.text == message; }));
}

// Deleting has to change two places alike: the record, where later regions move up and the freed
// slot is zeroed, and the container, where the shapes move up and are renamed. If they fell out of
// step, a later edit would act on the wrong region.
TEST_F(EditingTest, DeletingTheSecondOfThreeExcludeRegionsRenumbersTheRest) {
    engine->SetRulesetup(kModuleWithThreeExcludes, 1);
    engine->SetCurModule(3);
    uint8_t* module = engine->CurrentModuleRecord();
    ASSERT_EQ(ExcludeCount(module), 3);
    // Loaded regions carry the module's long names ("m:Exclude Region:n"), which name no number
    // to delete; the editing names them "Exclude Region:n".
    for (int32_t i = 0; i < 3; ++i) {
        engine->RenameShape(0, kExcludeRegion, i, "", 3);
    }
    std::vector<Point> third;
    At(0)->FindShape(kExcludeRegion, 2)->CopyPointsTo(third);
    ASSERT_TRUE(engine->Resources().SelectContainer(0, kExcludeRegion, 1, ""));
    engine->DelExcludeRegion("", 0);

    // The first x values go from 100, 1000, 2000 to 100, 2000, 0: the third region moved into slot
    // 1 and slot 2 was cleared.
    EXPECT_EQ(ExcludeCount(module), 2);
    EXPECT_EQ(FirstExcludeX(module, 0), 100);
    EXPECT_EQ(FirstExcludeX(module, 1), 2000);
    EXPECT_EQ(FirstExcludeX(module, 2), 0);
    ASSERT_EQ(At(0)->CountShapes(kExcludeRegion), 2);
    EXPECT_EQ(At(0)->FindShape(kExcludeRegion, 0)->Name(), "Exclude Region:1");
    EXPECT_EQ(At(0)->FindShape(kExcludeRegion, 1)->Name(), "Exclude Region:2");
    // The old third region is now the second.
    std::vector<Point> second;
    At(0)->FindShape(kExcludeRegion, 1)->CopyPointsTo(second);
    EXPECT_EQ(second, third);
}

TEST_F(EditingTest, WithoutASelectedExcludeRegionNothingIsDeleted) {
    engine->SetRulesetup(kModuleWithThreeExcludes, 1);
    engine->SetCurModule(3);  // the detect region is selected
    engine->DelExcludeRegion("", 0);
    EXPECT_EQ(ExcludeCount(engine->CurrentModuleRecord()), 3);
    EXPECT_EQ(At(0)->CountShapes(kExcludeRegion), 3);
}

// Drawing the detect region anew drops the exclude regions too, in the record as well as in the
// container, and leaves one detect region armed for drawing.
TEST_F(EditingTest, ADetectRegionDrawnAgainStartsTheModuleEmpty) {
    engine->SetRulesetup(kModuleWithThreeExcludes, 1);
    engine->SetCurModule(3);
    engine->AddDetectionRegion("", 3);
    EXPECT_EQ(engine->CurrentPtzId(), 3);
    const int32_t index = engine->Resources().FindContainer("", 2, 3);
    ASSERT_GE(index, 0);
    CShapeContainer* module = At(index);
    EXPECT_EQ(module->CountShapes(kDetectRegion), 1);
    EXPECT_EQ(module->CountShapes(kExcludeRegion), 0);
    EXPECT_EQ(ExcludeCount(engine->CurrentModuleRecord()), 0);
    EXPECT_EQ(engine->Resources().CurrentContainer(), module);
    EXPECT_TRUE(engine->Resources().IsCurrentShapeDrawing());
}

// SelectRuleShape finds the rule by the first name and gives its shapes the second. SetCurName
// works on the current rule, hence the SetCurShape before it, and changes the record's name along
// with the shape's.
TEST_F(EditingTest, SelectingARuleShapeRenamesItsShapes) {
    engine->SetRulesetup(kThreeRules, 2);
    engine->SelectRuleShape("B", "B2");
    EXPECT_EQ(engine->Resources().CurrentContainer(), At(1));
    EXPECT_EQ(At(1)->FindShape(kRegionShape, 0)->Name(), "B2");
    ASSERT_TRUE(engine->SetCurShape("A"));
    engine->SetCurName("A2");
    EXPECT_EQ(NameOfRule(engine, 0), "A2");
    EXPECT_EQ(At(0)->FindShape(kLineShape, 0)->Name(), "A2");
}

// State 6 is the selected state. In contrast to SetCurShape, a name that is not found leaves the
// earlier selection alone, so "B" stays current.
TEST_F(EditingTest, SelectingARuleByNamePutsItsShapeInTheSelectedState) {
    engine->SetRulesetup(kThreeRules, 2);
    engine->SelectRule("B", -1);
    EXPECT_EQ(engine->Resources().CurrentContainer(), At(1));
    EXPECT_EQ(At(1)->GetCurrentState(), 6);
    engine->SelectRule("nobody", 0);
    EXPECT_EQ(engine->Resources().CurrentContainer(), At(1));
}

// Loading selects nothing, so GetLength falls back on the first container and, as a side effect,
// makes it the current one.
TEST_F(EditingTest, AMeasuredLengthGoesToTheFirstContainerWhenNoneIsCurrent) {
    engine->SetRulesetup(kThreeRules, 2);
    ASSERT_EQ(engine->Resources().CurrentContainer(), nullptr);
    engine->GetLength("12 m");
    EXPECT_EQ(engine->Resources().CurrentContainer(), At(0));
}

// A fence has two lines, up at index 0 and down at index 1, each named by the rule name plus a
// suffix. Renaming must rebuild both names.
TEST_F(EditingTest, AFenceIsRenamedWithItsUpAndDownTexts) {
    engine->SetRulesetup("[]", 2);
    ASSERT_EQ(engine->UpdateRuleShape("CrossFenceDetection", "F", 0, 0), 1);
    engine->SetCurShape("save");
    engine->SelectRuleShape("F", "G");
    EXPECT_EQ(At(0)->FindShape(kFenceLine, 0)->Name(), "GUpstairsLine");
    EXPECT_EQ(At(0)->FindShape(kFenceLine, 1)->Name(), "GDownstairsLine");
}

TEST_F(EditingTest, ALinePropertyReachesTheNamedLine) {
    engine->SetRulesetup(kThreeRules, 2);
    engine->SetLineProperty("A", 2, 0x7F123456, 1, "");
    EXPECT_EQ(At(0)->FindShape(kLineShape, 0)->LineStyle(), 2);
    engine->SetLineProperty("nobody", 3, 0, 1, "");
    EXPECT_EQ(At(0)->FindShape(kLineShape, 0)->LineStyle(), 2);
}

// The window's events, as the window fires them.
class LayerEventTest : public RecordsTest {
  protected:
    // Fires through the window's own event with the window's id, so the engine is reached by the
    // route it subscribed to and not by a direct call. The braces zero the fields not set here.
    // Type 3 is the double click, 4 a right press and 11 a key.
    void Fire(int32_t type, float x = 0.0f, float y = 0.0f, int16_t key = 0, int32_t value = 0) {
        _VIDEOLAYER_EVENT_PARAM event{};
        event.type = type;
        event.value = value;
        event.x = x;
        event.y = y;
        event.keyCode = key;
        window.mouseEvent.Fire(window.windowId, event);
    }

  public:
    // Public because tests form the pointer &LayerEventTest::Drop. Each TEST_F is a derived class,
    // and C++ does not let a derived class name a protected base member that way. Returning false
    // refuses the event.
    bool Drop(float, float) { return false; }
};

TEST_F(LayerEventTest, ADoubleClickWhileDrawingWithoutAnEvidenceBoxIsIgnored) {
    engine->SetRulesetup("[]", 2);
    ASSERT_EQ(engine->UpdateRuleShape("CrossLineDetection", "L1", 0, 0), 1);
    Fire(3);
    EXPECT_FALSE(engine->FullScreen());
    EXPECT_TRUE(window.fullScreenCalls.empty());
}

TEST_F(LayerEventTest, ADoubleClickFlipsFullScreenAndEscapeLeavesIt) {
    engine->SetRulesetup(kThreeRules, 2);
    window.videoWidth = 960.0f;
    window.videoHeight = 540.0f;
    Fire(3);
    EXPECT_TRUE(engine->FullScreen());
    EXPECT_EQ(window.fullScreenCalls, std::vector<bool>{true});
    // The shapes follow the new size: (100,100)-(8000,8000) on the grid.
    std::vector<Point> line;
    At(0)->FindShape(kLineShape, 0)->CopyPointsTo(line);
    // On a grid of 8192 steps, 8000 / 8192 x 960 = 937.5 and 8000 / 8192 x 540 = 527.3; the
    // tolerance of 1 leaves the rounding open.
    EXPECT_NEAR(line[1].x, 937, 1);
    EXPECT_NEAR(line[1].y, 527, 1);
    // Key 27 is Escape. Key 13, sent when full screen is already off, must not switch it on again,
    // so the window sees two calls in all.
    Fire(11, 0.0f, 0.0f, 27);
    EXPECT_FALSE(engine->FullScreen());
    EXPECT_EQ(window.fullScreenCalls, (std::vector<bool>{true, false}));
    Fire(11, 0.0f, 0.0f, 13);
    EXPECT_EQ(window.fullScreenCalls.size(), 2u);
}

// The filter refuses whatever it is asked about. The unchanged count shows that types 4 and 9 were
// stopped before the window was told, while the double click works in spite of the filter.
TEST_F(LayerEventTest, ARefusingMouseFilterDropsEveryKindButTheDoubleClick) {
    engine->SetRulesetup(kThreeRules, 2);
    engine->SetMouseFilter(MouseFilter::Bind<&LayerEventTest::Drop>(this));
    const int before = window.afterPointerEvents;
    Fire(4);
    Fire(9, 10.0f, 10.0f);
    EXPECT_EQ(window.afterPointerEvents, before);
    Fire(3);
    EXPECT_TRUE(engine->FullScreen());
}

// A second Init moves the engine to another window and another delegate, so the notices land in
// the local receiver. Fire cannot be used here, as it fires on the fixture's window.
TEST_F(LayerEventTest, ALeftPressSendsTheEventsSecondWordAsPressNotice) {
    std::vector<int32_t> notices;
    struct Receiver {
        std::vector<int32_t>* notices;
        bool Take(int type, const void* record, int) {
            if (type == kOutputPress) {
                notices->push_back(static_cast<const OutputPressRecord*>(record)->value);
            }
            return true;
        }
    } receiver{&notices};
    const OutputDelegate output = OutputDelegate::Bind<&Receiver::Take>(&receiver);
    EngineTest::FakeVideoWindow other;
    engine->Init(&other, &output);
    _VIDEOLAYER_EVENT_PARAM press{};
    press.type = 1;
    press.value = 77;
    press.x = 10.0f;
    press.y = 10.0f;
    other.mouseEvent.Fire(other.windowId, press);
    EXPECT_EQ(notices, std::vector<int32_t>{77});
}

// An event of type 0 must neither set a cursor nor notify the window. The right press posted the
// same way afterwards does notify it, which proves that the route works and the silence came from
// the event.
TEST_F(LayerEventTest, AnAllZeroPostedEventDoesNothing) {
    const size_t cursors = window.cursorKinds.size();
    const int after = window.afterPointerEvents;
    engine->PostLayerEvent(_VIDEOLAYER_EVENT_PARAM{});
    EXPECT_EQ(window.cursorKinds.size(), cursors);
    EXPECT_EQ(window.afterPointerEvents, after);
    _VIDEOLAYER_EVENT_PARAM rightPress{};
    rightPress.type = 4;
    engine->PostLayerEvent(rightPress);
    EXPECT_EQ(window.afterPointerEvents, after + 1);
    EXPECT_EQ(window.cursorKinds.back(), 1);
}

// Types 6 and 7 both track the pointer, but type 7 leaves the window's count alone. After two
// events the list of cursors holds a single 1, the plain kind.
TEST_F(LayerEventTest, PointerTrackingSetsThePlainCursorOnceAndOnlyKindSixTellsTheWindow) {
    const int after = window.afterPointerEvents;
    Fire(7, 5.0f, 5.0f);
    EXPECT_EQ(window.afterPointerEvents, after);
    Fire(6, 5.0f, 5.0f);
    EXPECT_EQ(window.afterPointerEvents, after + 1);
    // Unchanged cursor kinds are not set again.
    EXPECT_EQ(window.cursorKinds, std::vector<int>{1});
}

struct PointsCase {
    const char* key;
    std::vector<Point> points;
    const char* text;
};

class FormatPointsTest : public ::testing::TestWithParam<PointsCase> {};

// FormatPoints is static, so no engine is needed. In the case without points data() may be null,
// and the size of 0 must keep it from being read.
TEST_P(FormatPointsTest, Writes) {
    const PointsCase& c = GetParam();
    EXPECT_EQ(CRuledraw::FormatPoints(c.key, c.points.data(), static_cast<int32_t>(c.points.size())), c.text);
}

// The generator names each case by its number of points: 2Points, 1Points, 0Points. gtest requires
// unique names, so a further case needs an unused point count or another generator.
INSTANTIATE_TEST_SUITE_P(
    Rules, FormatPointsTest,
    ::testing::Values(PointsCase{"CheckedLength", {{1, 2}, {3, 4}}, R"({"CheckedLength":[[1,2],[3,4]]})"},
                      PointsCase{"K", {{-5, 8191}}, R"({"K":[[-5,8191]]})"}, PointsCase{"K", {}, R"({"K":[]})"}),
    [](const auto& info) { return std::to_string(info.param.points.size()) + "Points"; });

}  // namespace
