// The crop rectangles: loaded once the window's player plays, held to their minimum and aspect.
#include "rules/shapes/CRegionClip.h"
#include "rules/shapes/CVideoClip.h"

#include <gtest/gtest.h>

#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::CRegionClip;
using Rulepen::CVideoClip;
using Rulepen::PointList;
using Rulepen::wpPoint;

// The first pair is the minimum size in picture pixels; the two zero corners ask for a centred
// rectangle.
constexpr const char* kCentred = R"({"RegionClip":[[640,360],[0,0],[0,0]]})";
// Grid corners that land on (100, 100) and (200, 200) of a 960 x 540 window.
constexpr const char* kCropped =
    R"({"Clip":[[853,1517],[1707,1517],[1707,3034],[853,3034]],"CropLimit":[50,100]})";

// Sets up a player in play state 2 with a 1920 x 1080 picture, twice the window's size on each
// axis. Rectangles then load as soon as they are made.
class CClipRectangleTest : public RulepenTesting::LineShapeHost {
  protected:
    void SetUp() override {
        LineShapeHost::SetUp();
        players_.pictureSizes[kPlayer] = {1920, 1080};
        players_.active[kNode] = kPlayer;
        players_.playStates[kPlayer] = 2;
    }
};

TEST_F(CClipRectangleTest, ARegionClipOfZeroCornersIsCentredAtItsMinimum) {
    CRegionClip& clip = Make<CRegionClip>("RegionClip", "RegionClip", kCentred);
    ASSERT_TRUE(initAnswer_);
    EXPECT_EQ(clip.EditState(), 9);
    // The minimum of 640 x 360 picture pixels is 320 x 180 in the window. The expected rectangle
    // is one larger each way, 321 x 181, centred on (480, 270): 480 - 160.5 = 319.5.
    ExpectPoints(clip.Points(), {{319.5f, 179.5f}, {640.5f, 179.5f}, {640.5f, 360.5f}, {319.5f, 360.5f}});
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["preState"], 3);
    EXPECT_EQ(events[0]["curState"], 3);
}

TEST_F(CClipRectangleTest, ARegionClipRefusesADragBelowItsMinimumHeightAndKeepsItsAspect) {
    CRegionClip& clip = Make<CRegionClip>("RegionClip", "RegionClip", kCentred);
    const wpRect window{0, 0, 960, 540};
    const wpPoint anchor{319.5f, 179.5f};
    // A height of 180 is one short of the rectangle's 181 and is refused with 1.
    wpPoint low{700, 179.5f + 180};
    EXPECT_EQ(clip.ResizeCheck(window, anchor, low), 1);
    PointList points = clip.Points();
    const PointList before = points;
    EXPECT_FALSE(clip.MoveHandle(&clip, const_cast<wpRect*>(&window), points, 2, anchor, {700, 179.5f + 100}));
    ExpectPoints(points, before);
    wpPoint tall{700, 179.5f + 362};
    tall.y = 179.5f + 300;
    // The answer 2 comes with a changed candidate: height 300 at 321:181 calls for a width of 532,
    // so x becomes 851.5.
    EXPECT_EQ(clip.ResizeCheck(window, anchor, tall), 2);
    EXPECT_FLOAT_EQ(tall.x, anchor.x + static_cast<float>(static_cast<int>(321.0 * 300 / 181 + 0.5)));
}

// The crop starts as a 100 x 100 square and ends at 480 x 270, half the window each way, as the 50
// in CropLimit asks. The left side at -89 is expected to stay outside the window.
TEST_F(CClipRectangleTest, AVideoClipIsWidenedToTheWindowsAspectAndGrownToItsLimitsUnclamped) {
    CVideoClip& clip = Make<CVideoClip>("VideoClip", "Clip", kCropped);
    ASSERT_TRUE(initAnswer_);
    ExpectPoints(clip.Points(), {{-89, 15}, {391, 15}, {391, 285}, {-89, 285}});
    EXPECT_FALSE(clip.IsResolutionLimited());
}

TEST_F(CClipRectangleTest, AVideoClipOfZeroHeightTakesTheWindowsAspect) {
    // Grid corners that land on (100, 100) and (500, 100): a level line.
    CVideoClip& clip =
        Make<CVideoClip>("VideoClip", "Clip",
                         R"({"Clip":[[853,1517],[4266,1517],[4266,1517],[853,1517]],"CropLimit":[10,100]})");
    ASSERT_TRUE(initAnswer_);
    // A width of 400 calls for a height of about 225 at 16:9; the expected one is 224, spread to
    // both sides of the line, so the top lies above the window.
    ExpectPoints(clip.Points(), {{100, -11.5f}, {500, -11.5f}, {500, 212.5f}, {100, 212.5f}});
}

TEST_F(CClipRectangleTest, AProportionalCornerDraggedLevelWithItsAnchorIsFittedToTheAspect) {
    CVideoClip& clip = Make<CVideoClip>("VideoClip", "Clip", kCropped, R"({"ProportionalCrop":true})");
    const wpRect window{0, 0, 960, 540};
    const wpPoint anchor{100, 450};
    struct Case {
        wpPoint candidate;
        wpPoint fitted;
    };
    // From the anchor the width is 600, so the height must be 337.5, rounded to 338, and 450 - 338
    // = 112. A candidate level with the anchor gives no direction of its own and is expected to go
    // upwards, like the one a pixel above it.
    const Case cases[] = {
        {{700, 450}, {700, 112}},
        {{700, 449}, {700, 112}},
    };
    for (const Case& c : cases) {
        wpPoint candidate = c.candidate;
        EXPECT_EQ(clip.ResizeCheck(window, anchor, candidate), 2) << c.candidate.y;
        EXPECT_FLOAT_EQ(candidate.x, c.fitted.x);
        EXPECT_FLOAT_EQ(candidate.y, c.fitted.y);
    }
}

TEST_F(CClipRectangleTest, ResolutionLimitWinsOverCropLimit) {
    CVideoClip& clip = Make<CVideoClip>(
        "VideoClip", "Clip",
        R"({"Clip":[[0,0],[0,0],[0,0],[0,0]],"CropLimit":[50,100],"ResolutionLimit":[480,270]})");
    ASSERT_TRUE(initAnswer_);
    EXPECT_TRUE(clip.IsResolutionLimited());
    // Centred at the minimum: 480 x 270 picture pixels are 240 x 135 window pixels.
    ExpectPoints(clip.Points(), {{360, 203}, {600, 203}, {600, 338}, {360, 338}});
    // ResolutionLimit is in picture pixels, so without a picture size it cannot be converted and
    // the set-up fails.
    players_.pictureSizes.clear();
    Make<CVideoClip>("VideoClip", "Clip", R"({"Clip":[[0,0],[0,0],[0,0],[0,0]],"ResolutionLimit":[480,270]})");
    EXPECT_FALSE(initAnswer_);
}

TEST_F(CClipRectangleTest, BeforeTheVideoPlaysNothingIsLoadedUntilThePlayerReportsPlaying) {
    players_.playStates[kPlayer] = 1;
    CVideoClip& clip = Make<CVideoClip>("VideoClip", "Clip", kCropped);
    // Waiting for the player is no failure: the set-up answers true although no points exist yet.
    EXPECT_TRUE(initAnswer_);
    EXPECT_EQ(clip.EditState(), 0);
    EXPECT_TRUE(clip.Points().empty());
    EXPECT_TRUE(Only(DrawOnce(), "DrawRectangle").empty());
    // The report of state 2 loads the waiting rectangle, which sends its single event only now.
    players_.ReportStatus(kNode, kPlayer, 2);
    EXPECT_EQ(clip.EditState(), 9);
    EXPECT_EQ(Only(DrawOnce(), "DrawRectangle").size(), 1u + 4u);  // the frame and its handles
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["preState"], 3);
    EXPECT_EQ(events[0]["curState"], 3);
    // After the clip is detached and dropped, the player must hold no status handler that could
    // still call into it.
    clip.Detach();
    shapes_.clear();
    EXPECT_TRUE(players_.statusHandlers[kPlayer].empty());
}

}  // namespace
