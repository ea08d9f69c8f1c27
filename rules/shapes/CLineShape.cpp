/*
 * Implements a two-point line that is drawn by mouse or loaded from JSON, then painted, dragged
 * and written back. Init settles the kind from the marked name before Load runs, because the kind
 * selects the JSON key; it also selects the axis held while drawing and adjusting. AddPoint
 * collects the points, and later HitTest records the handle while DragShape and DragPoint change
 * the list. Optional hooks can veto or take over these steps, which is how a grid steers its
 * lines. Draw works on snapshots, while the operations that change points lock the mutex.
 */
#include "rules/shapes/CLineShape.h"

#include <cmath>

#include "framework/JsonText.h"
#include "rules/shapes/SendVideoAnalyzeConfig.h"
#include "rules/shapes/ShapeJson.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr float kHandleHalfSize = 3;
constexpr int kLabelFontSize = 16;
constexpr int kVertexTolerance = 4;

// Exact marked names that make Init choose kLane.
const char* const kLaneNames[] = {"LeftLane",  "RightLane", "DetectLine", "ForLine",
                                  "MiddleLine", "StopLine",  "BackLine",   "StayBoundaryLine"};

bool IsLaneName(const std::string& name) {
    for (const char* lane : kLaneNames) {
        if (name == lane) {
            return true;
        }
    }
    return false;
}

// The kind is a template argument because the registry's creator signature has no room for it;
// each kind gets a function of its own.
template <int Kind>
CRulepen* CreateLine(int nodeIndex, int playerID, const ComponentContext* context) {
    auto* shape = new CLineShape(nodeIndex, playerID, context, Kind);
    shape->Join();
    return shape;
}

// The calls are chained, so a registration that returns false keeps the ones after it from
// running.
[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("LineShape", &CreateLine<CLineShape::kFree>) &&
    ShapeTypeRegistry::Instance().Register("Vertical", &CreateLine<CLineShape::kVertical>) &&
    ShapeTypeRegistry::Instance().Register("Horizontal", &CreateLine<CLineShape::kHorizontal>);

Panekit::wpPoint ToPane(const wpPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

// Drops the fraction towards zero: 2.7 becomes 2 and -2.7 becomes -2. The value must fit in an
// int.
float Whole(float value) {
    return static_cast<float>(static_cast<int>(value));
}

}  // namespace

CLineShape::CLineShape(int nodeIndex, int playerID, const ComponentContext* context, int kind)
    : CMultiPointShape(nodeIndex, playerID, context), kind_(kind) {
    drawState_.lineThickness = 2;
    // With both limits at 2, IsFull and IsComplete are true for exactly two points.
    minPointCount_ = 2;
    maxPointCount_ = 2;
    // Binding through the CRulepen pointer still calls the virtual override, so state changes end
    // up in this class's NotifyState or a derived one.
    hooks_.StateNotifyHook = StateHook(static_cast<CRulepen*>(this), &CRulepen::NotifyState);
}

// --- IRulepen ---

bool CLineShape::Init(const char* markedName, const char* data, const char* param) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ParseStyleParams(param);
    markedName_ = markedName != nullptr ? markedName : "";
    // A name that matches none of these keeps the kind given to the constructor; KeepKindOverName
    // skips the whole step.
    if (kindFromName_) {
        if (markedName_ == "Vertical") {
            kind_ = kVertical;
        } else if (markedName_ == "Horizontal") {
            kind_ = kHorizontal;
        } else if (IsLaneName(markedName_)) {
            kind_ = kLane;
        }
    }
    // Runs after the name has been read, so that the event name has the last word: "LaneLine"
    // turns even a named lane line into a free one.
    ApplyEventName();
    if (markedName_ == "DepthLine") {
        isDepthLine_ = true;
        if (param != nullptr && *param != '\0') {
            Json::Value root;
            // A style text that is not valid JSON refuses the line but leaves two default labels.
            // Valid JSON without a "Depth" array simply gives no labels.
            if (!Foundation::ParseJson(param, root)) {
                depthLabels_ = {"近物点", "远物点"};
                drawState_.editState = 0;
                return false;
            }
            const Json::Value& depth = root.isObject() ? root["Depth"] : Json::Value::nullSingleton();
            if (depth.isArray()) {
                for (const Json::Value& label : depth) {
                    // An unusable entry becomes an empty label and is not skipped, because Draw
                    // pairs label i with point i and the later labels would otherwise move up.
                    depthLabels_.push_back(label.isConvertibleTo(Json::stringValue) ? label.asString() : "");
                }
            }
        }
    }
    // 0 means the data was refused, and Init fails before the line is marked selected or shown.
    drawState_.editState = Load(data);
    if (drawState_.editState == 0) {
        return false;
    }
    drawState_.selected = true;
    drawState_.shown = true;
    Refresh();
    return true;
}

// A lane line is read under its own marked name but written as "LineShape"; the other kinds use
// one key both ways.
std::string CLineShape::KeyOf(bool forWriting) const {
    switch (kind_) {
        case kVertical:
            return "Vertical";
        case kHorizontal:
            return "Horizontal";
        case kLane:
            return forWriting ? "LineShape" : markedName_;
        case kArrow:
            return "ArrowLineShape";
        default:
            return "LineShape";
    }
}

std::string CLineShape::ShapeTypeText() const {
    return kind_ == kLane ? markedName_ : KeyOf(false);
}

// Missing or empty data is no failure: state 1 asks the user to draw the line. Data that is
// present but unusable gives 0 instead.
int CLineShape::Load(const char* data) {
    wpRect rect = NodeScreenRect();
    if (data == nullptr || *data == '\0') {
        lastOperation_ = 0;
        ShowTip(Translate("com.PleaseDrawShapeTip"));
        return 1;
    }
    Json::Value root;
    const bool parsed = Foundation::ParseJson(data, root) && root.isObject();
    // Only an object may be indexed by key, so anything else is replaced by the null value, which
    // the array test below then refuses.
    const Json::Value& list = parsed ? root[KeyOf(false)] : Json::Value::nullSingleton();
    if (!list.isArray() || list.size() < 2) {
        lastOperation_ = 0;
        return 0;
    }
    // A window of 10 pixels or less on either side is too small to scale to, so a kGridMax square
    // stands in for it. The rectangle is stored in the draw state, and GetConfigData later scales
    // the points back by it.
    if (RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        rect = wpRect{0, 0, kGridMax, kGridMax};
    }
    drawState_.videoRect = rect;
    PointList loaded;
    if (!ReadGridPointList(list, static_cast<int>(RectWidth(rect)), static_cast<int>(RectHeight(rect)), loaded)) {
        lastOperation_ = 0;
        return 0;
    }
    points_ = loaded;
    const wpPoint zero{0, 0};
    // Gives the owner one chance to adjust the freshly loaded points, which the hook receives by
    // reference. The zero vertex and target mark no real drag, and the answer is not used.
    if (kind_ == kLane && markedName_ != "LeftLane" && markedName_ != "RightLane" &&
        !hooks_.ResizeVetoHook.empty()) {
        wpPoint target = zero;
        hooks_.ResizeVetoHook(this, &rect, points_, zero, target);
    }
    // A drag of zero length moves nothing but runs the move and change hooks on the loaded points.
    if (markedName_ == "ParkLine") {
        DragShape(&rect, points_, zero, zero);
    }
    lastOperation_ = 3;
    return 9;
}

// Writes the same points under the kind's key and the marked name. A lane line "StopLine" gives
// both "LineShape" and "StopLine"; when the two keys are equal, the second assignment just
// overwrites the first.
const char* CLineShape::GetConfigData() {
    configText_.clear();
    if (!IsComplete()) {
        return configText_.c_str();
    }
    const Json::Value list = GridPointsJson(ToFullPicture(points_), static_cast<int>(RectWidth(drawState_.videoRect)),
                                            static_cast<int>(RectHeight(drawState_.videoRect)));
    Json::Value config(Json::objectValue);
    config[KeyOf(true)] = list;
    config[markedName_] = list;
    configText_ = Foundation::WriteFastJson(config);
    return configText_.c_str();
}

bool CLineShape::Redraw() {
    CMultiPointShape::Redraw();
    ShowTip(Translate("com.PleaseDrawShapeTip"));
    return true;
}

void CLineShape::ApplyEventName() {
    if (eventName_ == "LaneLine") {
        kind_ = kFree;
    }
}

bool CLineShape::IsFull() const {
    return static_cast<int>(points_.size()) == maxPointCount_;
}

bool CLineShape::IsComplete() const {
    const int count = static_cast<int>(points_.size());
    return minPointCount_ <= count && count <= maxPointCount_;
}

// --- shape operations ---

void CLineShape::NotifyState(int eventType, int preState, int curState, wpRect* rect) {
    // A callback that handles the event ends the matter; the page event is only sent otherwise.
    if (CallEventCallback(eventType)) {
        return;
    }
    const wpRect& bound = rect != nullptr ? *rect : drawState_.videoRect;
    Json::Value params = EventParams(eventType, ShapeTypeText().c_str());
    params["preState"] = preState;
    params["curState"] = curState;
    // Event 0 is the one that carries the points, scaled by the given rectangle or, without one,
    // by the picture area.
    if (eventType == 0) {
        params["data"] = GridPointsJson(ToFullPicture(points_), static_cast<int>(RectWidth(bound)),
                                        static_cast<int>(RectHeight(bound)));
    }
    SendVideoAnalyzeConfig(&hostContext_, params);
}

// No hooks run here, so a grid can carry its lines without being asked again through SlideLine.
// Limiting the shift is up to the caller, as CarryLines does.
bool CLineShape::MoveBy(wpRect*, wpPoint from, wpPoint to) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const float dx = Whole(to.x - from.x);
    const float dy = Whole(to.y - from.y);
    for (wpPoint& point : points_) {
        point.x += dx;
        point.y += dy;
    }
    Refresh();
    return true;
}

bool CLineShape::Draw(int /*node*/, long /*ignored*/, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr || !state.shown) {
        return false;
    }
    // States below 8 belong to drawing: AddPoint answers 4 while points are missing and 8 once the
    // line is full, and a loaded line starts at 9.
    const bool drawing = state.editState < 8;
    const bool strong = state.selected || drawing;
    const Color color = strong ? state.selColor : state.unselColor;
    float width = static_cast<float>(state.lineThickness) * (strong ? 2.0f : 1.0f);
    if (state.editState <= 2) {
        return false;
    }
    PointList line = snapshot.points;
    // While drawing, the cursor serves as a temporary last point; a coordinate of -1 means there
    // is no cursor place. The held axis is applied as in AddPoint, so the preview shows where the
    // click will land.
    if (drawing && state.cursorPoint.x != -1 && state.cursorPoint.y != -1) {
        wpPoint cursor = state.cursorPoint;
        if (line.size() == 1 && kind_ == kHorizontal) {
            cursor.y = line[0].y;
        } else if (line.size() == 1 && kind_ == kVertical) {
            cursor.x = line[0].x;
        }
        line.push_back(cursor);
    }
    if (line.size() >= 2) {
        // Pen styles 1 and 2 are drawn with width 1, whatever the thickness or the selection asks
        // for.
        if (state.penStyle == 1 || state.penStyle == 2) {
            width = 1;
        }
        for (size_t i = 1; i < line.size(); ++i) {
            renderer->DrawLine(dc, &state.videoRect, ToPane(line[i - 1]), ToPane(line[i]), state.penStyle, width,
                               color);
        }
    }
    if (state.editState > 8 && state.canAdjust) {
        DrawHandles(snapshot.points, *renderer, dc, state, color, kHandleHalfSize,
                    static_cast<float>(state.lineThickness));
    }
    if (isDepthLine_) {
        ShapeDrawState textState = state;
        textState.text.fontColor = color;
        textState.text.fontSize = 0;
        const Panekit::wpPen pen = textState.Pen();
        // The bounds cover a missing label as well as a line that has just one point so far.
        for (size_t i = 0; i < depthLabels_.size() && i < 2 && i < snapshot.points.size(); ++i) {
            renderer->DrawTextAt(dc, ToPane(snapshot.points[i]), &pen, depthLabels_[i].c_str(), 0, 1);
        }
    } else {
        DrawShowName(*renderer, dc, state, snapshot.points, color);
    }
    return true;
}

void CLineShape::DrawShowName(Panekit::IWindowRender& renderer, HDC dc, const ShapeDrawState& state,
                              const PointList& points, const Color& color) {
    if (state.showName.empty() || points.size() < 2) {
        return;
    }
    const Panekit::wpPoint label[2] = {ToPane(points[0]), ToPane(points[1])};
    renderer.DrawPolygonLabel(dc, 0, state.showName.c_str(), label, 2, kLabelFontSize, color.red, color.green,
                              color.blue, color.alpha, 1, 0);
}

// --- the point-list operations ---

bool CLineShape::HitTest(wpPoint point, const PointList& points, int* code) {
    // Without handles no vertex can be taken, so none stays marked from an earlier press.
    drawState_.handleIndex =
        drawState_.canAdjust ? FindNearPointWithin(point, points, kVertexTolerance) : -1;
    // Handles are tested before the line because they lie on it: a press near both counts as 6,
    // the handle, and not as 5, the line body.
    int found = 0;
    if (drawState_.handleIndex >= 0) {
        found = 6;
    } else if (points.size() >= 2 && IsNearPolyline(points, point)) {
        found = 5;
    }
    // `code` is written only on a hit, so the caller's value survives a miss.
    if (found != 0 && code != nullptr) {
        *code = found;
    }
    return found != 0;
}

// Returns the next edit state: the current one if the point is refused, 4 if more points are
// needed, 8 if the line is full.
int CLineShape::AddPoint(wpRect* windowRect, wpPoint anchor, wpPoint point) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const int unchanged = drawState_.editState;
    // The second point takes over the first one's held coordinate: on a horizontal line starting
    // at (10, 50), a click at (80, 63) becomes (80, 50).
    if (points_.size() == 1 && kind_ == kHorizontal) {
        point.y = points_[0].y;
    } else if (points_.size() == 1 && kind_ == kVertical) {
        point.x = points_[0].x;
    }
    if (!hooks_.DrawVetoHook.empty()) {
        const int answer = hooks_.DrawVetoHook(this, windowRect, points_, anchor, point);
        if (answer == 1) {
            return unchanged;
        }
        // 3: a composite has placed the line's points itself (a line cut to an area's outline).
        if (answer == 3 && !points_.empty()) {
            drawState_.anchorPoint = points_.back();
            return IsFull() ? 8 : 4;
        }
    }
    // The test comes after the axis and the hook have been applied, so it judges the adjusted
    // point and not the raw click.
    if (windowRect == nullptr || !PointInRect(*windowRect, point)) {
        return unchanged;
    }
    const wpPoint added = ClampCursorPoint(point, anchor, *windowRect);
    points_.push_back(added);
    // A refusal here drops the earlier points as well, whereas PointsChangedHook below takes back
    // only the new one.
    if (!LinePointCheckHook.empty() && !LinePointCheckHook(points_, this)) {
        points_.clear();
        return unchanged;
    }
    if (!PointsChangedHook.empty() && !PointsChangedHook(points_, this, true)) {
        points_.pop_back();
    }
    if (!hooks_.PointAddedHook.empty()) {
        hooks_.PointAddedHook(this);
    }
    drawState_.anchorPoint = added;
    return IsFull() ? 8 : 4;
}

// The hook gets the points by reference and may change them; a refusal undoes that by restoring
// `before`. An unset hook counts as approval. The false argument tells a drag from the true that
// AddPoint passes.
bool CLineShape::ApproveDrag(PointList& points, const PointList& before) {
    const bool approved = PointsChangedHook.empty() || PointsChangedHook(points, this, false);
    if (!approved) {
        points = before;
    }
    // The commit hook learns the points the line keeps.
    if (!PointsCommitHook.empty()) {
        PointsCommitHook(this, points);
    }
    return approved;
}

// Hook answer 1 refuses the drag and 3 accepts the points as the hook placed them, without calling
// the change and commit hooks. Other answers go on to the line's own shift.
bool CLineShape::DragShape(wpRect* windowRect, PointList& points, wpPoint from, wpPoint to) {
    if (!drawState_.canMove || windowRect == nullptr) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!hooks_.MoveVetoHook.empty()) {
        const int answer = hooks_.MoveVetoHook(this, windowRect, points, from, to);
        if (answer == 1) {
            return false;
        }
        if (answer == 3) {
            drawState_.anchorPoint = to;
            return true;
        }
    }
    const PointList before = points;
    // The anchor follows only a shift that took place.
    if (ShiftWhole(windowRect, points, from, to)) {
        drawState_.anchorPoint = to;
    }
    return ApproveDrag(points, before);
}

bool CLineShape::DragPoint(wpRect* windowRect, PointList& points, int index, wpPoint to) {
    if (!drawState_.canAdjust || windowRect == nullptr || index < 0 || index >= static_cast<int>(points.size())) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const size_t vertex = static_cast<size_t>(index);
    // A copy, because the hook may replace the target, as the grid does when it slides an end
    // along an edge.
    wpPoint target = to;
    if (!hooks_.ResizeVetoHook.empty() &&
        hooks_.ResizeVetoHook(this, windowRect, points, points[vertex], target) == 1) {
        return false;
    }
    const PointList before = points;
    // Applied after the hook, so the held axis also binds a target the hook has changed. On a
    // vertical line whose other end is at x = 40, a target of (47, 90) becomes (40, 90).
    if (points.size() == 2) {
        const wpPoint& other = points[1 - vertex];
        if (kind_ == kVertical) {
            target.x = other.x;
        } else if (kind_ == kHorizontal) {
            target.y = other.y;
        }
    }
    points[vertex] = ClampCursorPoint(target, points[vertex], *windowRect);
    return ApproveDrag(points, before);
}

bool CLineShape::CanFinish() {
    return points_.size() > 1;
}

bool CLineShape::OnDrawingCompleted() {
    ShowTip(markedName_ == "LeftLane" ? "" : Translate("com.DrawingIsCompletedTip"));
    return true;
}

}  // namespace Rulepen
