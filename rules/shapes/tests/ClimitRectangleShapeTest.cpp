// The limit rectangle in a 960 x 540 window: its limits on the grid, corner drags held between
// them, its configuration under the marked name and its page events.
#include "rules/shapes/ClimitRectangleShape.h"

#include <gtest/gtest.h>

#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::ClimitRectangleShape;
using Rulepen::PointList;

// The corners (0, 0) and (2048, 2048) take a quarter of each side of the grid, which is 240 by 135
// pixels in the 960 x 540 window.
constexpr const char* kQuarter = R"({"LimitRectangleShape":[[0,0],[2048,2048]]})";
// Read in pairs: the size the others refer to, the largest size, the smallest size. 960 of 1920 is
// half of the grid, 4095, and 96 of 1920 is a twentieth, 409, both with the fraction dropped.
constexpr const char* kFullHdLimits = R"({"limit":[1920,1080,960,540,96,54]})";

class ClimitRectangleShapeTest : public RulepenTesting::LineShapeHost {
  protected:
    ClimitRectangleShape& MakeLimit(const char* data, const char* param, const char* marked = "LimitRectangleShape") {
        return Make<ClimitRectangleShape>("LimitRectangleShape", marked, data, param);
    }
};

struct LimitCase {
    const char* name;
    const char* param;
    int maxWidth, maxHeight, minWidth, minHeight;
};

class LimitReadTest : public ClimitRectangleShapeTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitReadTest, GivesTheGridLimits) {
    const LimitCase& c = GetParam();
    ClimitRectangleShape& box = MakeLimit(kQuarter, c.param);
    EXPECT_TRUE(initAnswer_);
    EXPECT_EQ(box.MaxWidth(), c.maxWidth);
    EXPECT_EQ(box.MaxHeight(), c.maxHeight);
    EXPECT_EQ(box.MinWidth(), c.minWidth);
    EXPECT_EQ(box.MinHeight(), c.minHeight);
}

// The limits start at 0, and a text that is refused leaves all of them there: one bad number or a
// missing sixth one drops the good ones too.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimitReadTest,
    ::testing::Values(LimitCase{"FullHd", kFullHdLimits, 4095, 4095, 409, 409},
                      LimitCase{"ReferenceOfZeroKeepsThem", R"({"limit":[0,1080,960,540,96,54]})", 0, 0, 0, 0},
                      LimitCase{"NegativeKeepsThem", R"({"limit":[1920,1080,960,-540,96,54]})", 0, 0, 0, 0},
                      LimitCase{"FiveValuesKeepThem", R"({"limit":[1920,1080,960,540,96]})", 0, 0, 0, 0},
                      LimitCase{"NoLimit", "", 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST_F(ClimitRectangleShapeTest, BadDataFailsButTheLimitsAreRead) {
    ClimitRectangleShape& box = MakeLimit(R"({"LimitRectangleShape":[[0,0]]})", kFullHdLimits);
    EXPECT_FALSE(initAnswer_);
    EXPECT_EQ(box.EditState(), 0);
    EXPECT_EQ(box.MaxWidth(), 4095);
}

// Corner 2 of the rectangle (0, 0) .. (240, 135) dragged to a point.
struct ResizeCase {
    const char* name;
    const char* param;
    int toX, toY;
    bool resized;
};

class LimitResizeTest : public ClimitRectangleShapeTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(LimitResizeTest, StaysBetweenTheLimits) {
    const ResizeCase& c = GetParam();
    ClimitRectangleShape& box = MakeLimit(kQuarter, c.param);
    ExpectPoints(box.Points(), {{0, 0}, {240, 0}, {240, 135}, {0, 135}});
    // The press on corner 2 takes hold of that corner. Corner 0 stays at (0, 0), so the target
    // point is also the new width and height.
    Drag(240, 135, c.toX, c.toY);
    if (c.resized) {
        ExpectPoints(box.Points(), {{0, 0}, {static_cast<float>(c.toX), 0},
                                    {static_cast<float>(c.toX), static_cast<float>(c.toY)},
                                    {0, static_cast<float>(c.toY)}});
    } else {
        // A refused resize leaves the rectangle as it was; it does not stop at the nearest limit.
        ExpectPoints(box.Points(), {{0, 0}, {240, 0}, {240, 135}, {0, 135}});
    }
}

// In this window kFullHdLimits comes to about 48 to 480 pixels in width and 27 to 270 in height.
// The refused cases break one limit at a time: 40 is below 48, 20 below 27, 600 above 480. The
// limits of 100 and 0 allow sizes from 0 up to the full grid, yet a width of 3 pixels is still
// refused. Without limits the maximum is 0, so no size fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimitResizeTest,
    ::testing::Values(ResizeCase{"Within", kFullHdLimits, 300, 200, true},
                      ResizeCase{"BelowTheMinimumWidth", kFullHdLimits, 40, 100, false},
                      ResizeCase{"BelowTheMinimumHeight", kFullHdLimits, 100, 20, false},
                      ResizeCase{"AboveTheMaximumWidth", kFullHdLimits, 600, 200, false},
                      ResizeCase{"ThreePixelsWideDespiteLimits", R"({"limit":[100,100,100,100,0,0]})", 3, 100, false},
                      ResizeCase{"WithoutLimitsEveryResizeIsRefused", "", 300, 200, false}),
    [](const ::testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

TEST_F(ClimitRectangleShapeTest, AWholeDragIsNotLimited) {
    ClimitRectangleShape& box = MakeLimit(kQuarter, "");
    // The press lies inside the rectangle and away from its corners, so the whole shape moves by
    // (50, 20). The limits are 0 here, which would refuse a resize.
    Drag(100, 100, 150, 120);
    ExpectPoints(box.Points(), {{50, 20}, {290, 20}, {290, 155}, {50, 155}});
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["shapeType"], "LimitRectangleShape");
    EXPECT_EQ(events[0]["preState"], 4);
    EXPECT_EQ(events[0]["data"].size(), 2u);
}

TEST_F(ClimitRectangleShapeTest, TheConfigurationKeyFollowsTheMarkedName) {
    ClimitRectangleShape& box = MakeLimit(kQuarter, "", "BigBox");
    // 240 of 960 pixels is 2047.75 on a grid that ends at 8191 and is written as 2047, so a corner
    // read as 2048 comes back one lower.
    EXPECT_EQ(std::string(box.GetConfigData()), "{\"BigBox\":[[0,0],[2047,2047]]}\n");
    // Only "LimitRectangleShape" is read, whatever the marked name.
    MakeLimit(R"({"BigBox":[[0,0],[2048,2048]]})", "", "BigBox");
    EXPECT_FALSE(initAnswer_);
}

TEST_F(ClimitRectangleShapeTest, AFunctionSelectClickSendsTypeOneWithoutStatesOrData) {
    ClimitRectangleShape& box = MakeLimit(kQuarter, "");
    box.SetFunctionSelect(1);
    box.Enable(false);
    // A press alone is enough: no release is sent, and the shape answers although it is disabled.
    display_.Send(kNode, kPress, 100, 100);
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["eventType"], 1);
    EXPECT_EQ(events[0]["shapeType"], "LimitRectangleShape");
    EXPECT_FALSE(events[0].isMember("preState"));
    EXPECT_FALSE(events[0].isMember("curState"));
    EXPECT_FALSE(events[0].isMember("data"));
}

TEST_F(ClimitRectangleShapeTest, DrawsItsOutlineUndoubledWithHandlesAndName) {
    ClimitRectangleShape& box = MakeLimit(kQuarter, "");
    box.SetShowName("Limit");
    const std::vector<RulepenTesting::DrawCall> calls = DrawOnce();
    const auto boxes = Only(calls, "DrawRectangle");
    ASSERT_EQ(boxes.size(), 5u);  // outline and four handles
    EXPECT_EQ(boxes[0].style, 0);
    EXPECT_FLOAT_EQ(boxes[0].width, 2);
    EXPECT_EQ(Only(calls, "DrawPolygonLabel").size(), 1u);
    // The second shape joins the same player, so one draw reaches both.
    MakeLimit("", "");
    render_.Clear();
    players_.Draw(kPlayer, kNode);
    EXPECT_EQ(Only(render_.Calls(), "DrawRectangle").size(), 5u);  // the empty one draws nothing
}

}  // namespace
