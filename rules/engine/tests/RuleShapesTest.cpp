// Rules, modules and their shapes: a record part built into its container (grid points placed in
// the video) and the shapes written back into the part as grid points.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>

#include "platform/DebugOutput.h"
#include "rules/engine/CRuledraw.h"
#include "rules/engine/CShapeContainer.h"
#include "rules/engine/RuleShapeTables.h"
#include "rules/engine/tests/ShapeHost.h"
#include "sdkshelf/scenekit/ScenekitApi.h"

namespace {

using namespace Ruledraw;
using EngineTest::ShapeHost;

// Grid points and the pixels they land on in the host's 1920 x 1080 video.
constexpr Point kGridA{2048, 2048};
// A grid axis is divided into 8192 steps, so a pixel is grid × video size / 8192: 2048 × 1920 /
// 8192 = 480 and 2048 × 1080 / 8192 = 270. The four grid values chosen here land on whole pixels,
// which lets the tests compare points exactly.
constexpr Point kPixelA{480, 270};
constexpr Point kGridB{4096, 4096};
constexpr Point kPixelB{960, 540};
constexpr Point kGridC{2048, 4096};
constexpr Point kPixelC{480, 540};

// A zeroed rule record with a header and the points of one count/points pair of its part.
class RuleRecord {
  public:
    // The record starts zeroed, so a count or value that a test does not put in reads as 0. Byte 0
    // holds the enabled flag, and it is set even when both texts are empty. The copy limits of 255
    // and 127 leave a zero byte behind a name that fills its field.
    RuleRecord(const char* type, const char* name, int32_t presetId = 0, bool enable = true)
        : bytes_(ScenekitApi::kRuleRecordSize, 0) {
        bytes_[0] = enable ? 1 : 0;
        std::strncpy(reinterpret_cast<char*>(&bytes_[ScenekitApi::Rule::kName]), name, 255);
        std::strncpy(reinterpret_cast<char*>(&bytes_[ScenekitApi::Rule::kTypeName]), type, 127);
        Put(ScenekitApi::Rule::kPresetId, presetId);
    }
    // Copying bytes lets a value sit at whatever offset the layout gives, without an aligned
    // int32_t there. The offset must leave four bytes inside the record.
    void Put(int32_t offset, int32_t value) { std::memcpy(&bytes_[offset], &value, sizeof(value)); }
    int32_t Get(int32_t offset) const {
        int32_t value = 0;
        std::memcpy(&value, &bytes_[offset], sizeof(value));
        return value;
    }
    // The count and the points have separate offsets, but in the layouts used here the points
    // start four bytes after their count. Points beyond the new count keep their old bytes, and
    // the count tells a reader where to stop.
    void PutPoints(int32_t countOffset, int32_t pointsOffset, const std::vector<Point>& points) {
        Put(countOffset, static_cast<int32_t>(points.size()));
        std::memcpy(&bytes_[pointsOffset], points.data(), points.size() * sizeof(Point));
    }
    // The length comes from the record itself, so the count must be zero or one that fits the
    // points stored there. A zeroed record gives an empty list.
    std::vector<Point> GetPoints(int32_t countOffset, int32_t pointsOffset) const {
        std::vector<Point> points(static_cast<size_t>(Get(countOffset)));
        std::memcpy(points.data(), &bytes_[pointsOffset], points.size() * sizeof(Point));
        return points;
    }
    // The vector is not resized after construction, so this pointer, and a part address made by
    // adding an offset to it, stays valid as long as the record lives.
    uint8_t* data() { return bytes_.data(); }
    std::string TypeName() const {
        return reinterpret_cast<const char*>(&bytes_[ScenekitApi::Rule::kTypeName]);
    }

  private:
    std::vector<uint8_t> bytes_;
};

// A missing shape gives an empty list, so comparing it with expected points fails instead of
// dereferencing null. Several conditions below rely on this: they test the points first, and &&
// then skips the calls on the shape itself.
std::vector<Point> PointsOf(CShapeBase* shape) {
    std::vector<Point> points;
    if (shape != nullptr) {
        shape->CopyPointsTo(points);
    }
    return points;
}

// The engine of a host, its resources owned by it and sized to the host's video.
CRuledraw& ReadyEngine(ShapeHost& host) {
    // The owner has to be set before anything is built, because BuildContainer returns -1 without
    // one. Tests that build containers therefore start here instead of taking the engine straight
    // from the host.
    CRuledraw& engine = *host.Engine();
    engine.Resources().SetOwner(&engine);
    engine.Resources().SetWindowSize(1920.0f, 1080.0f, false);
    return engine;
}

// One build check: holds receives a new host and returns whether the built shapes are right. The
// name becomes part of the test's name, so it must be unique and consist of letters, digits or
// underscores.
struct BuildCase {
    const char* name;
    std::function<bool(ShapeHost&)> holds;
};

std::vector<BuildCase> BuildCases() {
    return {
        {"ACrossingLineTakesItsPointsAndDirectionFromItsPart",
         [](ShapeHost& host) {
             CRuledraw& engine = ReadyEngine(host);
             RuleRecord rule("CrossLineDetection", "L1", 3);
             // The part of this rule type starts at 2448 with the direction, followed by the point
             // count at 2452 and the points at 2456. The 2 put here must come back from the line's
             // Direction().
             rule.Put(2448, 2);
             rule.PutPoints(2452, 2456, {kGridA, kGridB});
             engine.BuildRuleShapes(rule.data());
             CShapeContainer* built = engine.Resources().ContainerAt(0);
             CShapeBase* line = built->FindShape(kLineShape, 0);
             // The preset id 3 given to the record's constructor comes back as the owner id of the
             // first shape. It equals the container type 3 by coincidence; the two values have
             // different sources.
             return built->Type() == 3 && PointsOf(line) == std::vector<Point>{kPixelA, kPixelB} &&
                    line->Direction() == 2 && line->Name() == "L1" && built->GetOwnerIdAt(0) == 3;
         }},
        {"AFenceNamesItsTwoLinesUpstairsAndDownstairs",
         [](ShapeHost& host) {
             CRuledraw& engine = ReadyEngine(host);
             RuleRecord rule("CrossFenceDetection", "F1");
             // This part holds one direction word and two lines. The first line's count is at 2900
             // and the second's at 2896 + 248 = 3144, which is 244 bytes further on. With 1 in the
             // direction word, the upstairs line gets 1 and the downstairs line gets -1.
             rule.Put(2896, 1);
             rule.PutPoints(2900, 2904, {kGridA, kGridB});
             rule.PutPoints(2896 + 248, 2896 + 252, {kGridC, kGridB});
             engine.BuildRuleShapes(rule.data());
             CShapeContainer* fence = engine.Resources().ContainerAt(0);
             // Both lines share one container, so one fence rule takes one container index. The
             // order within kFenceLine matters: slot 0 is the line read from 2900 and slot 1 the
             // line read from 3144.
             return engine.Resources().ContainerCount() == 1 && fence->Type() == 4 &&
                    fence->CountShapes(kFenceLine) == 2 &&
                    fence->FindShape(kFenceLine, 0)->Name() == "F1UpstairsLine" &&
                    fence->FindShape(kFenceLine, 1)->Name() == "F1DownstairsLine" &&
                    PointsOf(fence->FindShape(kFenceLine, 1)) == std::vector<Point>{kPixelC, kPixelB} &&
                    fence->FindShape(kFenceLine, 0)->Direction() == 1 &&
                    fence->FindShape(kFenceLine, 1)->Direction() == -1;
         }},
        {"ARetrogradeRuleNamedWithDirIsAnArrow",
         [](ShapeHost& host) {
             CRuledraw& engine = ReadyEngine(host);
             RuleRecord rule("RetrogradeDetection", "R_dir");
             // The arrow's points are read from the second count/points pair, at 6216 + 248 =
             // 6464, while the region case below uses the pair at 6216. The first pair stays zero
             // here, so reading the wrong one would give no points.
             rule.PutPoints(6216 + 248, 6216 + 252, {kGridA, kGridB});
             engine.BuildRuleShapes(rule.data());
             CShapeContainer* built = engine.Resources().ContainerAt(0);
             // No direction is put into the record, so the 3 comes from the build and not from the
             // part. Building the arrow also makes its container the current one.
             return built->Type() == 10 && PointsOf(built->FindShape(kFreeLine, 0)).size() == 2 &&
                    built->FindShape(kFreeLine, 0)->Direction() == 3 &&
                    engine.Resources().CurrentContainer() == built;
         }},
        {"ARetrogradeRuleWithoutDirIsARegion",
         [](ShapeHost& host) {
             CRuledraw& engine = ReadyEngine(host);
             RuleRecord rule("RetrogradeDetection", "R");
             // Same type text as the arrow case, but the name lacks "_dir", and that turns
             // container type 10 into type 9. The part starts directly with the point count at
             // 6216, with no direction word before it.
             rule.PutPoints(6216, 6220, {kGridA, kGridB, kGridC});
             engine.BuildRuleShapes(rule.data());
             CShapeContainer* built = engine.Resources().ContainerAt(0);
             return built->Type() == 9 && PointsOf(built->FindShape(kRegionShape, 0)).size() == 3;
         }},
        {"AnAbnormalVideoRuleAddsAnEmptyContainer",
         [](ShapeHost& host) {
             CRuledraw& engine = ReadyEngine(host);
             RuleRecord rule("VideoAbnormalDetection", "V");
             engine.BuildRuleShapes(rule.data());
             CShapeContainer* built = engine.Resources().ContainerAt(0);
             // The container still takes an index although it holds no shapes, so a caller must
             // not assume that a shape exists in each container.
             return engine.Resources().ContainerCount() == 1 && built->Type() == kEmptyContainer &&
                    built->ShapeCount() == 0;
         }},
        {"AnUnknownOrGateRuleBuildsNothing",
         [](ShapeHost& host) {
             CRuledraw& engine = ReadyEngine(host);
             RuleRecord gate("TrafficGate", "G");
             RuleRecord unknown("NoSuchRule", "U");
             // Both calls return without adding a container, so the number of containers can be
             // smaller than the number of rules built. A rule's position in a list is therefore
             // not by itself its container index.
             engine.BuildRuleShapes(gate.data());
             engine.BuildRuleShapes(unknown.data());
             return engine.Resources().ContainerCount() == 0;
         }},
        {"ADisabledRuleBuildsADisabledContainer",
         [](ShapeHost& host) {
             CRuledraw& engine = ReadyEngine(host);
             // The last argument clears byte 0 of the record. The rule is still built in full with
             // type 11, and the flag reaches the container through Enabled() instead of
             // suppressing the build.
             RuleRecord rule("HeatMap", "H", 0, false);
             rule.PutPoints(24952, 24956, {kGridA, kGridB, kGridC});
             engine.BuildRuleShapes(rule.data());
             return engine.Resources().ContainerAt(0)->Type() == 11 &&
                    !engine.Resources().ContainerAt(0)->Enabled();
         }},
        {"AStandingRuleBuildsTheShapeItsPartChooses",
         [](ShapeHost& host) {
             CRuledraw& engine = ReadyEngine(host);
             RuleRecord rule("ManStandDetection", "S");
             // The word at 29496 + 248 = 29744 chooses the shape, and 1 gives a region. The count
             // and points follow it at 29748 and 29752. The check for zero lines makes sure that
             // one shape is built and not both.
             rule.Put(29496 + 248, 1);
             rule.PutPoints(29496 + 252, 29496 + 256, {kGridA, kGridB, kGridC});
             engine.BuildRuleShapes(rule.data());
             CShapeContainer* built = engine.Resources().ContainerAt(0);
             return built->Type() == 53 && built->CountShapes(kRegionShape) == 1 &&
                    built->CountShapes(kLineShape) == 0;
         }},
        {"AModuleWithoutADetectRegionBuildsNoShapes",
         [](ShapeHost& host) {
             CRuledraw& engine = ReadyEngine(host);
             std::vector<uint8_t> module(ScenekitApi::kModuleRecordSize, 0);
             const int32_t three = 3;
             // Three exclude regions are announced while the detect region's count stays 0. The
             // exclude regions are limited by the detect region, so without it they are not built
             // either, whatever their count says.
             std::memcpy(&module[ScenekitApi::Module::kExcludeCount], &three, 4);
             const int32_t index = engine.Resources().BuildContainer(2, module.data(), "", 4, true);
             // The build still succeeds and returns index 0: a container without shapes is a valid
             // result and differs from the -1 of a failed build.
             return index == 0 && engine.Resources().ContainerAt(0)->ShapeCount() == 0;
         }},
        {"AModuleBuildsItsExcludeRegionsInsideItsDetectRegion",
         [](ShapeHost& host) {
             CRuledraw& engine = ReadyEngine(host);
             RuleRecord module("", "");  // only the bytes are used
             namespace M = ScenekitApi::Module;
             module.PutPoints(M::kDetectRegion, M::kDetectRegion + 4,
                              {{100, 100}, {8000, 100}, {8000, 8000}, {100, 8000}});
             module.Put(M::kExcludeCount, 2);
             module.PutPoints(M::kExcludeRegions, M::kExcludeRegions + 4,
                              {{1000, 1000}, {2000, 1000}, {2000, 2000}});
             // Each exclude region occupies 244 bytes, its count first. The second region
             // therefore has its count at +244 and its points at +248 from the start of the list.
             module.PutPoints(M::kExcludeRegions + 244, M::kExcludeRegions + 248,
                              {{3000, 3000}, {4000, 3000}, {4000, 4000}});
             engine.Resources().BuildContainer(2, module.data(), "M", 4, true);
             CShapeContainer* built = engine.Resources().ContainerAt(0);
             // The detect region cannot be edited and serves as the limit of the exclude regions.
             // Names count from 1, so the exclude region in slot 1 ends in ":2". Owner index 2 is
             // the last of three shapes, one detect and two exclude, and carries the 4 passed to
             // BuildContainer.
             return built->CountShapes(kExcludeRegion) == 2 &&
                    !built->FindShape(kDetectRegion, 0)->IsEditable() &&
                    built->FindShape(kExcludeRegion, 1)->LimitShape() == built->FindShape(kDetectRegion, 0) &&
                    built->FindShape(kExcludeRegion, 1)->Name() == "M:Exclude Region:2" &&
                    built->GetOwnerIdAt(2) == 4;
         }},
    };
}

class RuleShapesBuildTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(RuleShapesBuildTest, Holds) {
    // A host for each case keeps containers from carrying over, so every case can expect its first
    // container at index 0. The case reports one bool, so a failure shows the case's name and not
    // which condition was false.
    ShapeHost host;
    EXPECT_TRUE(GetParam().holds(host));
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleShapesBuildTest, ::testing::ValuesIn(BuildCases()),
                         [](const ::testing::TestParamInfo<BuildCase>& info) { return info.param.name; });

TEST(RuleShapesTest, WithoutAnOwnerNoContainerIsBuilt) {
    ShapeHost host;
    platform::DebugOutput::Capture capture;
    RuleRecord rule("CrossLineDetection", "L1");
    // ReadyEngine is left out on purpose here, so no owner is set. The rule's part is valid, which
    // leaves the missing owner as the reason for -1, for the absent container and for the single
    // debug text.
    EXPECT_EQ(host.Engine()->Resources().BuildContainer(3, rule.data() + 2448, "L1", 0, true), -1);
    EXPECT_EQ(host.Engine()->Resources().ContainerCount(), 0);
    EXPECT_EQ(capture.count("m_pParentPointer is NULL!\n"), 1u);
}

TEST(RuleShapesTest, ShapesGoBackIntoTheirPartAsGridPoints) {
    ShapeHost host;
    CRuledraw& engine = ReadyEngine(host);
    RuleRecord rule("CrossFenceDetection", "F1");
    rule.PutPoints(2900, 2904, {kGridA, kGridB});
    rule.PutPoints(2896 + 248, 2896 + 252, {kGridC, kGridB});
    engine.BuildRuleShapes(rule.data());

    // A second record with the same header but no points receives the result, so whatever it holds
    // afterwards came from the shapes. A point makes the full trip: grid 2048, 2048 becomes pixel
    // 480, 270 and then grid 2048, 2048 again.
    RuleRecord stored("CrossFenceDetection", "F1");
    engine.StoreRuleShapes(0, stored.data());
    EXPECT_EQ(stored.GetPoints(2900, 2904), (std::vector<Point>{kGridA, kGridB}));
    EXPECT_EQ(stored.GetPoints(2896 + 248, 2896 + 252), (std::vector<Point>{kGridC, kGridB}));
}

TEST(RuleShapesTest, ANewCountingArrowRuleIsStoredUnderItsCountingType) {
    ShapeHost host;
    CRuledraw& engine = ReadyEngine(host);
    RuleRecord rule("NumberStatNew", "N1");
    // Nothing has been built, so index 0 names no container. The type text is rewritten all the
    // same, which shows that the renaming does not depend on shapes being there to store.
    engine.StoreRuleShapes(0, rule.data());
    EXPECT_EQ(rule.TypeName(), "NumberStat");
}

// Without a video size the shapes cannot be turned into grid points: the part keeps what it held
// instead of receiving window pixels as grid values.
TEST(RuleShapesTest, WithoutAVideoSizeNothingIsWrittenBack) {
    ShapeHost host;
    CRuledraw& engine = ReadyEngine(host);
    RuleRecord rule("CrossLineDetection", "L1");
    rule.PutPoints(2452, 2456, {kGridA, kGridB});
    engine.BuildRuleShapes(rule.data());

    // The shapes are already placed in pixels, and the size is taken away only now. The store
    // fails because the video size is read at the time of storing and not remembered from the
    // build.
    host.Window().videoWidth = 0.0f;
    host.Window().videoHeight = 0.0f;
    RuleRecord stored("CrossLineDetection", "L1");
    // One point, different from the two that were drawn, makes an overwritten count or an
    // overwritten point visible. A store that skipped the size check could leave 480, 270 here as
    // if they were grid values.
    stored.PutPoints(2452, 2456, {kGridC});
    EXPECT_EQ(engine.Resources().StoreContainer(0, stored.data() + 2448), -1);
    EXPECT_EQ(stored.GetPoints(2452, 2456), std::vector<Point>{kGridC});
    // Index 5 lies past the single container and gives the same -1 as a missing video size, so the
    // return value does not tell a caller which of the two it was.
    EXPECT_EQ(engine.Resources().StoreContainer(5, stored.data() + 2448), -1);
}

// A two-point region of a type that keeps regions of three points or more is still converted.
TEST(RuleShapesTest, AShortRegionIsConvertedToo) {
    ShapeHost host;
    CRuledraw& engine = ReadyEngine(host);
    RuleRecord rule("HeatMap", "H");
    rule.PutPoints(24952, 24956, {kGridA, kGridB});
    engine.BuildRuleShapes(rule.data());
    RuleRecord stored("HeatMap", "H");
    engine.StoreRuleShapes(0, stored.data());
    // Had the conversion been skipped for this short region, the record would hold the pixels 480,
    // 270 and 960, 540 instead of the grid points compared here.
    EXPECT_EQ(stored.GetPoints(24952, 24956), (std::vector<Point>{kGridA, kGridB}));
}

TEST(RuleShapesTest, AModuleWritesBackItsDetectAndExcludeRegions) {
    ShapeHost host;
    CRuledraw& engine = ReadyEngine(host);
    namespace M = ScenekitApi::Module;
    RuleRecord module("", "");
    // 8191 is the last grid step of an axis. It must survive the trip through pixels unchanged,
    // without being rounded up to 8192 or down to 8190.
    const std::vector<Point> detect{{0, 0}, {8191, 0}, {8191, 8191}, {0, 8191}};
    const std::vector<Point> exclude{{2048, 2048}, {4096, 2048}, {4096, 4096}};
    module.PutPoints(M::kDetectRegion, M::kDetectRegion + 4, detect);
    module.Put(M::kExcludeCount, 1);
    module.PutPoints(M::kExcludeRegions, M::kExcludeRegions + 4, exclude);
    engine.Resources().BuildContainer(2, module.data(), "M", 4, true);

    RuleRecord stored("", "");
    // The exclude count is put in before storing, so this test does not check that the store
    // writes it. The point counts of both regions start at 0 and do come from the store.
    stored.Put(M::kExcludeCount, 1);
    EXPECT_EQ(engine.Resources().StoreContainer(0, stored.data()), 1);
    EXPECT_EQ(stored.GetPoints(M::kDetectRegion, M::kDetectRegion + 4), detect);
    EXPECT_EQ(stored.GetPoints(M::kExcludeRegions, M::kExcludeRegions + 4), exclude);
    // No track region was built, and its count stays 0, so a reader of the record finds none.
    EXPECT_EQ(stored.Get(M::kTrackRegion), 0);
}

}  // namespace

namespace {

namespace G = ScenekitApi::Global;

// A counting area drawn as an arrow rectangle keeps a parallelogram: its fourth corner is written
// back as P2 + P0 - P1.
TEST(RuleShapesTest, ACountingEntranceWithAnArrowRectangleStoresAParallelogram) {
    ShapeHost host;
    CRuledraw& engine = ReadyEngine(host);
    RuleRecord rule("NumberStat", "N1");
    // Start of the counting part. The tests use a text at its start, the area's count and points
    // at +136 and +140, and two words at +624 and +628 that help to choose the shape.
    const int32_t part = 7996;
    std::strcpy(reinterpret_cast<char*>(rule.data() + part), "Entrance");
    rule.Put(part + 628, 1);
    rule.Put(part + 624, 0);
    // The fourth corner is deliberately off: the rule gives P2 + P0 - P1 = (4096 + 2048 - 4096,
    // 4096 + 2048 - 2048) = (2048, 4096), while the record says y = 4000. Writing the given corner
    // back unchanged would fail the checks below.
    rule.PutPoints(part + 136, part + 140, {{2048, 2048}, {4096, 2048}, {4096, 4096}, {2048, 4000}});
    engine.BuildRuleShapes(rule.data());
    CShapeContainer* built = engine.Resources().ContainerAt(0);
    ASSERT_EQ(built->Type(), 15);
    ASSERT_NE(built->FindShape(kArrowRectShape, 0), nullptr);

    RuleRecord stored("NumberStat", "N1");
    engine.StoreRuleShapes(0, stored.data());
    const std::vector<Point> area = stored.GetPoints(part + 136, part + 140);
    ASSERT_EQ(area.size(), 4u);
    // The relation is checked on the stored grid values and must hold exactly, so the corner has
    // to follow from the other three as they are stored. Rounding it on its own could leave it one
    // step away.
    EXPECT_EQ(area[3].x, area[2].x + area[0].x - area[1].x);
    EXPECT_EQ(area[3].y, area[2].y + area[0].y - area[1].y);
    // The target record was given no text in its part, so "Entrance" is written by the store, from
    // what the container knows about itself.
    EXPECT_STREQ(reinterpret_cast<const char*>(stored.data() + part), "Entrance");
}

TEST(RuleShapesTest, ACountingRegionWithoutDirectionIsAPlainRegion) {
    ShapeHost host;
    CRuledraw& engine = ReadyEngine(host);
    RuleRecord rule("NumberStat", "N1");
    const int32_t part = 7996;
    // With -1 at this offset the area becomes a plain region, while the arrow rectangle test has 0
    // here and 1 at +628.
    rule.Put(part + 624, -1);
    rule.PutPoints(part + 136, part + 140, {kGridA, kGridB, kGridC});
    engine.BuildRuleShapes(rule.data());
    EXPECT_EQ(engine.Resources().ContainerAt(0)->CountShapes(kRegionShape), 1);

    RuleRecord stored("NumberStat", "N1");
    // The target gets -1 as well before storing, so both records describe an area without
    // direction. The text at the part's start is empty in both of them, and the store fills in
    // "Region".
    stored.Put(part + 624, -1);
    engine.StoreRuleShapes(0, stored.data());
    EXPECT_EQ(stored.GetPoints(part + 136, part + 140), (std::vector<Point>{kGridA, kGridB, kGridC}));
    EXPECT_STREQ(reinterpret_cast<const char*>(stored.data() + part), "Region");
}

TEST(RuleShapesTest, ALaneKeepsItsLinesStylesAndNumberThroughTheGlobalRecord) {
    ShapeHost host;
    CRuledraw& engine = ReadyEngine(host);
    RuleRecord laneRecord("", "");
    // These offsets are relative to one lane. The build takes a single lane's record, whereas the
    // store below writes into the global record, where the same offsets are added to kLanes.
    laneRecord.Put(G::kLaneNumber, 7);
    laneRecord.Put(G::kLaneLeftLineStyle, 2);
    laneRecord.Put(G::kLaneRightLineStyle, 1);
    laneRecord.PutPoints(G::kLaneLeftLine, G::kLaneLeftLine + 4, {kGridA, kGridC});
    laneRecord.PutPoints(G::kLaneRightLine, G::kLaneRightLine + 4, {kGridB, {4096, 8000}});
    engine.Resources().BuildContainer(1, laneRecord.data(), "Lane7", 0, true);
    CShapeContainer* lanes = engine.Resources().ContainerAt(0);
    // The lane number becomes the container id, and that is how it finds its way back into the
    // record. The line styles are kept per kind of lane line. No detect line was given, so none is
    // built.
    EXPECT_EQ(lanes->ContainerId(), 7);
    EXPECT_EQ(lanes->GetKindLineStyle(kLeftLane), 2);
    EXPECT_EQ(lanes->CountShapes(kLaneLine), 0);

    // Filling the record with 0xEE shows which fields are really written. The lane count has to be
    // set to 1 outright, and the missing detect line must be cleared, or its count would still
    // read 0xEEEEEEEE.
    std::vector<uint8_t> global(ScenekitApi::kGlobalRecordSize, 0xEE);
    ASSERT_EQ(engine.Resources().StoreContainer(0, global.data()), 1);
    const auto word = [&](int32_t offset) {
        int32_t value = 0;
        std::memcpy(&value, &global[offset], 4);
        return value;
    };
    EXPECT_EQ(word(G::kLaneCount), 1);
    EXPECT_EQ(word(G::kLanes + G::kLaneNumber), 7);
    EXPECT_EQ(word(G::kLanes + G::kLaneLeftLineStyle), 2);
    EXPECT_EQ(word(G::kLanes + G::kLaneRightLineStyle), 1);
    EXPECT_EQ(word(G::kLanes + G::kLaneLeftLine), 2);
    EXPECT_EQ(word(G::kLanes + G::kLaneLeftLine + 4), kGridA.x);
    EXPECT_EQ(word(G::kLanes + G::kLaneDetectLine), 0);  // no detect line: zeroed
    EXPECT_EQ(word(G::kLanes + G::kLaneDetectLine + 4), 0);
}

TEST(RuleShapesTest, ALaneNamedAsADetectLineBuildsOnlyIt) {
    ShapeHost host;
    CRuledraw& engine = ReadyEngine(host);
    RuleRecord laneRecord("", "");
    // Points are put in for the left line and none for the detect line, yet the name "L_line"
    // makes the build produce a single kLaneLine. The name outweighs the data, much as "_dir" does
    // for a retrograde rule.
    laneRecord.PutPoints(G::kLaneLeftLine, G::kLaneLeftLine + 4, {kGridA, kGridC});
    engine.Resources().BuildContainer(1, laneRecord.data(), "L_line", 0, true);
    CShapeContainer* lanes = engine.Resources().ContainerAt(0);
    EXPECT_EQ(lanes->ShapeCount(), 1);
    EXPECT_EQ(lanes->FindShape(kLaneLine, 0)->Name(), "L_line");
}

TEST(RuleShapesTest, ACalibrationSceneBuildsItsAreaAndRulersAndStoresThemBack) {
    ShapeHost host;
    CRuledraw& engine = ReadyEngine(host);
    RuleRecord scene("", "");
    scene.PutPoints(G::kSceneArea, G::kSceneArea + 4, {{0, 0}, {8191, 0}, {8191, 8191}, {0, 8191}});
    scene.Put(G::kSceneRulerCount, 2);
    const int32_t ruler0 = G::kSceneRulers;
    const int32_t ruler1 = G::kSceneRulers + G::kRulerSize;
    // A ruler has no point count: its two ends are four plain values, followed by the type text at
    // its own offset. Both tuples have the same type although the texts differ in length, because
    // deduction turns the literals into const char*, and the list needs one common type.
    for (const auto& [at, x1, y1, x2, y2, type] : {std::tuple{ruler0, 2048, 2048, 4096, 2048, "Horizontal"},
                                                   std::tuple{ruler1, 2048, 2048, 2048, 4096, "Vertical"}}) {
        scene.Put(at, x1);
        scene.Put(at + 4, y1);
        scene.Put(at + 8, x2);
        scene.Put(at + 12, y2);
        std::strcpy(reinterpret_cast<char*>(scene.data() + at + G::kRulerTypeName), type);
    }
    engine.Resources().BuildContainer(34, scene.data(), "Calibrate Region", 0, true);
    CShapeContainer* calibration = engine.Resources().ContainerAt(0);
    EXPECT_EQ(engine.Resources().CurrentContainer(), calibration);
    EXPECT_EQ(calibration->CountShapes(kHorizontalRuler), 1);
    EXPECT_EQ(calibration->CountShapes(kVerticalRuler), 1);
    // The ruler's kind comes from its type text. The names are kept in record order, one per
    // ruler, and the store relies on writing each ruler back to its own place in that order.
    EXPECT_EQ(engine.Resources().RulerNames(), (std::vector<std::string>{"Horizontal", "Vertical"}));
    EXPECT_EQ(calibration->FindShape(kCalibrateRegion, 0)->Name(), "Calibrate Region");

    RuleRecord stored("", "");
    ASSERT_EQ(engine.Resources().StoreContainer(0, stored.data()), 1);
    // The target's count was 0, so the 2 is written by the store. Offset +8 of the horizontal
    // ruler is its second x, and +12 of the vertical one its second y; each is the value that
    // differs between that ruler's ends.
    EXPECT_EQ(stored.Get(G::kSceneRulerCount), 2);
    EXPECT_EQ(stored.Get(ruler0 + 8), 4096);
    EXPECT_EQ(stored.Get(ruler1 + 12), 4096);
    EXPECT_STREQ(reinterpret_cast<const char*>(stored.data() + ruler1 + G::kRulerTypeName), "Vertical");
}

TEST(RuleShapesTest, AParkingSpaceWritesItsNameWithItsArea) {
    ShapeHost host;
    CRuledraw& engine = ReadyEngine(host);
    RuleRecord entry("", "");
    entry.PutPoints(G::kParkingArea, G::kParkingArea + 4, {kGridA, kGridB, kGridC});
    // The record itself holds no name. The name passed to the build is kept and written next to
    // the area, with its & unchanged.
    engine.Resources().BuildContainer(63, entry.data(), "P1&3", 0, true);
    RuleRecord stored("", "");
    ASSERT_EQ(engine.Resources().StoreContainer(0, stored.data()), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(stored.data() + G::kParkingName), "P1&3");
    EXPECT_EQ(stored.GetPoints(G::kParkingArea, G::kParkingArea + 4),
              (std::vector<Point>{kGridA, kGridB, kGridC}));
}

TEST(RuleShapesTest, ADetectLineGoesToTheFirstLaneOfTheGlobalRecord) {
    ShapeHost host;
    CRuledraw& engine = ReadyEngine(host);
    RuleRecord laneRecord("", "");
    laneRecord.PutPoints(G::kLaneDetectLine, G::kLaneDetectLine + 4, {kGridA, kGridB});
    // The build reads the line at its offset within a lane, while the store addresses the global
    // record. The line is placed in the first lane there, and the lane count is raised from 0 to 1
    // so that a reader finds it.
    engine.Resources().BuildContainer(46, laneRecord.data(), "D", 0, true);
    std::vector<uint8_t> global(ScenekitApi::kGlobalRecordSize, 0);
    ASSERT_EQ(engine.Resources().StoreContainer(0, global.data()), 1);
    int32_t laneCount = 0;
    int32_t points = 0;
    std::memcpy(&laneCount, &global[G::kLaneCount], 4);
    // This offset is a plain number and not a sum of the lane constants, so it would expose a
    // change in the layout that the constants alone would hide.
    std::memcpy(&points, &global[1060], 4);
    EXPECT_EQ(laneCount, 1);
    EXPECT_EQ(points, 2);
}

}  // namespace

namespace {

// A calibration container with its area and three rulers (one horizontal, two vertical).
class CalibrationRulerTest : public ::testing::Test {
  protected:
    // The engine reference is initialized from host, which works because host is declared before
    // it. Moving the members around would use the host before it is constructed.
    CalibrationRulerTest() : engine(ReadyEngine(host)) {
        RuleRecord scene("", "");
        scene.PutPoints(G::kSceneArea, G::kSceneArea + 4, {{0, 0}, {8191, 0}, {8191, 8191}, {0, 8191}});
        scene.Put(G::kSceneRulerCount, 3);
        const char* types[] = {"Horizontal", "Vertical", "Vertical"};
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t at = G::kSceneRulers + G::kRulerSize * i;
            // The rulers run from (1000, 1000) to (3000, 1000), from (2000, 1000) to (2000, 3000)
            // and from (3000, 1000) to (3000, 3000). The two vertical ones differ in x, so a test
            // can tell which of them is left after a deletion.
            scene.Put(at, 1000 + 1000 * i);
            scene.Put(at + 4, 1000);
            scene.Put(at + 8, 1000 + 1000 * i + (i == 0 ? 2000 : 0));
            scene.Put(at + 12, i == 0 ? 1000 : 3000);
            std::strcpy(reinterpret_cast<char*>(scene.data() + at + G::kRulerTypeName), types[i]);
        }
        engine.Resources().BuildContainer(34, scene.data(), "Calibrate Region", 0, true);
        calibration = engine.Resources().ContainerAt(0);
    }
    ShapeHost host;
    CRuledraw& engine;
    // The container belongs to the engine's resources. Removing the calibration area deletes it,
    // so tests that do so must not use this pointer afterwards.
    CShapeContainer* calibration = nullptr;
};

TEST_F(CalibrationRulerTest, AVerticalRulerBeyondTheListDeletesNothing) {
    // Slots count rulers of the named kind, so the two vertical rulers have slots 0 and 1. Slot 5
    // leaves all four shapes, the area and three rulers, and the name list untouched.
    // SetCalibrateAndRules still returns true, so its result does not say that something was
    // deleted.
    engine.Resources().DeleteCalibrationShapes("Vertical", 5);
    EXPECT_EQ(calibration->ShapeCount(), 4);
    EXPECT_EQ(engine.Resources().RulerNames().size(), 3u);
    EXPECT_TRUE(engine.SetCalibrateAndRules("Vertical", 5, 0));
    EXPECT_EQ(calibration->ShapeCount(), 4);
}

TEST_F(CalibrationRulerTest, ARulerRemovedBySlotGoesAndTheAreaRemovedTakesEveryContainer) {
    // A last argument of 0 removes, and 1 adds. The shape and its entry in the ruler names go
    // together; if one stayed behind, the names would no longer match the rulers.
    EXPECT_TRUE(engine.SetCalibrateAndRules("Vertical", 1, 0));
    EXPECT_EQ(calibration->CountShapes(kVerticalRuler), 1);
    EXPECT_EQ(engine.Resources().RulerNames().size(), 2u);
    // The extra line container has nothing to do with calibration. It is here to show that
    // removing the area clears every container and not just the calibration.
    engine.Resources().BuildContainer(3, nullptr, "L", 0, true);
    EXPECT_TRUE(engine.SetCalibrateAndRules("CalibrateArea", 0, 0));
    EXPECT_EQ(engine.Resources().ContainerCount(), 0);
}

TEST_F(CalibrationRulerTest, SelectingACalibrationNameMakesTheCalibrationCurrent) {
    engine.SelectRule("Vertical", 1);
    EXPECT_EQ(engine.Resources().CurrentContainer(), calibration);
    // Slot 1 is counted among the vertical rulers and not over the whole name list, where this
    // ruler stands third, after "Horizontal" and the first "Vertical".
    EXPECT_EQ(calibration->GetCurrentShape(), calibration->FindShape(kVerticalRuler, 1));
}

TEST_F(CalibrationRulerTest, TheVerticalRulerAtAnIndexAndTheFirstHorizontalOneAreDeleted) {
    std::vector<Point> second;
    // The points are copied before the deletion, because the slots close up afterwards: the ruler
    // from slot 1 is then found in slot 0, and its points are what identifies it.
    calibration->FindShape(kVerticalRuler, 1)->CopyPointsTo(second);
    engine.Resources().DeleteCalibrationShapes("Vertical", 0);
    EXPECT_EQ(calibration->CountShapes(kVerticalRuler), 1);
    std::vector<Point> left;
    calibration->FindShape(kVerticalRuler, 0)->CopyPointsTo(left);
    EXPECT_EQ(left, second);
    engine.Resources().DeleteCalibrationShapes("Horizontal", 0);
    EXPECT_EQ(calibration->CountShapes(kHorizontalRuler), 0);
    EXPECT_EQ(engine.Resources().RulerNames(), std::vector<std::string>{"Vertical"});
}

TEST_F(CalibrationRulerTest, RemovingTheAreaDeletesEveryContainer) {
    engine.Resources().BuildContainer(3, nullptr, "L", 0, true);
    engine.Resources().DeleteCalibrationShapes("CalibrateArea", 0);
    EXPECT_EQ(engine.Resources().ContainerCount(), 0);
    // The calibration was the current container, so the current pointer has to be reset with the
    // deletion, or it would refer to a container that is gone.
    EXPECT_EQ(engine.Resources().CurrentContainer(), nullptr);
    EXPECT_TRUE(engine.Resources().RulerNames().empty());
}

TEST_F(CalibrationRulerTest, ANewRulerIsAddedAndTheRulerToDrawIsArmed) {
    // The slot argument 0 does not place the new ruler: it is appended as the third vertical one,
    // in slot 2. It becomes the current shape and the state becomes kArmed, ready for the ruler to
    // be drawn.
    EXPECT_TRUE(engine.SetCalibrateAndRules("Vertical", 0, 1));
    EXPECT_EQ(calibration->CountShapes(kVerticalRuler), 3);
    EXPECT_EQ(engine.Resources().RulerNames().back(), "Vertical");
    EXPECT_EQ(engine.Resources().CurrentContainer(), calibration);
    EXPECT_EQ(calibration->GetCurrentShape(), calibration->FindShape(kVerticalRuler, 2));
    EXPECT_EQ(calibration->GetCurrentState(), kArmed);
}

}  // namespace
