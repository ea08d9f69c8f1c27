/*
 * Lets the user draw and edit a closed polygon, loads it from grid coordinates and reports it in
 * the same grid. points_ hold window pixels; Load and GridPoints convert on the way in and out.
 * During drawing AddPoint admits one corner at a time and CanFinish tests the closing edge.
 * Afterwards HitTest tells whether a vertex, the outline or the inside was hit, and DragPoint or
 * DragShape changes the list it is given. Hooks can veto each of these changes, and Draw works on
 * snapshots.
 */
#include "rules/shapes/CPolygonShape.h"

#include <algorithm>
#include <cstring>

#include "framework/JsonText.h"
#include "rules/shapes/SendVideoAnalyzeConfig.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr float kHandleHalfSize = 3;
constexpr float kHandleThickness = 2;
constexpr float kDirectionDistance = 20;
constexpr int kLabelFontSize = 16;

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("Polygon", &CreateShapeOf<CPolygonShape>);

Panekit::wpPoint ToPane(const wpPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

// The corners of "Polygon" as grid points; false when the member is missing, empty or malformed.
bool ReadGridPoints(const char* data, PointList& grid) {
    Json::Value root;
    if (!Foundation::ParseJson(data, root) || !root.isObject()) {
        return false;
    }
    const Json::Value& polygon = root["Polygon"];
    if (!polygon.isArray() || polygon.empty()) {
        return false;
    }
    // A null entry is skipped, while any other entry that is not a pair of integers refuses the
    // whole list. grid may then hold the corners read so far, so it is of use only after true.
    for (const Json::Value& element : polygon) {
        if (element.isNull()) {
            continue;
        }
        if (!element.isArray() || element.size() != 2 || !element[0].isInt() || !element[1].isInt()) {
            return false;
        }
        grid.push_back(
            wpPoint{static_cast<float>(element[0].asInt()), static_cast<float>(element[1].asInt())});
    }
    return true;
}

}  // namespace

CPolygonShape::CPolygonShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CMultiPointShape(nodeIndex, playerID, context) {
    minPointCount_ = 3;
    drawState_.lineThickness = 2;
    drawState_.text.fontSize = 12;
    drawState_.text.fontColor = Color{0, 255, 0, 0};
    hooks_.StateNotifyHook = StateHook(static_cast<CRulepen*>(this), &CRulepen::NotifyState);
}

// --- IRulepen ---

int CPolygonShape::Load(const char* data) {
    wpRect rect = NodeScreenRect();
    // The result is the next edit state: 0 refuses the data, 1 waits for the user to draw, 9 is a
    // finished polygon. Empty data leaves videoRect and the points untouched.
    if (data == nullptr || *data == '\0') {
        lastOperation_ = 0;
        ShowTip(Translate("com.PleaseDrawShapeTip"));
        return 1;
    }
    if (RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        rect = wpRect{0, 0, kGridMax, kGridMax};
    }
    drawState_.videoRect = rect;
    PointList grid;
    if (!ReadGridPoints(data, grid)) {
        lastOperation_ = 0;
        return 0;
    }
    // With -1 Draw leaves out the direction arrows and the A and B marks.
    drawState_.direction = -1;
    const int width = static_cast<int>(RectWidth(rect));
    const int height = static_cast<int>(RectHeight(rect));
    points_.clear();
    for (const wpPoint& point : grid) {
        points_.push_back(GridToPixel(point, width, height, kGridMax, kGridMax));
    }
    lastOperation_ = 3;
    return 9;
}

bool CPolygonShape::Init(const char* markedName, const char* data, const char* param) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    markedName_ = markedName != nullptr ? markedName : "";
    drawState_.editState = Load(data);
    if (drawState_.editState == 0) {
        return false;
    }
    // The flag is set after Load, so loaded corners are not tested for convexity; it governs later
    // calls of AddPoint and DragPoint. Other texts leave it as it is.
    if (param != nullptr && std::strcmp(param, "Convex") == 0) {
        convex_ = true;
    }
    drawState_.shown = true;
    drawState_.selected = true;
    Refresh();
    return true;
}

Json::Value CPolygonShape::GridPoints(int width, int height) const {
    Json::Value list(Json::arrayValue);
    for (const wpPoint& point : ToFullPicture(points_)) {
        const wpPoint grid = PixelToGrid(point, width, height, kGridMax, kGridMax);
        Json::Value pair(Json::arrayValue);
        // The casts drop any fraction, so the JSON holds whole grid numbers.
        pair.append(static_cast<int>(grid.x));
        pair.append(static_cast<int>(grid.y));
        list.append(pair);
    }
    return list;
}

const char* CPolygonShape::GetConfigData() {
    configText_.clear();
    // Fewer than three corners make no polygon, so the text stays empty. Otherwise the pointer
    // refers to configText_, which the next call clears.
    if (points_.size() <= 2) {
        return configText_.c_str();
    }
    Json::Value config(Json::objectValue);
    config["Polygon"] = GridPoints(static_cast<int>(RectWidth(drawState_.videoRect)),
                                   static_cast<int>(RectHeight(drawState_.videoRect)));
    configText_ = Foundation::WriteFastJson(config);
    return configText_.c_str();
}

bool CPolygonShape::Redraw() {
    CMultiPointShape::Redraw();
    ShowTip(Translate("com.PleaseDrawShapeTip"));
    return true;
}

bool CPolygonShape::SetLimitRect(const wpRect& rect) {
    const bool same = limitRect_.left == rect.left && limitRect_.top == rect.top &&
                      limitRect_.right == rect.right && limitRect_.bottom == rect.bottom;
    // limitSet_ is tested too, so the first call stores its rectangle even if it equals the
    // initial value. In this class the limit acts on ShiftWhole, while AddPoint, DragPoint and
    // MoveBy use the rectangle passed to them.
    if (limitSet_ && same) {
        return true;
    }
    limitRect_ = rect;
    limitSet_ = true;
    return true;
}

// --- shape operations ---

void CPolygonShape::NotifyState(int eventType, int preState, int curState, wpRect* rect) {
    // When the callback takes the event, nothing is sent to the host.
    if (CallEventCallback(eventType)) {
        return;
    }
    const wpRect& bound = rect != nullptr ? *rect : drawState_.videoRect;
    Json::Value params;
    // Both events carry the corners, but only event 0 carries the states. Any other event is sent
    // with a null JSON value.
    if (eventType == 0 || eventType == 1) {
        params = EventParams(eventType, kShapeType);
        if (eventType == 0) {
            params["preState"] = preState;
            params["curState"] = curState;
        }
        params["data"] = GridPoints(static_cast<int>(RectWidth(bound)), static_cast<int>(RectHeight(bound)));
    }
    SendVideoAnalyzeConfig(&hostContext_, params);
}

bool CPolygonShape::MoveBy(wpRect* bound, wpPoint from, wpPoint to) {
    // MovePointsInside changes points_ itself and comes last, so it is not tried without bounds or
    // with fewer than three corners.
    if (bound == nullptr || points_.size() < 3 || !MovePointsInside(points_, from, to, *bound)) {
        return false;
    }
    Refresh();
    return true;
}

bool CPolygonShape::Draw(int /*node*/, long /*ignored*/, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr || !state.shown || state.editState <= 2) {
        return true;
    }
    const Color color = state.selected || state.editState <= 7 ? state.selColor : state.unselColor;
    const float thickness = static_cast<float>(state.lineThickness) * (state.selected ? 2.0f : 1.0f);
    PointList line = snapshot.points;
    const bool drawing = state.editState < 8;
    // A cursor coordinate of -1 means there is no position yet, so no band is drawn to it. Two
    // corners and a cursor give three points and two segments.
    if (drawing && state.cursorPoint.x != -1 && state.cursorPoint.y != -1) {
        line.push_back(state.cursorPoint);
    }
    // A finished shape is closed by repeating its first corner: three corners become four points
    // and three edges. The handles and the label below use the snapshot, which lacks this extra
    // point.
    if (!drawing && line.size() > 2) {
        line.push_back(line.front());
    }
    for (size_t i = 1; i < line.size(); ++i) {
        renderer->DrawLine(dc, &state.videoRect, ToPane(line[i - 1]), ToPane(line[i]), 0, thickness, color);
    }
    if (state.editState > 8 && state.canAdjust) {
        DrawHandles(snapshot.points, *renderer, dc, state, color, kHandleHalfSize, kHandleThickness);
    }
    if (state.direction != -1 && snapshot.points.size() >= 2) {
        DrawDirection(*renderer, dc, state, snapshot.points, thickness, color);
    }
    if (!state.showName.empty() && snapshot.points.size() >= 2) {
        std::vector<Panekit::wpPoint> label;
        for (const wpPoint& point : snapshot.points) {
            label.push_back(ToPane(point));
        }
        renderer->DrawPolygonLabel(dc, 0, state.showName.c_str(), label.data(),
                                   static_cast<int>(label.size()), kLabelFontSize, color.red, color.green,
                                   color.blue, color.alpha, 1, 0);
    }
    return true;
}

void CPolygonShape::DrawDirection(Panekit::IWindowRender& renderer, HDC dc, const ShapeDrawState& state,
                                  const PointList& points, float thickness, const Color& color) {
    wpPoint first{};
    wpPoint second{};
    PerpendicularPoints(points[0], points[1], kDirectionDistance, first, second);
    // One side test is enough, as the other point gets the other letter. Draw makes sure that
    // there are two corners to index.
    const bool firstIsA = SideOfLine(points[0], points[1], first);
    const Panekit::wpPen pen = state.Pen();
    renderer.DrawTextAt(dc, ToPane(first), &pen, firstIsA ? "A" : "B", 0, 1);
    renderer.DrawTextAt(dc, ToPane(second), &pen, firstIsA ? "B" : "A", 0, 1);
    const PointList ring = ClosedRing(points);
    // The two points lie across the first edge. If first is not in the polygon, second is taken as
    // the inner one without a test of its own.
    const wpPoint inside = PointInPolygon(ring, first) ? first : second;
    const wpPoint outside = PointInPolygon(ring, first) ? second : first;
    // Direction 0 points inwards, 1 outwards and 2 draws both arrows.
    if (state.direction == 0 || state.direction == 2) {
        renderer.DrawArrow(dc, ToPane(outside), ToPane(inside), thickness, color);
    }
    if (state.direction == 1 || state.direction == 2) {
        renderer.DrawArrow(dc, ToPane(inside), ToPane(outside), thickness, color);
    }
}

// --- the point-list operations ---

bool CPolygonShape::HitTest(wpPoint point, const PointList& points, int* code) {
    // Without handles no vertex can be taken, so none stays marked from an earlier press.
    drawState_.handleIndex = drawState_.canAdjust ? FindNearPoint(point, points) : -1;
    // The order sets the priority: 6 for a vertex, 5 for the outline, 4 for the inside. A vertex
    // lies on the outline as well, so testing the outline first would hide it.
    int found = 0;
    if (drawState_.handleIndex >= 0) {
        found = 6;
    } else {
        const PointList ring = ClosedRing(points);
        if (IsNearShapeOutline(point, ring)) {
            found = 5;
        } else if (PointInPolygon(ring, point)) {
            found = 4;
        }
    }
    if (found != 0 && code != nullptr) {
        *code = found;
    }
    return found != 0;
}

int CPolygonShape::AddPoint(wpRect* windowRect, wpPoint anchor, wpPoint point) {
    const int unchanged = drawState_.editState;
    // The hook runs before the null test below, so it has to cope with a null windowRect.
    if (!hooks_.DrawVetoHook.empty() && hooks_.DrawVetoHook(this, windowRect, points_, anchor, point) == 1) {
        return unchanged;
    }
    if (windowRect == nullptr || !PointInRect(*windowRect, point)) {
        return unchanged;
    }
    // The corner that fills the list also closes the polygon, so its closing edge must be tested
    // at once. With a maximum of 4 this is true when three corners are present.
    const bool closing = static_cast<int>(points_.size()) + 1 == maxPointCount_;
    if (NewPointCrossesPolygon(points_, point, closing)) {
        return unchanged;
    }
    if (convex_) {
        // Convexity is tested on a copy, so a refused corner never enters points_.
        PointList candidate = points_;
        candidate.push_back(point);
        if (!IsConvex(candidate)) {
            return unchanged;
        }
    }
    points_.push_back(point);
    drawState_.anchorPoint = point;
    return static_cast<int>(points_.size()) >= maxPointCount_ ? 8 : 4;
}

bool CPolygonShape::DragShape(wpRect* windowRect, PointList& points, wpPoint from, wpPoint to) {
    if (!hooks_.MoveVetoHook.empty() && hooks_.MoveVetoHook(this, windowRect, points, from, to) == 1) {
        return false;
    }
    if (windowRect == nullptr && !limitSet_) {
        return false;
    }
    // The anchor follows only a shift that took place. The drag still counts as handled when the
    // shift is refused, since true is returned either way.
    if (ShiftWhole(windowRect, points, from, to)) {
        drawState_.anchorPoint = to;
    }
    return true;
}

bool CPolygonShape::ShiftWhole(const wpRect* bounds, PointList& points, wpPoint from, wpPoint to) {
    if (bounds == nullptr && !limitSet_) {
        return false;
    }
    // A set limit takes precedence over the caller's bounds. bounds is read only when there is no
    // limit, so it may be null once one is set.
    return ShiftPointsStrictlyInside(points, limitSet_ ? limitRect_ : *bounds, from, to);
}

bool CPolygonShape::DragPoint(wpRect* windowRect, PointList& points, int index, wpPoint to) {
    if (windowRect == nullptr || index < 0 || index >= static_cast<int>(points.size()) ||
        !PointInRect(*windowRect, to)) {
        return false;
    }
    const wpPoint old = points[static_cast<size_t>(index)];
    // The checks look at a copy with the vertex already moved; points changes only after all of
    // them pass.
    PointList candidate = points;
    candidate[static_cast<size_t>(index)] = to;
    if (convex_ && !IsConvex(candidate)) {
        return false;
    }
    wpPoint target = to;
    if (!hooks_.ResizeVetoHook.empty() &&
        hooks_.ResizeVetoHook(this, windowRect, candidate, old, target) == 1) {
        return false;
    }
    if (EdgeCrossesOthers(index, candidate)) {
        return false;
    }
    points[static_cast<size_t>(index)] = ClampCursorPoint(to, old, *windowRect);
    return true;
}

bool CPolygonShape::CanFinish() {
    // This also guards the lines below, which need a last corner. With the minimum of 3 from the
    // constructor, two corners give false without a tip.
    if (static_cast<int>(points_.size()) < minPointCount_) {
        return false;
    }
    // AddPoint tests the closing edge only for the corner that reaches the maximum. When drawing
    // ends earlier that edge is still untested, so the last corner is checked again against the
    // others, now as the closing one.
    const PointList others(points_.begin(), points_.end() - 1);
    if (NewPointCrossesPolygon(others, points_.back(), true)) {
        ShowTip(Translate("com.RegionBordersCantdrawTip"));
        return false;
    }
    return true;
}

bool CPolygonShape::OnDrawingCompleted() {
    ShowTip(Translate("com.DrawingIsCompletedTip"));
    return true;
}

}  // namespace Rulepen
