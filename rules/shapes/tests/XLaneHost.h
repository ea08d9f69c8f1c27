#pragma once
// A lane set made through the page methods in a 1000 x 1000 window (player 8), with helpers that
// write element data on the grid from window pixels, the mouse strokes of the lane tests and the
// "VideoAnalyzeConfig" events the page got.
#include <string>
#include <vector>

#include "rules/shapes/CXLaneShape.h"
#include "rules/shapes/tests/RulepenHost.h"

namespace RulepenTesting {

class XLaneHost : public RulepenHost {
  protected:
    static constexpr int kNode = 0;
    static constexpr int kPlayer = 8;
    static constexpr int kSize = 1000;
    static constexpr int kPress = 5;
    static constexpr int kRelease = 6;
    static constexpr int kDoubleClick = 7;
    static constexpr int kMove = 10;

    void SetUp() override {
        RulepenHost::SetUp();
        AddWindow(kNode, kPlayer, wpRect{0, 0, kSize, kSize});
        players_.active[kNode] = kPlayer;
        container_ = Call("CreateVideoAnalyseContainer", Json::Value(Json::objectValue)).asString();
        Json::Value params(Json::objectValue);
        params["containerID"] = container_;
        params["eventName"] = "TrafficLane";
        params["shapeType"] = "XLaneShape";
        params["markedName"] = "Lanes";
        params["data"] = "";
        params["param"] = "";
        laneSetID_ = Call("CreateMainVideoAnalyseShape", params).asString();
        lanes_ = dynamic_cast<Rulepen::CXLaneShape*>(ctrl_->FindContainer(container_.c_str())->FindShape(std::stoi(laneSetID_)));
        ASSERT_NE(lanes_, nullptr);
    }
    void TearDown() override {
        Call("ReleaseVideoAnalyseContainer", Params("containerID", container_));
        RulepenHost::TearDown();
    }

    static Json::Value Params(const char* key, const std::string& value) {
        Json::Value params(Json::objectValue);
        params[key] = value;
        return params;
    }
    static int Grid(float pixel) { return static_cast<int>(pixel * 8191 / kSize + 0.5f); }
    // {"<key>": [[x, y], ...]} on the grid from window pixels.
    static std::string Data(const std::string& key, const std::vector<Rulepen::wpPoint>& points) {
        std::string text = "{\"" + key + "\":[";
        for (size_t i = 0; i < points.size(); ++i) {
            text += (i == 0 ? "[" : ",[") + std::to_string(Grid(points[i].x)) + "," +
                    std::to_string(Grid(points[i].y)) + "]";
        }
        return text + "]}";
    }
    // The grid value of an event's "data": truncated.
    static int EventGrid(float pixel) { return static_cast<int>(pixel * 8191 / kSize); }

    // AddSubVideoAnalyseShape; its answer (an ID text or "").
    std::string Add(const std::string& marked, const std::string& data = "", const std::string& param = "") {
        Json::Value params(Json::objectValue);
        params["containerID"] = container_;
        params["mainShapeID"] = laneSetID_;
        params["markedName"] = marked;
        params["data"] = data;
        params["param"] = param;
        return Call("AddSubVideoAnalyseShape", params).asString();
    }
    // A boundary from (x0, y0) to (x1, y1).
    std::string AddBoundary(const char* marked, float x0, float y0, float x1, float y1) {
        return Add(marked, Data(marked, {{x0, y0}, {x1, y1}}));
    }
    // A lane of two vertical boundaries from y 100 to 900; the left boundary's ID.
    std::string AddLane(float leftX, float rightX) {
        const std::string left = AddBoundary("LeftLane", leftX, 100, leftX, 900);
        AddBoundary("RightLane", rightX, 100, rightX, 900);
        return left;
    }
    std::string Config(const std::string& shapeID) {
        Json::Value params(Json::objectValue);
        params["containerID"] = container_;
        params["shapeID"] = shapeID;
        return Call("GetVideoAnalyseShapeConfigData", params).asString();
    }
    Rulepen::CRulepen* Element(const std::string& shapeID) {
        return ctrl_->FindContainer(container_.c_str())->FindShape(std::stoi(shapeID));
    }

    void Send(int kind, int x, int y) { display_.Send(kNode, kind, x, y); }
    void Click(int x, int y) {
        Send(kPress, x, y);
        Send(kRelease, x, y);
    }
    // A press, moves in steps of at most 10 pixels and a release.
    void Drag(int fromX, int fromY, int toX, int toY) {
        Send(kPress, fromX, fromY);
        const int steps = std::max(1, std::max(std::abs(toX - fromX), std::abs(toY - fromY)) / 10);
        for (int i = 1; i <= steps; ++i) {
            Send(kMove, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
        }
        Send(kRelease, toX, toY);
    }

    std::vector<Json::Value> ShapeEvents() { return Events("VideoAnalyzeConfig"); }
    // The events of one shape ID, in order.
    std::vector<Json::Value> EventsOf(const std::string& shapeID) {
        std::vector<Json::Value> found;
        for (const Json::Value& event : ShapeEvents()) {
            if (event["shapeID"] == shapeID) {
                found.push_back(event);
            }
        }
        return found;
    }
    static Json::Value GridData(const std::vector<Rulepen::wpPoint>& points) {
        Json::Value data(Json::arrayValue);
        for (const Rulepen::wpPoint& point : points) {
            Json::Value pair(Json::arrayValue);
            pair.append(EventGrid(point.x));
            pair.append(EventGrid(point.y));
            data.append(pair);
        }
        return data;
    }
    static void ExpectPoints(const Rulepen::PointList& actual, const Rulepen::PointList& expected,
                             float tolerance = 0.01f) {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "point " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "point " << i;
        }
    }

    std::string container_;
    std::string laneSetID_;
    Rulepen::CXLaneShape* lanes_ = nullptr;
};

}  // namespace RulepenTesting
