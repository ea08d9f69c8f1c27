// A main area with sub-shapes in a 960 x 540 window: the parts are made by type name, the first is
// the main one, sub-parts stay inside it, a move of the main part carries them, and a press goes
// to the part under it.
#include "rules/shapes/CComposeShape.h"

#include <gtest/gtest.h>

#include "rules/shapes/tests/EdgeDrags.h"
#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::CComposeShape;
using Rulepen::CRulepen;
using Rulepen::PointList;

// Fixture for a composite whose parts are drawn with mouse events. DrawMainAndSub fills main_ and
// sub_; tests that build their own parts keep local pointers and may leave sub_ null.
class CComposeShapeTest : public RulepenTesting::LineShapeHost {
  protected:
    // Both IDs come back as text in the reported events, so the NotifyState test expects "30" and
    // "31".
    static constexpr int kMainID = 30;
    static constexpr int kSubID = 31;

    CComposeShape& MakeCompose() { return Make<CComposeShape>("ComposeShape", "Area", ""); }

    // The main polygon (100, 100) .. (500, 400) and a sub-rectangle (200, 200) .. (300, 300), drawn.
    void DrawMainAndSub(CComposeShape& compose) {
        // The main polygon has to be added first, because the composite takes its first part as
        // the main one whatever its type.
        main_ = compose.AddSubShape("Polygon", "", "", kMainID);
        ASSERT_NE(main_, nullptr);
        ClickPolygon({{100, 100}, {500, 100}, {500, 400}, {100, 400}});
        // State 9 is what a finished part reports, and 1 is a part still waiting for its first
        // point. A failed ASSERT returns from this helper only, not from the calling test.
        ASSERT_EQ(main_->EditState(), 9);
        sub_ = compose.AddSubShape("Rect", "", "", kSubID);
        ASSERT_NE(sub_, nullptr);
        Drag(200, 200, 300, 300);
        ASSERT_EQ(sub_->EditState(), 9);
        ExpectPoints(sub_->Points(), Corners(200, 200, 300, 300));
    }
    // Clicks each corner in order. The right press ends the polygon, since its number of corners
    // is otherwise open.
    void ClickPolygon(const PointList& points) {
        for (const auto& point : points) {
            Click(static_cast<int>(point.x), static_cast<int>(point.y));
        }
        RightPress();
    }

    CRulepen* main_ = nullptr;
    CRulepen* sub_ = nullptr;
};

TEST_F(CComposeShapeTest, TheFirstPartIsTheMainOneEvenWhenItIsALine) {
    CComposeShape& compose = MakeCompose();
    // Loaded coordinates are grid units from 0 to 8191, not pixels: 4000 across a 960 pixel window
    // is about x 469.
    CRulepen* line = compose.AddSubShape("LineShape", R"({"LineShape":[[100,100],[4000,4000]]})", "", 1);
    ASSERT_NE(line, nullptr);
    CRulepen* area = compose.AddSubShape("Polygon", "", "", 2);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(compose.MainPart(), line);
    EXPECT_EQ(compose.SubParts(), std::vector<CRulepen*>{area});
    EXPECT_EQ(compose.FindSubShape(1), line);
    EXPECT_EQ(compose.FindSubShape(2), area);
    // An unknown type name and a null one both answer nullptr, and the count below shows that
    // neither leaves a part behind.
    EXPECT_EQ(compose.AddSubShape("NoSuchShape", "", "", 3), nullptr);
    EXPECT_EQ(compose.AddSubShape(nullptr, "", "", 4), nullptr);
    EXPECT_EQ(compose.SubParts().size(), 1u);
}

TEST_F(CComposeShapeTest, ASubPartDragThatLeavesTheMainPartIsRefused) {
    CComposeShape& compose = MakeCompose();
    DrawMainAndSub(compose);
    // The move of (230, 10) is refused as a whole: the rectangle is neither cut short at x 500 nor
    // shifted by the 10 pixels down that would have fitted.
    Drag(250, 250, 480, 260);  // its right side would reach x 530
    ExpectPoints(sub_->Points(), Corners(200, 200, 300, 300));
    // Moved by (10, 20) the rectangle still fits, so 200..300 becomes 210..310 across and 220..320
    // down. The main polygon stays, since the press belonged to the sub-part.
    Drag(250, 250, 260, 270);
    ExpectPoints(sub_->Points(), Corners(210, 220, 310, 320));
    ExpectPoints(main_->Points(), Corners(100, 100, 500, 400));
}

TEST_F(CComposeShapeTest, ASubPartIsNeitherStartedNorResizedOutsideTheMainPart) {
    CComposeShape& compose = MakeCompose();
    DrawMainAndSub(compose);
    CRulepen* outside = compose.AddSubShape("Rect", "", "", 32);
    // Both ends of this drag lie right of and below the main polygon, so the new rectangle gets no
    // first point and its state stays 1.
    Drag(600, 450, 700, 500);
    EXPECT_EQ(outside->EditState(), 1);
    Drag(300, 300, 550, 350);  // the sub-rectangle's corner out of the main polygon
    ExpectPoints(sub_->Points(), Corners(200, 200, 300, 300));
}

TEST_F(CComposeShapeTest, AMainDragCarriesEverySubPart) {
    CComposeShape& compose = MakeCompose();
    DrawMainAndSub(compose);
    CRulepen* line = compose.AddSubShape("LineShape", "", "", 32);
    // Two clicks finish a line without a right press. Both points lie inside the main polygon and
    // clear of the sub-rectangle.
    Click(350, 150);
    Click(450, 250);
    ASSERT_EQ(line->EditState(), 9);
    ExpectPoints(line->Points(), {{350, 150}, {450, 250}});
    // The press at (150, 350) is inside the main polygon but outside both sub-parts, so it takes
    // hold of the main part. The move of (20, 30) is then added to every point of all three.
    Drag(150, 350, 170, 380);
    ExpectPoints(main_->Points(), Corners(120, 130, 520, 430));
    ExpectPoints(sub_->Points(), Corners(220, 230, 320, 330));
    ExpectPoints(line->Points(), {{370, 180}, {470, 280}});
}

// A main polygon dragged onto an edge stays strictly inside the window, and its sub-part with it.
class ComposeEdgeTest : public CComposeShapeTest,
                        public ::testing::WithParamInterface<RulepenTesting::EdgeDrag> {};

// Runs once for each entry of kDragsOntoEachEdge. The expected points are the starting ones every
// time: a drag that would bring the polygon onto an edge is dropped whole, not shortened to the
// last position that fits.
TEST_P(ComposeEdgeTest, ASubPartStaysWithTheMainPolygon) {
    CComposeShape& compose = MakeCompose();
    DrawMainAndSub(compose);
    const RulepenTesting::EdgeDrag onto = GetParam();
    Drag(150, 350, 150 + onto.dx, 350 + onto.dy);
    ExpectPoints(main_->Points(), Corners(100, 100, 500, 400));
    ExpectPoints(sub_->Points(), Corners(200, 200, 300, 300));
}

INSTANTIATE_TEST_SUITE_P(Edges, ComposeEdgeTest, ::testing::ValuesIn(RulepenTesting::kDragsOntoEachEdge),
                         RulepenTesting::EdgeName);

TEST_F(CComposeShapeTest, AMainVertexDraggedOverASubPartIsRefused) {
    CComposeShape& compose = MakeCompose();
    DrawMainAndSub(compose);
    // With its corner at (250, 250) the polygon would no longer hold the sub-rectangle, which
    // reaches to (300, 300), so the corner goes back to (500, 400).
    Drag(500, 400, 250, 250);
    ExpectPoints(main_->Points(), Corners(100, 100, 500, 400));
    // At (480, 390) the corner still encloses the sub-rectangle. Only this vertex changes, and the
    // other three keep their places.
    Drag(500, 400, 480, 390);
    ExpectPoints(main_->Points(), {{100, 100}, {500, 100}, {480, 390}, {100, 400}});
}

// A sub-polygon inside the main one: the main part, pressed last, would win the press by its
// order; the hit filter gives it to the sub-part.
TEST_F(CComposeShapeTest, AClickInASubPartGoesToIt) {
    CComposeShape& compose = MakeCompose();
    main_ = compose.AddSubShape("Polygon", "", "", kMainID);
    ClickPolygon({{100, 100}, {500, 100}, {500, 400}, {100, 400}});
    CRulepen* inner = compose.AddSubShape("Polygon", "", "", kSubID);
    ClickPolygon({{200, 200}, {300, 200}, {300, 300}, {200, 300}});
    ASSERT_EQ(inner->EditState(), 9);
    Drag(150, 150, 160, 160);  // the main part takes a press
    ExpectPoints(main_->Points(), Corners(110, 110, 510, 410));
    ExpectPoints(inner->Points(), Corners(210, 210, 310, 310));
    // The point (260, 260) lies in both polygons. Only the inner one moves by (10, 20), and the
    // main one keeps the place the previous drag gave it.
    Drag(260, 260, 270, 280);
    ExpectPoints(inner->Points(), Corners(220, 230, 320, 330));
    ExpectPoints(main_->Points(), Corners(110, 110, 510, 410));
    EXPECT_TRUE(inner->IsSelected());
}

TEST_F(CComposeShapeTest, DeletingAnUnknownIDAnswersTrueAndTheMainIDEveryPart) {
    CComposeShape& compose = MakeCompose();
    DrawMainAndSub(compose);
    // True does not mean that something was removed: for an unknown ID the main part and the
    // sub-part are both still there.
    EXPECT_TRUE(compose.DeleteSubShape(99));
    EXPECT_EQ(compose.MainPart(), main_);
    EXPECT_EQ(compose.SubParts().size(), 1u);
    EXPECT_TRUE(compose.DeleteSubShape(kSubID));
    EXPECT_TRUE(compose.SubParts().empty());
    // The type name is "Rect" but its data key is "Rectangle". This fresh sub-part gives the
    // deletion of the main part something to take along.
    compose.AddSubShape("Rect", R"({"Rectangle":[[2000,2000],[3000,3000]]})", "", 33);
    EXPECT_TRUE(compose.DeleteSubShape(kMainID));
    EXPECT_EQ(compose.MainPart(), nullptr);
    EXPECT_TRUE(compose.SubParts().empty());
    EXPECT_EQ(compose.FindSubShape(33), nullptr);
    // The composite takes a new main part.
    CRulepen* next = compose.AddSubShape("Rect", "", "", 34);
    EXPECT_EQ(compose.MainPart(), next);
}

TEST_F(CComposeShapeTest, NotifyStateOfTypeOneReachesOnlyTheMainPart) {
    CComposeShape& compose = MakeCompose();
    DrawMainAndSub(compose);
    // Drops the events sent while drawing, so the counts below hold only what NotifyState sends.
    ClearTexts();
    compose.NotifyState(1, 3, 3, nullptr);
    std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["shapeID"].asString(), "30");
    EXPECT_EQ(events[0]["eventType"].asInt(), 1);
    ClearTexts();
    // Type 0 reaches both parts, the sub-part before the main one. The test fixes this order
    // through the two IDs.
    compose.NotifyState(0, 3, 3, nullptr);
    events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["shapeID"].asString(), "31");
    EXPECT_EQ(events[1]["shapeID"].asString(), "30");
}

TEST_F(CComposeShapeTest, ShowReachesEveryPartAndDetachReleasesThem) {
    CComposeShape& compose = MakeCompose();
    DrawMainAndSub(compose);
    EXPECT_TRUE(compose.Show(false));
    EXPECT_FALSE(main_->DrawState().shown);
    EXPECT_FALSE(sub_->DrawState().shown);
    // The count is taken while the composite and both parts are still registered. Three fewer are
    // expected at the end, one handler for each of them.
    const size_t before = display_.table.HandlersOf(kNode).size();
    shapes_.clear();
    compose.Detach();
    // Runs the queued work first, so the handler count is read after the release has completed.
    RunPosted();
    EXPECT_EQ(display_.table.HandlersOf(kNode).size(), before - 3);
}

}  // namespace
