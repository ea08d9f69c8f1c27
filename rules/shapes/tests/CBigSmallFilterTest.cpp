// The size filter boxes in a 960 x 540 window: boxes on the grid centred from their size, the big
// box kept larger than the small one, labels in picture pixels and window changes.
#include "rules/shapes/CBigSmallFilter.h"

#include <gtest/gtest.h>

#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::CBigSmallFilter;
using Rulepen::CBigSmallRectangle;
using Rulepen::PointList;

// Window pixels of a grid point (the boxes round pointer positions onto the grid).
int PixelX(int gridX) {
    // Multiplies before dividing, because in integers gridX / 8191 would be 0 for nearly the whole
    // grid. The result is cut, not rounded: 3596 gives 421.
    return gridX * 960 / 8191;
}
int PixelY(int gridY) {
    return gridY * 540 / 8191;
}

class CBigSmallFilterTest : public RulepenTesting::LineShapeHost {
  protected:
    CBigSmallFilter& MakeFilter() {
        CBigSmallFilter& filter = Make<CBigSmallFilter>("BigSmallFilterBox", "BigSmallFilterBox", "");
        return filter;
    }
    CBigSmallRectangle* AddBox(CBigSmallFilter& filter, const char* name, const char* data, int id) {
        // A refused box comes back null and stays null through the cast, which the tests below
        // compare against.
        return static_cast<CBigSmallRectangle*>(filter.AddSubShape(name, data, "", id));
    }
};

struct CentredCase {
    const char* name;
    const char* data;
    PointList points;
};

// The cases give a box only its size, so the expected corners show where the filter puts it by
// itself.
class CentredBoxTest : public CBigSmallFilterTest, public ::testing::WithParamInterface<CentredCase> {};

// The expected corners lie half the size, in whole units, on each side of 4096: 2000 gives 4096 -
// 1000 = 3096 and 4096 + 1000 = 5096. A size of 3 has a half of 1, so the box runs from 4095 to
// 4097 and is only 2 wide.
TEST_P(CentredBoxTest, CentresTheSizeOnTheGrid) {
    const CentredCase& c = GetParam();
    CBigSmallFilter& filter = MakeFilter();
    CBigSmallRectangle* box = AddBox(filter, "DRectBig", c.data, 11);
    ASSERT_NE(box, nullptr);
    // A box made from usable data is in state 9 at once; one added with empty data starts in state
    // 1 and waits for a drag, as the tests further down expect.
    EXPECT_EQ(box->EditState(), 9);
    ExpectPoints(box->Points(), c.points);
    EXPECT_EQ(filter.FindSubShape(11), box);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CentredBoxTest,
    ::testing::Values(CentredCase{"EvenSize", R"({"Rectangle":[2000,1000]})",
                                  {{3096, 3596}, {5096, 3596}, {5096, 4596}, {3096, 4596}}},
                      CentredCase{"OddSizeLosesHalfAUnitEachSide", R"({"Rectangle":[3,3]})",
                                  {{4095, 4095}, {4097, 4095}, {4097, 4097}, {4095, 4097}}}),
    [](const ::testing::TestParamInfo<CentredCase>& info) { return std::string(info.param.name); });

TEST_F(CBigSmallFilterTest, OnlyOneBoxOfEachNameAndUsableData) {
    CBigSmallFilter& filter = MakeFilter();
    EXPECT_NE(AddBox(filter, "DRectBig", R"({"Rectangle":[2000,1000]})", 1), nullptr);
    EXPECT_EQ(AddBox(filter, "DRectBig", R"({"Rectangle":[2000,1000]})", 2), nullptr);
    EXPECT_EQ(AddBox(filter, "DRectMiddle", R"({"Rectangle":[2000,1000]})", 3), nullptr);
    // One number is no size, so this box is refused. The refusal must not use up the name: the
    // next call adds DRectSmall with good data and succeeds.
    EXPECT_EQ(AddBox(filter, "DRectSmall", R"({"Rectangle":[2000]})", 4), nullptr);
    EXPECT_NE(AddBox(filter, "DRectSmall", R"({"Rectangle":[200,100]})", 5), nullptr);
    // The filter itself has an empty configuration text; each box carries its own, which holds two
    // opposite corners rather than all four.
    EXPECT_EQ(std::string(filter.GetConfigData()), "");
    EXPECT_EQ(std::string(filter.BigBox()->GetConfigData()), "{\"DRectBig\":[[3096,3596],[5096,4596]]}\n");
    // Deleting by number must clear the big box's place and leave the small one where it was.
    EXPECT_TRUE(filter.DeleteSubShape(1));
    EXPECT_EQ(filter.BigBox(), nullptr);
    EXPECT_EQ(filter.FindSubShape(5), filter.SmallBox());
}

// The drawn top left corner is kept and the size is replaced by the small box's plus ten: 853 +
// 2010 = 2863 across and 758 + 1010 = 1768 down.
TEST_F(CBigSmallFilterTest, ABigBoxDrawnSmallerThanTheSmallOneComesOutTenUnitsLarger) {
    CBigSmallFilter& filter = MakeFilter();
    AddBox(filter, "DRectSmall", R"({"Rectangle":[2000,1000]})", 1);
    CBigSmallRectangle* big = AddBox(filter, "DRectBig", "", 2);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->EditState(), 1);
    EXPECT_EQ(tips_.back(), "T:com.PleaseDrawShapeTip");
    // From (853, 758) to (1024, 910) on the grid: far smaller than the 2000 x 1000 small box.
    Drag(100, 50, 120, 60);
    EXPECT_EQ(big->EditState(), 9);
    ExpectPoints(big->Points(), {{853, 758}, {2863, 758}, {2863, 1768}, {853, 1768}});
    EXPECT_EQ(tips_.back(), "T:com.DrawingIsCompletedTip");
    // The event carries the grid corners unchanged.
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    // Guards the back() call below, which must not run on an empty list.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(Foundation::WriteFastJson(events.back()["data"]), "[[853,758],[2863,1768]]\n");
}

// The enlarged box is 2010 x 1010. From x 8106 it would end at 10116, past the grid's last unit
// 8191, so it is shifted to start at 8191 - 2010 = 6181, and likewise at 8191 - 1010 = 7181 in y.
// Its size is kept rather than cut.
TEST_F(CBigSmallFilterTest, NearTheGridsEdgeTheLargerBoxMovesBack) {
    CBigSmallFilter& filter = MakeFilter();
    AddBox(filter, "DRectSmall", R"({"Rectangle":[2000,1000]})", 1);
    CBigSmallRectangle* big = AddBox(filter, "DRectBig", "", 2);
    Drag(950, 530, 955, 535);  // (8106, 8039) .. (8148, 8115)
    ExpectPoints(big->Points(), {{6181, 7181}, {8191, 7181}, {8191, 8191}, {6181, 8191}});
}

// Corner 2 of a box dragged (window pixels); the other box holds the order.
struct OrderCase {
    const char* name;
    bool dragBig;
    int toX, toY;
    bool resized;
};

// Both boxes exist in every case and only one is dragged, so a refusal can come from either side
// of the size order.
class BoxOrderTest : public CBigSmallFilterTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(BoxOrderTest, ResizesThatBreakTheOrderAreRefused) {
    const OrderCase& c = GetParam();
    CBigSmallFilter& filter = MakeFilter();
    // Big: (2096, 2596) .. (6096, 5596); small: (3596, 3596) .. (4596, 4596).
    CBigSmallRectangle* big = AddBox(filter, "DRectBig", R"({"Rectangle":[4000,3000]})", 1);
    CBigSmallRectangle* small = AddBox(filter, "DRectSmall", R"({"Rectangle":[1000,1000]})", 2);
    CBigSmallRectangle* dragged = c.dragBig ? big : small;
    const PointList before = dragged->Points();
    const Rulepen::wpPoint corner = before[2];
    // Corner 2 is the lower right one. Its grid place is rounded to the nearest window pixel so
    // that the press lands on it: 6096 becomes 714 and 5596 becomes 369.
    Drag(static_cast<int>(corner.x * 960 / 8191 + 0.5f), static_cast<int>(corner.y * 540 / 8191 + 0.5f), c.toX,
         c.toY);
    if (c.resized) {
        // Comparing x is enough here, since both accepted cases move the corner sideways.
        EXPECT_NE(dragged->Points()[2].x, before[2].x);
    } else {
        ExpectPoints(dragged->Points(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxOrderTest,
    ::testing::Values(OrderCase{"BigStaysWider", true, PixelX(3596), PixelY(5596), true},
                      OrderCase{"BigNotWiderThanSmall", true, PixelX(2096 + 900), 300, false},
                      OrderCase{"BigNotHigherThanSmall", true, 600, PixelY(2596 + 900), false},
                      OrderCase{"SmallStaysNarrower", false, PixelX(5000), PixelY(5000), true},
                      OrderCase{"SmallAsWideAsBig", false, PixelX(3596 + 4100), PixelY(4596), false},
                      OrderCase{"SmallAsHighAsBig", false, PixelX(4596), 539, false}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

struct LabelCase {
    const char* name;
    const char* data;
    const char* text;
};

class BoxLabelTest : public CBigSmallFilterTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(BoxLabelTest, ShowsThePictureSize) {
    const LabelCase& c = GetParam();
    // The label needs the player's picture size, so it is set before anything is drawn.
    players_.pictureSizes[kPlayer] = {1920, 1080};
    CBigSmallRectangle& box = Make<CBigSmallRectangle>("BigSmallRectangle", "DRectBig", c.data);
    ASSERT_EQ(box.EditState(), 9);
    const auto texts = Only(DrawOnce(), "DrawTextAt");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxLabelTest,
    ::testing::Values(LabelCase{"WholeGrid", R"({"Rectangle":[[0,0],[8191,8191]]})", "1920 * 1080"},
                      LabelCase{"OneUnit", R"({"Rectangle":[[100,100],[101,101]]})", "1 * 1"}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

// No picture size is set here, so there is nothing to put in a label. The outline's corner is
// rounded to whole pixels: 4096 * 960 / 8191 is about 480.06 and must come out as 480.
TEST_F(CBigSmallFilterTest, WithoutAPictureSizeOnlyTheOutlineIsDrawn) {
    Make<CBigSmallRectangle>("BigSmallRectangle", "DRectBig", R"({"Rectangle":[[0,0],[4096,4096]]})");
    const auto calls = DrawOnce();
    EXPECT_TRUE(Only(calls, "DrawTextAt").empty());
    const auto outlines = Only(calls, "DrawRectangle");
    ASSERT_FALSE(outlines.empty());
    EXPECT_FLOAT_EQ(outlines[0].to.x, 480);
    EXPECT_FLOAT_EQ(outlines[0].to.y, 270);
}

TEST_F(CBigSmallFilterTest, AWindowResizeKeepsTheGridCorners) {
    players_.pictureSizes[kPlayer] = {1920, 1080};
    CBigSmallRectangle& box =
        Make<CBigSmallRectangle>("BigSmallRectangle", "DRectBig", R"({"Rectangle":[[0,0],[4096,4096]]})");
    const std::string config = box.GetConfigData();
    // Halves the window. The corners are held in grid units, so the configuration text must stay
    // the same while the drawn outline shrinks from 480 x 270 to 240 x 135.
    regionSignal_.Emit(kNode, wpRect{0, 0, 480, 270});
    EXPECT_EQ(std::string(box.GetConfigData()), config);
    ExpectPoints(box.Points(), {{0, 0}, {4096, 0}, {4096, 4096}, {0, 4096}});
    const auto outlines = Only(DrawOnce(), "DrawRectangle");
    ASSERT_FALSE(outlines.empty());
    EXPECT_FLOAT_EQ(outlines[0].to.x, 240);
    EXPECT_FLOAT_EQ(outlines[0].to.y, 135);
}

TEST_F(CBigSmallFilterTest, BeforeTheWindowHasARectangleTheGridStandsIn) {
    // Emptied before the box is made, so it never sees a usable window size. Pixels then count as
    // grid units one to one: 100 stays 100, where a 960 pixel window would give 853.
    display_.rects[kNode] = wpRect{0, 0, 0, 0};
    CBigSmallRectangle& box = Make<CBigSmallRectangle>("BigSmallRectangle", "DRectBig", "");
    EXPECT_EQ(box.ToGrid({100, 100}).x, 100);
    EXPECT_TRUE(box.HitTest({100, 100}, PointList{{0, 0}, {200, 0}, {200, 200}, {0, 200}}));
}

}  // namespace
