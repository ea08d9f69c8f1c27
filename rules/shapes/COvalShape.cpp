/*
 * Draws, edits and stores an ellipse through the four corners of its bounding rectangle. The
 * points come either from grid data in Init or from a drag that ends in FinishDrawing; afterwards
 * HitTest picks a handle, GetHandlePoint gives the corner that stays put, and MoveHandle rebuilds
 * the rectangle from the two. These steps and GridCorners depend on the fixed order of the
 * corners, where 0 and 2 are opposite. With any other count than four points, the shape writes no
 * configuration and has no handles.
 */
#include "rules/shapes/COvalShape.h"

#include "framework/JsonText.h"
#include "rules/shapes/SendVideoAnalyzeConfig.h"
#include "rules/shapes/ShapeJson.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr float kHandleHalfSize = 3;
constexpr float kHandleThickness = 2;
constexpr float kMinSize = 4;
constexpr int kNear = 4;
constexpr int kLabelFontSize = 16;

// Registered during static initialization, so the shape can be created by name; the constant
// itself is never read.
[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("OvalShape", &CreateShapeOf<COvalShape>);

PointList CornersOf(const wpRect& rect) {
    return PointList{
        {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
}

Panekit::wpPoint ToPane(const wpPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

}  // namespace

COvalShape::COvalShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CTwoPtShape(nodeIndex, playerID, context) {
    drawState_.lineThickness = 2;
    // Bound to the base class method, but NotifyState is virtual, so reported state changes arrive
    // in the override below.
    hooks_.StateNotifyHook = StateHook(static_cast<CRulepen*>(this), &CRulepen::NotifyState);
}

// --- IRulepen ---

bool COvalShape::Init(const char* markedName, const char* data, const char*) {
    markedName_ = markedName != nullptr ? markedName : "";
    wpRect rect = NodeScreenRect();
    drawState_.videoRect = rect;
    // Without data the shape is valid but empty, and state 1 waits for the user's first press.
    if (data == nullptr || *data == '\0') {
        drawState_.editState = 1;
        Refresh();
        return true;
    }
    // On a window of 10 pixels or less in either direction, grid points would collapse onto a few
    // pixels, so the grid's own size is used. videoRect keeps the same rectangle, and
    // GetConfigData converts back with it.
    if (RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        rect = wpRect{0, 0, kGridMax, kGridMax};
    }
    drawState_.videoRect = rect;
    Json::Value root;
    const bool parsed = Foundation::ParseJson(data, root) && root.isObject();
    // The key is looked up only in an object; for other input the shared null value fails the
    // array test below and leads to state 0.
    const Json::Value& list = parsed ? root["OvalShape"] : Json::Value::nullSingleton();
    if (!list.isArray() || list.size() != 2) {
        drawState_.editState = 0;
        return false;
    }
    const int width = static_cast<int>(RectWidth(rect));
    const int height = static_cast<int>(RectHeight(rect));
    wpPoint corners[2] = {{0, 0}, {0, 0}};
    for (Json::ArrayIndex i = 0; i < 2; ++i) {
        // A null entry is not an error: that corner stays at (0, 0).
        if (list[i].isNull()) {
            continue;
        }
        wpPoint grid{};
        if (!ReadGridPair(list[i], grid)) {
            drawState_.editState = 0;
            return false;
        }
        corners[i] = GridToPixel(grid, width, height, kGridMax, kGridMax);
    }
    const wpPoint& a = corners[0];
    const wpPoint& b = corners[1];
    // The two given corners are opposite, and the others are derived: (10, 20) and (50, 60) give
    // (10, 20), (50, 20), (50, 60), (10, 60). The given corners are not sorted.
    points_ = PointList{a, {b.x, a.y}, b, {a.x, b.y}};
    drawState_.editState = 9;
    Refresh();
    return true;
}

// Reads points 0 and 2 without a check, so callers first make sure that there are four.
Json::Value COvalShape::GridCorners(int width, int height) const {
    const PointList full = ToFullPicture(points_);
    return GridPointsJson(PointList{full[0], full[2]}, width, height);
}

const char* COvalShape::GetConfigData() {
    configText_.clear();
    if (points_.size() != 4) {
        // The pointer belongs to configText_ and holds only until the next call rewrites the text.
        return configText_.c_str();
    }
    Json::Value config(Json::objectValue);
    config["OvalShape"] = GridCorners(static_cast<int>(RectWidth(drawState_.videoRect)),
                                      static_cast<int>(RectHeight(drawState_.videoRect)));
    configText_ = Foundation::WriteFastJson(config);
    return configText_.c_str();
}

bool COvalShape::Redraw() {
    // Draw takes a -1 in either coordinate as no cursor yet, so nothing is drawn from the former
    // drag's end.
    drawState_.cursorPoint = wpPoint{-1, -1};
    drawState_.editState = 1;
    lastOperation_ = 0;
    points_.clear();
    Refresh();
    return true;
}

// --- shape operations ---

void COvalShape::NotifyState(int eventType, int preState, int curState, wpRect* rect) {
    // An event callback that takes the event replaces the message; nothing is sent then.
    if (CallEventCallback(eventType)) {
        return;
    }
    Json::Value params = EventParams(eventType, "OvalShape");
    if (eventType == 0) {
        params["preState"] = preState;
        params["curState"] = curState;
    }
    if (points_.size() == 4) {
        // The corners are scaled by the window the event came from, or by the stored one when no
        // rectangle is passed.
        const wpRect& bound = rect != nullptr ? *rect : drawState_.videoRect;
        params["data"] = GridCorners(static_cast<int>(RectWidth(bound)), static_cast<int>(RectHeight(bound)));
    }
    SendVideoAnalyzeConfig(&hostContext_, params);
}

PointList COvalShape::Handles(const PointList& corners) {
    if (corners.size() != 4) {
        return {};
    }
    // Corners and edge middles alternate. For (0, 0), (100, 0), (100, 40), (0, 40) the halves are
    // 50 and 20, so handle 1 is (50, 0), 3 is (100, 20), 5 is (50, 40) and 7 is (0, 20).
    const float halfWidth = (corners[2].x - corners[0].x) / 2;
    const float halfHeight = (corners[2].y - corners[0].y) / 2;
    return PointList{corners[0], {corners[0].x + halfWidth, corners[0].y},
                     corners[1], {corners[1].x, corners[1].y + halfHeight},
                     corners[2], {corners[2].x - halfWidth, corners[2].y},
                     corners[3], {corners[3].x, corners[3].y - halfHeight}};
}

bool COvalShape::Draw(int, long, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    // Draws from snapshots, not from the live members, so a drag going on meanwhile cannot change
    // the points halfway through.
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr || !state.shown || state.editState <= 1) {
        return true;
    }
    const PointList& points = snapshot.points;
    const bool finished = state.editState > 7;
    wpPoint first = state.anchorPoint;
    wpPoint second = state.cursorPoint;
    if (finished) {
        if (points.size() != 4) {
            return true;
        }
        first = points[0];
        second = points[2];
    } else if (second.x == -1 || second.y == -1) {
        return true;
    }
    const Color color = state.selected ? state.selColor : state.unselColor;
    renderer->DrawEllipse(dc, first.x, first.y, second.x, second.y, static_cast<float>(state.lineThickness), color);
    if (finished && state.canAdjust) {
        DrawHandles(Handles(points), *renderer, dc, state, color, kHandleHalfSize, kHandleThickness);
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
    // Without handles none can be taken, so none stays marked from an earlier press.
    drawState_.handleIndex = drawState_.canAdjust ? FindNearPointWithin(point, Handles(points), kNear) : -1;
    if (drawState_.handleIndex >= 1) {
        return true;
    }
    for (size_t i = 1; i < 4; ++i) {
        if (IsNearPointWithin(point, points[i], kNear)) {
            return true;
        }
    }
    if (IsNearPolygonOutline(points, point)) {
        return true;
    }
    // The whole bounding rectangle counts as body, so a press in one of its corners hits even
    // though it lies outside the ellipse.
    const wpRect body{points[0].x, points[0].y, points[2].x, points[2].y};
    return PointInRect(body, point);
}

wpPoint COvalShape::GetHandlePoint(int index, const PointList& points) {
    // Indexed by handle, giving the corner opposite to it or on the opposite side: handle 4
    // (right, bottom) holds corner 0, and handle 7 (left middle) holds corner 1 (right, top).
    static const int kFixedCorner[8] = {2, 2, 3, 0, 0, 0, 1, 1};
    if (points.size() != 4 || index < 0 || index > 7) {
        return drawState_.anchorPoint;
    }
    return points[static_cast<size_t>(kFixedCorner[index])];
}

bool COvalShape::AcceptDrawPoint(wpRect* videoRect, wpPoint anchor, wpPoint point) {
    return hooks_.DrawVetoHook.empty() || hooks_.DrawVetoHook(this, videoRect, points_, anchor, point) != 1;
}

bool COvalShape::MoveShape(CRulepen* shape, wpRect* videoRect, PointList& points, wpPoint anchor, wpPoint point) {
    if (!hooks_.MoveVetoHook.empty()) {
        const int answer = hooks_.MoveVetoHook(shape, videoRect, points, anchor, point);
        // 2 lets the move go on, as for every other shape.
        if (answer == 1) {
            return false;
        }
        // Any other answer, such as 3, counts as a move the hook has dealt with: true, but nothing
        // is shifted here.
        if (answer != 0 && answer != 2) {
            return true;
        }
    }
    if (ShiftWhole(videoRect, points, anchor, point)) {
        // The anchor follows only a shift that took place, so the next movement is measured from
        // the place last reached.
        drawState_.anchorPoint = point;
    }
    return true;
}

bool COvalShape::MoveHandle(CRulepen* shape, wpRect* videoRect, PointList& points, int handleIndex, wpPoint anchor,
                            wpPoint point) {
    if (videoRect == nullptr || points.size() != 4) {
        return false;
    }
    wpPoint target = point;
    // An edge handle moves one side only, so its other coordinate is pinned to a corner. With
    // corners (0, 0) to (100, 40), handle 3 pulled to (120, 10) becomes (120, 40); against the
    // held corner (0, 0) this widens the rectangle to 120 and keeps the height at 40.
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
    // A rectangle under 4 pixels either way is refused and the points stay as they were, so the
    // handles cannot collapse onto each other.
    if (RectWidth(rect) < kMinSize || RectHeight(rect) < kMinSize) {
        return false;
    }
    points = CornersOf(rect);
    return true;
}

int COvalShape::FinishDrawing(wpRect* videoRect, wpPoint anchor, wpPoint point) {
    if (!AcceptDrawPoint(videoRect, anchor, point) || videoRect == nullptr) {
        // A refusal hands back the unchanged edit state; 8 below means finished.
        return drawState_.editState;
    }
    const PointList corners = CornersOf(MakeClampedRect(point, anchor, *videoRect).rect);
    // Appends instead of replacing, so points_ must be empty, as Redraw leaves it. Eight points
    // would fail the tests for four.
    points_.insert(points_.end(), corners.begin(), corners.end());
    return 8;
}

}  // namespace Rulepen
