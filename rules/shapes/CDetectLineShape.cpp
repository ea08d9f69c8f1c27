/*
 * Loads, draws, edits and reports polylines whose first segment carries the direction marks. Init
 * reads the direction and then the data, and the resulting edit state decides whether the line is
 * refused, waits for the mouse or is ready. While drawing, AddPoint extends points_ and returns
 * the next edit state; later HitTest picks a vertex or the whole line for DragPoint or DragShape.
 * Draw works on snapshots of the state and points, and the subclasses vary only the direction
 * source, the JSON key and the line ends. Points are converted to and from the grid with the
 * stored video rectangle, so that rectangle has to match the screen coordinates in points_.
 */
#include "rules/shapes/CDetectLineShape.h"

#include <cmath>
#include <cstdio>

#include "framework/JsonText.h"
#include "rules/shapes/SendVideoAnalyzeConfig.h"
#include "rules/shapes/ShapeJson.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr float kHandleHalfSize = 3;
constexpr float kMarkDistance = 30;
constexpr float kEndBoxHalfSize = 2;
constexpr int kLabelFontSize = 16;

// Registration happens as a side effect of initialising this constant, which nothing reads. The &&
// chain tries a name only when the ones before it were accepted. The registered name can differ
// from the JSON key: "TarnLineShape" stores its points under "LineShape".
[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("DetectLine", &CreateShapeOf<CDetectLineShape>) &&
    ShapeTypeRegistry::Instance().Register("CaptureLine", &CreateShapeOf<CCaptureLineShape>) &&
    ShapeTypeRegistry::Instance().Register("TarnLineShape", &CreateShapeOf<CTarnLineShape>);

Panekit::wpPoint ToPane(const wpPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

}  // namespace

CDetectLineShape::CDetectLineShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CMultiPointShape(nodeIndex, playerID, context) {
    drawState_.lineThickness = 2;
    hooks_.StateNotifyHook = StateHook(static_cast<CRulepen*>(this), &CRulepen::NotifyState);
}

// --- direction ---

int CDetectLineShape::ReadDirection(const char*) {
    return 2;
}

// The style parser leaves its result in drawState_.direction, and Init stores the returned value
// back into that same field.
int CCaptureLineShape::ReadDirection(const char* param) {
    ParseStyleParams(param);
    return drawState_.direction;
}

// Null, empty or unparsable text gives 0, and so does an object without an integer "Direction";
// valid JSON that is not an object gives 2. The object test has to come before the lookup by name,
// which JsonCpp does not permit on an array or a string.
int CTarnLineShape::ReadDirection(const char* param) {
    Json::Value root;
    if (param == nullptr || *param == '\0' || !Foundation::ParseJson(param, root)) {
        return 0;
    }
    if (!root.isObject()) {
        return 2;
    }
    const Json::Value& direction = root["Direction"];
    return direction.isInt() ? direction.asInt() : 0;
}

// --- IRulepen ---

int CDetectLineShape::Load(const char* data) {
    if (data == nullptr || *data == '\0') {
        lastOperation_ = 0;
        ShowTip(Translate("com.PleaseDrawShapeTip"));
        return 1;
    }
    // One side of 10 or less is enough to fall back to the grid, so a 10 by 400 node is not used
    // for scaling. The rectangle is stored because GetConfigData needs the same size to convert
    // the points back.
    wpRect rect = NodeScreenRect();
    if (RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        rect = wpRect{0, 0, kGridMax, kGridMax};
    }
    drawState_.videoRect = rect;
    Json::Value root;
    const bool parsed = Foundation::ParseJson(data, root) && root.isObject();
    const Json::Value& list = parsed ? root[GetTypeKey()] : Json::Value::nullSingleton();
    // Points are read into a local list, so refused data leave points_ as they were. A missing key
    // yields a null value and is refused just like a wrong type or an empty array.
    PointList loaded;
    if (!list.isArray() || list.empty() ||
        !ReadGridPointList(list, static_cast<int>(RectWidth(rect)), static_cast<int>(RectHeight(rect)), loaded)) {
        lastOperation_ = 0;
        return 0;
    }
    points_ = loaded;
    lastOperation_ = 3;
    return 9;
}

bool CDetectLineShape::Init(const char* markedName, const char* data, const char* param) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    markedName_ = markedName != nullptr ? markedName : "";
    drawState_.direction = ReadDirection(param);
    // State 0 leaves before the shape is selected or shown. State 1, which empty data give, counts
    // as success: the shape is shown and waits for the mouse.
    drawState_.editState = Load(data);
    if (drawState_.editState == 0) {
        return false;
    }
    drawState_.selected = true;
    drawState_.shown = true;
    Refresh();
    return true;
}

const char* CDetectLineShape::GetConfigData() {
    // The returned pointer refers to configText_, so it is good only until the next call rewrites
    // that string or the shape is destroyed.
    configText_.clear();
    if (points_.size() <= 1) {
        return configText_.c_str();
    }
    Json::Value config(Json::objectValue);
    config[GetTypeKey()] = GridPointsJson(points_, static_cast<int>(RectWidth(drawState_.videoRect)),
                                          static_cast<int>(RectHeight(drawState_.videoRect)));
    configText_ = Foundation::WriteFastJson(config);
    return configText_.c_str();
}

bool CDetectLineShape::Redraw() {
    CMultiPointShape::Redraw();
    ShowTip(Translate("com.PleaseDrawShapeTip"));
    return true;
}

int CDetectLineShape::OnRButtonDown(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Two points already make a line that can be completed; with none or one there is nothing to
    // keep, and drawing starts over.
    if (points_.size() > 1) {
        Complete(*event, lastOperation_);
    } else {
        RestartDrawing();
    }
    return 1;
}

// --- shape operations ---

void CDetectLineShape::NotifyState(int eventType, int preState, int curState, wpRect* rect) {
    // A callback that takes the event ends the work here, and no configuration message is sent.
    // Otherwise the message goes out, but only event 0 carries the points.
    if (CallEventCallback(eventType)) {
        return;
    }
    const wpRect& bound = rect != nullptr ? *rect : drawState_.videoRect;
    Json::Value params = EventParams(eventType, GetTypeKey().c_str());
    params["preState"] = preState;
    params["curState"] = curState;
    if (eventType == 0) {
        params["data"] =
            GridPointsJson(points_, static_cast<int>(RectWidth(bound)), static_cast<int>(RectHeight(bound)));
    }
    SendVideoAnalyzeConfig(&hostContext_, params);
}

// For p0 (0, 0) and p1 (100, 0) the candidates are (50, -30) and (50, 30). The first gives a cross
// product of 100 * -30 - 0 * 50 = -3000, so it becomes left, which is above the line on screen.
// Testing one candidate is enough, because the other lies on the opposite side.
void CDetectLineShape::SidePoints(const wpPoint& p0, const wpPoint& p1, wpPoint& left, wpPoint& right) {
    wpPoint first{};
    wpPoint second{};
    PerpendicularPoints(p0, p1, kMarkDistance, first, second);
    // Going from p0 to p1 on screen (y downward), a point is on the left when the cross product is negative.
    const double cross = (static_cast<double>(p1.x) - p0.x) * (static_cast<double>(first.y) - p0.y) -
                         (static_cast<double>(p1.y) - p0.y) * (static_cast<double>(first.x) - p0.x);
    left = cross < 0 ? first : second;
    right = cross < 0 ? second : first;
}

void CDetectLineShape::DrawDirectionMarks(Panekit::IWindowRender& renderer, HDC dc, const ShapeDrawState& state,
                                          const wpPoint& p0, const wpPoint& p1, const Color& color, float width) {
    wpPoint a{};
    wpPoint b{};
    SidePoints(p0, p1, a, b);
    const Panekit::wpPen pen = state.Pen();
    renderer.DrawTextAt(dc, ToPane(a), &pen, "A", 0, 1);
    renderer.DrawTextAt(dc, ToPane(b), &pen, "B", 0, 1);
    // The two tests overlap on purpose: direction 0 passes only the first and draws A to B, 1
    // passes only the second and draws B to A, and 2 passes both. Draw has already left out -1.
    if (state.direction != 1) {
        renderer.DrawArrow(dc, ToPane(a), ToPane(b), width, color);
    }
    if (state.direction != 0) {
        renderer.DrawArrow(dc, ToPane(b), ToPane(a), width, color);
    }
}

bool CDetectLineShape::Draw(int /*node*/, long /*ignored*/, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr || !state.shown || state.editState <= 2) {
        return false;
    }
    // A line still being drawn uses the selection colour even when it is not selected. Selection
    // also doubles the width, so a thickness of 2 is drawn as 4.
    const Color color = state.selected || state.editState <= 7 ? state.selColor : state.unselColor;
    const float width = static_cast<float>(state.lineThickness) * (state.selected ? 2.0f : 1.0f);
    state.text.fontColor = color;
    state.text.fontSize = 0;
    std::snprintf(state.text.fontName, sizeof(state.text.fontName), "%s", "Tahoma");
    // The cursor is appended to a copy, so the segment being stretched is drawn without becoming a
    // stored point. With one placed point this already makes two, and the direction marks and line
    // ends follow the cursor. Handles and the name label use the stored points only.
    PointList line = snapshot.points;
    if (state.editState < 8 && state.cursorPoint.x != -1 && state.cursorPoint.y != -1) {
        line.push_back(state.cursorPoint);
    }
    for (size_t i = 1; i < line.size(); ++i) {
        renderer->DrawLine(dc, &state.videoRect, ToPane(line[i - 1]), ToPane(line[i]), 0, width, color);
    }
    if (line.size() >= 2 && state.direction != -1) {
        DrawDirectionMarks(*renderer, dc, state, line[0], line[1], color, width);
    }
    if (state.editState > 8 && state.canAdjust) {
        DrawHandles(snapshot.points, *renderer, dc, state, color, kHandleHalfSize,
                    static_cast<float>(state.lineThickness));
    }
    if (!state.showName.empty() && snapshot.points.size() >= 2) {
        std::vector<Panekit::wpPoint> label;
        for (const wpPoint& point : snapshot.points) {
            label.push_back(ToPane(point));
        }
        renderer->DrawPolygonLabel(dc, 0, state.showName.c_str(), label.data(), static_cast<int>(label.size()),
                                   kLabelFontSize, color.red, color.green, color.blue, color.alpha, 1, 0);
    }
    if (line.size() >= 2) {
        DrawLineEnds(*renderer, dc, state, line[0], line[1], color, width);
    }
    return true;
}

void CDetectLineShape::DrawLineEnds(Panekit::IWindowRender&, HDC, const ShapeDrawState&, const wpPoint&,
                                    const wpPoint&, const Color&, float) {}

void CCaptureLineShape::DrawLineEnds(Panekit::IWindowRender& renderer, HDC dc, const ShapeDrawState& state,
                                     const wpPoint& p0, const wpPoint& p1, const Color& color, float width) {
    wpPoint a{};
    wpPoint b{};
    SidePoints(p0, p1, a, b);
    // The bar across each end runs parallel to the perpendicular through the middle.
    const wpPoint middle{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
    // For p0 (0, 0) and p1 (100, 0), a is (50, -30) and the middle (50, 0), so the offset is (0,
    // -30). The bars then run from (0, -30) to (0, 30) and from (100, -30) to (100, 30).
    const wpPoint offset{a.x - middle.x, a.y - middle.y};
    for (const wpPoint& end : {p0, p1}) {
        renderer.DrawRectangle(dc, &state.videoRect, Panekit::wpPoint{end.x - kEndBoxHalfSize, end.y - kEndBoxHalfSize},
                               Panekit::wpPoint{end.x + kEndBoxHalfSize, end.y + kEndBoxHalfSize}, 0, width, color);
        renderer.DrawLine(dc, &state.videoRect, Panekit::wpPoint{end.x + offset.x, end.y + offset.y},
                          Panekit::wpPoint{end.x - offset.x, end.y - offset.y}, 0, width, color);
    }
}

// --- the point-list operations ---

bool CDetectLineShape::HitTest(wpPoint point, const PointList& points, int* code) {
    // Vertices are tested before segments, because a point near a vertex is usually near the line
    // as well and would otherwise drag the whole shape. When adjusting is off the index is -1 and
    // only the line can be hit. On a miss *code keeps its old value.
    drawState_.handleIndex = drawState_.canAdjust ? FindNearPoint(point, points) : -1;
    int found = 0;
    if (drawState_.handleIndex >= 0) {
        found = 6;
    } else if (IsNearPolyline(points, point)) {
        found = 5;
    }
    if (found != 0 && code != nullptr) {
        *code = found;
    }
    return found != 0;
}

int CDetectLineShape::AddPoint(wpRect* windowRect, wpPoint anchor, wpPoint point) {
    const int unchanged = drawState_.editState;
    // A veto or a point outside the window returns the current edit state, so the caller can store
    // the result in every case. The hook sees the point before it is clamped, while the clamped
    // point is what gets stored and becomes the next anchor. Reaching maxPointCount_ gives 8,
    // which ends the drawing phase in Draw; otherwise the result is 4.
    if (!hooks_.DrawVetoHook.empty() && hooks_.DrawVetoHook(this, windowRect, points_, anchor, point) == 1) {
        return unchanged;
    }
    if (windowRect == nullptr || !PointInRect(*windowRect, point)) {
        return unchanged;
    }
    const wpPoint added = ClampCursorPoint(point, anchor, *windowRect);
    points_.push_back(added);
    drawState_.anchorPoint = added;
    return static_cast<int>(points_.size()) == maxPointCount_ ? 8 : 4;
}

bool CDetectLineShape::DragShape(wpRect* windowRect, PointList& points, wpPoint from, wpPoint to) {
    if (!hooks_.MoveVetoHook.empty() && hooks_.MoveVetoHook(this, windowRect, points, from, to) == 1) {
        return false;
    }
    // The anchor advances only when the points really shifted. The result is true even without a
    // shift, since false is kept for a veto.
    if (ShiftWhole(windowRect, points, from, to)) {
        drawState_.anchorPoint = to;
    }
    return true;
}

bool CDetectLineShape::DragPoint(wpRect* windowRect, PointList& points, int index, wpPoint to) {
    // A null rectangle or an index outside the list is refused before the hook runs, so the hook
    // can rely on an existing vertex.
    if (windowRect == nullptr || index < 0 || index >= static_cast<int>(points.size())) {
        return false;
    }
    const size_t vertex = static_cast<size_t>(index);
    wpPoint target = to;
    if (!hooks_.ResizeVetoHook.empty() &&
        hooks_.ResizeVetoHook(this, windowRect, points, points[vertex], target) == 1) {
        return false;
    }
    points[vertex] = ClampCursorPoint(to, points[vertex], *windowRect);
    return true;
}

bool CDetectLineShape::CanFinish() {
    return static_cast<int>(points_.size()) >= minPointCount_;
}

bool CDetectLineShape::OnDrawingCompleted() {
    ShowTip(Translate("com.DrawingIsCompletedTip"));
    return true;
}

}  // namespace Rulepen
