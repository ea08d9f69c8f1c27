// The drawing resources: the container list drawn every frame, the pointer routed to the container
// being edited, the reports asked of the owner after a release, and the engine's pointer handlers
// that clamp a position into the video first.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "rules/engine/CIvsResource.h"
#include "rules/engine/CShapeContainer.h"
#include "rules/engine/tests/RecordingOwner.h"
#include "rules/engine/tests/ShapeHost.h"

namespace {

using namespace Ruledraw;
using EngineTest::CallsOf;
using EngineTest::DrawCall;
using EngineTest::FakeVideoWindow;
using EngineTest::RecordingDrawContext;
using EngineTest::RecordingOwner;
using EngineTest::ShapeHost;
using Calls = std::vector<std::string>;

// Drives CIvsResource with scripted presses, moves and releases and compares the calls that a
// recording owner collects. The fixtures build on ResourcesTest, which sets up the window, the
// owner and the resources; a test appends containers, makes one current and then sends events,
// since pointer events go to the current container. Frames are checked through the labels a
// recording context collects, once with a second thread drawing. The last tests go through
// CRuledraw's own handlers to check clamping, size queries and the cursor.
std::vector<Point> Square(int32_t x, int32_t y, int32_t side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// Resources over a 400 x 300 video with a recording owner; the host's engine is the text source of
// the containers.
class ResourcesTest : public ::testing::Test {
  protected:
    // Without the owner no report would reach owner.Calls(), and without the draw flag Draw would
    // produce no labels, so both are set before a test body runs.
    ResourcesTest() : resources(&window) {
        resources.SetOwner(&owner);
        resources.SetDrawFlag(true);
        resources.SetWindowSize(400.0f, 300.0f, false);
    }

    // The returned pointer is only for reaching into the container; the fixture does not delete
    // it, and it must not be used after DeleteContainer has taken its index.
    CShapeContainer* AddContainer(int32_t type) {
        auto* container = new CShapeContainer(type, 0, 0, host.Engine());
        resources.AppendContainer(container);
        return container;
    }
    // A container of the type holding one shape of the kind, with a window.
    CShapeContainer* ContainerWith(int32_t type, int32_t kind, int32_t pointLimit,
                                   const std::vector<Point>& points) {
        CShapeContainer* container = AddContainer(type);
        // An empty list goes in as a null pointer with count 0, the form the tests use for a shape
        // still to be drawn. data() of an empty vector is not guaranteed to be null, so it is not
        // passed on.
        container->CreateShape(kind, pointLimit, points.empty() ? nullptr : points.data(),
                               static_cast<int32_t>(points.size()));
        // The rectangle has the same 400 x 300 as the resources' window size, so shape points and
        // pointer positions refer to the same area.
        container->SetWindowRect(0, 0, 400, 300, false);
        return container;
    }
    // Plays a whole gesture: press at the first point, then a move and a release at the second. It
    // includes a move, so tests of a release alone, or of one on the press point, send their
    // events themselves.
    void Release(Point from, Point to) {
        resources.OnLButtonDown(0, from.x, from.y);
        resources.OnMouseMove(0, to.x, to.y);
        resources.OnLButtonUp(0, to.x, to.y);
    }

    // The declaration order matters: resources is built last, from the window's address, and
    // destroyed first, while the window, the owner and the engine its containers point to still
    // exist.
    ShapeHost host;
    FakeVideoWindow window;
    RecordingOwner owner;
    CIvsResource resources;
};

// Press and release both hit (50, 60), so no OutputRuleRect comes first; a line really drawn in
// type 29 gives both calls, as the ManualEvidence row of FinishedDrawingReportTest expects. The
// whole list is compared, so an extra report fails too. PointerClampTest builds on this
// difference.
TEST_F(ResourcesTest, AReleaseOnThePressPointOfManualEvidenceOnlyAddsTheEvidenceAgain) {
    resources.SetCurrentContainer(AddContainer(29));
    resources.OnLButtonDown(0, 50, 60);
    resources.OnLButtonUp(0, 50, 60);
    EXPECT_EQ(owner.Calls(), Calls{"AddSingleShape(MannualEvidence,29,0,1)"});
}

TEST_F(ResourcesTest, AFenceDrawsItsSecondLineAfterTheFirstAndRestartsAtTheFirst) {
    CShapeContainer* fence = AddContainer(kFenceContainer);
    // Both lines have a limit of two points and start without any, so one drag is enough to
    // complete a line.
    fence->CreateShape(kFenceLine, 2, nullptr, 0);
    fence->CreateShape(kFenceLine, 2, nullptr, 0);
    fence->SetWindowRect(0, 0, 400, 300, false);
    resources.SetCurrentContainer(fence);
    resources.RestartCurrentShape();  // arms the first line
    ASSERT_EQ(fence->GetCurrentShape(), fence->FindShape(kFenceLine, 0));

    Release({100, 100}, {200, 100});
    EXPECT_EQ(fence->FindShape(kFenceLine, 0)->PointCount(), 2);
    EXPECT_EQ(fence->GetCurrentShape(), fence->FindShape(kFenceLine, 1));
    EXPECT_EQ(fence->GetCurrentState(), kArmed);

    resources.RestartCurrentShape();
    EXPECT_EQ(fence->GetCurrentShape(), fence->FindShape(kFenceLine, 0));
    EXPECT_EQ(fence->GetCurrentState(), kArmed);
}

// One row for both report suites. The name becomes the test's suffix, so it must be unique within
// its suite and hold only letters, digits or underscores. The finished-drawing suite draws a plain
// line in each case and ignores the kind, which its rows give as 0.
struct ReportCase {
    const char* name;
    int32_t type;
    int32_t kind;
    Calls expected;
};

// A shape moved (state 6 at the release) reports the record the move changed.
class MovedShapeReportTest : public ResourcesTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(MovedShapeReportTest, ReportsTheRecordOfTheContainer) {
    const ReportCase& c = GetParam();
    CShapeContainer* container = ContainerWith(c.type, c.kind, 20, Square(100, 100, 50));
    // The name S makes it visible which reports carry the shape's name: the lane expects
    // OutputShapeInfo(0,S,1), the module an empty name.
    container->AssignNames("S", c.kind, 0, 0);
    container->SelectShape(c.kind, 0);
    // The state is set directly instead of by a press on the shape, so the result does not depend
    // on hit testing.
    container->SetShapeState(kSelected, -1, "");
    resources.SetCurrentContainer(container);
    // No press or move comes before this release, so the expected calls come from the release
    // alone.
    resources.OnLButtonUp(0, 120, 120);
    EXPECT_EQ(owner.Calls(), c.expected);
}

// The first number follows the container type: 0 for lane, detect line and parking space, 1 for
// the module, 4 for calibration and 2 for type 3. Only the rows with 0 expect the name and the
// container type; the other OutputShapeInfo rows expect an empty name and -1. Type 29 asks for its
// rectangle instead.
INSTANTIATE_TEST_SUITE_P(
    Rules, MovedShapeReportTest,
    ::testing::Values(ReportCase{"Module", 2, kDetectRegion, {"OutputShapeInfo(1,,-1)"}},
                      ReportCase{"Lane", 1, kRightLane, {"OutputShapeInfo(0,S,1)"}},
                      ReportCase{"DetectLine", 46, kLaneLine, {"OutputShapeInfo(0,S,46)"}},
                      ReportCase{"Calibration", 34, kCalibrateRegion, {"OutputShapeInfo(4,,-1)"}},
                      ReportCase{"ParkingSpace", 63, kRegionShape, {"OutputShapeInfo(0,S,63)"}},
                      ReportCase{"ManualEvidence", 29, kRectShape, {"OutputRuleRect(MannualEvidence,29)"}},
                      ReportCase{"Rule", 3, kLineShape, {"OutputShapeInfo(2,,-1)"}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

// A two-point line drawn to its end reports what a finished drawing of the container changes.
class FinishedDrawingReportTest : public ResourcesTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(FinishedDrawingReportTest, ReportsTheRecordOfTheContainer) {
    const ReportCase& c = GetParam();
    CShapeContainer* container = ContainerWith(c.type, kLineShape, 2, {});
    // The container must be current before the restart, because RestartCurrentShape takes no
    // container and arms the shape of the current one.
    resources.SetCurrentContainer(container);
    resources.RestartCurrentShape();
    Release({100, 100}, {200, 150});
    // Stops the case if the line was not completed; otherwise the comparison below would judge the
    // reports of a drawing still under way.
    ASSERT_EQ(container->GetCurrentState(), kComplete);
    EXPECT_EQ(owner.Calls(), c.expected);
}

// No names are assigned here, so the parking space expects an empty name beside its 63. The single
// OutputFilterInfo matches the single move of the drag, so the release of a filter adds nothing.
// For type 29 the order counts: the rectangle is reported before the next evidence is added.
INSTANTIATE_TEST_SUITE_P(
    Rules, FinishedDrawingReportTest,
    ::testing::Values(ReportCase{"Module", 2, 0, {"OutputShapeInfo(1,,-1)"}},
                      ReportCase{"MainDirection", 33, 0, {"OutputShapeInfo(0,,-1)"}},
                      ReportCase{"Calibration", 34, 0, {"OutputShapeInfo(4,,-1)"}},
                      ReportCase{
                          "ManualEvidence",
                          29,
                          0,
                          {"OutputRuleRect(MannualEvidence,29)", "AddSingleShape(MannualEvidence,29,0,1)"}},
                      ReportCase{"LineShape", 60, 0, {"OutputShapeInfo(7,,60)"}},
                      ReportCase{"FilterReportsOnlyWhileMoving", 31, 0, {"OutputFilterInfo"}},
                      ReportCase{"ParkingSpaceAsWhenMoved", 63, 0, {"OutputShapeInfo(0,,63)"}},
                      ReportCase{"Rule", 3, 0, {"OutputShapeInfo(2,,-1)"}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

TEST_F(ResourcesTest, WithoutAnOwnerAReleaseReportsNothingAndDoesNotFail) {
    CShapeContainer* container = ContainerWith(3, kLineShape, 2, {});
    // Detaches the recorder after the fixture attached it. It stays alive, so a report sent
    // through a stale pointer would show up in its list instead of passing unnoticed.
    resources.SetOwner(nullptr);
    resources.SetCurrentContainer(container);
    resources.RestartCurrentShape();
    Release({100, 100}, {200, 150});
    resources.OnRButtonUp(0, 200, 150);
    EXPECT_TRUE(owner.Calls().empty());
}

// A module with a detect region and one exclude region inside it.
class ModuleRightReleaseTest : public ResourcesTest {
  protected:
    // The detect region covers 50 to 250 on both axes and the exclude region 60 to 100. So (80,
    // 80) lies in both, (200, 200) only in the detect region and (350, 280) in neither; the three
    // tests below rely on these positions.
    ModuleRightReleaseTest() {
        module = AddContainer(2);
        // The temporary vector lives only until the end of this statement, so CreateShape has to
        // take the points during the call.
        module->CreateShape(kDetectRegion, 20, Square(50, 50, 200).data(), 4);
        module->CreateShape(kExcludeRegion, 20, Square(60, 60, 40).data(), 4);
        module->SetWindowRect(0, 0, 400, 300, false);
        resources.SetCurrentContainer(module);
        // The 7 comes back in AddDetectionRegion(,7), which shows that a restarted region gets the
        // resources' filter id and not a default.
        resources.SetOwnerFilter(7);
    }
    // Selects a region without a click, so the right release is the only pointer event in these
    // tests.
    void Select(int32_t kind) {
        module->SelectShape(kind, 0);
        module->SetShapeState(kSelected, -1, "");
    }
    CShapeContainer* module = nullptr;
};

// The point also lies in the detect region, so it is the selection that decides which region goes.
// The deletion must come before the report, or the module would be reported with the region still
// in it.
TEST_F(ModuleRightReleaseTest, OverTheSelectedExcludeRegionItIsDeletedAndTheModuleReported) {
    Select(kExcludeRegion);
    resources.OnRButtonUp(0, 80, 80);
    EXPECT_EQ(owner.Calls(), (Calls{"DelExcludeRegion(,0)", "OutputShapeInfo(1,,-1)"}));
}

// The point is outside the exclude region. The order is fixed: the old region goes, the new one is
// added, and only then is the module reported.
TEST_F(ModuleRightReleaseTest, OverTheSelectedDetectRegionANewOneIsStartedForTheCurrentPtzId) {
    Select(kDetectRegion);
    resources.OnRButtonUp(0, 200, 200);
    EXPECT_EQ(owner.Calls(),
              (Calls{"DelDetectRegionShape", "AddDetectionRegion(,7)", "OutputShapeInfo(1,,-1)"}));
}

// A selection alone deletes nothing; the release must also lie over the selected region. The
// module report comes in either case.
TEST_F(ModuleRightReleaseTest, AwayFromTheSelectedRegionOnlyTheModuleIsReported) {
    Select(kExcludeRegion);
    resources.OnRButtonUp(0, 350, 280);
    EXPECT_EQ(owner.Calls(), Calls{"OutputShapeInfo(1,,-1)"});
}

// Each container holds one region named after it, so the labels drawn show which containers a
// frame drew, in order.
class FrameTest : public ResourcesTest {
  protected:
    CShapeContainer* Named(int32_t type, const std::string& name) {
        CShapeContainer* container = ContainerWith(type, kRegionShape, 20, Square(20, 20, 40));
        container->AssignNames(name, kRegionShape, 0, 0);
        return container;
    }
    // Draws one frame into a fresh context and keeps the label texts in call order, so a container
    // drawn twice appears twice and one left out is missing.
    std::vector<std::string> DrawnLabels() {
        RecordingDrawContext context;
        resources.Draw(&context);
        std::vector<std::string> labels;
        for (const DrawCall& call : CallsOf(context.calls, "DrawShapeLabel")) {
            labels.push_back(call.text);
        }
        return labels;
    }
};

// The list runs A, OtherFilter, Filter, Saved, OtherPtz, Disabled, B. The first frame skips both
// filters, the container with another owner id and the disabled one, which leaves A, Saved, B; the
// edited filter and the saved container then follow, so Saved appears twice.
TEST_F(FrameTest, WhileAFilterIsEditedItAndTheSavedContainerAreDrawnAfterTheList) {
    Named(3, "A");
    Named(kFilterContainer, "OtherFilter");
    CShapeContainer* filter = Named(kFilterContainer, "Filter");
    CShapeContainer* saved = Named(3, "Saved");
    // The resources' owner filter is left as constructed in this test, and an owner id of 1 is
    // enough to keep the container out of the frame.
    Named(5, "OtherPtz")->SetOwnerId(1, -1, 0);
    Named(5, "Disabled")->SetEnabled(false);
    Named(5, "B");
    resources.SetCurrentContainer(filter);
    resources.SetSavedContainer(saved);

    EXPECT_EQ(DrawnLabels(), (std::vector<std::string>{"A", "Saved", "B", "Filter", "Saved"}));
    // Checked before the second frame, so the 1 stands for a single Draw call.
    EXPECT_EQ(owner.limitMessages, 1);

    // The double filter brings both filters into the list pass, while the closing pair stays.
    // Filter is now drawn twice as well, which makes seven labels instead of five.
    resources.SetDoubleFilter(true);
    EXPECT_EQ(DrawnLabels(),
              (std::vector<std::string>{"A", "OtherFilter", "Filter", "Saved", "B", "Filter", "Saved"}));
}

TEST_F(FrameTest, AnEmptyEntryEndsTheFrameThere) {
    Named(3, "A");
    // The null entry takes index 1, between A and B. It ends more than the list pass: B is
    // missing, and so are the edited filter and the limit message that would otherwise follow.
    resources.AppendContainer(nullptr);
    Named(3, "B");
    resources.SetCurrentContainer(Named(kFilterContainer, "Filter"));
    EXPECT_EQ(DrawnLabels(), std::vector<std::string>{"A"});
    EXPECT_EQ(owner.limitMessages, 0);
}

TEST_F(FrameTest, NothingIsDrawnWithTheDrawFlagOff) {
    Named(3, "A");
    resources.SetDrawFlag(false);
    EXPECT_TRUE(DrawnLabels().empty());
    // The flag holds back the limit message along with the containers.
    EXPECT_EQ(owner.limitMessages, 0);
}

// The editing thread appends and deletes containers (and the shapes in them) while frames are
// drawn on another thread: no frame sees a half-changed list.
TEST_F(FrameTest, ContainersComeAndGoBesideTheDrawingLoop) {
    Named(3, "Kept");
    // Both values are shared between the two threads, so they are atomic; with plain variables the
    // waiting loops would be data races.
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::thread drawing([&] {
        while (!done) {
            // Each frame gets its own context, so the resources and their containers are the only
            // drawing state the threads share.
            RecordingDrawContext context;
            resources.Draw(&context);
            ++frames;
        }
    });
    for (int i = 0; i < 300; ++i) {
        CShapeContainer* container = Named(5, "Passing");
        container->CreateShape(kLineShape, 20, Square(30, 30, 10).data(), 2);
        // Removes the named region while a frame may be running, so the test covers changes to a
        // container's shapes as well as to the list.
        container->RemoveShape(kRegionShape, 0);
        // Even rounds delete the container while it is current and odd rounds while none is, so
        // both ways through the deletion run beside the drawing.
        if (i % 2 == 0) {
            resources.SetCurrentContainer(container);
        }
        // Kept stays at index 0 and each round removes what it added, so the passing container is
        // at index 1 every time.
        resources.DeleteContainer(1);
        // Holds the editing back until at least i / 10 frames are done, 29 by round 299. Without
        // it all rounds could finish before the drawing thread had started.
        while (frames < i / 10) {
            std::this_thread::yield();
        }
    }
    // Must come before the join, because the drawing loop ends only on this flag.
    done = true;
    drawing.join();
    EXPECT_EQ(resources.ContainerCount(), 1);
    EXPECT_EQ(resources.CurrentContainer(), nullptr);  // a deleted container is no longer current
}

struct CursorCase {
    const char* name;
    int32_t state;
    Point probe;  // a HitTest there sets the grabbed handle
    int32_t expected;
};

class CursorKindTest : public ResourcesTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorKindTest, FollowsTheGrabOfTheCurrentShape) {
    const CursorCase& c = GetParam();
    CShapeContainer* container = ContainerWith(3, kRegionShape, 20, Square(100, 100, 100));
    // HitTest leaves the grabbed handle behind in the shape, and the state set next decides with
    // it which cursor is shown. The shape just created is already current, so no SelectShape is
    // needed.
    container->GetCurrentShape()->HitTest(c.probe.x, c.probe.y);
    container->SetShapeState(c.state, -1, "");
    resources.SetCurrentContainer(container);
    EXPECT_EQ(resources.GetCursorKind(), c.expected);
}

// The square spans 100 to 200, so (150, 100) is the middle of an edge and (200, 200) a corner. For
// a selected shape the edge gives 4 and the corner 1. In the other states the grab does not
// decide: a moving ruler gives 4 even at a corner, and a drawing gives 1 even on an edge.
INSTANTIATE_TEST_SUITE_P(Rules, CursorKindTest,
                         ::testing::Values(CursorCase{"GrabbedWhole", kSelected, {150, 100}, 4},
                                           CursorCase{"VertexDragged", kSelected, {200, 200}, 1},
                                           CursorCase{"RulerEnd", kRulerEndMoving, {150, 100}, 2},
                                           CursorCase{"RulerMoved", kRulerMoving, {200, 200}, 4},
                                           CursorCase{"Drawing", kDrawing, {150, 100}, 1}),
                         [](const ::testing::TestParamInfo<CursorCase>& info) { return info.param.name; });

TEST_F(ResourcesTest, WithoutACurrentContainerTheCursorIsPlainAndQueriesAnswerTheirDefaults) {
    AddContainer(2);
    EXPECT_EQ(resources.GetCursorKind(), 1);
    EXPECT_EQ(resources.SelectedExcludeNumber(), -1);
    // The list has one container, at index 0, so -1 and 1 are the indexes just outside it. A
    // missing container answers -1, while an existing one without such a shape answers 0, so
    // callers can tell the two apart.
    EXPECT_EQ(resources.CountContainerShapes(-1, kExcludeRegion), -1);
    EXPECT_EQ(resources.CountContainerShapes(1, kExcludeRegion), -1);
    EXPECT_EQ(resources.CountContainerShapes(0, kExcludeRegion), 0);
    EXPECT_EQ(resources.GetContainerType(1), -1);
    EXPECT_EQ(resources.GetContainerType(0), 2);
    EXPECT_EQ(resources.FindShapeInContainer(4, "x"), 0);
    int32_t state = 0;
    int32_t kind = 0;
    EXPECT_EQ(resources.GetCurrentShapeInfo(&state, &kind), -1);
    EXPECT_FALSE(resources.IsCurrentShapeDrawing());
}

TEST_F(ResourcesTest, OnlyTheListedPairsOfContainerTypeAndKindAreRemoved) {
    CShapeContainer* module = AddContainer(2);
    module->CreateShape(kDetectRegion, 20, Square(50, 50, 200).data(), 4);
    module->CreateShape(kExcludeRegion, 20, Square(60, 60, 40).data(), 4);
    // True does not mean that a shape was removed: the detect region stays and is still counted
    // below. False is the answer for index 3, which has no container.
    EXPECT_TRUE(resources.RemoveContainerShape(0, kDetectRegion, 0));
    EXPECT_EQ(module->CountShapes(kDetectRegion), 1);
    EXPECT_TRUE(resources.RemoveContainerShape(0, kExcludeRegion, 0));
    EXPECT_EQ(module->CountShapes(kExcludeRegion), 0);
    EXPECT_FALSE(resources.RemoveContainerShape(3, kExcludeRegion, 0));
}

TEST_F(ResourcesTest, LeavingAFilterReturnsToTheSavedContainer) {
    CShapeContainer* crossing = AddContainer(3);
    CShapeContainer* filter = AddContainer(kFilterContainer);
    resources.SetCurrentContainer(crossing);
    // Nothing is saved yet and the current container is no filter, so there is nothing to go back
    // to.
    EXPECT_FALSE(resources.RestoreSavedContainer());
    resources.SetCurrentContainer(filter);
    resources.SetSavedContainer(crossing);
    EXPECT_TRUE(resources.RestoreSavedContainer());
    EXPECT_EQ(resources.CurrentContainer(), crossing);
    // The saved entry is used up by the return, so the crossing is now held as current only.
    EXPECT_EQ(resources.SavedContainer(), nullptr);
}

TEST_F(ResourcesTest, AFenceTurnsOnlyItsFirstLineAndAFilterTurnsTheSavedRule) {
    CShapeContainer* fence = AddContainer(kFenceContainer);
    fence->CreateShape(kFenceLine, 2, nullptr, 0);
    fence->CreateShape(kFenceLine, 2, nullptr, 0);
    resources.SetCurrentContainer(fence);
    resources.SetCurrentDirection(1);
    EXPECT_EQ(fence->FindShape(kFenceLine, 0)->Direction(), 1);
    EXPECT_EQ(fence->FindShape(kFenceLine, 1)->Direction(), -1);

    CShapeContainer* region = AddContainer(5);
    region->CreateShape(kRegionShape, 20, nullptr, 0);
    // The new filter has no shapes. The direction set while it is current has to reach the saved
    // region container, which is not current itself.
    resources.SetCurrentContainer(AddContainer(kFilterContainer));
    resources.SetSavedContainer(region);
    resources.SetCurrentDirection(2);
    EXPECT_EQ(region->FindShape(kRegionShape, 0)->Direction(), 2);
}

TEST_F(ResourcesTest, MovesOverObjectSizesAndFiltersReportThem) {
    CShapeContainer* sizes = ContainerWith(kObjectSizeContainer, kRectShape, 2, {{10, 10}, {110, 70}});
    // The report carries this name, which tells the owner which of the size rectangles the pointer
    // is moving over.
    sizes->FindShape(kRectShape, 0)->SetName("MaxRect");
    resources.SetCurrentContainer(sizes);
    // No press comes before either move, so the reports depend on the container type and not on a
    // drag.
    resources.OnMouseMove(0, 50, 50);
    resources.SetCurrentContainer(AddContainer(kFilterContainer));
    resources.OnMouseMove(0, 50, 50);
    EXPECT_EQ(owner.Calls(), (Calls{"OutputObjectRect(MaxRect)", "OutputFilterInfo"}));
}

// ---- the engine's pointer handlers ----

struct ClampCase {
    // The release is the raw position given to the engine's handler, and reaches is the position
    // the resources should see after clamping.
    const char* name;
    float width;
    float height;
    Point release;
    Point reaches;
};

// The release reaches the resources at the press point when it is clamped there, which a
// manual-evidence container answers with the evidence alone.
class PointerClampTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(PointerClampTest, AReleaseOutsideTheVideoIsClampedIntoIt) {
    const ClampCase& c = GetParam();
    ShapeHost host;
    // The window's size is set before the first press, because that press is what reads it;
    // nothing here calls RefreshVideoSize.
    host.Window().videoWidth = c.width;
    host.Window().videoHeight = c.height;
    CRuledraw& engine = *host.Engine();
    RecordingOwner owner;
    engine.SetDrawFlag(1);
    engine.Resources().SetOwner(&owner);
    auto* evidence = new CShapeContainer(29, 0, 0, &engine);
    engine.Resources().AppendContainer(evidence);
    engine.Resources().SetCurrentContainer(evidence);

    // The press goes through the same handler, so reaches must be a position that clamping leaves
    // as it is.
    ASSERT_TRUE(engine.HandleLeftPress(c.reaches.x, c.reaches.y));
    ASSERT_TRUE(engine.HandleLeftRelease(c.release.x, c.release.y));
    EXPECT_EQ(owner.Calls(), Calls{"AddSingleShape(MannualEvidence,29,0,1)"});
    EXPECT_EQ(engine.GetCursorKind(), 1);
}

// Past the right or lower edge a position goes to size minus one: with 704 x 576, 800 becomes 703
// and 600 becomes 575. Negative values become 0. A value equal to the size is not moved, so (704,
// 576) stays. With a size of 0 x 0, (100, -5) ends at (0, 0) and not at -1.
INSTANTIATE_TEST_SUITE_P(Rules, PointerClampTest,
                         ::testing::Values(ClampCase{"RightOfAndAbove", 704.0f, 576.0f, {800, -5}, {703, 0}},
                                           ClampCase{"LeftOf", 704.0f, 576.0f, {-5, 100}, {0, 100}},
                                           ClampCase{"Below", 704.0f, 576.0f, {10, 600}, {10, 575}},
                                           ClampCase{"Inside", 704.0f, 576.0f, {704, 576}, {704, 576}},
                                           ClampCase{"UnknownSize", 0.0f, 0.0f, {100, -5}, {0, 0}}),
                         [](const ::testing::TestParamInfo<ClampCase>& info) { return info.param.name; });

TEST(PointerHandlerTest, APressWithAnUnknownSizeFirstReadsItFromTheWindow) {
    ShapeHost host;
    host.Window().videoWidth = 704.0f;
    host.Window().videoHeight = 576.0f;
    CRuledraw& engine = *host.Engine();
    engine.SetDrawFlag(1);

    EXPECT_TRUE(engine.HandleLeftPress(10, 10));
    EXPECT_EQ(host.Window().videoSizeQueries, 1);
    EXPECT_EQ(host.Window().askedWindowIds, std::vector<int>{0});
    EXPECT_FLOAT_EQ(engine.Resources().VideoWidth(), 704.0f);
    // A size first learnt by a press does not count as a change. RefreshVideoSize below raises the
    // flag even though the window still answers 704 x 576.
    EXPECT_FALSE(engine.Resources().VideoSizeChanged());

    EXPECT_TRUE(engine.HandleLeftPress(20, 20));
    EXPECT_EQ(host.Window().videoSizeQueries, 1);  // known now
    // A refresh asks the window again even when the size is known, unlike a press.
    EXPECT_TRUE(engine.RefreshVideoSize(0, 0));
    EXPECT_EQ(host.Window().videoSizeQueries, 2);
    EXPECT_TRUE(engine.Resources().VideoSizeChanged());
}

TEST(PointerHandlerTest, WithTheDrawFlagOffNoHandlerTakesTheEvent) {
    ShapeHost host;
    CRuledraw& engine = *host.Engine();
    engine.SetDrawFlag(0);
    EXPECT_FALSE(engine.HandleLeftPress(1, 1));
    EXPECT_FALSE(engine.HandleLeftRelease(1, 1));
    EXPECT_FALSE(engine.HandleMove(1, 1));
    EXPECT_FALSE(engine.HandleTrack(1, 1));
    EXPECT_FALSE(engine.HandleRightRelease(1, 1));
    EXPECT_FALSE(engine.RefreshVideoSize(1, 1));
    // The flag also has to stop the size query, so an engine that is switched off does not bother
    // its window.
    EXPECT_EQ(host.Window().videoSizeQueries, 0);
}

TEST(PointerHandlerTest, APressOnAShapeGrabbedWholeSetsTheMoveCursor) {
    ShapeHost host;
    host.Window().videoWidth = 400.0f;
    host.Window().videoHeight = 300.0f;
    CRuledraw& engine = *host.Engine();
    engine.SetDrawFlag(1);
    auto* rule = new CShapeContainer(5, 0, 0, &engine);
    rule->CreateShape(kRegionShape, 20, Square(100, 100, 100).data(), 4);
    engine.Resources().AppendContainer(rule);
    engine.Resources().SetCurrentContainer(rule);
    engine.Resources().SetWindowSize(400.0f, 300.0f, false);

    EXPECT_TRUE(engine.HandleLeftPress(150, 100));  // on an edge, no vertex
    // Cursor 4 lasts only while the shape is held; the release on the same point brings back 1.
    EXPECT_EQ(engine.GetCursorKind(), 4);
    EXPECT_TRUE(engine.HandleLeftRelease(150, 100));
    EXPECT_EQ(engine.GetCursorKind(), 1);
}

}  // namespace
