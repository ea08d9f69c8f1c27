// The analysis records through the real analysis library: configuration texts loaded and built
// into containers, the module table kept, and edits written back as named output texts.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/ModulePath.h"
#include "rules/engine/CRuledraw.h"
#include "rules/engine/CShapeContainer.h"
#include "rules/engine/OutputRecord.h"
#include "rules/engine/ScenekitBinding.h"
#include "rules/engine/tests/EngineFakes.h"
#include "rules/engine/tests/RecordsFixture.h"
#include "sdkshelf/scenekit/ScenekitApi.h"
#include "sdkshelf/scenekit/ScenekitSim.h"

namespace {

using namespace Ruledraw;
using namespace EngineTest;

// Containers keep the order of the table but skip the gate, so the crossing line (type 3) is
// container 0 and the region (type 5) container 1, while the gate still occupies record 1.
TEST_F(RecordsTest, RulesAreBuiltExceptGatesWhichKeepTheirRecord) {
    engine->SetRulesetup(kThreeRules, 2);
    ASSERT_EQ(Containers(), 2);
    EXPECT_EQ(At(0)->Type(), 3);
    EXPECT_EQ(At(1)->Type(), 5);
    EXPECT_EQ(engine->RuleCount(), 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(engine->RuleRecord(1) + ScenekitApi::Rule::kTypeName),
                 "TrafficGate");
    // The line (100,100)-(8000,8000) on the grid is in window pixels of the 1920 x 1080 video.
    std::vector<Point> line;
    At(0)->FindShape(kLineShape, 0)->CopyPointsTo(line);
    // A grid value becomes value / 8192 x size, rounded to the nearest pixel: 100 gives 23.4 and
    // 13.2, so (23, 13); 8000 gives 1875 and 1054.7, so (1875, 1055).
    EXPECT_EQ(line, (std::vector<Point>{{23, 13}, {1875, 1055}}));
}

// A load must not clear the old state before the library has accepted the new text. This holds
// across kinds as well: a refused module text leaves the rules standing, as the type 3 at the end
// shows.
TEST_F(RecordsTest, ARefusedLoadLeavesThePreviousShapes) {
    engine->SetRulesetup(kThreeRules, 2);
    Fail(ScenekitApi::kRuleCommand, true);
    engine->SetRulesetup(R"([{"Enable":true,"Name":"C","Type":"HeatMap","PtzPresetId":0}])", 2);
    EXPECT_EQ(Containers(), 2);
    EXPECT_EQ(engine->RuleCount(), 3);
    Fail(ScenekitApi::kModuleCommand, true);
    engine->SetRulesetup(kTwoModules, 1);
    EXPECT_EQ(Containers(), 2);
    EXPECT_EQ(At(0)->Type(), 3);
}

// Loaded with 9 instead of 1, the same text adds to what is there, so two loads of two modules
// give four containers. The ids 3 and 5 from the text are replaced by 0, in the record as well as
// in the container.
TEST_F(RecordsTest, ModulesReloadedAsTemplatesAppendEachTimeWithOwnerIdZero) {
    engine->SetRulesetup(kTwoModules, 9);
    engine->SetRulesetup(kTwoModules, 9);
    ASSERT_EQ(Containers(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(At(i)->Type(), 2);
        EXPECT_EQ(At(i)->OwnerId(), 0);
    }
    EXPECT_EQ(ModuleId(0), 0);
}

TEST_F(RecordsTest, AGlobalTextWithLanesAndParkingSpacesBuildsOnlyTheLanes) {
    engine->SetRulesetup(R"({"TrafficLane":[{"Id":1,"Number":7,"LeftLine":[[100,100],[100,8000]],)"
                         R"("RightLine":[[4000,100],[4000,8000]]}],)"
                         R"("ParkingSpace":[{"Number":2,"Name":"P","Area":[[1,1],[4000,1],[4000,4000]]}]})",
                         0);
    ASSERT_EQ(Containers(), 1);
    EXPECT_EQ(At(0)->Type(), 1);
    // The container id comes from the lane's "Number", 7, and not from its "Id", 1; the same
    // number ends the name below.
    EXPECT_EQ(At(0)->ContainerId(), 7);
    EXPECT_EQ(At(0)->FindShape(kLeftLane, 0)->Name(), "w_lane7");
}

// The last argument is the module id. Id 5 is already in the table at index 1, so it is selected;
// id 9 is not, so a zero-shape container is appended and the owner filter follows it. Both ways
// return 1, and the counts tell them apart.
TEST_F(RecordsTest, AddingAModuleSelectsAnExistingOneOrAppendsAnEmptyOne) {
    engine->SetRulesetup(kTwoModules, 1);
    ASSERT_EQ(Containers(), 2);
    EXPECT_EQ(engine->AddModule(0, 0, 0, 5), 1);
    EXPECT_EQ(engine->ModuleCount(), 2);
    EXPECT_EQ(engine->Resources().CurrentContainer(), At(1));
    EXPECT_EQ(engine->CurrentModuleRecord(), engine->ModuleRecord(1));

    EXPECT_EQ(engine->AddModule(0, 0, 0, 9), 1);
    EXPECT_EQ(engine->ModuleCount(), 3);
    ASSERT_EQ(Containers(), 3);
    EXPECT_EQ(At(2)->ShapeCount(), 0);
    EXPECT_EQ(At(2)->OwnerId(), 9);
    EXPECT_EQ(engine->Resources().OwnerFilter(), 9);
}

// The table holds 16 modules. The seventeenth is refused before a container is made, so records
// and containers stay equal in number.
TEST_F(RecordsTest, AFullModuleTableTakesNoMore) {
    for (int32_t id = 1; id <= 16; ++id) {
        ASSERT_EQ(engine->AddModule(0, 0, 0, id), 1);
    }
    EXPECT_EQ(engine->AddModule(0, 0, 0, 17), 0);
    EXPECT_EQ(engine->ModuleCount(), 16);
    EXPECT_EQ(Containers(), 16);
}

// Records are kept without gaps, so module 3 moves from index 2 to index 1. The place it left is
// compared byte by byte with zeros, and the containers must have closed up in the same way.
TEST_F(RecordsTest, DeletingTheMiddleModuleMovesTheThirdUpAndZeroesItsPlace) {
    engine->AddModule(0, 0, 0, 1);
    engine->AddModule(0, 0, 0, 2);
    engine->AddModule(0, 0, 0, 3);
    engine->DeleteModule(1, 2);
    EXPECT_EQ(engine->ModuleCount(), 2);
    EXPECT_EQ(ModuleId(1), 3);
    const std::vector<uint8_t> zero(ScenekitApi::kModuleRecordSize, 0);
    EXPECT_EQ(std::memcmp(engine->ModuleRecord(2), zero.data(), zero.size()), 0);
    EXPECT_EQ(Containers(), 2);
    EXPECT_EQ(At(1)->OwnerId(), 3);
}

// Removing the detect region leaves a one-time mark: the next write-back sends the fixed empty
// text, and the one after it packs the record as usual. Id 3 is already in the table, so AddModule
// selects it and appends nothing.
TEST_F(RecordsTest, AfterTheDetectRegionIsRemovedTheModuleIsSentEmptyOnce) {
    engine->SetRulesetup(kTwoModules, 1);
    engine->AddModule(0, 0, 0, 3);
    engine->DelDetectRegionShape();
    engine->AddModule(0, 0, 0, 3);
    engine->OutputShapeInfo(1, "", -1);
    engine->OutputShapeInfo(1, "", -1);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0],
              (std::pair<std::string, std::string>{"OutPutModuleRect", R"({"DetectRegion" : []})"}));
    EXPECT_EQ(texts[1].first, "OutPutModuleRect");
    EXPECT_NE(texts[1].second.find("\"Id\":3"), std::string::npos);
}

// The two kinds differ on refusal: a rule is still sent, with an empty text, while a global text
// is not sent at all. Once the refusals are lifted both go out, which makes three texts in all.
TEST_F(RecordsTest, ARefusedPackingSendsAnEmptyRuleAndNoGlobalText) {
    engine->SetRulesetup(R"({"MainDirection":[[100,100],[200,200]]})", 0);
    ASSERT_EQ(At(0)->Type(), 33);
    ASSERT_TRUE(engine->AppendRuleRecord("CrossLineDetection", "L2", 0, 0));
    // AppendRuleRecord fills the table alone; the container has to be built from the record in a
    // step of its own.
    engine->BuildRuleShapes(engine->CurrentRuleRecord());

    Fail(ScenekitApi::kRuleCommand, true);
    Fail(ScenekitApi::kGlobalCommand, true);
    engine->OutputShapeInfo(2, "", -1);
    engine->OutputShapeInfo(0, "", -1);
    EXPECT_EQ(texts, (Texts{{"OutPutShapeRect", ""}}));

    Fail(ScenekitApi::kRuleCommand, false);
    Fail(ScenekitApi::kGlobalCommand, false);
    engine->OutputShapeInfo(2, "", -1);
    engine->OutputShapeInfo(0, "", -1);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[1].second.find("\"Name\":\"L2\""), std::string::npos);
    EXPECT_EQ(texts[2].first, "OutPutGlobalInfo");
}

// Without a video size the module's regions cannot become grid points: nothing is sent.
TEST_F(RecordsTest, WithoutAVideoSizeTheWriteBackSendsNothing) {
    engine->SetRulesetup(kTwoModules, 1);
    engine->AddModule(0, 0, 0, 3);
    // The size is taken away after loading and selecting, so the write-back is the step that meets
    // the zero.
    window.videoWidth = 0.0f;
    window.videoHeight = 0.0f;
    engine->OutputShapeInfo(1, "", -1);
    EXPECT_TRUE(texts.empty());
}

}  // namespace

namespace {

// A rule drawn with the pointer from start to end: a new crossing line, pressed at a quarter of
// the video, released at the middle, finished by a right release.
TEST_F(RecordsTest, ANewRuleDrawnWithThePointerIsSentAsGridPoints) {
    engine->SetRulesetup("[]", 2);
    ASSERT_EQ(engine->UpdateRuleShape("CrossLineDetection", "L1", 0, 0), 1);
    ASSERT_TRUE(engine->Resources().IsCurrentShapeDrawing());
    engine->HandleLeftPress(480, 270);
    engine->HandleMove(960, 540);
    engine->HandleLeftRelease(960, 540);
    // The right release finishes the line and triggers the sending; no write-back is called for by
    // the test.
    engine->HandleRightRelease(960, 540);

    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].first, "OutPutShapeRect");
    // Read back by the analysis library itself.
    std::vector<uint8_t> table(ScenekitApi::kRuleTableSize, 0);
    int extra = 0;
    ASSERT_NE(ForwardParseData(ScenekitApi::kRuleCommand, texts[0].second.c_str(), table.data(),
                               ScenekitApi::kRuleTableSize, &extra),
              0);
    // The line's data starts 2448 bytes into the record, behind the 8 bytes that open the table.
    // It holds direction, point count and then points of 8 bytes each, which puts the second point
    // at offset 16.
    int32_t words[5] = {};
    std::memcpy(words, table.data() + 8 + 2448, sizeof(words));
    EXPECT_EQ(words[0], 0);  // direction
    EXPECT_EQ(words[1], 2);  // points
    // A quarter of the video is a quarter of the grid: 480 / 1920 x 8192 = 2048, and 270 / 1080 x
    // 8192 is 2048 too. The middle gives 4096.
    EXPECT_EQ((Point{words[2], words[3]}), (Point{2048, 2048}));
    int32_t second[2] = {};
    std::memcpy(second, table.data() + 8 + 2448 + 16, sizeof(second));
    EXPECT_EQ((Point{second[0], second[1]}), (Point{4096, 4096}));
}

// The same pointer steps as for a rule that is sent, but pixels cannot be divided by a size of
// zero to get grid points, so the finished line stays unsent.
TEST_F(RecordsTest, WithoutAVideoSizeADrawnRuleIsNotSent) {
    window.videoWidth = 0.0f;
    window.videoHeight = 0.0f;
    ASSERT_EQ(engine->UpdateRuleShape("CrossLineDetection", "L1", 0, 0), 1);
    engine->HandleLeftPress(480, 270);
    engine->HandleMove(960, 540);
    engine->HandleLeftRelease(960, 540);
    engine->HandleRightRelease(960, 540);
    EXPECT_TRUE(texts.empty());
}

// "NumberStatNew" is a name for the caller's side: the record stores the type "NumberStat" and
// tells the variant by an area shape of 1, and the container gets type 15.
TEST_F(RecordsTest, ANewCountingArrowRuleIsACountingAreaWithAnArrowRectangle) {
    ASSERT_EQ(engine->UpdateRuleShape("NumberStatNew", "N1", 0, 0), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(engine->CurrentRuleRecord() + ScenekitApi::Rule::kTypeName),
                 "NumberStat");
    int32_t areaShape = 0;
    std::memcpy(&areaShape, engine->CurrentRuleRecord() + ScenekitApi::Rule::kCountingAreaShape, 4);
    EXPECT_EQ(areaShape, 1);
    ASSERT_EQ(Containers(), 1);
    EXPECT_EQ(At(0)->Type(), 15);
    EXPECT_EQ(engine->Resources().CurrentContainer(), At(0));
}

TEST_F(RecordsTest, AnExistingRuleIsRebuiltEmptyAndArmed) {
    engine->SetRulesetup(kThreeRules, 2);
    ASSERT_EQ(engine->UpdateRuleShape("CrossLineDetection", "A", 1, 0), 0);  // no current rule record yet
    // Appending makes the new record current, which is what the refused call above lacked. The
    // repeated call then switches the current record to that of "A", discards the loaded points
    // and takes the direction 1 from its argument.
    ASSERT_TRUE(engine->AppendRuleRecord("CrossLineDetection", "Z", 0, 0));
    ASSERT_EQ(engine->UpdateRuleShape("CrossLineDetection", "A", 1, 0), 1);
    CShapeContainer* rebuilt = At(0);
    EXPECT_EQ(rebuilt->Type(), 3);
    EXPECT_EQ(rebuilt->FindShape(kLineShape, 0)->PointCount(), 0);
    EXPECT_EQ(rebuilt->FindShape(kLineShape, 0)->Direction(), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(engine->CurrentRuleRecord() + ScenekitApi::Rule::kName), "A");
}

// The table holds 200 rules. Appending builds no containers, so a count of 0 at the end also shows
// that the refused rule left none behind.
TEST_F(RecordsTest, AFullRuleTableTakesNoNewRule) {
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(engine->AppendRuleRecord("HeatMap", "H", 0, 0));
    }
    EXPECT_EQ(engine->UpdateRuleShape("CrossLineDetection", "New", 0, 0), 0);
    EXPECT_EQ(engine->RuleCount(), 200);
    EXPECT_EQ(Containers(), 0);
}

TEST_F(RecordsTest, ALaneRebuiltUnderTextAtSevenIsNamedTextSevenWithLaneNumberSeven) {
    std::vector<uint8_t> lane(ScenekitApi::Global::kLaneSize, 0);
    engine->Resources().BuildContainer(1, lane.data(), "w_lane1", 0, true);
    // A zeroed lane record has neither number nor name, so both come from the text: the part
    // behind "@" becomes the lane number 7, and the two parts joined become the name. Index 3,
    // where no container exists, is refused at the end.
    ASSERT_TRUE(engine->Resources().ReplaceContainer(0, 1, lane.data(), "w_lane@7", 0, true, -1));
    EXPECT_EQ(At(0)->ContainerId(), 7);
    EXPECT_EQ(At(0)->FindShape(kLeftLane, 0)->Name(), "w_lane7");
    EXPECT_EQ(At(0)->FindShape(kRightLane, 0)->Name(), "w_lane7");
    EXPECT_FALSE(engine->Resources().ReplaceContainer(3, 1, lane.data(), "x", 0, true, -1));
}

}  // namespace

namespace {

TEST_F(RecordsTest, RedrawingTheCurrentRuleEmptiesItsRecordAndArmsAnEmptyShape) {
    ASSERT_TRUE(engine->AppendRuleRecord("CrossLineDetection", "L1", 2, 0));
    // Points into the current record at the line's data: direction at 0, point count at 4, points
    // from 8. It is read again after the redraw to see the record itself emptied.
    uint8_t* part = engine->CurrentRuleRecord() + 2448;
    const int32_t two = 2;
    const Point points[2] = {{100, 100}, {4000, 4000}};
    std::memcpy(part + 4, &two, 4);
    std::memcpy(part + 8, points, sizeof(points));
    engine->BuildRuleShapes(engine->CurrentRuleRecord());
    ASSERT_EQ(At(0)->FindShape(kLineShape, 0)->PointCount(), 2);

    engine->ReDrawCurShape("CrossLineDetection", "L@1");
    // Starting from -5 makes sure that the zeros below were read from the record and are not left
    // over from initialisation.
    int32_t direction = -5;
    int32_t count = -5;
    std::memcpy(&direction, part, 4);
    std::memcpy(&count, part + 4, 4);
    EXPECT_EQ(direction, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(At(0)->FindShape(kLineShape, 0)->PointCount(), 0);
    EXPECT_EQ(At(0)->Type(), 3);
}

// The main direction lives in the global record and not in the rule table, so it is redrawn
// without a current rule record. Its container keeps type 33 and its line loses both points.
TEST_F(RecordsTest, RedrawingTheMainDirectionClearsItInTheGlobalRecord) {
    engine->SetRulesetup(R"({"MainDirection":[[100,100],[200,200]]})", 0);
    ASSERT_EQ(At(0)->FindShape(kLineShape, 0)->PointCount(), 2);
    engine->ReDrawCurShape("MainDirection", "OCX_MainDirection");
    int32_t count = -1;
    std::memcpy(&count, engine->GlobalRecord() + ScenekitApi::Global::kMainDirection, 4);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(At(0)->Type(), 33);
    EXPECT_EQ(At(0)->FindShape(kLineShape, 0)->PointCount(), 0);
}

// Loading a table makes no record current, so the redraw finds nothing to empty, and "A" keeps its
// two loaded points although the name matches.
TEST_F(RecordsTest, WithoutACurrentRuleRecordARuleIsNotRedrawn) {
    engine->SetRulesetup(kThreeRules, 2);
    engine->ReDrawCurShape("CrossLineDetection", "A");
    EXPECT_EQ(At(0)->FindShape(kLineShape, 0)->PointCount(), 2);
}

}  // namespace

namespace {

// The last argument, 2, becomes the owner filter; the lane number 7 is taken from the name.
TEST_F(RecordsTest, AGlobalLaneNamedTextAtSevenIsBuiltAsTextSevenWithLaneNumberSeven) {
    EXPECT_EQ(engine->SetGlobalShapes("TrafficLane", "w_lane@7", 0, 2), 1);
    ASSERT_EQ(Containers(), 1);
    EXPECT_EQ(At(0)->Type(), 1);
    EXPECT_EQ(At(0)->ContainerId(), 7);
    EXPECT_EQ(At(0)->FindShape(kLeftLane, 0)->Name(), "w_lane7");
    EXPECT_EQ(engine->Resources().OwnerFilter(), 2);
}

// There is one main direction, so the second call selects the existing container. It returns 1 as
// the first did, whereas an unknown kind returns 0 even with a name that exists.
TEST_F(RecordsTest, AnExistingMainDirectionIsSelectedNotAddedAgain) {
    EXPECT_EQ(engine->SetGlobalShapes("MainDirection", "OCX_MainDirection", 0, 0), 1);
    ASSERT_EQ(Containers(), 1);
    EXPECT_EQ(At(0)->Type(), 33);
    EXPECT_EQ(At(0)->GetCurrentState(), kArmed);
    EXPECT_EQ(engine->SetGlobalShapes("MainDirection", "OCX_MainDirection", 0, 0), 1);
    EXPECT_EQ(Containers(), 1);
    EXPECT_EQ(engine->Resources().CurrentContainer(), At(0));
    EXPECT_EQ(engine->SetGlobalShapes("Unknown", "OCX_MainDirection", 0, 0), 0);
}

}  // namespace
