// The grid in a 960 x 540 window: a square outline (100, 100)-(500, 400) cut by lines from its top
// edge to its bottom edge; corner drags that reshape it, line ends sliding along their edges,
// whole line moves, the configuration and the parts it refuses.
#include "rules/shapes/CGridShape.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::CGridShape;
using Rulepen::CRulepen;
using Rulepen::PointList;

// These have to match the size of the host's window, since Grid and PixelToGrid scale by them.
constexpr int kWidth = 960;
constexpr int kHeight = 540;

// The grid value that loads as the given window pixel.
int Grid(int pixel, int size) {
    // Adding half the size before dividing rounds to the nearest grid value. For pixel 100 of 540
    // this gives 1517, where plain division would cut 1516.85 down to 1516.
    return (pixel * 8191 + size / 2) / size;
}

// Builds the JSON text of a point list from window pixels: the single point (100, 100) becomes
// [[853,1517]].
std::string GridList(const std::vector<std::pair<int, int>>& points) {
    std::string list;
    for (const auto& [x, y] : points) {
        // The list is empty only for the first pair, so each later pair starts with a comma. Width
        // scales x and height scales y.
        list += (list.empty() ? "[" : ",[") + std::to_string(Grid(x, kWidth)) + "," + std::to_string(Grid(y, kHeight)) + "]";
    }
    return "[" + list + "]";
}

// A line from the top edge to the bottom edge.
PointList Line(float topX, float bottomX) {
    // The heights 100 and 400 are those of the outline's top and bottom edges. The top end comes
    // first, in the order AddLine loads it.
    return {{topX, 100}, {bottomX, 400}};
}

// Starts at the top left and goes round through the top right, so the corner that the drags take
// hold of at (500, 100) is the second.
const PointList kOutline{{100, 100}, {500, 100}, {500, 400}, {100, 400}};

// Fixture for a grid whose outline and lines are loaded from data, so the tests can start dragging
// at once.
class CGridShapeTest : public RulepenTesting::LineShapeHost {
  protected:
    CGridShape& MakeGrid() {
        CGridShape& grid = Make<CGridShape>("GridShape", "Lanes", "");
        // The outline gets ID 1, and the tests number their lines from 2. The temporary string
        // behind c_str() lives until the call has returned.
        outline_ = grid.AddSubShape("Polygon", ("{\"Polygon\":" + GridList({{100, 100}, {500, 100}, {500, 400}, {100, 400}}) + "}").c_str(), "", 1);
        return grid;
    }
    CRulepen* AddLine(CGridShape& grid, int topX, int bottomX, int id) {
        return grid.AddSubShape("LineShape", ("{\"LineShape\":" + GridList({{topX, 100}, {bottomX, 400}}) + "}").c_str(), "", id);
    }

    // Set by MakeGrid only. A test that makes its grid directly leaves it null.
    CRulepen* outline_ = nullptr;
};

// One drag of the corner (500, 100) and what the outline and its two lines look like afterwards.
struct CornerCase {
    const char* name;
    int toX;
    int toY;
    PointList outline;
    PointList first;
    PointList second;
};

class CornerDragTest : public CGridShapeTest, public ::testing::WithParamInterface<CornerCase> {};

// The lines start upright at x 200 and x 300. All three shapes are compared, so a refused drag
// must leave no partial change in any of them.
TEST_P(CornerDragTest, ReshapesTheOutlineWithItsLinesOrChangesNothing) {
    const CornerCase& c = GetParam();
    CGridShape& grid = MakeGrid();
    CRulepen* first = AddLine(grid, 200, 200, 2);
    CRulepen* second = AddLine(grid, 300, 300, 3);
    ASSERT_NE(outline_, nullptr);
    ASSERT_NE(second, nullptr);
    Drag(500, 100, c.toX, c.toY);
    ExpectPoints(outline_->Points(), c.outline);
    ExpectPoints(first->Points(), c.first);
    ExpectPoints(second->Points(), c.second);
}

// The end at x 200 is a quarter of the way from 100 to 500. On the new edge to (550, 80) that is
// 100 + 0.25 * 450 = 212.5 and 100 - 0.25 * 20 = 95. The two refused cases lie on the diagonal
// from (100, 100) to (500, 400), which passes through (300, 250), or beyond it at (300, 350).
INSTANTIATE_TEST_SUITE_P(
    Cases, CornerDragTest,
    ::testing::Values(
        // The ends on the top edge keep their places between the fixed corner and the dragged one.
        CornerCase{"AllowedMovesTheEndsProportionally", 550, 80,
                   {{100, 100}, {550, 80}, {500, 400}, {100, 400}},
                   {{212.5f, 95}, {200, 400}}, {{325, 90}, {300, 400}}},
        CornerCase{"ConcaveChangesNothing", 300, 350, kOutline, {{200, 100}, {200, 400}}, {{300, 100}, {300, 400}}},
        CornerCase{"InLineWithItsNeighboursChangesNothing", 300, 250, kOutline, {{200, 100}, {200, 400}},
                   {{300, 100}, {300, 400}}}),
    [](const ::testing::TestParamInfo<CornerCase>& info) { return std::string(info.param.name); });

TEST_F(CGridShapeTest, ACornerDragThatBringsALineEndOntoACornerChangesNothing) {
    CGridShape& grid = MakeGrid();
    // This end is 10 of the edge's 400 pixels from the fixed corner, a share of 0.025 that it
    // keeps when the edge changes its length.
    CRulepen* nearCorner = AddLine(grid, 110, 110, 2);
    CRulepen* other = AddLine(grid, 300, 300, 3);
    // The end at 110 would come to 104, within 4 pixels of the corner at 100.
    Drag(500, 100, 260, 100);
    ExpectPoints(outline_->Points(), kOutline);
    ExpectPoints(nearCorner->Points(), Line(110, 110));
    ExpectPoints(other->Points(), Line(300, 300));
    // Shortened to 200 pixels the edge puts the end at 100 + 0.025 * 200 = 105. That is 5 pixels
    // from the corner, so the drag is allowed.
    Drag(500, 100, 300, 100);
    ExpectPoints(nearCorner->Points(), {{105, 100}, {110, 400}});
}

struct EndCase {
    const char* name;
    int toX;
    int toY;
    PointList ends;
};

class LineEndTest : public CGridShapeTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(LineEndTest, SlidesAlongItsEdgeAndStopsFourPixelsBeforeACorner) {
    const EndCase& c = GetParam();
    CGridShape& grid = MakeGrid();
    CRulepen* line = AddLine(grid, 200, 200, 2);
    // Takes hold of the line's top end; its bottom end at (200, 400) keeps its place in every
    // case.
    Drag(200, 100, c.toX, c.toY);
    ExpectPoints(line->Points(), c.ends);
    ExpectPoints(outline_->Points(), kOutline);
}

// An end that comes too near a corner returns to x 200 and is not held at the last allowed pixel.
// Off the edge, the line from (200, 400) through the pointer (250, 130) reaches y 100 at 200 + 50
// * 300 / 270 = 255.56.
INSTANTIATE_TEST_SUITE_P(Cases, LineEndTest,
                         ::testing::Values(EndCase{"AlongTheEdge", 150, 100, Line(150, 200)},
                                           EndCase{"FivePixelsBeforeTheCorner", 105, 100, Line(105, 200)},
                                           EndCase{"FourPixelsBeforeTheCorner", 104, 100, Line(200, 200)},
                                           EndCase{"PastTheCorner", 60, 100, Line(200, 200)},
                                           // Off the edge the end goes where the line through the
                                           // pointer meets the edge.
                                           EndCase{"OffTheEdge", 250, 130, {{255.555557f, 100}, {200, 400}}}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(CGridShapeTest, AWholeLineSlidesAndAMoveCrossingAnotherLineStopsWholeMovesUntilTheNextPress) {
    CGridShape& grid = MakeGrid();
    CRulepen* line = AddLine(grid, 200, 200, 2);
    CRulepen* slanted = AddLine(grid, 300, 250, 3);
    // The press is in the middle of the line, away from its ends, so both ends slide by the same
    // 20 pixels.
    Drag(200, 250, 180, 250);
    ExpectPoints(line->Points(), Line(180, 180));
    // Over to x 260 the line would cross the slanted one: refused, and coming back within the
    // same press does not move it either.
    display_.Send(kNode, kPress, 180, 250);
    // The slanted line runs from (300, 100) to (250, 400) and passes x 260 at y 340, so an upright
    // line at x 260 would cut it.
    display_.Send(kNode, kMove, 260, 250);
    // The events are sent one by one because this flag has to be read between two moves of the
    // same press.
    EXPECT_FALSE(grid.PressedInside());
    // A line at x 200 would cross nothing. It stays at 180 only because the earlier refusal lasts
    // until the button is pressed again.
    display_.Send(kNode, kMove, 200, 250);
    display_.Send(kNode, kRelease, 200, 250);
    ExpectPoints(line->Points(), Line(180, 180));
    ExpectPoints(slanted->Points(), Line(300, 250));
    // A fresh press ends the refusal, and the very move that was ignored before now succeeds.
    Drag(180, 250, 200, 250);
    EXPECT_TRUE(grid.PressedInside());
    ExpectPoints(line->Points(), Line(200, 200));
}

TEST_F(CGridShapeTest, MovingTheOutlineCarriesEveryLine) {
    CGridShape& grid = MakeGrid();
    CRulepen* first = AddLine(grid, 200, 200, 2);
    CRulepen* second = AddLine(grid, 300, 250, 3);
    // The press at (150, 300) is inside the outline and off both lines, so it moves the whole grid
    // by (20, -10). The slanted line keeps its slant.
    Drag(150, 300, 170, 290);
    ExpectPoints(outline_->Points(), {{120, 90}, {520, 90}, {520, 390}, {120, 390}});
    ExpectPoints(first->Points(), {{220, 90}, {220, 390}});
    ExpectPoints(second->Points(), {{320, 90}, {270, 390}});
}

TEST_F(CGridShapeTest, TheConfigurationHoldsTheOutlineAndEveryLineUnderTheMarkedName) {
    CGridShape& grid = MakeGrid();
    // A grid without parts writes an empty text, not an empty object.
    EXPECT_EQ(std::string(Make<CGridShape>("GridShape", "Empty", "").GetConfigData()), "");
    AddLine(grid, 200, 200, 2);
    AddLine(grid, 300, 250, 3);
    Json::Value config;
    ASSERT_TRUE(Foundation::ParseJson(grid.GetConfigData(), config));
    // The marked name is the only top-level key; the outline and the lines are nested under it.
    ASSERT_EQ(config.getMemberNames(), std::vector<std::string>{"Lanes"});
    const Json::Value& lanes = config["Lanes"];
    // Converts with the shapes' own PixelToGrid and cuts to whole numbers, so the expected values
    // follow the same scaling as the written ones.
    const auto grid2 = [](float x, float y) {
        const Rulepen::wpPoint point = Rulepen::PixelToGrid({x, y}, kWidth, kHeight, 8191, 8191);
        Json::Value pair(Json::arrayValue);
        pair.append(static_cast<int>(point.x));
        pair.append(static_cast<int>(point.y));
        return pair;
    };
    Json::Value outline(Json::arrayValue);
    for (const Rulepen::wpPoint& corner : kOutline) {
        outline.append(grid2(corner.x, corner.y));
    }
    EXPECT_EQ(lanes["Polygon"], outline);
    ASSERT_EQ(lanes["LineShape"].size(), 2u);
    Json::Value second(Json::arrayValue);
    second.append(grid2(300, 100));
    second.append(grid2(250, 400));
    // The lines are written in the order in which they were added, each as its top and bottom
    // points.
    EXPECT_EQ(lanes["LineShape"][1], second);
    EXPECT_EQ(lanes["LineShape"][0][0], grid2(200, 100));
}

TEST_F(CGridShapeTest, OtherPartsAddNothingAndDeletingTheOutlineRemovesEveryLine) {
    CGridShape& grid = MakeGrid();
    CRulepen* line = AddLine(grid, 200, 200, 2);
    // Counted with the grid, outline and line in place, to show that a refused part registers no
    // handler.
    const size_t handlers = display_.table.HandlersOf(kNode).size();
    EXPECT_EQ(grid.AddSubShape("Rect", "", "", 4), nullptr);
    EXPECT_EQ(grid.AddSubShape("Rectangle", "", "", 5), nullptr);
    EXPECT_EQ(grid.FindSubShape(4), nullptr);
    EXPECT_EQ(display_.table.HandlersOf(kNode).size(), handlers);
    EXPECT_EQ(grid.FindSubShape(2), line);
    EXPECT_EQ(grid.FindSubShape(1), outline_);
    EXPECT_TRUE(grid.DeleteSubShape(99));
    // The outline takes its lines with it, because they have no edges to end on without it.
    EXPECT_TRUE(grid.DeleteSubShape(1));
    RunPosted();
    EXPECT_EQ(grid.OutlinePart(), nullptr);
    EXPECT_TRUE(grid.LineParts().empty());
    // Two handlers fewer, those of the outline and its line; the grid's own stays registered.
    EXPECT_EQ(display_.table.HandlersOf(kNode).size(), handlers - 2);
    EXPECT_EQ(std::string(grid.GetConfigData()), "");
}

TEST_F(CGridShapeTest, AnOutlineDrawnByMouseTakesFourCorners) {
    CGridShape& grid = Make<CGridShape>("GridShape", "Lanes", "");
    CRulepen* outline = grid.AddSubShape("Polygon", "", "", 1);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->EditState(), 1);
    for (const Rulepen::wpPoint& corner : kOutline) {
        // The fourth click finishes the outline by itself, with no right press to close it.
        Click(static_cast<int>(corner.x), static_cast<int>(corner.y));
    }
    EXPECT_EQ(outline->EditState(), 9);
    ExpectPoints(outline->Points(), kOutline);
}

}  // namespace
