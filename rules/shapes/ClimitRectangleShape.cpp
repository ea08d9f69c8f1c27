#include "rules/shapes/ClimitRectangleShape.h"

#include <cmath>

#include "framework/JsonText.h"
#include "rules/shapes/SendVideoAnalyzeConfig.h"
#include "rules/shapes/ShapeJson.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr float kHandleHalfSize = 3;
constexpr float kHandleThickness = 2;
constexpr float kMinSize = 4;
constexpr int kMaxLabelPoints = 100;
constexpr int kLabelFontSize = 16;

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("LimitRectangleShape", &CreateShapeOf<ClimitRectangleShape>);

int Whole(double value) {
    return static_cast<int>(value);
}

PointList CornersOf(const wpRect& rect) {
    return PointList{
        {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
}

}  // namespace

ClimitRectangleShape::ClimitRectangleShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CRectangleShape(nodeIndex, playerID, context) {}

bool ClimitRectangleShape::ReadLimits(const char* param) {
    Json::Value root;
    if (param == nullptr || !Foundation::ParseJson(param, root) || !root.isObject()) {
        return false;
    }
    const Json::Value& limit = root["limit"];
    if (!limit.isArray() || limit.size() != 6) {
        return false;
    }
    std::array<unsigned, 6> values{};
    for (Json::ArrayIndex i = 0; i < 6; ++i) {
        // A negative or non-integer value, or a reference size of 0, gives no usable limit.
        if (!limit[i].isUInt()) {
            return false;
        }
        values[i] = limit[i].asUInt();
    }
    if (values[0] == 0 || values[1] == 0) {
        return false;
    }
    limitValues_ = values;
    const double referenceWidth = values[0];
    const double referenceHeight = values[1];
    maxWidth_ = Whole(values[2] / referenceWidth * kGridMax);
    maxHeight_ = Whole(values[3] / referenceHeight * kGridMax);
    minWidth_ = Whole(values[4] / referenceWidth * kGridMax);
    minHeight_ = Whole(values[5] / referenceHeight * kGridMax);
    return true;
}

int ClimitRectangleShape::Load(const char* data) {
    wpRect rect = NodeScreenRect();
    if (data == nullptr || *data == '\0') {
        lastOperation_ = 0;
        ShowTip(Translate("com.PleaseDrawShapeTip"));
        return 1;
    }
    Json::Value root;
    const bool parsed = Foundation::ParseJson(data, root) && root.isObject();
    const Json::Value& list = parsed ? root["LimitRectangleShape"] : Json::Value::nullSingleton();
    if (!list.isArray() || list.size() != 2) {
        lastOperation_ = 0;
        return 0;
    }
    if (RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        rect = wpRect{0, 0, kGridMax, kGridMax};
    }
    drawState_.videoRect = rect;
    const int width = Whole(RectWidth(rect));
    const int height = Whole(RectHeight(rect));
    wpPoint corners[2] = {{0, 0}, {0, 0}};
    for (Json::ArrayIndex i = 0; i < 2; ++i) {
        wpPoint grid{};
        if (ReadGridPair(list[i], grid)) {
            corners[i] = GridToPixel(grid, width, height, kGridMax, kGridMax);
        }
    }
    const wpPoint& a = corners[0];
    const wpPoint& b = corners[1];
    points_ = PointList{a, {b.x, a.y}, b, {a.x, b.y}};
    drawState_.selected = true;
    lastOperation_ = 3;
    return 9;
}

bool ClimitRectangleShape::Init(const char* markedName, const char* data, const char* param) {
    markedName_ = markedName != nullptr ? markedName : "";
    drawState_.editState = Load(data);
    ReadLimits(param);
    if (drawState_.editState == 0) {
        return false;
    }
    Refresh();
    return true;
}

Json::Value ClimitRectangleShape::GridCorners(const wpRect& rect) const {
    return GridPointsJson(PointList{points_[0], points_[2]}, Whole(RectWidth(rect)), Whole(RectHeight(rect)));
}

const char* ClimitRectangleShape::GetConfigData() {
    configText_.clear();
    if (points_.size() != 4) {
        return configText_.c_str();
    }
    Json::Value config(Json::objectValue);
    config[markedName_] = GridCorners(drawState_.videoRect);
    configText_ = Foundation::WriteFastJson(config);
    return configText_.c_str();
}

void ClimitRectangleShape::NotifyState(int eventType, int preState, int curState, wpRect* rect) {
    if (CallEventCallback(eventType)) {
        return;
    }
    Json::Value params;
    if (eventType == 0) {
        params = EventParams(0, "LimitRectangleShape");
        params["preState"] = preState;
        params["curState"] = curState;
        if (points_.size() == 4) {
            params["data"] = GridCorners(rect != nullptr ? *rect : drawState_.videoRect);
        }
    } else if (eventType == 1) {
        params = EventParams(1, "LimitRectangleShape");
    }
    SendVideoAnalyzeConfig(&hostContext_, params);
}

bool ClimitRectangleShape::MoveHandle(CRulepen* shape, wpRect* videoRect, PointList& points, int, wpPoint anchor,
                                      wpPoint point) {
    if (videoRect == nullptr) {
        return false;
    }
    const wpRect rect = MakeClampedRect(point, anchor, *videoRect).rect;
    if (RectWidth(rect) < kMinSize || RectHeight(rect) < kMinSize) {
        return false;
    }
    PointList corners = CornersOf(rect);
    wpPoint target = point;
    if (!hooks_.ResizeVetoHook.empty() && hooks_.ResizeVetoHook(shape, videoRect, corners, anchor, target) == 1) {
        return false;
    }
    const int width = Whole(RectWidth(*videoRect));
    const int height = Whole(RectHeight(*videoRect));
    const wpPoint topLeft = PixelToGrid({rect.left, rect.top}, width, height, kGridMax, kGridMax);
    const wpPoint bottomRight = PixelToGrid({rect.right, rect.bottom}, width, height, kGridMax, kGridMax);
    const int gridWidth = Whole(std::fabs(bottomRight.x - topLeft.x));
    const int gridHeight = Whole(std::fabs(bottomRight.y - topLeft.y));
    if (gridWidth < minWidth_ || gridWidth > maxWidth_ || gridHeight < minHeight_ || gridHeight > maxHeight_) {
        return false;
    }
    points = corners;
    return true;
}

bool ClimitRectangleShape::Draw(int, long, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr || !state.shown || state.editState == 1) {
        return true;
    }
    const PointList& points = snapshot.points;
    const bool finished = state.editState > 7;
    if (finished && points.size() != 4) {
        return true;
    }
    const Color color = finished && !state.selected ? state.unselColor : state.selColor;
    wpPoint first = state.anchorPoint;
    wpPoint second = state.cursorPoint;
    if (finished) {
        first = points[0];
        second = points[2];
    } else if (second.x == -1 || second.y == -1) {
        second = first;
    }
    renderer->DrawRectangle(dc, &state.videoRect, Panekit::wpPoint{first.x, first.y},
                            Panekit::wpPoint{second.x, second.y}, 0, static_cast<float>(state.lineThickness), color);
    if (state.editState > 8 && state.canAdjust) {
        DrawHandles(points, *renderer, dc, state, color, kHandleHalfSize, kHandleThickness);
    }
    if (!state.showName.empty() && points.size() >= 2) {
        std::vector<Panekit::wpPoint> label;
        for (size_t i = 0; i < points.size() && i < static_cast<size_t>(kMaxLabelPoints); ++i) {
            label.push_back(Panekit::wpPoint{points[i].x, points[i].y});
        }
        renderer->DrawPolygonLabel(dc, 0, state.showName.c_str(), label.data(), static_cast<int>(label.size()),
                                   kLabelFontSize, color.red, color.green, color.blue, color.alpha, 1, 0);
    }
    return true;
}

}  // namespace Rulepen
