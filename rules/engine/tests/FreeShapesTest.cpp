// The shapes that belong to no rule record, through the real analysis library: the object-size
// filter, the filter rectangles and the free lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/engine/tests/RecordsFixture.h"

namespace {

using namespace Ruledraw;
using namespace EngineTest;

// A video as large as the grid, so that grid points and window pixels are the same numbers.
class FreeShapesTest : public RecordsTest {
  protected:
    // With a video of 8191 by 8191 the conversion is 1:1, so corners can be compared without
    // scaling. A test that needs a real scale sets its own size before it loads anything.
    FreeShapesTest() {
        window.videoWidth = 8191.0f;
        window.videoHeight = 8191.0f;
    }
    // Finds the container that holds the name, walks its rectangles and copies the points of those
    // with that name. The result is empty when no container or no rectangle matches, so a test can
    // compare it with an empty list to show that nothing was built.
    std::vector<Point> PointsOf(const char* name) {
        std::vector<Point> points;
        const int32_t index = engine->Resources().FindContainer(name, -1, 0);
        if (CShapeContainer* container = At(index)) {
            // The loop ends at the first index for which FindShape returns null, so no count is
            // needed.
            for (int32_t i = 0; CShapeBase* shape = container->FindShape(kRectShape, i); ++i) {
                if (shape->Name() == name) {
                    shape->CopyPointsTo(points);
                }
            }
        }
        return points;
    }
};

// One JSON text with what it should build: the corners of both rectangles and the value of
// ObjectSizeRectCount. Empty point lists stand for rectangles that must not exist.
struct ObjectSizeCase {
    const char* label;
    const char* json;
    std::vector<Point> maxRect;
    std::vector<Point> minRect;
    int32_t count;
};

class ObjectSizeLoadTest : public FreeShapesTest, public ::testing::WithParamInterface<ObjectSizeCase> {};

TEST_P(ObjectSizeLoadTest, Builds) {
    const ObjectSizeCase& c = GetParam();
    engine->SetObjectConfig(c.json);
    EXPECT_EQ(engine->ObjectSizeRectCount(), c.count);
    EXPECT_EQ(PointsOf("MaxRect"), c.maxRect);
    EXPECT_EQ(PointsOf("MinRect"), c.minRect);
    // With a count of 0 there is no MaxRect container to compare, so the check on the current
    // container is left out.
    if (c.count > 0) {
        EXPECT_EQ(engine->Resources().CurrentContainer(), At(engine->Resources().FindContainer("MaxRect", -1, 0)));
    }
}

// The sizes are laid around the grid centre 4095, the whole part of 8191 / 2, with half the size
// on both sides. A width of 1000 gives 4095 - 500 = 3595 and 4095 + 500 = 4595. Halves lose their
// fraction: 7 becomes 3 (4092 to 4098), 3 becomes 1 (4094 to 4096) and 1 becomes 0, which leaves
// both corners on the centre. A size of 0 still builds a rectangle and counts.
INSTANTIATE_TEST_SUITE_P(
    Rules, ObjectSizeLoadTest,
    ::testing::Values(
        ObjectSizeCase{"WideMaxRect", R"({"MaxRect":[1000,0],"MinRect":[10,10]})",
                       {{3595, 4095}, {4595, 4095}}, {{4090, 4090}, {4100, 4100}}, 2},
        ObjectSizeCase{"AllZero", R"({"MaxRect":[0,0],"MinRect":[0,0]})",
                       {{4095, 4095}, {4095, 4095}}, {{4095, 4095}, {4095, 4095}}, 2},
        ObjectSizeCase{"OddSizesRoundDown", R"({"MaxRect":[7,3],"MinRect":[1,1]})",
                       {{4092, 4094}, {4098, 4096}}, {{4095, 4095}, {4095, 4095}}, 2},
        // "MaxRect" alone does not select the object-size filter.
        ObjectSizeCase{"MaxRectAlone", R"({"MaxRect":[1000,0]})", {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// Being smaller in width is not enough: 100 < 200 holds, but the equal heights of 50 make
// OutputObjectRect return 0 and send nothing. With a largest height of 60 both sides are smaller,
// and the report goes out with sizes, not corners.
TEST_F(FreeShapesTest, ASmallestObjectNotSmallerThanTheLargestIsNotReported) {
    engine->SetObjectConfig(R"({"MaxRect":[200,50],"MinRect":[100,50]})");
    EXPECT_EQ(engine->OutputObjectRect("MinRect"), 0);
    EXPECT_TRUE(texts.empty());

    // The first pair is dropped before the second load, so the second result cannot come from it.
    engine->ResetDrawState(0);
    engine->SetObjectConfig(R"({"MaxRect":[200,60],"MinRect":[100,50]})");
    EXPECT_EQ(engine->OutputObjectRect("MinRect"), 1);
    EXPECT_EQ(texts, (Texts{{"OutPutObjectRect", R"({"MinRect":[100,50]})"}}));
}

// The container outlives the first deletion because MinRect is still in it. The second deletion
// empties it, so it is removed and the count goes from 1 to 0.
TEST_F(FreeShapesTest, TheObjectSizeContainerGoesWithItsLastRectangle) {
    engine->SetObjectConfig(R"({"MaxRect":[200,60],"MinRect":[100,50]})");
    ASSERT_EQ(Containers(), 1);
    EXPECT_TRUE(engine->DeleteShape("MaxRect", 0));
    EXPECT_EQ(Containers(), 1);
    EXPECT_EQ(engine->ObjectSizeRectCount(), 1);
    EXPECT_TRUE(engine->DeleteShape("MinRect", 0));
    EXPECT_EQ(Containers(), 0);
    EXPECT_EQ(engine->ObjectSizeRectCount(), 0);
}

// A load of another kind starts the rectangle count again while the pair stays drawn.
TEST_F(FreeShapesTest, DeletingOneRectangleOfAPairKeptByALoadKeepsItsPartner) {
    engine->SetObjectConfig(R"({"MaxRect": [1000, 800], "MinRect": [100, 100]})");
    // Loading an empty rule setup sets the count to 0 but leaves the container with both
    // rectangles, so from here on the count says nothing about what is drawn.
    engine->SetRulesetup("{}", 3);
    ASSERT_EQ(engine->ObjectSizeRectCount(), 0);
    EXPECT_TRUE(engine->DeleteShape("MaxRect", 0));
    ASSERT_EQ(Containers(), 1);
    // The count was already 0, so the deletion must not take it to -1, and the container must be
    // kept for what it still holds rather than by the count.
    EXPECT_EQ(engine->ObjectSizeRectCount(), 0);
    EXPECT_TRUE(PointsOf("MaxRect").empty());
    const std::vector<Point> minRect = PointsOf("MinRect");
    EXPECT_FALSE(minRect.empty());
    EXPECT_TRUE(engine->SetCurShape("MinRect"));
    // The partner has to be drawn as well as listed, so a frame is recorded and searched for
    // rectangle calls.
    engine->SetDrawFlag(1);
    RecordingDrawContext frame;
    engine->OnDraw(3, &frame);
    EXPECT_GT(std::count_if(frame.calls.begin(), frame.calls.end(),
                            [](const DrawCall& call) { return call.op == "DrawRect"; }),
              0);
    // With MaxRect deleted there is no largest size to compare with, and MinRect is reported by
    // its own 100 by 100.
    EXPECT_EQ(engine->OutputObjectRect("MinRect"), 1);
    EXPECT_EQ(texts, (Texts{{"OutPutObjectRect", R"({"MinRect":[100,100]})"}}));

    // The new MaxRect joins the container that MinRect is in instead of opening a second one of
    // type 35.
    EXPECT_TRUE(engine->AddShape(5, "", "MaxRect", 0, 0));
    ASSERT_EQ(Containers(), 1);
    EXPECT_EQ(At(0)->Type(), 35);
    EXPECT_EQ(At(0)->CountShapes(kRectShape), 2);
    EXPECT_EQ(PointsOf("MinRect"), minRect) << "the partner keeps its name and its corners";
}

// A rectangle added by AddShape and one added by AddObjectSizeRect end up in the same type 35
// container, and both raise the count.
TEST_F(FreeShapesTest, AnObjectSizeRectangleAddedIsArmedAndReplacesOneOfItsName) {
    EXPECT_EQ(engine->AddShape(5, "", "MaxRect", 0, 0), true);
    ASSERT_EQ(Containers(), 1);
    EXPECT_EQ(At(0)->Type(), 35);
    EXPECT_EQ(engine->ObjectSizeRectCount(), 1);
    EXPECT_TRUE(engine->Resources().IsCurrentShapeDrawing());
    // The added shape is still in its drawing state, so "save" is sent before the next one is
    // added.
    engine->SetCurShape("save");
    EXPECT_EQ(engine->AddObjectSizeRect("MinRect"), 1);
    EXPECT_EQ(Containers(), 1);
    EXPECT_EQ(At(0)->CountShapes(kRectShape), 2);
    EXPECT_EQ(engine->ObjectSizeRectCount(), 2);
}

// Mode 2 lets OnDrawState add three double rectangles to one type 31 container. The fourth call
// returns 0 and leaves three shapes and a FilterShapeCount of 3.
TEST_F(FreeShapesTest, ThreeFilterRectanglesAtMostInOneContainer) {
    engine->SetFilterAndModeType(0, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(engine->OnDrawState(0, "f"), 1);
        engine->SetCurShape("save");
    }
    EXPECT_EQ(engine->OnDrawState(0, "f"), 0);
    ASSERT_EQ(Containers(), 1);
    EXPECT_EQ(At(0)->Type(), 31);
    EXPECT_EQ(At(0)->CountShapes(kDoubleRect), 3);
    EXPECT_EQ(engine->FilterShapeCount(), 3);
    EXPECT_EQ(engine->GetModuleIndex(), 0);
}

// Once the filter is deleted, the current container must not stay on what was removed. The
// selection falls back to the container owned by module 3, with the detect region as its current
// kind.
TEST_F(FreeShapesTest, DeletingTheFilterWithModulesLoadedSelectsTheLastModulesDetectRegion) {
    engine->SetRulesetup(kTwoModules, 1);
    engine->AddModule(0, 0, 0, 3);
    engine->SetFilterAndModeType(0, 0);
    EXPECT_EQ(engine->OnDrawState(0, "filter"), 1);
    ASSERT_EQ(Containers(), 3);
    // The filter's container comes last, at index 2, and is the current one as soon as it is
    // added.
    EXPECT_EQ(engine->Resources().CurrentContainer(), At(2));
    EXPECT_TRUE(engine->DeleteShape("filter", 0));
    EXPECT_EQ(Containers(), 2);
    EXPECT_EQ(engine->FilterShapeCount(), 0);
    CShapeContainer* module = engine->Resources().CurrentContainer();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->OwnerId(), 3);
    EXPECT_EQ(module->GetCurrentKind(), kDetectRegion);
}

// A filter and an object-size pair are both loaded, so the reset has to clear containers of
// different types. The current container must become null too, or it would refer to one that is
// gone.
TEST_F(FreeShapesTest, ResetWithAnyTypeDropsEveryContainerAndTheFilterCount) {
    engine->SetFilterAndModeType(0, 2);
    engine->OnDrawState(0, "f");
    engine->SetObjectConfig(R"({"MaxRect":[200,60],"MinRect":[100,50]})");
    EXPECT_TRUE(engine->ResetDrawState(7));
    EXPECT_EQ(Containers(), 0);
    EXPECT_EQ(engine->FilterShapeCount(), 0);
    EXPECT_EQ(engine->Resources().CurrentContainer(), nullptr);
}

// The number of points comes before the type: "v" has two points and becomes a vertical line in
// type 61, while "p" names the same type but has four points and becomes a plain line in type 64.
// "t", a twoPntLine with two points, goes to type 60.
TEST_F(FreeShapesTest, LineShapeItemsBecomeLinesByTheirPointsAndType) {
    engine->SetObjectConfig(
        R"({"LineShape":[{"Name":"v","Type":"twoPntVerLine","Points":[[10,10],[10,500]]},)"
        R"({"Name":"p","Type":"twoPntVerLine","Points":[[10,10],[50,10],[50,50],[90,90]]},)"
        R"({"Name":"t","Type":"twoPntLine","Points":[[1,1],[9,9]]}]})");
    ASSERT_EQ(Containers(), 3);
    EXPECT_EQ(At(0)->Type(), 61);
    EXPECT_EQ(At(0)->CountShapes(kVLineShape), 1);
    EXPECT_EQ(At(1)->Type(), 64);
    EXPECT_EQ(At(1)->CountShapes(kLineShape), 1);
    EXPECT_EQ(At(2)->Type(), 60);
    EXPECT_EQ(At(2)->FindShape(kLineShape, 0)->Name(), "t");
}

TEST_F(FreeShapesTest, AnObjectTextLongerThanItsBufferIsRefused) {
    std::string json = R"({"MaxRect":[200,60],"MinRect":[100,50]})";
    // The padding is spaces, which JSON allows after the value, so the length is the one reason
    // for the refusal.
    json.resize(40000, ' ');
    engine->SetObjectConfig(json.c_str());
    EXPECT_EQ(Containers(), 0);
    EXPECT_EQ(engine->ObjectSizeRectCount(), 0);
}

// Two rectangles as pairs of corners: the first two points span 300 by 400, the last two 100 by
// 50.
const char* kDoubleFilter = R"({"DFilter":[[100,200],[400,600],[1000,1000],[1100,1050]]})";

TEST_F(FreeShapesTest, ALoadedDoubleFilterIsReportedByItsFourCornersOnTheGrid) {
    engine->SetObjectConfig(kDoubleFilter);
    ASSERT_EQ(Containers(), 1);
    EXPECT_EQ(At(0)->Type(), 31);
    EXPECT_EQ(engine->Resources().CurrentContainer(), At(0));
    // Mode 0 is set before the output because modes 2 and 5 send nothing.
    engine->SetFilterAndModeType(0, 0);
    engine->OutputFilterInfo();
    EXPECT_EQ(texts, (Texts{{"OutPutDFilter",
                             R"({"DFilter": [ [100,200], [400,600], [1000,1000], [1100,1050] ] })"}}));
}

// The second load brings no filter, so the report changes from corners to sizes with two decimals.
// The second rectangle comes first: 1100 - 1000 and 1050 - 1000 give 100 by 50, then 400 - 100 and
// 600 - 200 give 300 by 400.
TEST_F(FreeShapesTest, WithoutALoadedFilterTheSizesOfBothRectanglesAreReported) {
    engine->SetObjectConfig(kDoubleFilter);
    engine->SetObjectConfig("{}");  // the filter stays, no longer as loaded
    engine->SetFilterAndModeType(0, 0);
    engine->OutputFilterInfo();
    EXPECT_EQ(texts, (Texts{{"OutPutFilterRect", R"({"FilterArea":[[100.00,50.00],[300.00,400.00]]})"}}));
}

// OnDrawState adds the filter before any corner is set. The report still goes out, with 0.00 for
// the four sizes.
TEST_F(FreeShapesTest, AFilterWithoutPointsIsReportedAsZeroSizes) {
    engine->SetFilterAndModeType(0, 0);
    ASSERT_EQ(engine->OnDrawState(0, "f"), 1);
    engine->OutputFilterInfo();
    EXPECT_EQ(texts, (Texts{{"OutPutFilterRect", R"({"FilterArea":[[0.00,0.00],[0.00,0.00]]})"}}));
}

TEST_F(FreeShapesTest, InTheThreeFilterModeNothingIsSent) {
    engine->SetObjectConfig(kDoubleFilter);
    engine->SetFilterAndModeType(0, 2);
    engine->OutputFilterInfo();
    engine->SetFilterAndModeType(0, 5);
    engine->OutputFilterInfo();
    EXPECT_TRUE(texts.empty());
}

// The picture is 1920 by 1080 and is shown at 960 by 540, so the scale is one half. The given
// corners are 64 by 48 picture pixels apart, which makes 32 by 24 in the window, or 16 and 12
// either side of the centre (480, 270). The position in the JSON is not kept, and the label gives
// the size in picture pixels.
TEST_F(FreeShapesTest, APixelCountIsShownCentredAtTheVideosScaleAndLabelledWithItsSize) {
    window.videoWidth = 960.0f;
    window.videoHeight = 540.0f;
    window.pictureWidth = 1920;
    window.pictureHeight = 1080;
    engine->SetObjectConfig(R"({"PixelCount":[[100,100],[164,148]],"Name":"pc"})");
    ASSERT_EQ(Containers(), 1);
    EXPECT_EQ(At(0)->Type(), 65);
    CShapeBase* rect = At(0)->FindShape(kMeasuredRect, 0);
    ASSERT_NE(rect, nullptr);
    std::vector<Point> corners;
    rect->CopyPointsTo(corners);
    EXPECT_EQ(corners, (std::vector<Point>{{480 - 16, 270 - 12}, {480 + 16, 270 + 12}}));
    EXPECT_EQ(rect->Name(), "pc");
    RecordingDrawContext frame;
    engine->OnDraw(3, &frame);
    EXPECT_TRUE(std::any_of(frame.calls.begin(), frame.calls.end(), [](const DrawCall& call) {
        return call.text.find("64 * 48") != std::string::npos;
    }));
}

// The larger corner is given first, and the report puts the smaller one first. OutputRuleRect
// returns 0 when it has sent the text and -1 for a name that is not there.
TEST_F(FreeShapesTest, ARuleRectangleIsReportedByItsCornersOnTheGrid) {
    engine->SetObjectConfig(R"({"RuleRect":[[400,300],[100,200]],"Name":"r"})");
    ASSERT_EQ(Containers(), 1);
    EXPECT_EQ(At(0)->Type(), 27);
    EXPECT_EQ(engine->OutputRuleRect("RuleRect", 27), 0);
    EXPECT_EQ(texts, (Texts{{"OutPutRuleRect", R"({"OutPutRuleRect":[[100,200],[400,300]]})"}}));
    EXPECT_EQ(engine->OutputRuleRect("nothing", 27), -1);
}

TEST_F(FreeShapesTest, FreeShapesAddedByTypeAreEmptyArmedAndReplaceTheirNamesake) {
    // One AddShape call and what it should leave: name and name2 are its second and third
    // arguments, and kind is the shape kind looked for in the container.
    struct Added {
        int type;
        const char* name;
        const char* name2;
        int32_t containerType;
        int32_t kind;
    };
    // For type 6 an empty name leaves the choice of container to name2 (RuleRect gives 27,
    // MannualEvidence 29); otherwise name chooses it. For type 7 name chooses 60 or 61, and
    // "other" ends up in 64. In these rows name2 becomes the name of the shape.
    const Added added[] = {{6, "", "RuleRect", 27, kRectShape},          {6, "", "MannualEvidence", 29, kRectShape},
                           {6, "PixelCount", "pc", 65, kMeasuredRect},   {6, "FaceDetectRect", "f", 66, kRectShape},
                           {6, "ScaleRect", "s", 67, kScaleRect},        {7, "twoPntLine", "l2", 60, kLineShape},
                           {7, "twoPntVerLine", "lv", 61, kVLineShape}, {7, "other", "lp", 64, kLineShape}};
    for (const Added& a : added) {
        SCOPED_TRACE(a.name2);
        EXPECT_TRUE(engine->AddShape(a.type, a.name, a.name2, 0, 9));
        CShapeContainer* current = engine->Resources().CurrentContainer();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->Type(), a.containerType);
        EXPECT_EQ(current->CountShapes(a.kind), 1);
        EXPECT_EQ(current->FindShape(a.kind, 0)->Name(), a.name2);
        EXPECT_EQ(current->OwnerId(), 9);
        EXPECT_TRUE(engine->Resources().IsCurrentShapeDrawing());
        engine->SetCurShape("save");
    }
    // Adding "l2" again has to replace the first one, which shows in the unchanged number of
    // containers.
    const int32_t count = Containers();
    EXPECT_TRUE(engine->AddShape(7, "twoPntLine", "l2", 0, 0));
    EXPECT_EQ(Containers(), count);
}

TEST_F(FreeShapesTest, AFreeLineIsWrittenBackAsLineInfo) {
    engine->SetObjectConfig(R"({"LineShape":[{"Name":"t","Type":"twoPntLine","Points":[[1,1],[9,9]]}]})");
    ASSERT_EQ(Containers(), 1);
    // Type 60 is the container type that a twoPntLine gets. The text is searched for the name
    // alone, so its layout is not fixed here.
    engine->OutputShapeInfo(7, "t", 60);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].first, "OutPutLineInfo");
    EXPECT_NE(texts[0].second.find("\"t\""), std::string::npos);
}

TEST_F(FreeShapesTest, WithAnEvidenceBoxADoubleClickWhileDrawingFlipsFullScreen) {
    EXPECT_TRUE(engine->AddShape(6, "", "MannualEvidence", 0, 0));
    ASSERT_TRUE(engine->Resources().IsCurrentShapeDrawing());
    _VIDEOLAYER_EVENT_PARAM doubleClick{};
    doubleClick.type = 3;
    window.mouseEvent.Fire(window.windowId, doubleClick);
    EXPECT_TRUE(engine->FullScreen());
    // A single entry shows that the window was told once, and told to go to full screen.
    EXPECT_EQ(window.fullScreenCalls, std::vector<bool>{true});
}

// Rules are set up first, yet one container is left after the load, so the rule rectangle does not
// stand beside them. With RectAdjust 1 it is not editable.
TEST_F(FreeShapesTest, AnAdjustedRuleRectangleStandsAloneAndKeepsItsSize) {
    engine->SetRulesetup(kThreeRules, 2);
    engine->SetObjectConfig(R"({"RuleRect":[[100,100],[900,900]],"Name":"r","RectAdjust":1})");
    ASSERT_EQ(Containers(), 1);
    EXPECT_EQ(At(0)->Type(), 27);
    EXPECT_FALSE(At(0)->FindShape(kRectShape, 0)->IsEditable());
}

// The second face has the name of the first and takes its place: its corners are the ones found,
// and the two containers are the face and the object. The object rectangle goes to type 67, the
// same container type that ScaleRect gets through AddShape.
TEST_F(FreeShapesTest, FaceAndObjectRectanglesReplaceTheirNamesakeWhenLoadedAgain) {
    engine->SetObjectConfig(R"({"FaceDetectRect":[[100,100],[900,900]],"Name":"face"})");
    engine->SetObjectConfig(R"({"FaceDetectRect":[[200,200],[800,800]],"Name":"face"})");
    engine->SetObjectConfig(R"({"ObjectRect":[[10,10],[90,90]],"Name":"obj"})");
    ASSERT_EQ(Containers(), 2);
    EXPECT_EQ(At(0)->Type(), 66);
    std::vector<Point> face;
    At(0)->FindShape(kRectShape, 0)->CopyPointsTo(face);
    EXPECT_EQ(face, (std::vector<Point>{{200, 200}, {800, 800}}));
    EXPECT_EQ(At(1)->Type(), 67);
    EXPECT_EQ(At(1)->CountShapes(kScaleRect), 1);
}

// The second argument decides the flag: "Plate" sets it and "Face" clears it. The first filter is
// deleted in between, so the second one starts without it.
TEST_F(FreeShapesTest, AFilterDrawnForAPlateSetsThePlateFlag) {
    EXPECT_TRUE(engine->AddShape(3, "Plate", "f", 0, 0));
    EXPECT_TRUE(engine->Resources().PlateFlag());
    ASSERT_EQ(Containers(), 1);
    EXPECT_EQ(At(0)->Type(), 31);
    EXPECT_TRUE(engine->Resources().IsCurrentShapeDrawing());
    engine->DeleteShape("f", 0);
    EXPECT_TRUE(engine->AddShape(3, "Face", "g", 0, 0));
    EXPECT_FALSE(engine->Resources().PlateFlag());
}

}  // namespace
