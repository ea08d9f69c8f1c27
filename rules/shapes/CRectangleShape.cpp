/*
 * Draws, edits and stores a rectangle held as four corner points in pixels, with JSON in grid
 * units going in and out. Init either loads the corners and sets edit state 9, or sets 1 and waits
 * for the mouse; FinishDrawing then supplies the corners and returns 8. HitTest picks the handle
 * or body under a press, GetHandlePoint gives the fixed corner of a handle drag, and MoveShape or
 * MoveHandle applies the drag. An owner can veto these steps through the hooks, where a result of
 * 1 means no. Draw works on snapshots of the state and points, not on the live members.
 */
#include "rules/shapes/CRectangleShape.h"

#include <algorithm>
#include <climits>

#include "framework/JsonText.h"
#include "rules/shapes/SendVideoAnalyzeConfig.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr float kHandleHalfSize = 3;
constexpr float kHandleThickness = 2;
constexpr float kMinHandleDrag = 4;
constexpr int kMaxLabelPoints = 99;
constexpr int kLabelFontSize = 16;

// Both names create the same class; the second is registered only if the first Register gives
// true.
[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("Rectangle", &CreateShapeOf<CRectangleShape>) &&
    ShapeTypeRegistry::Instance().Register("Rect", &CreateShapeOf<CRectangleShape>);

// A corner [x, y] of two whole numbers.
bool ReadCorner(const Json::Value& value, wpPoint& corner) {
    if (!value.isArray() || value.size() != 2) {
        return false;
    }
    const Json::Value& x = value[0];
    const Json::Value& y = value[1];
    if (!x.isInt() || !y.isInt()) {
        return false;
    }
    corner = wpPoint{static_cast<float>(x.asInt()), static_cast<float>(y.asInt())};
    return true;
}

// The two grid corners of {"Rectangle": [[x0, y0], [x1, y1]]}; false when the text says otherwise.
bool ReadRectangleData(const char* data, wpPoint& first, wpPoint& second) {
    Json::Value root;
    if (!Foundation::ParseJson(data, root) || !root.isObject() || !root.isMember("Rectangle")) {
        return false;
    }
    const Json::Value& corners = root["Rectangle"];
    return corners.isArray() && corners.size() == 2 && ReadCorner(corners[0], first) &&
           ReadCorner(corners[1], second);
}

PointList CornersOf(const wpRect& rect) {
    return PointList{
        {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
}

Json::Value GridPoint(const wpPoint& point, int width, int height) {
    // The casts drop any fraction of a grid unit, so the stored values are whole numbers that
    // ReadCorner accepts again.
    const wpPoint grid = PixelToGrid(point, width, height, kGridMax, kGridMax);
    Json::Value pair(Json::arrayValue);
    pair.append(static_cast<int>(grid.x));
    pair.append(static_cast<int>(grid.y));
    return pair;
}

Panekit::wpPoint ToPane(const wpPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

}  // namespace

CRectangleShape::CRectangleShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CTwoPtShape(nodeIndex, playerID, context) {
    drawState_.lineThickness = 2;
    // The shape reports to itself by default; an owner may replace this hook, as
    // CRectAddSubRectShape does for its region. NotifyState is virtual, so the override below is
    // the one reached.
    hooks_.StateNotifyHook = StateHook(static_cast<CRulepen*>(this), &CRulepen::NotifyState);
}

// --- IRulepen ---

bool CRectangleShape::Init(const char* markedName, const char* data, const char* /*param*/) {
    markedName_ = markedName != nullptr ? markedName : "";
    wpRect rect = NodeScreenRect();
    if (data == nullptr || *data == '\0') {
        lastOperation_ = 0;
        ShowTip(Translate("com.PleaseDrawShapeTip"));
        drawState_.editState = 1;
        Refresh();
        return true;
    }
    wpPoint first{};
    wpPoint second{};
    if (!ReadRectangleData(data, first, second)) {
        lastOperation_ = 0;
        drawState_.editState = 0;
        return false;
    }
    // A node rectangle this small gives no useful scale, so a square of kGridMax a side replaces
    // it. It is stored as videoRect too, so GetConfigData converts back with the same size the
    // load used.
    if (RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        rect = wpRect{0, 0, kGridMax, kGridMax};
    }
    drawState_.videoRect = rect;
    const int width = static_cast<int>(RectWidth(rect));
    const int height = static_cast<int>(RectHeight(rect));
    const wpPoint a = GridToPixel(first, width, height, kGridMax, kGridMax);
    const wpPoint b = GridToPixel(second, width, height, kGridMax, kGridMax);
    // Built from the two corners as given, without sorting: (200, 50) and (100, 80) give (200,
    // 50), (100, 50), (100, 80), (200, 80). Code that needs left and right must take the minimum
    // and maximum itself.
    points_ = PointList{a, {b.x, a.y}, b, {a.x, b.y}};
    drawState_.editState = 9;
    drawState_.selected = true;
    lastOperation_ = 3;
    Refresh();
    return true;
}

Json::Value CRectangleShape::GridCorners(int width, int height) const {
    // Reads points 0 and 2 unchecked, so callers must make sure there are at least three points;
    // GetConfigData and NotifyState both test first.
    const PointList full = ToFullPicture(points_);
    Json::Value corners(Json::arrayValue);
    corners.append(GridPoint(full[0], width, height));
    corners.append(GridPoint(full[2], width, height));
    return corners;
}

const char* CRectangleShape::GetConfigData() {
    configText_.clear();
    if (points_.size() != 4) {
        return configText_.c_str();
    }
    const int width = static_cast<int>(RectWidth(drawState_.videoRect));
    const int height = static_cast<int>(RectHeight(drawState_.videoRect));
    Json::Value config(Json::objectValue);
    config[markedName_] = GridCorners(width, height);
    configText_ = Foundation::WriteFastJson(config);
    // The text belongs to configText_, so the pointer holds only until the next call rewrites it
    // or the shape is destroyed.
    return configText_.c_str();
}

bool CRectangleShape::Redraw() {
    // The value -1 stands for no cursor position yet; Draw then falls back to the anchor point.
    drawState_.cursorPoint = wpPoint{-1, -1};
    drawState_.editState = 1;
    lastOperation_ = 0;
    points_.clear();
    Refresh();
    ShowTip(Translate("com.PleaseDrawShapeTip"));
    return true;
}

// --- shape operations ---

void CRectangleShape::NotifyState(int eventType, int preState, int curState, wpRect* rect) {
    // An event callback that returns true has dealt with the event, and nothing is sent on.
    if (CallEventCallback(eventType)) {
        return;
    }
    Json::Value params;
    if (eventType == 1) {
        params = EventParams(1, kShapeType);
    } else if (eventType == 0) {
        params = EventParams(0, kShapeType);
        params["preState"] = preState;
        params["curState"] = curState;
        if (points_.size() >= 3) {
            // The caller's rectangle, when given, sets the scale of the grid conversion; otherwise
            // the shape's own videoRect does.
            const wpRect& bound = rect != nullptr ? *rect : drawState_.videoRect;
            params["data"] =
                GridCorners(static_cast<int>(RectWidth(bound)), static_cast<int>(RectHeight(bound)));
        }
    }
    SendVideoAnalyzeConfig(&hostContext_, params);
}

bool CRectangleShape::Draw(int /*node*/, long /*ignored*/, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr) {
        return true;
    }
    // Nothing to show before the first press, nor for a shape whose data were refused.
    if (!state.shown || state.editState <= 1) {
        return true;
    }
    const PointList& points = snapshot.points;
    // A shape still being drawn has the selection colour even when it is not selected.
    const Color color = state.selected || state.editState <= 7 ? state.selColor : state.unselColor;
    // Selection doubles the line: the constructor's thickness of 2 is drawn as 4. Pen styles 1 and
    // 2 override this with 1.
    float thickness = static_cast<float>(state.lineThickness) * (state.selected ? 2.0f : 1.0f);
    if (state.penStyle == 1 || state.penStyle == 2) {
        thickness = 1;
    }
    // Below state 8 the corners are not in points_ yet, so the preview runs from the anchor to the
    // cursor; from 8 on the stored corners are drawn.
    if (state.editState < 8) {
        wpPoint corner = state.cursorPoint;
        if (corner.x == -1 || corner.y == -1) {
            corner = state.anchorPoint;
        }
        if (corner.x > -1 && corner.y > -1) {
            renderer->DrawRectangle(dc, &state.videoRect, ToPane(state.anchorPoint), ToPane(corner),
                                    state.penStyle, thickness, color);
        }
    } else if (points.size() >= 4) {
        renderer->DrawRectangle(dc, &state.videoRect, ToPane(points[0]), ToPane(points[2]), state.penStyle,
                                thickness, color);
    }
    if (state.editState >= 9 && state.canAdjust) {
        DrawHandles(points, *renderer, dc, state, color, kHandleHalfSize, kHandleThickness);
    }
    if (!state.showName.empty() && points.size() >= 2) {
        std::vector<Panekit::wpPoint> label;
        for (size_t i = 0; i < points.size() && i < static_cast<size_t>(kMaxLabelPoints); ++i) {
            label.push_back(ToPane(points[i]));
        }
        renderer->DrawPolygonLabel(dc, 0, state.showName.c_str(), label.data(),
                                   static_cast<int>(label.size()), kLabelFontSize, color.red, color.green,
                                   color.blue, color.alpha, 1, 0);
    }
    return true;
}

bool CRectangleShape::MoveBy(wpRect* bound, wpPoint from, wpPoint to) {
    // Asks no veto hook, so an owner can carry the shape along with its own move. Fails without a
    // bound or without exactly four corners.
    if (bound == nullptr || points_.size() != 4 || !MovePointsInside(points_, from, to, *bound)) {
        return false;
    }
    Refresh();
    return true;
}

// --- the two-point operations ---

bool CRectangleShape::HitTest(wpPoint point, const PointList& points) {
    // The owner's refusal comes first and leaves handleIndex as it was. Otherwise the test also
    // records which handle was hit, for the drag that follows.
    if (!hooks_.HitTestHook.empty() && hooks_.HitTestHook(this, point) == 1) {
        return false;
    }
    // Without handles no corner can be taken, so none stays marked from an earlier press.
    drawState_.handleIndex = drawState_.canAdjust ? FindNearPoint(point, points) : -1;
    if (drawState_.handleIndex >= 0 || IsNearShapeOutline(point, points)) {
        return true;
    }
    if (points.size() < 3) {
        return false;
    }
    const wpPoint& a = points[0];
    const wpPoint& b = points[2];
    // Sorted because loaded corners may run right to left or bottom to top, and PointInRect needs
    // a proper rectangle.
    const wpRect body{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return PointInRect(body, point);
}

wpPoint CRectangleShape::GetHandlePoint(int index, const PointList& points) {
    if (points.size() < 4 || index < 0 || index > 3) {
        return drawState_.anchorPoint;
    }
    // The opposite corner, which stays fixed while the handle moves: 0 and 2 swap, as do 1 and 3.
    return index < 2 ? points[static_cast<size_t>(index + 2)] : points[static_cast<size_t>(index - 2)];
}

bool CRectangleShape::AcceptDrawPoint(wpRect* videoRect, wpPoint anchor, wpPoint point) {
    return hooks_.DrawVetoHook.empty() || hooks_.DrawVetoHook(this, videoRect, points_, anchor, point) != 1;
}

bool CRectangleShape::MoveShape(CRulepen* shape, wpRect* videoRect, PointList& points, wpPoint anchor,
                                wpPoint point) {
    if (!hooks_.MoveVetoHook.empty() && hooks_.MoveVetoHook(shape, videoRect, points, anchor, point) == 1) {
        return false;
    }
    // The anchor follows only a shift that took effect, so after a refused one the next step is
    // still measured from the last point that moved the shape. The result is true either way;
    // false means the hook's veto.
    if (ShiftWhole(videoRect, points, anchor, point)) {
        drawState_.anchorPoint = point;
    }
    return true;
}

bool CRectangleShape::MoveHandle(CRulepen* shape, wpRect* videoRect, PointList& points, int /*handleIndex*/,
                                 wpPoint anchor, wpPoint point) {
    if (videoRect == nullptr) {
        return false;
    }
    const wpRect rect = MakeClampedRect(point, anchor, *videoRect).rect;
    // A drag that would leave a side under 4 pixels is ignored: from anchor (100, 100) to (103,
    // 150) the width is 3, and the corners stay as they were.
    if (RectWidth(rect) < kMinHandleDrag || RectHeight(rect) < kMinHandleDrag) {
        return false;
    }
    PointList corners = CornersOf(rect);
    wpPoint target = point;
    if (!hooks_.ResizeVetoHook.empty() &&
        hooks_.ResizeVetoHook(shape, videoRect, corners, anchor, target) == 1) {
        return false;
    }
    points = corners;
    return true;
}

// Returns the edit state that follows: unchanged on a veto, 8 when the corners are stored, 1 when
// drawing starts over. A point level with the anchor in x or y would give no area, so it restarts
// the drawing.
int CRectangleShape::FinishDrawing(wpRect* videoRect, wpPoint anchor, wpPoint point) {
    if (!hooks_.DrawVetoHook.empty() && hooks_.DrawVetoHook(this, videoRect, points_, anchor, point) == 1) {
        return drawState_.editState;
    }
    if (videoRect != nullptr && point.x >= 0 && point.y >= 0 && point.x != anchor.x && point.y != anchor.y) {
        const PointList corners = CornersOf(MakeClampedRect(point, anchor, *videoRect).rect);
        // Appended rather than assigned, so points_ must be empty here for the shape to end with
        // the four corners GetConfigData requires.
        points_.insert(points_.end(), corners.begin(), corners.end());
        return 8;
    }
    Redraw();
    return 1;
}

bool CRectangleShape::OnDrawingFinished() {
    ShowTip(Translate("com.DrawingIsCompletedTip"));
    return true;
}

}  // namespace Rulepen
