// A detection region with sub-rectangles in a 960 x 540 window, drawn and edited with the mouse:
// the press goes to the part under it, sub-rectangles stay inside the region, a region move
// carries them, and every change is reported per part. The page methods add and delete the parts.
#include "rules/shapes/CRectAddSubRectShape.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "rules/shapes/CRulepenContainer.h"
#include "rules/shapes/tests/EdgeDrags.h"
#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::CRectAddSubRectShape;
using Rulepen::CRulepen;
using Rulepen::PointList;

// Edits a composite of one detection region and its sub-rectangles by mouse, and checks which part
// takes a drag, what limits it and what is reported. SetUp draws both parts through the composite,
// then clears the events, so a test starts with finished parts and an empty report list.
// Sub-rectangles are confined to the region and follow its moves, while the region is confined to
// the window and may not shrink past them. A second fixture adds and deletes parts by the string
// ids that the page methods return, without the mouse.
class CRectAddSubRectShapeTest : public RulepenTesting::LineShapeHost {
  protected:
    static constexpr int kRegionID = 20;

    // The region (100, 100) .. (500, 400) and one sub-rectangle (200, 200) .. (300, 300), both drawn.
    void SetUp() override {
        LineShapeHost::SetUp();
        composite_ = &Make<CRectAddSubRectShape>("RectAddSubRectShape", "Counting", "");
        // Empty data leaves the new part waiting for the mouse, and the next drag draws it. The
        // region has to be drawn first, because a sub-rectangle can start only inside it.
        region_ = composite_->AddSubShape("DetectRegion", "", "", kRegionID);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointers without checking them again.
        ASSERT_NE(region_, nullptr);
        Drag(100, 100, 500, 400);
        sub_ = composite_->AddSubShape("SubRect", "", "", 21);
        ASSERT_NE(sub_, nullptr);
        Drag(200, 200, 300, 300);
        ASSERT_EQ(region_->EditState(), 9);
        ASSERT_EQ(sub_->EditState(), 9);
        ExpectPoints(region_->Points(), Corners(100, 100, 500, 400));
        ExpectPoints(sub_->Points(), Corners(200, 200, 300, 300));
        // Drawing the two parts has already produced events; without this they would show up in
        // Reported.
        ClearTexts();
    }

    // The markedName and shapeID of every page event since the last clear.
    std::vector<std::pair<std::string, std::string>> Reported() {
        std::vector<std::pair<std::string, std::string>> reported;
        for (const Json::Value& params : Events("VideoAnalyzeConfig")) {
            reported.emplace_back(params["markedName"].asString(), params["shapeID"].asString());
        }
        return reported;
    }

    CRectAddSubRectShape* composite_ = nullptr;
    CRulepen* region_ = nullptr;
    CRulepen* sub_ = nullptr;
};

TEST_F(CRectAddSubRectShapeTest, APressInsideTheSubRectangleTakesItNotTheRegion) {
    // (250, 250) lies in both parts and the sub-rectangle wins. It moves by (10, 20) while the
    // region stays.
    Drag(250, 250, 260, 270);
    ExpectPoints(sub_->Points(), Corners(210, 220, 310, 320));
    ExpectPoints(region_->Points(), Corners(100, 100, 500, 400));
}

TEST_F(CRectAddSubRectShapeTest, ADragOfTheSubRectangleOutOfTheRegionIsRefused) {
    Drag(250, 250, 460, 260);  // its right side would reach x 510
    // The move is refused as a whole: y would have fitted with its 10 pixels, yet it is not
    // applied either. A region at the window's border behaves differently and drops just the axis
    // that does not fit.
    ExpectPoints(sub_->Points(), Corners(200, 200, 300, 300));
}

TEST_F(CRectAddSubRectShapeTest, ARegionDragMovesEverySubRectangleByTheSameAmount) {
    CRulepen* second = composite_->AddSubShape("SubRect", "", "", 22);
    Drag(350, 150, 450, 250);
    ExpectPoints(second->Points(), Corners(350, 150, 450, 250));
    // (150, 120) is inside the region but in neither sub-rectangle, so the region takes the press,
    // and all three parts move by (20, 30).
    Drag(150, 120, 170, 150);
    ExpectPoints(region_->Points(), Corners(120, 130, 520, 430));
    ExpectPoints(sub_->Points(), Corners(220, 230, 320, 330));
    ExpectPoints(second->Points(), Corners(370, 180, 470, 280));
}

TEST_F(CRectAddSubRectShapeTest, ARegionDragPastTheLeftBorderMovesOnlyInY) {
    // The left side would go to 100 - 150 = -50, so x is dropped and the 20 pixels of y remain.
    // The sub-rectangle gets the same reduced amount, not the distance of the mouse.
    Drag(150, 150, 0, 170);
    ExpectPoints(region_->Points(), Corners(100, 120, 500, 420));
    ExpectPoints(sub_->Points(), Corners(200, 220, 300, 320));
}

TEST_F(CRectAddSubRectShapeTest, ARegionDragThatCanMoveOnNeitherAxisMovesNothing) {
    // Both the left and the upper side would end at -50, which leaves no axis to move on.
    Drag(150, 150, 0, 0);
    ExpectPoints(region_->Points(), Corners(100, 100, 500, 400));
    ExpectPoints(sub_->Points(), Corners(200, 200, 300, 300));
}

// The region may reach the window's edge; its sub-rectangles go the same way.
class RegionEdgeTest : public CRectAddSubRectShapeTest,
                       public ::testing::WithParamInterface<RulepenTesting::EdgeDrag> {};

TEST_P(RegionEdgeTest, ADragOntoTheEdgeCarriesTheSubRectangle) {
    const RulepenTesting::EdgeDrag onto = GetParam();
    // The table holds distances, so they are added to a press point that lies in the region but
    // outside the sub-rectangle. Both axes must be applied in full: the border itself still counts
    // as inside.
    Drag(150, 150, 150 + onto.dx, 150 + onto.dy);
    const float dx = static_cast<float>(onto.dx);
    const float dy = static_cast<float>(onto.dy);
    ExpectPoints(region_->Points(), Corners(100 + dx, 100 + dy, 500 + dx, 400 + dy));
    ExpectPoints(sub_->Points(), Corners(200 + dx, 200 + dy, 300 + dx, 300 + dy));
}

INSTANTIATE_TEST_SUITE_P(Edges, RegionEdgeTest, ::testing::ValuesIn(RulepenTesting::kDragsOntoEachEdge),
                         RulepenTesting::EdgeName);

// One drag of the region's lower right corner from (500, 400) to (toX, toY), and whether the
// region takes the new size.
struct ResizeCase {
    const char* name;
    int toX, toY;
    bool resized;
};

class RegionResizeTest : public CRectAddSubRectShapeTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(RegionResizeTest, TheRegionMayNotLeaveASubRectangleOut) {
    const ResizeCase& c = GetParam();
    Drag(500, 400, c.toX, c.toY);
    if (c.resized) {
        ExpectPoints(region_->Points(), Corners(100, 100, static_cast<float>(c.toX), static_cast<float>(c.toY)));
    } else {
        // A refused size is not cut back to the nearest one that fits; the region keeps its old
        // corners.
        ExpectPoints(region_->Points(), Corners(100, 100, 500, 400));
    }
    ExpectPoints(sub_->Points(), Corners(200, 200, 300, 300));
}

// The sub-rectangle ends at (300, 300), so the region's corner may come to exactly that point. One
// axis too short is enough to refuse: 280 is less than 300 in x, 250 is less than 300 in y.
INSTANTIATE_TEST_SUITE_P(Cases, RegionResizeTest,
                         ::testing::Values(ResizeCase{"SubRectangleStaysInside", 450, 350, true},
                                           ResizeCase{"ToItsCorner", 300, 300, true},
                                           ResizeCase{"SubRectangleSticksOutRight", 280, 350, false},
                                           ResizeCase{"SubRectangleSticksOutBelow", 450, 250, false}),
                         [](const ::testing::TestParamInfo<ResizeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CRectAddSubRectShapeTest, ASubRectangleStartedOutsideTheRegionDoesNotStart) {
    CRulepen* outside = composite_->AddSubShape("SubRect", "", "", 22);
    Drag(600, 450, 700, 500);
    // The refused start leaves the part in state 1 without points, so the next drag can still draw
    // it.
    EXPECT_EQ(outside->EditState(), 1);
    EXPECT_TRUE(outside->Points().empty());
    // Drawn from inside, its far corner stays at the last point inside the region.
    Drag(400, 300, 450, 350);
    EXPECT_EQ(outside->EditState(), 9);
    ExpectPoints(outside->Points(), Corners(400, 300, 450, 350));
}

TEST_F(CRectAddSubRectShapeTest, ASubRectangleCornerDraggedOutOfTheRegionIsRefused) {
    // x 520 is past the region's right side at 500. The corner stays at (300, 300), which is where
    // the following drag has to pick it up.
    Drag(300, 300, 520, 350);
    ExpectPoints(sub_->Points(), Corners(200, 200, 300, 300));
    Drag(300, 300, 350, 380);
    ExpectPoints(sub_->Points(), Corners(200, 200, 350, 380));
}

TEST_F(CRectAddSubRectShapeTest, ASecondRegionReplacesTheFirstAndTheSubRectanglesStay) {
    // The new region is loaded from data and covers the whole window, so the existing
    // sub-rectangle lies inside it. region_ is not used after this, as the composite no longer
    // finds a part under its id.
    CRulepen* second = composite_->AddSubShape("DetectRegion", R"({"Rectangle":[[0,0],[8191,8191]]})", "", 30);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(composite_->DetectRegion(), second);
    EXPECT_EQ(composite_->FindSubShape(kRegionID), nullptr);
    EXPECT_EQ(composite_->FindSubShape(30), second);
    EXPECT_EQ(composite_->FindSubShape(21), sub_);
    EXPECT_EQ(composite_->SubRects().size(), 1u);
}

TEST_F(CRectAddSubRectShapeTest, OtherPartNamesAddNothing) {
    // Part names must match exactly: "Rect" is refused although "SubRect" is known, and a null
    // name is answered with null as well.
    EXPECT_EQ(composite_->AddSubShape("Rect", "", "", 40), nullptr);
    EXPECT_EQ(composite_->AddSubShape(nullptr, "", "", 41), nullptr);
    EXPECT_EQ(composite_->SubRects().size(), 1u);
}

TEST_F(CRectAddSubRectShapeTest, AChangeOfTheRegionReportsEveryPartOnItsOwn) {
    CRulepen* second = composite_->AddSubShape("SubRect", "", "", 22);
    Drag(350, 150, 450, 250);
    // Drops the report of drawing the second sub-rectangle, so the three entries below come from
    // the region's drag alone.
    ClearTexts();
    Drag(150, 120, 170, 150);
    using Report = std::pair<std::string, std::string>;
    std::vector<Report> reported = Reported();
    // Sorted because the test does not depend on the order in which the parts report.
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<Report>{{"DetectRegion", "20"}, {"SubRect", "21"}, {"SubRect", "22"}}));
    for (const Json::Value& params : Events("VideoAnalyzeConfig")) {
        EXPECT_EQ(params["eventName"].asString(), "Rule");
        EXPECT_EQ(params["curState"].asInt(), 3);
    }
    // A sub-rectangle's change reports that sub-rectangle only.
    ClearTexts();
    // The sub-rectangle moved with the region to (220, 230) .. (320, 330), so (250, 250) still
    // hits it.
    Drag(250, 250, 260, 260);
    EXPECT_EQ(Reported(), (std::vector<Report>{{"SubRect", "21"}}));
    EXPECT_NE(second, nullptr);
}

TEST_F(CRectAddSubRectShapeTest, HidingTheCompositeHidesEveryPartAndTheCompositeStaysShown) {
    // The composite passes the call on to its parts and keeps its own shown flag, so that flag
    // does not tell whether the parts are visible.
    EXPECT_TRUE(composite_->Show(false));
    EXPECT_FALSE(region_->DrawState().shown);
    EXPECT_FALSE(sub_->DrawState().shown);
    EXPECT_TRUE(composite_->DrawState().shown);
}

// The parts through the page methods.
class RectAddSubRectPageTest : public RulepenTesting::RulepenHost {
  protected:
    void SetUp() override {
        RulepenHost::SetUp();
        AddWindow(0, 5, wpRect{0, 0, 704, 576});
        // Makes player 5 the active one of window 0 before any page method runs; the calls below
        // name neither a window nor a player.
        players_.active[0] = 5;
    }
    // The container's id comes back as text and is passed on to the calls that create shapes in
    // it.
    std::string CreateContainer() {
        return Call("CreateVideoAnalyseContainer", Json::Value(Json::objectValue)).asString();
    }
    // A "RectAddSubRectShape" of the event "Counting" in the container; its id.
    std::string CreateComposite(const std::string& container) {
        Json::Value create(Json::objectValue);
        create["containerID"] = container;
        create["eventName"] = "Counting";
        create["shapeType"] = "RectAddSubRectShape";
        create["markedName"] = "Area";
        // The composite gets no data of its own; its rectangles come in afterwards through Add.
        create["data"] = "";
        create["param"] = "";
        return Call("CreateMainVideoAnalyseShape", create).asString();
    }
    // Adds a part to the composite mainID and returns its id, or an empty string when the part
    // name is refused.
    std::string Add(const std::string& container, const std::string& mainID, const char* name,
                    const char* data) {
        Json::Value params(Json::objectValue);
        params["containerID"] = container;
        params["mainShapeID"] = mainID;
        params["markedName"] = name;
        params["data"] = data;
        params["param"] = "";
        return Call("AddSubVideoAnalyseShape", params).asString();
    }
    // Takes just the shape's id, for a part as well as for a composite; the container finds out
    // where it belongs.
    bool Delete(const std::string& shapeID) {
        Json::Value params(Json::objectValue);
        params["shapeID"] = shapeID;
        return Call("DeleteVideoAnalyseShape", params).asBool();
    }
};

TEST_F(RectAddSubRectPageTest, DeletingASubRectangleRemovesOnlyItAndTheRegionRemovesEveryPart) {
    const std::string container = CreateContainer();
    const std::string main = CreateComposite(container);
    ASSERT_FALSE(main.empty());
    const std::string region = Add(container, main, "DetectRegion", R"({"Rectangle":[[1000,1000],[7000,7000]]})");
    const std::string first = Add(container, main, "SubRect", R"({"Rectangle":[[2000,2000],[3000,3000]]})");
    const std::string second = Add(container, main, "SubRect", R"({"Rectangle":[[4000,4000],[5000,5000]]})");
    // "Ruler" is not a part name of this composite, so no id is given out.
    EXPECT_EQ(Add(container, main, "Ruler", ""), "");
    // The ids go through std::stoi below, which throws on an empty string, so a refused part must
    // stop the test here.
    ASSERT_FALSE(region.empty());
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    Rulepen::CRulepenContainer* shapes = ctrl_->FindContainer(container.c_str());
    ASSERT_NE(shapes, nullptr);
    // The cast is unchecked and relies on CreateComposite having asked for exactly this type. The
    // pointer is used only until the composite itself is deleted at the end.
    auto* composite = static_cast<CRectAddSubRectShape*>(shapes->FindShape(std::stoi(main)));
    ASSERT_NE(composite, nullptr);

    EXPECT_TRUE(Delete(first));
    EXPECT_EQ(shapes->FindShape(std::stoi(first)), nullptr);
    EXPECT_NE(shapes->FindShape(std::stoi(second)), nullptr);
    EXPECT_NE(shapes->FindShape(std::stoi(region)), nullptr);

    EXPECT_TRUE(Delete(region));
    // The second sub-rectangle was never deleted by its own id; it goes with the region, because
    // sub-rectangles do not remain without one.
    EXPECT_EQ(shapes->FindShape(std::stoi(second)), nullptr);
    EXPECT_EQ(shapes->FindShape(std::stoi(region)), nullptr);
    EXPECT_EQ(composite->DetectRegion(), nullptr);
    EXPECT_TRUE(composite->SubRects().empty());
    // The emptied composite stays in the container under its id and needs its own delete.
    EXPECT_EQ(shapes->FindShape(std::stoi(main)), composite);
    EXPECT_TRUE(Delete(main));
    EXPECT_EQ(shapes->FindShape(std::stoi(main)), nullptr);
}

}  // namespace

namespace {

// Composites answer true for any id they are asked to delete: the container asks the one that
// holds the part, not merely the first.
TEST_F(RectAddSubRectPageTest, APartOfTheSecondCompositeIsDeletedFromIt) {
    const std::string container = CreateContainer();
    const std::string firstMain = CreateComposite(container);
    const std::string secondMain = CreateComposite(container);
    Add(container, firstMain, "DetectRegion", R"({"Rectangle":[[1000,1000],[7000,7000]]})");
    Add(container, secondMain, "DetectRegion", R"({"Rectangle":[[1000,1000],[7000,7000]]})");
    // The sub-rectangle goes into the second composite, while the first one has a region too and
    // could be asked in its place.
    const std::string sub = Add(container, secondMain, "SubRect", R"({"Rectangle":[[2000,2000],[3000,3000]]})");
    Rulepen::CRulepenContainer* shapes = ctrl_->FindContainer(container.c_str());
    ASSERT_NE(shapes, nullptr);
    ASSERT_NE(shapes->FindShape(std::stoi(sub)), nullptr);
    EXPECT_TRUE(Delete(sub));
    // The true answer above does not prove the deletion, since a composite gives it for any id.
    // That the container no longer finds the part does.
    EXPECT_EQ(shapes->FindShape(std::stoi(sub)), nullptr);
}

}  // namespace
