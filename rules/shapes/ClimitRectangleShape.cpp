/*
 * Implements a rectangle whose width and height are held within limits given as shares of a
 * reference size. Init reads the limits, then the stored corners, and the resulting edit state
 * steers the rest: 0 refuses the shape, 1 leaves it to be drawn, 9 marks it finished. Draw works
 * from snapshots, while HitTest and MoveHandle take the points from their caller. MoveHandle
 * enforces the limits; a rectangle loaded from data is not measured against them. The methods
 * share one corner order, in which indices 0 and 2 are opposite.
 */
#include "rules/shapes/ClimitRectangleShape.h"

#include <algorithm>
#include <cmath>

#include "framework/JsonText.h"
#include "rules/shapes/SendVideoAnalyzeConfig.h"
#include "rules/shapes/ShapeJson.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

// One string serves as the registered type name, the key of the corners in the JSON data and the
// type in event parameters, so changing it breaks stored data as well.
constexpr const char* kLimitType = "LimitRectangleShape";
constexpr float kHandleHalfSize = 3;
constexpr float kHandleThickness = 2;
// Counted in pixels and checked before the configured limits, which are in grid units.
constexpr float kMinSide = 4;
constexpr size_t kMaxLabelPoints = 100;
constexpr int kLabelFontSize = 16;

// Nothing reads the value; its initializer registers the type at program start.
[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register(kLimitType, &CreateShapeOf<ClimitRectangleShape>);

Panekit::wpPoint ToPane(const wpPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

// Runs from the top left through the top right. Draw and HitTest rebuild the rectangle from
// corners 0 and 2, so this order must hold.
PointList CornersOf(const wpRect& rect) {
    return PointList{
        {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
}

// Divides as double, since integer division would turn shares below one into 0: 100 of 400 gives a
// quarter of kGridMax. The fraction left after scaling is cut off.
int GridShare(unsigned value, unsigned reference) {
    return static_cast<int>(static_cast<double>(value) / reference * kGridMax);
}

}  // namespace

ClimitRectangleShape::ClimitRectangleShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CRectangleShape(nodeIndex, playerID, context) {}

// --- IRulepen ---

bool ClimitRectangleShape::Init(const char* markedName, const char* data, const char* param) {
    markedName_ = markedName != nullptr ? markedName : "";
    ReadLimits(param);
    drawState_.editState = ReadRectangle(data);
    if (drawState_.editState == 0) {
        return false;
    }
    Refresh();
    return true;
}

// Expects "limit" as six whole numbers: reference width and height, maximum width and height,
// minimum width and height. Any defect leaves the earlier limits in force.
void ClimitRectangleShape::ReadLimits(const char* param) {
    Json::Value root;
    if (param == nullptr || *param == '\0' || !Foundation::ParseJson(param, root) || !root.isObject()) {
        return;
    }
    const Json::Value& limit = root["limit"];
    if (!limit.isArray() || limit.size() != 6) {
        return;
    }
    // Collected locally first, so a bad fifth value cannot leave the limits half replaced.
    std::array<unsigned, 6> values{};
    for (Json::ArrayIndex i = 0; i < 6; ++i) {
        // A negative value or one that is not a whole number is no limit.
        if (!limit[i].isUInt()) {
            return;
        }
        values[i] = limit[i].asUInt();
    }
    // A reference of 0 gives no quotient.
    if (values[0] == 0 || values[1] == 0) {
        return;
    }
    limitValues_ = values;
    maxWidth_ = GridShare(values[2], values[0]);
    maxHeight_ = GridShare(values[3], values[1]);
    minWidth_ = GridShare(values[4], values[0]);
    minHeight_ = GridShare(values[5], values[1]);
}

// Returns the new edit state. Missing data is a normal start and asks the user to draw, while
// unreadable data or a wrong corner count gives 0, which makes Init fail.
int ClimitRectangleShape::ReadRectangle(const char* data) {
    wpRect rect = NodeScreenRect();
    if (data == nullptr || *data == '\0') {
        lastOperation_ = 0;
        ShowTip(Translate("com.PleaseDrawShapeTip"));
        return 1;
    }
    Json::Value root;
    if (!Foundation::ParseJson(data, root) || !root.isObject() || !root[kLimitType].isArray() ||
        root[kLimitType].size() != 2) {
        lastOperation_ = 0;
        return 0;
    }
    // A window without a usable size would collapse the corners, so a square of kGridMax stands in
    // for it.
    if (RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        rect = wpRect{0, 0, kGridMax, kGridMax};
    }
    drawState_.videoRect = rect;
    const int width = static_cast<int>(RectWidth(rect));
    const int height = static_cast<int>(RectHeight(rect));
    const Json::Value& corners = root[kLimitType];
    wpPoint pixel[2] = {};
    for (Json::ArrayIndex i = 0; i < 2; ++i) {
        wpPoint grid{};
        // An entry that is not an array keeps its pixel at (0, 0); an array that cannot be read as
        // a pair rejects the data.
        if (corners[i].isArray()) {
            if (!ReadGridPair(corners[i], grid)) {
                lastOperation_ = 0;
                return 0;
            }
            pixel[i] = GridToPixel(grid, width, height, kGridMax, kGridMax);
        }
    }
    // Two opposite corners become four: (10, 20) and (110, 80) give (10, 20), (110, 20), (110,
    // 80), (10, 80).
    points_ = PointList{pixel[0], {pixel[1].x, pixel[0].y}, pixel[1], {pixel[0].x, pixel[1].y}};
    drawState_.selected = true;
    lastOperation_ = 3;
    return 9;
}

// --- shape operations ---

void ClimitRectangleShape::NotifyState(int eventType, int preState, int curState, wpRect* rect) {
    // A callback that takes the event ends the report here, and nothing is sent.
    if (CallEventCallback(eventType)) {
        return;
    }
    Json::Value params;
    // Other event types are still sent, with a null JSON value. Only type 0 adds the states and
    // the corners.
    if (eventType == 0 || eventType == 1) {
        params = EventParams(eventType, kLimitType);
    }
    if (eventType == 0) {
        params["preState"] = preState;
        params["curState"] = curState;
        if (points_.size() == 4) {
            const wpRect& bound = rect != nullptr ? *rect : drawState_.videoRect;
            params["data"] = GridCorners(static_cast<int>(RectWidth(bound)), static_cast<int>(RectHeight(bound)));
        }
    }
    SendVideoAnalyzeConfig(&hostContext_, params);
}

bool ClimitRectangleShape::Draw(int /*node*/, long /*ignored*/, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr) {
        return true;
    }
    if (!state.shown || state.editState <= 1) {
        return true;
    }
    const PointList& points = snapshot.points;
    // States 2 to 7 draw the rubber band from anchor to cursor; from 8 on the stored corners
    // count, and handles need 9.
    const bool finished = state.editState > 7;
    if (finished && points.size() != 4) {
        return true;
    }
    const Color color = finished && !state.selected ? state.unselColor : state.selColor;
    wpPoint first = finished ? points[0] : state.anchorPoint;
    wpPoint second = finished ? points[2] : state.cursorPoint;
    // A negative cursor coordinate means no usable position yet, so the band shrinks to the anchor
    // point.
    if (!finished && (second.x < 0 || second.y < 0)) {
        second = first;
    }
    renderer->DrawRectangle(dc, &state.videoRect, ToPane(first), ToPane(second), 0,
                            static_cast<float>(state.lineThickness), color);
    if (state.editState > 8 && state.canAdjust) {
        DrawHandles(points, *renderer, dc, state, color, kHandleHalfSize, kHandleThickness);
    }
    if (!state.showName.empty() && points.size() >= 2) {
        std::vector<Panekit::wpPoint> label;
        for (size_t i = 0; i < points.size() && i < kMaxLabelPoints; ++i) {
            label.push_back(ToPane(points[i]));
        }
        renderer->DrawPolygonLabel(dc, 0, state.showName.c_str(), label.data(), static_cast<int>(label.size()),
                                   kLabelFontSize, color.red, color.green, color.blue, color.alpha, 1, 0);
    }
    return true;
}

bool ClimitRectangleShape::HitTest(wpPoint point, const PointList& points) {
    // The hook can only veto: an answer of 1 makes the point a miss, and any other leaves the
    // decision to the tests below.
    if (!hooks_.HitTestHook.empty() && hooks_.HitTestHook(this, point) == 1) {
        return false;
    }
    // Set on every test that passes the hook, so a stale handle from an earlier press is not kept.
    drawState_.handleIndex = drawState_.canAdjust ? FindNearPoint(point, points) : -1;
    if (drawState_.handleIndex > 0) {
        return true;
    }
    // With adjusting off the index is -1, yet a press near these corners still hits the shape.
    for (size_t corner = 1; corner < points.size(); ++corner) {
        if (IsNearPoint(point, points[corner])) {
            return true;
        }
    }
    if (IsNearShapeOutline(point, points)) {
        return true;
    }
    // Corners read in reverse order make an empty box: such a rectangle is hit on its outline.
    return points.size() >= 3 && PointInRect(wpRect{points[0].x, points[0].y, points[2].x, points[2].y}, point);
}

// Writes `points` only after every check has passed, so a refused drag leaves the last valid
// rectangle.
bool ClimitRectangleShape::MoveHandle(CRulepen* shape, wpRect* videoRect, PointList& points, int /*handleIndex*/,
                                      wpPoint anchor, wpPoint point) {
    if (videoRect == nullptr) {
        return false;
    }
    const wpRect rect = MakeClampedRect(point, anchor, *videoRect).rect;
    if (RectWidth(rect) < kMinSide || RectHeight(rect) < kMinSide) {
        return false;
    }
    PointList corners = CornersOf(rect);
    wpPoint target = point;
    // Asked with the clamped corners, before the configured limits are checked; an answer of 1
    // refuses the resize.
    if (!hooks_.ResizeVetoHook.empty() && hooks_.ResizeVetoHook(shape, videoRect, corners, anchor, target) == 1) {
        return false;
    }
    const int width = static_cast<int>(RectWidth(drawState_.videoRect));
    const int height = static_cast<int>(RectHeight(drawState_.videoRect));
    const wpPoint topLeft = PixelToGrid({rect.left, rect.top}, width, height, kGridMax, kGridMax);
    const wpPoint bottomRight = PixelToGrid({rect.right, rect.bottom}, width, height, kGridMax, kGridMax);
    // The cast drops fractions before the comparison, and both bounds are inclusive: with a
    // minimum of 100, a width of 99.7 counts as 99 and is refused, while with a maximum of 100,
    // 100.9 passes.
    const int gridW = static_cast<int>(std::fabs(bottomRight.x - topLeft.x));
    const int gridH = static_cast<int>(std::fabs(bottomRight.y - topLeft.y));
    if (gridW < minWidth_ || gridW > maxWidth_ || gridH < minHeight_ || gridH > maxHeight_) {
        return false;
    }
    points = corners;
    return true;
}

}  // namespace Rulepen
