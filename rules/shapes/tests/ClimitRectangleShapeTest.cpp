// The limit rectangle: its limits in reference pixels, its key and its events.
#include "rules/shapes/ClimitRectangleShape.h"

#include <gtest/gtest.h>

#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::ClimitRectangleShape;
using Rulepen::PointList;

constexpr const char* kLimits = R"({"limit":[1920,1080,960,540,96,54]})";
constexpr const char* kBox = R"({"LimitRectangleShape":[[1000,1000],[3000,3000]]})";

class ClimitRectangleShapeTest : public RulepenTesting::LineShapeHost {};

TEST_F(ClimitRectangleShapeTest, LimitsAreReadInGridUnits) {
    ClimitRectangleShape& box = Make<ClimitRectangleShape>("LimitRectangleShape", "Zone", kBox, kLimits);
    ASSERT_TRUE(initAnswer_);
    EXPECT_EQ(box.MaxWidth(), 4095);
    EXPECT_EQ(box.MaxHeight(), 4095);
    EXPECT_EQ(box.MinWidth(), 409);
    EXPECT_EQ(box.MinHeight(), 409);
    // Unusable limits leave them as they were.
    EXPECT_FALSE(box.ReadLimits(R"({"limit":[0,1080,960,540,96,54]})"));
    EXPECT_FALSE(box.ReadLimits(R"({"limit":[1920,1080,-1,540,96,54]})"));
    EXPECT_FALSE(box.ReadLimits(R"({"limit":[1920,1080]})"));
    EXPECT_EQ(box.MaxWidth(), 4095);
}

TEST_F(ClimitRectangleShapeTest, AResizeBelowTheMinimumOrAboveTheMaximumIsRefused) {
    ClimitRectangleShape& box = Make<ClimitRectangleShape>("LimitRectangleShape", "Zone", kBox, kLimits);
    wpRect window{0, 0, 960, 540};
    PointList points = box.Points();
    const PointList before = points;
    const Rulepen::wpPoint anchor = points[0];
    EXPECT_FALSE(box.MoveHandle(&box, &window, points, 2, anchor, {anchor.x + 30, anchor.y + 100}));
    EXPECT_FALSE(box.MoveHandle(&box, &window, points, 2, anchor, {anchor.x + 600, anchor.y + 100}));
    EXPECT_FALSE(box.MoveHandle(&box, &window, points, 2, anchor, {anchor.x + 3, anchor.y + 100}));
    ExpectPoints(points, before);
    EXPECT_TRUE(box.MoveHandle(&box, &window, points, 2, anchor, {anchor.x + 200, anchor.y + 100}));
    ExpectPoints(points, {anchor, {anchor.x + 200, anchor.y}, {anchor.x + 200, anchor.y + 100}, {anchor.x, anchor.y + 100}});
}

TEST_F(ClimitRectangleShapeTest, TheKeyFollowsTheMarkedName) {
    display_.rects[kNode] = wpRect{0, 0, 8, 8};
    ClimitRectangleShape& box = Make<ClimitRectangleShape>("LimitRectangleShape", "Zone", kBox, kLimits);
    EXPECT_EQ(std::string(box.GetConfigData()), "{\"Zone\":[[1000,1000],[3000,3000]]}\n");
    Make<ClimitRectangleShape>("LimitRectangleShape", "Zone", R"({"Zone":[[1000,1000],[3000,3000]]})", kLimits);
    EXPECT_FALSE(initAnswer_);
}

TEST_F(ClimitRectangleShapeTest, AFunctionSelectClickSendsTypeOneWithoutStatesOrData) {
    ClimitRectangleShape& box = Make<ClimitRectangleShape>("LimitRectangleShape", "Zone", kBox, kLimits);
    box.SetFunctionSelect(1);
    const Rulepen::wpPoint inside{(box.Points()[0].x + box.Points()[2].x) / 2, (box.Points()[0].y + box.Points()[2].y) / 2};
    display_.Send(kNode, kPress, static_cast<int>(inside.x), static_cast<int>(inside.y));
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0]["eventType"], 1);
    EXPECT_EQ(events[0]["shapeType"], "LimitRectangleShape");
    EXPECT_FALSE(events[0].isMember("preState"));
    EXPECT_FALSE(events[0].isMember("curState"));
    EXPECT_FALSE(events[0].isMember("data"));
}

}  // namespace
