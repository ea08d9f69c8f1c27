#include "rules/shapes/COvalShape.h"

#include "framework/JsonText.h"
#include "rules/shapes/SendVideoAnalyzeConfig.h"
#include "rules/shapes/ShapeJson.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr const char* kShapeType = "OvalShape";
constexpr float kHandleHalfSize = 3;
constexpr float kHandleThickness = 2;
constexpr float kMinSide = 4;
constexpr int kLabelFontSize = 16;

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register(kShapeType, &CreateShapeOf<COvalShape>);

PointList CornersOf(const wpRect& rect) {
    return PointList{
        {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
}

// An element of the data: [x, y] on the grid, or null for the grid's origin.
bool ReadCorner(const Json::Value& value, wpPoint& grid) {
    if (value.isNull()) {
        grid = wpPoint{0, 0};
        return true;
    }
    return ReadGridPair(value, grid);
}

Panekit::wpPoint ToPane(const wpPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

}  // namespace

COvalShape::COvalShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CTwoPtShape(nodeIndex, playerID, context) {
    drawState_.lineThickness = 2;
    hooks_.StateNotifyHook = StateHook(static_cast<CRulepen*>(this), &CRulepen::NotifyState);
}

PointList COvalShape::HandlesOf(const PointList& c) {
    if (c.size() != 4) {
        return {};
    }
    const float halfWidth = (c[2].x - c[0].x) / 2;
    const float halfHeight = (c[2].y - c[0].y) / 2;
    return PointList{c[0], {c[0].x + halfWidth, c[0].y}, c[1], {c[1].x, c[1].y + halfHeight},
                     c[2], {c[2].x - halfWidth, c[2].y}, c[3], {c[3].x, c[3].y - halfHeight}};
}

// --- IRulepen ---

bool COvalShape::Init(const char* markedName, const char* data, const char* /*param*/) {
    markedName_ = markedName != nullptr ? markedName : "";
    wpRect rect = NodeScreenRect();
    drawState_.videoRect = rect;
    if (data == nullptr || *data == '\0') {
        drawState_.editState = 1;
        Refresh();
        return true;
    }
    if (RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        rect = wpRect{0, 0, kGridMax, kGridMax};
    }
    Json::Value root;
    wpPoint first{};
    wpPoint second{};
    const Json::Value* corners = nullptr;
    if (Foundation::ParseJson(data, root) && root.isObject() && root.isMember(kShapeType)) {
        corners = &root[kShapeType];
    }
    if (corners == nullptr || !corners->isArray() || corners->size() != 2 || !ReadCorner((*corners)[0], first) ||
        !ReadCorner((*corners)[1], second)) {
        drawState_.editState = 0;
        return false;
    }
    drawState_.videoRect = rect;
    const int width = static_cast<int>(RectWidth(rect));
    const int height = static_cast<int>(RectHeight(rect));
    const wpPoint a = GridToPixel(first, width, height, kGridMax, kGridMax);
    const wpPoint b = GridToPixel(second, width, height, kGridMax, kGridMax);
    points_ = PointList{a, {b.x, a.y}, b, {a.x, b.y}};
    drawState_.editState = 9;
    Refresh();
    return true;
}

Json::Value COvalShape::GridCorners(int width, int height) const {
    const PointList full = ToFullPicture(points_);
    Json::Value corners(Json::arrayValue);
    corners.append(GridPairJson(full[0], width, height));
    corners.append(GridPairJson(full[2], width, height));
    return corners;
}

const char* COvalShape::GetConfigData() {
    configText_.clear();
    if (points_.size() != 4) {
        return configText_.c_str();
    }
    Json::Value config(Json::objectValue);
    config[kShapeType] = GridCorners(static_cast<int>(RectWidth(drawState_.videoRect)),
                                     static_cast<int>(RectHeight(drawState_.videoRect)));
    configText_ = Foundation::WriteFastJson(config);
    return configText_.c_str();
}

bool COvalShape::Redraw() {
    drawState_.cursorPoint = wpPoint{-1, -1};
    drawState_.editState = 1;
    lastOperation_ = 0;
    points_.clear();
    Refresh();
    return true;
}

// --- shape operations ---

void COvalShape::NotifyState(int eventType, int preState, int curState, wpRect* rect) {
    if (CallEventCallback(eventType)) {
        return;
    }
    if (eventType != 0 && eventType != 1) {
        return;
    }
    Json::Value params = EventParams(eventType, kShapeType);
    if (eventType == 0) {
        params["preState"] = preState;
        params["curState"] = curState;
    }
    if (points_.size() == 4) {
        const wpRect& bound = rect != nullptr ? *rect : drawState_.videoRect;
        params["data"] = GridCorners(static_cast<int>(RectWidth(bound)), static_cast<int>(RectHeight(bound)));
    }
    SendVideoAnalyzeConfig(&hostContext_, params);
}

bool COvalShape::Draw(int /*node*/, long /*ignored*/, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr) {
        return true;
    }
    // Nothing before the first press, nor for an oval whose data were refused.
    if (!state.shown || state.editState <= 1) {
        return true;
    }
    const PointList& points = snapshot.points;
    const bool finished = state.editState > 7;
    if (finished && points.size() != 4) {
        return true;
    }
    const wpPoint from = finished ? points[0] : state.anchorPoint;
    wpPoint to = finished ? points[2] : state.cursorPoint;
    if (!finished && (to.x < 0 || to.y < 0)) {
        to = from;
    }
    const Color color = state.selected ? state.selColor : state.unselColor;
    renderer->DrawEllipse(dc, from.x, from.y, to.x, to.y, static_cast<float>(state.lineThickness), color);
    if (finished && state.canAdjust) {
        DrawHandles(HandlesOf(points), *renderer, dc, state, color, kHandleHalfSize, kHandleThickness);
    }
    if (!state.showName.empty() && points.size() >= 2) {
        std::vector<Panekit::wpPoint> label;
        for (const wpPoint& point : points) {
            label.push_back(ToPane(point));
        }
        renderer->DrawPolygonLabel(dc, 0, state.showName.c_str(), label.data(), static_cast<int>(label.size()),
                                   kLabelFontSize, color.red, color.green, color.blue, color.alpha, 1, 0);
    }
    return true;
}

// --- the two-point operations ---

bool COvalShape::HitTest(wpPoint point, const PointList& points) {
    if (points.size() < 4) {
        return false;
    }
    if (!hooks_.HitTestHook.empty() && hooks_.HitTestHook(this, point) == 1) {
        return false;
    }
    drawState_.handleIndex = drawState_.canAdjust ? FindNearPoint(point, HandlesOf(points)) : -1;
    if (drawState_.handleIndex >= 1) {
        return true;
    }
    for (size_t corner = 1; corner < 4; ++corner) {
        if (IsNearPoint(point, points[corner])) {
            return true;
        }
    }
    if (IsNearShapeOutline(point, points)) {
        return true;
    }
    // Corners loaded in reverse order make an empty box: such an oval is hit on its outline only.
    return PointInRect(wpRect{points[0].x, points[0].y, points[2].x, points[2].y}, point);
}

wpPoint COvalShape::GetHandlePoint(int index, const PointList& points) {
    static constexpr int kFixedCorner[8] = {2, 2, 3, 0, 0, 0, 1, 1};
    if (points.size() != 4 || index < 0 || index > 7) {
        return drawState_.anchorPoint;
    }
    return points[static_cast<size_t>(kFixedCorner[index])];
}

bool COvalShape::AcceptDrawPoint(wpRect* videoRect, wpPoint anchor, wpPoint point) {
    return hooks_.DrawVetoHook.empty() || hooks_.DrawVetoHook(this, videoRect, points_, anchor, point) != 1;
}

bool COvalShape::MoveShape(CRulepen* shape, wpRect* videoRect, PointList& points, wpPoint anchor,
                           wpPoint point) {
    if (!hooks_.MoveVetoHook.empty()) {
        // 1 refuses; 2 lets the oval move itself (a composite has carried its parts); any other
        // answer placed the move already.
        const int answer = hooks_.MoveVetoHook(shape, videoRect, points, anchor, point);
        if (answer == 1) {
            return false;
        }
        if (answer != 0 && answer != 2) {
            return true;
        }
    }
    if (videoRect != nullptr && MovePointsInside(points, anchor, point, *videoRect)) {
        drawState_.anchorPoint = point;
    }
    return true;
}

bool COvalShape::MoveHandle(CRulepen* shape, wpRect* videoRect, PointList& points, int handleIndex,
                            wpPoint anchor, wpPoint point) {
    if (videoRect == nullptr || points.size() != 4) {
        return false;
    }
    // An edge middle moves its own edge only.
    wpPoint target = point;
    switch (handleIndex) {
        case 1:
            target.x = points[0].x;
            break;
        case 3:
            target.y = points[2].y;
            break;
        case 5:
            target.x = points[2].x;
            break;
        case 7:
            target.y = points[3].y;
            break;
        default:
            break;
    }
    if (!hooks_.ResizeVetoHook.empty() && hooks_.ResizeVetoHook(shape, videoRect, points, anchor, target) == 1) {
        return false;
    }
    const wpRect rect = MakeClampedRect(target, anchor, *videoRect).rect;
    if (RectWidth(rect) < kMinSide || RectHeight(rect) < kMinSide) {
        return false;
    }
    points = CornersOf(rect);
    return true;
}

int COvalShape::FinishDrawing(wpRect* videoRect, wpPoint anchor, wpPoint point) {
    if (!hooks_.DrawVetoHook.empty() && hooks_.DrawVetoHook(this, videoRect, points_, anchor, point) == 1) {
        return drawState_.editState;
    }
    const wpRect bound = videoRect != nullptr ? *videoRect : drawState_.videoRect;
    const PointList corners = CornersOf(MakeClampedRect(point, anchor, bound).rect);
    points_.insert(points_.end(), corners.begin(), corners.end());
    return 8;
}

}  // namespace Rulepen
