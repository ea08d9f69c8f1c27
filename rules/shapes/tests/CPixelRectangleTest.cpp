// The pixel rectangle (sizes in picture pixels) and the scale rectangle (height by ratio).
#include "rules/shapes/CPixelRectangle.h"

#include <gtest/gtest.h>

#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::CPixelRectangle;
using Rulepen::CScaleRectangle;
using Rulepen::PointList;
using Rulepen::wpPoint;
using RulepenTesting::DrawCall;

// A position and then a size, width by height, both in picture pixels; the second pair is not a
// corner.
constexpr const char* kBox = R"({"PixelRectangle":[[100,50],[320,240]]})";

class CPixelRectangleTest : public RulepenTesting::LineShapeHost {
  protected:
    void SetUp() override {
        LineShapeHost::SetUp();
        // Twice the 960 by 540 window in both directions, so one window pixel stands for two
        // picture pixels. The size has to be there before Make, as Init fails without it.
        players_.pictureSizes[kPlayer] = {1920, 1080};
    }
};

TEST_F(CPixelRectangleTest, ABoxIsCentredAndReportedInPicturePixels) {
    CPixelRectangle& box = Make<CPixelRectangle>("PixelRectangle", "Box", kBox);
    ASSERT_TRUE(initAnswer_);
    // The position in the data is not used when centring. 320 by 240 becomes 160 by 120 in the
    // window, which leaves (960 - 160) / 2 = 400 on the left and (540 - 120) / 2 = 210 above.
    ExpectPoints(box.Points(), {{400, 210}, {560, 210}, {560, 330}, {400, 330}});
    EXPECT_EQ(std::string(box.GetConfigData()), "{\"PixelRectangle\":[[800,420],[320,240]]}\n");
}

TEST_F(CPixelRectangleTest, NotCentredItsTopLeftComesFromTheData) {
    CPixelRectangle& box = Make<CPixelRectangle>("PixelRectangle", "Box", kBox, R"({"isCenter":false})");
    ASSERT_TRUE(initAnswer_);
    // Half of the 100 in the data, and y is half of 50.
    EXPECT_FLOAT_EQ(box.Points()[0].x, 50);
    EXPECT_FLOAT_EQ(box.Points()[0].y, 25);
}

TEST_F(CPixelRectangleTest, NotCentredAPositionOffThePictureIsHeldOnIt) {
    struct Case {
        const char* data;
        PointList corners;
    };
    // The box is moved back whole, never cut: 100 picture pixels are 50 in the window, so its left
    // edge stops at 960 - 50 = 910 and its top at 540 - 50 = 490. In the last case 1820 + 100 is
    // exactly 1920, which still fits.
    const Case cases[] = {
        {R"({"PixelRectangle":[[3000000,0],[100,100]]})", {{910, 0}, {960, 0}, {960, 50}, {910, 50}}},
        {R"({"PixelRectangle":[[-500,2000],[100,100]]})", {{0, 490}, {50, 490}, {50, 540}, {0, 540}}},
        {R"({"PixelRectangle":[[1820,980],[100,100]]})", {{910, 490}, {960, 490}, {960, 540}, {910, 540}}},
    };
    for (const Case& c : cases) {
        CPixelRectangle& box =
            Make<CPixelRectangle>("PixelRectangle", "Box", c.data, R"({"isCenter":false})");
        ASSERT_TRUE(initAnswer_) << c.data;
        ExpectPoints(box.Points(), c.corners);
    }
}

TEST_F(CPixelRectangleTest, AWidthAboveThePictureIsCut) {
    CPixelRectangle& box = Make<CPixelRectangle>("PixelRectangle", "Box", R"({"PixelRectangle":[[0,0],[4000,240]]})");
    // Only the side that is too large is cut; the height keeps its 240.
    EXPECT_EQ(box.StoredSize().width, 1920);
    EXPECT_EQ(box.StoredSize().height, 240);
}

TEST_F(CPixelRectangleTest, WithoutAPictureSizeInitFails) {
    players_.pictureSizes.clear();
    CPixelRectangle& box = Make<CPixelRectangle>("PixelRectangle", "Box", kBox);
    EXPECT_FALSE(initAnswer_);
    EXPECT_EQ(box.EditState(), 0);
    EXPECT_EQ(std::string(box.GetConfigData()), "");
}

TEST_F(CPixelRectangleTest, WhileDrawnItShowsItsSizeInPicturePixels) {
    Make<CPixelRectangle>("PixelRectangle", "Box", "");
    // No release yet, so the shape is drawn in the middle of its stroke. The 100 by 50 window
    // pixels show as 200 * 100.
    display_.Send(kNode, kPress, 100, 100);
    display_.Send(kNode, kMove, 200, 150);
    const std::vector<DrawCall> calls = DrawOnce();
    const std::vector<DrawCall> texts = Only(calls, "DrawTextAt");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "200 * 100");
    const std::vector<DrawCall> frames = Only(calls, "DrawRectangle");
    // One frame and no handles while the stroke lasts.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].style, 1);
    display_.Send(kNode, kRelease, 200, 150);
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Foundation::WriteFastJson(events[0]["data"]), "[[200,200],[200,100]]\n");
}

// --- the scale rectangle ---

TEST_F(CPixelRectangleTest, AScaleRectangleOfRateTwoRefusesWidthsBelowTwentyNine) {
    CScaleRectangle& scale = Make<CScaleRectangle>("ScaleRectangle", "Box", R"({"rate":2})");
    ASSERT_TRUE(initAnswer_);
    EXPECT_EQ(scale.EditState(), 1);
    // The ratio is height over width, so a rate of 2 gives one half.
    EXPECT_FLOAT_EQ(scale.Ratio(), 0.5f);
    const wpRect bounds{0, 0, 960, 540};
    // 28 wide gives a height of 14 and is refused with 1. At 29 the height is 14.5, which is
    // accepted with 2, and the check rewrites y to 115. The 300 from the mouse plays no part.
    wpPoint narrow{128, 300};
    EXPECT_EQ(scale.ScaleCheck(bounds, {100, 100}, narrow), 1);
    wpPoint wide{129, 300};
    EXPECT_EQ(scale.ScaleCheck(bounds, {100, 100}, wide), 2);
    EXPECT_FLOAT_EQ(wide.y, 115);
    // Drawn by the mouse the height follows the width.
    Drag(100, 100, 300, 400);
    EXPECT_EQ(scale.EditState(), 9);
    ExpectPoints(scale.Points(), {{100, 100}, {300, 100}, {300, 200}, {100, 200}});
}

TEST_F(CPixelRectangleTest, AScaleRectangleDrawsNoBandWhereItsCheckRefuses) {
    Make<CScaleRectangle>("ScaleRectangle", "Box", R"({"rate":2})");
    display_.Send(kNode, kPress, 100, 100);
    display_.Send(kNode, kMove, 300, 400);
    std::vector<DrawCall> bands = Only(DrawOnce(), "DrawRectangle");
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_FLOAT_EQ(bands[0].to.x, 300);
    // The band follows the mouse itself. The height of half the width applies to the finished
    // rectangle, not to the band.
    EXPECT_FLOAT_EQ(bands[0].to.y, 400);
    // Twenty pixels wide give a height of ten, below the minimum: the band stays where it was.
    display_.Send(kNode, kMove, 120, 400);
    bands = Only(DrawOnce(), "DrawRectangle");
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_FLOAT_EQ(bands[0].to.x, 300);
    EXPECT_FLOAT_EQ(bands[0].to.y, 400);
    // 100 wide gives a height of 50, so the band follows again after the refusal.
    display_.Send(kNode, kMove, 200, 400);
    bands = Only(DrawOnce(), "DrawRectangle");
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_FLOAT_EQ(bands[0].to.x, 200);
}

TEST_F(CPixelRectangleTest, AScaleRectangleWithoutRateFails) {
    CScaleRectangle& scale = Make<CScaleRectangle>("ScaleRectangle", "Box", R"({"Box":[[0,0],[4096,4096]]})");
    EXPECT_FALSE(initAnswer_);
    EXPECT_EQ(scale.EditState(), 0);
    // The same corners load once a rate is present. They stand under Box, the name passed to Make,
    // and not under the shape type.
    CScaleRectangle& loaded =
        Make<CScaleRectangle>("ScaleRectangle", "Box", R"({"rate":2,"Box":[[0,0],[4096,4096]]})");
    EXPECT_TRUE(initAnswer_);
    EXPECT_EQ(loaded.EditState(), 9);
}

}  // namespace
