/*
 * Keeps marked positions in window pixels, draws them with an optional name label and exchanges
 * them as JSON in grid coordinates. Init reads the style and then calls Load, whose result becomes
 * the edit state. A click reaches AddPoint, which answers with the next state; later HitTest
 * records the point under the cursor in handleIndex, and DragPoint moves one point. Draw works on
 * snapshots of the state and the points.
 */
#include "rules/shapes/CPointShape.h"

#include "framework/JsonText.h"
#include "rules/shapes/SendVideoAnalyzeConfig.h"
#include "rules/shapes/ShapeJson.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr float kCircleRadius = 5;
constexpr float kCircleThickness = 2;
constexpr int kCrossSize = 15;
constexpr float kCrossThickness = 3;
constexpr int kLabelFontSize = 16;

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("PointShape", &CreateShapeOf<CPointShape>);

Panekit::wpPoint ToPane(const wpPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

}  // namespace

CPointShape::CPointShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CMultiPointShape(nodeIndex, playerID, context) {
    maxPointCount_ = 1;
    // NotifyState is virtual, so a call through this member pointer ends in the override of the
    // actual class.
    hooks_.StateNotifyHook = StateHook(static_cast<CRulepen*>(this), &CRulepen::NotifyState);
}

int CPointShape::Load(const char* data) {
    // The result is the next edit state: 0 refuses the data, 1 waits for a click, 9 is a finished
    // mark. Empty data counts as a normal start.
    if (data == nullptr || *data == '\0') {
        lastOperation_ = 0;
        return 1;
    }
    Json::Value root;
    if (!Foundation::ParseJson(data, root) || !root.isObject() || !root["Point"].isArray()) {
        lastOperation_ = 0;
        return 0;
    }
    wpRect rect = NodeScreenRect();
    if (RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        rect = wpRect{0, 0, kGridMax, kGridMax};
    }
    drawState_.videoRect = rect;
    PointList loaded;
    if (!ReadGridPointList(root["Point"], static_cast<int>(RectWidth(rect)), static_cast<int>(RectHeight(rect)),
                           loaded)) {
        lastOperation_ = 0;
        return 0;
    }
    // points_ is replaced only after the whole list was read, so malformed data leaves the earlier
    // points in place.
    points_ = loaded;
    lastOperation_ = 3;
    return 9;
}

bool CPointShape::Init(const char* markedName, const char* data, const char* param) {
    // The mutex is recursive, so a method called from here on the same thread may lock it again.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (param != nullptr && *param != '\0') {
        ParseStyleParams(param);
        Json::Value root;
        // isObject comes before the lookup, because indexing another kind of JSON value by name
        // fails. An unknown type name keeps the current mark.
        if (Foundation::ParseJson(param, root) && root.isObject() && root["PointType"].isString()) {
            const std::string type = root["PointType"].asString();
            if (type == "Normal") {
                pointType_ = kNormal;
            } else if (type == "Cross") {
                pointType_ = kCross;
            }
        }
    }
    markedName_ = markedName != nullptr ? markedName : "";
    drawState_.editState = Load(data);
    if (drawState_.editState == 0) {
        return false;
    }
    drawState_.selected = true;
    drawState_.shown = true;
    Refresh();
    return true;
}

const char* CPointShape::GetConfigData() {
    Json::Value config(Json::objectValue);
    config["Point"] = GridPointsJson(ToFullPicture(points_), static_cast<int>(RectWidth(drawState_.videoRect)),
                                     static_cast<int>(RectHeight(drawState_.videoRect)));
    configText_ = Foundation::WriteFastJson(config);
    return configText_.c_str();
}

void CPointShape::NotifyState(int eventType, int preState, int curState, wpRect* rect) {
    // A rectangle from the caller sets the scale for the grid conversion; without one the video
    // rectangle from Load is used.
    const wpRect& bound = rect != nullptr ? *rect : drawState_.videoRect;
    Json::Value params = EventParams(eventType, "PointShape");
    params["preState"] = preState;
    params["curState"] = curState;
    if (eventType == 0) {
        params["data"] = GridPointsJson(ToFullPicture(points_), static_cast<int>(RectWidth(bound)),
                                        static_cast<int>(RectHeight(bound)));
    }
    SendVideoAnalyzeConfig(&hostContext_, params);
}

bool CPointShape::Draw(int /*node*/, long /*ignored*/, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr || !state.shown) {
        return false;
    }
    // The selection colour also serves while the mark is still being placed, that is up to state
    // 7.
    const Color color = state.selected || state.editState <= 7 ? state.selColor : state.unselColor;
    for (const wpPoint& point : snapshot.points) {
        if (pointType_ == kNormal) {
            renderer->DrawEllipse(dc, point.x - kCircleRadius, point.y - kCircleRadius, point.x + kCircleRadius,
                                  point.y + kCircleRadius, kCircleThickness, color);
        } else {
            renderer->DrawPointMark(dc, ToPane(point), kCrossSize, kCrossThickness, color, 0);
        }
    }
    if (!state.showName.empty() && !snapshot.points.empty()) {
        Panekit::wpPen pen = state.Pen();
        // The pen gets the size DrawPolygonLabel uses below, so the measured width fits the text
        // that is drawn.
        pen.size = kLabelFontSize;
        float textWidth = 0;
        float textHeight = 0;
        renderer->MeasureText(dc, &state.videoRect, &pen, state.showName.c_str(), &textWidth, &textHeight);
        Panekit::wpPoint label[2] = {ToPane(snapshot.points[0]),
                                     ToPane(wpPoint{snapshot.points[0].x + textWidth, snapshot.points[0].y})};
        // A label that would pass the right edge is moved left by the excess, both ends alike so
        // that its length stays. With the edge at 640, a point at x 600 and a text 70 wide, the
        // excess is 30 and the label runs from 570 to 640.
        const float overshoot = label[1].x - state.videoRect.right;
        if (overshoot > 0) {
            label[0].x -= overshoot;
            label[1].x -= overshoot;
        }
        renderer->DrawPolygonLabel(dc, 0, state.showName.c_str(), label, 2, kLabelFontSize, color.red, color.green,
                                   color.blue, color.alpha, 1, 0);
    }
    return true;
}

bool CPointShape::HitTest(wpPoint point, const PointList& points, int* code) {
    // Without handles no point can be taken, so none stays marked from an earlier press.
    drawState_.handleIndex = drawState_.canAdjust ? FindNearPoint(point, points) : -1;
    if (drawState_.handleIndex < 0) {
        return false;
    }
    if (code != nullptr) {
        *code = 6;
    }
    return true;
}

int CPointShape::AddPoint(wpRect* windowRect, wpPoint anchor, wpPoint point) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A refused click returns the current state and changes nothing. That covers a missing
    // rectangle, a point outside it and a list that is already full.
    if (windowRect == nullptr || !PointInRect(*windowRect, point) ||
        static_cast<int>(points_.size()) == maxPointCount_) {
        return drawState_.editState;
    }
    const wpPoint added = ClampCursorPoint(point, anchor, *windowRect);
    points_.push_back(added);
    drawState_.anchorPoint = added;
    // With the maximum of 1 from the constructor the first click gives 8, which completes the
    // shape; a larger maximum gives 4 until the list is full.
    return static_cast<int>(points_.size()) >= maxPointCount_ ? 8 : 4;
}

bool CPointShape::DragShape(wpRect*, PointList&, wpPoint, wpPoint) {
    // The drag is reported as handled although no point moves.
    return true;
}

bool CPointShape::DragPoint(wpRect* windowRect, PointList& points, int index, wpPoint to) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (windowRect == nullptr || index < 0 || index >= static_cast<int>(points.size())) {
        return false;
    }
    const float width = static_cast<float>(static_cast<int>(windowRect->right - windowRect->left));
    const float height = static_cast<float>(static_cast<int>(windowRect->bottom - windowRect->top));
    // Points on the border are refused: in a width of 640 an x of 0 or 640 fails and 639 passes.
    // Written as a negated test, it also refuses NaN, for which each comparison is false.
    if (!(to.x > 0 && to.x < width && to.y > 0 && to.y < height)) {
        return false;
    }
    points[static_cast<size_t>(index)] = to;
    return true;
}

}  // namespace Rulepen
