// The page's own combination of shapes in a 960 x 540 window: a main polygon with dependent parts
// kept inside it ("Inter") or crossing it ("Cross"), drawn, dragged and deleted with the mouse.
#include "rules/shapes/CUserComposeShape.h"

#include <gtest/gtest.h>

#include "rules/shapes/tests/EdgeDrags.h"
#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::CRulepen;
using Rulepen::CUserComposeShape;
using Rulepen::PointList;
using Rulepen::wpPoint;

constexpr const char* kCross = R"({"ShapeOperity":{"Cross":true}})";
constexpr const char* kInter = R"({"ShapeOperity":{"Inter":true},"LineThickness":3})";

struct OperityCase {
    const char* name;
    const char* param;
    int flags;
};

class ShapeOperityTest : public ::testing::TestWithParam<OperityCase> {};

TEST_P(ShapeOperityTest, ReadsTheFlags) {
    EXPECT_EQ(CUserComposeShape::ParseShapeOperity(GetParam().param), GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeOperityTest,
    ::testing::Values(OperityCase{"Empty", "", 0}, OperityCase{"NotJson", "{", 0},
                      OperityCase{"NoOperity", R"({"LineThickness":2})", 0},
                      OperityCase{"Inter", R"({"ShapeOperity":{"Inter":true}})", 1},
                      OperityCase{"Cross", R"({"ShapeOperity":{"Cross":true,"Inter":false}})", 2},
                      OperityCase{"Both", R"({"ShapeOperity":{"Cross":true,"Inter":true}})", 3},
                      OperityCase{"NotABool", R"({"ShapeOperity":{"Cross":1}})", 0}),
    [](const ::testing::TestParamInfo<OperityCase>& info) { return std::string(info.param.name); });

class CUserComposeShapeTest : public RulepenTesting::LineShapeHost {
  protected:
    static constexpr int kMainID = 40;
    static constexpr int kLineID = 41;

    // The main polygon (100, 100) .. (500, 400), drawn.
    void SetUp() override {
        LineShapeHost::SetUp();
        compose_ = &Make<CUserComposeShape>("UserComposeShape", "Rule", "");
        main_ = compose_->AddSubShape("Polygon", "", "", kMainID);
        ASSERT_NE(main_, nullptr);
        for (const wpPoint& point : Corners(100, 100, 500, 400)) {
            Click(static_cast<int>(point.x), static_cast<int>(point.y));
        }
        RightPress();
        ASSERT_EQ(main_->EditState(), 9);
    }

    // A crossing line drawn from (50, 50) to (550, 450): it is cut to (112.5, 100) .. (487.5, 400).
    CRulepen* DrawCrossingLine() {
        CRulepen* line = compose_->AddSubShape("LineShape", "", kCross, kLineID);
        Click(50, 50);
        Click(550, 450);
        return line;
    }

    CUserComposeShape* compose_ = nullptr;
    CRulepen* main_ = nullptr;
};

TEST_F(CUserComposeShapeTest, ACrossingLineDoesNotStartInsideTheMainPart) {
    CRulepen* line = compose_->AddSubShape("LineShape", "", kCross, kLineID);
    Click(300, 250);
    EXPECT_EQ(line->EditState(), 1);
    EXPECT_TRUE(line->Points().empty());
    EXPECT_EQ(compose_->DependentParts().size(), 1u);
    EXPECT_EQ(compose_->DependentParts()[0].flags, CUserComposeShape::kCross);
}

// Only crossings on an edge count: the lines of the left and the right edge meet this line
// outside the polygon, within the box of the drawn line.
TEST_F(CUserComposeShapeTest, ACrossingLineDrawnAcrossTheMainPartEndsOnItsEdges) {
    CRulepen* line = DrawCrossingLine();
    EXPECT_EQ(line->EditState(), 9);
    ExpectPoints(line->Points(), {{112.5f, 100}, {487.5f, 400}});
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["shapeID"].asString(), "41");
}

TEST_F(CUserComposeShapeTest, ALineDrawnAlongsideTheMainPartIsNotAdded) {
    CRulepen* line = compose_->AddSubShape("LineShape", "", kCross, kLineID);
    Click(50, 50);
    Click(550, 60);
    EXPECT_EQ(line->Points().size(), 1u);
    EXPECT_NE(line->EditState(), 9);
}

TEST_F(CUserComposeShapeTest, AnEndDraggedSlidesAlongItsEdgeAndTheLineDoesNotMoveWhole) {
    CRulepen* line = DrawCrossingLine();
    // From (112.5, 100) through (400, 420) the line meets the bottom edge at x 382.03.
    Drag(488, 400, 400, 420);
    ASSERT_EQ(line->Points().size(), 2u);
    EXPECT_FLOAT_EQ(line->Points()[0].x, 112.5f);
    EXPECT_FLOAT_EQ(line->Points()[0].y, 100);
    EXPECT_NEAR(line->Points()[1].x, 382.03f, 0.01f);
    EXPECT_FLOAT_EQ(line->Points()[1].y, 400);
    const PointList slid = line->Points();
    Drag(247, 250, 267, 270);  // on the line's middle
    ExpectPoints(line->Points(), slid);
    ExpectPoints(main_->Points(), Corners(100, 100, 500, 400));
}

// Mend: the line from the other end through the pointer runs parallel to the edge: no crossing,
// refused (the end would otherwise jump to the edge's first corner).
TEST_F(CUserComposeShapeTest, AnEndDraggedParallelToItsEdgeStays) {
    CRulepen* line = DrawCrossingLine();
    Drag(488, 400, 300, 100);
    ExpectPoints(line->Points(), {{112.5f, 100}, {487.5f, 400}});
}

// Mend: a drag whose point is no end of the part is refused and changes nothing.
TEST_F(CUserComposeShapeTest, ACrossDragFromNoPointOfThePartIsRefused) {
    CRulepen* line = DrawCrossingLine();
    PointList points = line->Points();
    wpPoint position{300, 400};
    wpRect bounds{0, 0, 960, 540};
    EXPECT_EQ(line->ShapeHooks().ResizeVetoHook(line, &bounds, points, wpPoint{300, 250}, position), 1);
    ExpectPoints(points, line->Points());
    ExpectPoints(points, {{112.5f, 100}, {487.5f, 400}});
}

TEST_F(CUserComposeShapeTest, APolygonVertexDragCarriesTheLineEndBesideIt) {
    CRulepen* line = DrawCrossingLine();
    // The end at x 487.5 keeps its place 0.96875 of the way from (100, 400) to the dragged corner.
    Drag(500, 400, 520, 380);
    ExpectPoints(main_->Points(), {{100, 100}, {500, 100}, {520, 380}, {100, 400}});
    ASSERT_EQ(line->Points().size(), 2u);
    EXPECT_FLOAT_EQ(line->Points()[0].x, 112.5f);
    EXPECT_NEAR(line->Points()[1].x, 506.875f, 0.001f);
    EXPECT_NEAR(line->Points()[1].y, 380.625f, 0.001f);
}

TEST_F(CUserComposeShapeTest, APolygonVertexDragWithOnlyInterPartsIsRefused) {
    CRulepen* inner = compose_->AddSubShape("Rect", "", kInter, 42);
    Drag(200, 200, 300, 300);
    ASSERT_EQ(inner->EditState(), 9);
    EXPECT_EQ(inner->DrawState().lineThickness, 3);
    Drag(500, 400, 520, 380);
    ExpectPoints(main_->Points(), Corners(100, 100, 500, 400));
    // A plain part lets the vertex go.
    compose_->AddSubShape("Rect", R"({"Rectangle":[[2000,2000],[3000,3000]]})", "", 43);
    Drag(500, 400, 520, 380);
    ExpectPoints(main_->Points(), {{100, 100}, {500, 100}, {520, 380}, {100, 400}});
}

TEST_F(CUserComposeShapeTest, AMoveOfTheMainPartMovesEveryDependentPart) {
    CRulepen* line = DrawCrossingLine();
    CRulepen* inner = compose_->AddSubShape("Rect", "", kInter, 42);
    Drag(200, 250, 240, 300);
    ASSERT_EQ(inner->EditState(), 9);
    // A press on the part inside the main polygon takes the part: an Inter part does not move alone.
    Drag(220, 270, 230, 280);
    ExpectPoints(inner->Points(), Corners(200, 250, 240, 300));
    Drag(150, 350, 170, 370);
    ExpectPoints(main_->Points(), Corners(120, 120, 520, 420));
    ExpectPoints(line->Points(), {{132.5f, 120}, {507.5f, 420}});
    ExpectPoints(inner->Points(), Corners(220, 270, 260, 320));
}

// The polygon moves only strictly inside the window: a drag onto an edge leaves it, and its parts,
// where they were; one a pixel short moves them all alike.
class UserComposeEdgeTest : public CUserComposeShapeTest,
                            public ::testing::WithParamInterface<RulepenTesting::EdgeDrag> {};

TEST_P(UserComposeEdgeTest, ThePartsStayWithTheMainPolygon) {
    CRulepen* line = DrawCrossingLine();
    CRulepen* inner = compose_->AddSubShape("Rect", "", kInter, 42);
    Drag(200, 250, 240, 300);
    CRulepen* plain = compose_->AddSubShape("Rect", "", "", 43);
    Drag(600, 420, 700, 500);
    ASSERT_EQ(plain->EditState(), 9);
    const RulepenTesting::EdgeDrag onto = GetParam();
    Drag(150, 350, 150 + onto.dx, 350 + onto.dy);
    ExpectPoints(main_->Points(), Corners(100, 100, 500, 400));
    ExpectPoints(line->Points(), {{112.5f, 100}, {487.5f, 400}});
    ExpectPoints(inner->Points(), Corners(200, 250, 240, 300));
    ExpectPoints(plain->Points(), Corners(600, 420, 700, 500));
    const RulepenTesting::EdgeDrag shortOf = RulepenTesting::OnePixelShort(onto);
    Drag(150, 350, 150 + shortOf.dx, 350 + shortOf.dy);
    const float dx = static_cast<float>(shortOf.dx);
    const float dy = static_cast<float>(shortOf.dy);
    ExpectPoints(main_->Points(), Corners(100 + dx, 100 + dy, 500 + dx, 400 + dy));
    ExpectPoints(line->Points(), {{112.5f + dx, 100 + dy}, {487.5f + dx, 400 + dy}});
    ExpectPoints(inner->Points(), Corners(200 + dx, 250 + dy, 240 + dx, 300 + dy));
}

INSTANTIATE_TEST_SUITE_P(Edges, UserComposeEdgeTest, ::testing::ValuesIn(RulepenTesting::kDragsOntoEachEdge),
                         RulepenTesting::EdgeName);

TEST_F(CUserComposeShapeTest, DeletingTheMainPartRemovesEveryPart) {
    DrawCrossingLine();
    compose_->AddSubShape("Rect", R"({"Rectangle":[[2000,2000],[3000,3000]]})", kInter, 42);
    EXPECT_TRUE(compose_->DeleteSubShape(999));
    EXPECT_EQ(compose_->DependentParts().size(), 2u);
    EXPECT_TRUE(compose_->DeleteSubShape(kMainID));
    EXPECT_EQ(compose_->MainPart(), nullptr);
    EXPECT_TRUE(compose_->DependentParts().empty());
    EXPECT_EQ(compose_->FindSubShape(kLineID), nullptr);
    EXPECT_EQ(compose_->FindSubShape(42), nullptr);
    EXPECT_EQ(compose_->ActiveChild(), nullptr);
}

TEST_F(CUserComposeShapeTest, AnUnknownTypeAddsNothing) {
    EXPECT_EQ(compose_->AddSubShape("NoSuchShape", "", kCross, 50), nullptr);
    EXPECT_EQ(compose_->AddSubShape(nullptr, "", "", 51), nullptr);
    EXPECT_TRUE(compose_->DependentParts().empty());
}

}  // namespace
