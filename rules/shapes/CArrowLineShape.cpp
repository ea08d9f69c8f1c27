/*
 * Draws an open line with an arrowhead on its last segment and keeps the order of its points in
 * step with a stored direction. Completing the drawing derives the direction from the first two
 * points; SetDirection and the event of type 0 then pass through KeepDirection, which may turn the
 * list round before the points are reported.
 */
#include "rules/shapes/CArrowLineShape.h"

#include <algorithm>

#include "rules/shapes/SendVideoAnalyzeConfig.h"
#include "rules/shapes/ShapeJson.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr float kHandleHalfSize = 3;
constexpr int kPointsUp = 3;
constexpr int kPointsDown = 4;
constexpr int kFixed = 5;

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("ArrowLineShape", &CreateShapeOf<CArrowLineShape>);

Panekit::wpPoint ToPane(const wpPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

}  // namespace

CArrowLineShape::CArrowLineShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CLineShape(nodeIndex, playerID, context, kFree) {
    // Matches none of the direction values, so KeepDirection leaves the points alone until a
    // direction is set.
    drawState_.direction = -1;
}

void CArrowLineShape::ApplyEventName() {
    if (eventName_ == "LaneLine" || eventName_ == "CanalizeLine") {
        kind_ = kArrow;
    }
}

bool CArrowLineShape::KeepDirection() {
    if (points_.size() < 2) {
        return false;
    }
    const int direction = drawState_.direction;
    // y grows downwards. With direction 4 and points (10,50), (10,20) the second lies above, so
    // the list becomes (10,20), (10,50). Level points are never reversed.
    const bool secondAbove = points_[1].y < points_[0].y;
    const bool secondBelow = points_[1].y > points_[0].y;
    if ((direction == kPointsDown && secondAbove) || (direction == kPointsUp && secondBelow)) {
        PointList reversed(points_.rbegin(), points_.rend());
        SetPoints(reversed);
        return true;
    }
    return false;
}

bool CArrowLineShape::SetDirection(int direction) {
    CRulepen::SetDirection(direction);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    KeepDirection();
    return true;
}

bool CArrowLineShape::OnDrawingCompleted() {
    // A fixed direction survives completion; a level line counts as pointing down.
    if (drawState_.direction != kFixed && points_.size() >= 2) {
        drawState_.direction = points_[1].y >= points_[0].y ? kPointsDown : kPointsUp;
    }
    ShowTip(Translate("com.DrawingIsCompletedTip"));
    return true;
}

void CArrowLineShape::NotifyState(int eventType, int preState, int curState, wpRect* rect) {
    // A callback that returns true has dealt with the event, so neither the report nor
    // ArrowChangedHook follows.
    if (CallEventCallback(eventType)) {
        return;
    }
    const wpRect& bound = rect != nullptr ? *rect : drawState_.videoRect;
    Json::Value params = EventParams(eventType, ShapeTypeText().c_str());
    params["preState"] = preState;
    params["curState"] = curState;
    if (eventType == 0) {
        // Must precede the conversion below, or the report would carry the old order.
        KeepDirection();
        params["data"] = GridPointsJson(ToFullPicture(points_), static_cast<int>(RectWidth(bound)),
                                        static_cast<int>(RectHeight(bound)));
    }
    SendVideoAnalyzeConfig(&hostContext_, params);
    if (eventType == 0 && !ArrowChangedHook.empty()) {
        ArrowChangedHook(shapeID_);
    }
}

bool CArrowLineShape::Draw(int /*node*/, long /*ignored*/, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr || !state.shown || state.editState <= 2) {
        return false;
    }
    const Color color = state.selected ? state.selColor : state.unselColor;
    const float width = static_cast<float>(state.lineThickness) * (state.selected ? 2.0f : 1.0f);
    PointList line = snapshot.points;
    // While the line is unfinished the cursor serves as a provisional last point; -1 in either
    // coordinate means there is none.
    if (state.editState < 8 && state.cursorPoint.x != -1 && state.cursorPoint.y != -1) {
        line.push_back(state.cursorPoint);
    }
    if (line.size() >= 2) {
        // Stops short of the last segment, which DrawArrow draws. Four points give two plain lines
        // and one arrow; two points give just the arrow.
        for (size_t i = 1; i + 1 < line.size(); ++i) {
            renderer->DrawLine(dc, &state.videoRect, ToPane(line[i - 1]), ToPane(line[i]), 0, width, color);
        }
        renderer->DrawArrow(dc, ToPane(line[line.size() - 2]), ToPane(line.back()), width, color);
    }
    if (state.selected) {
        // Uses the stored points, so the provisional cursor point gets no handle.
        DrawHandles(snapshot.points, *renderer, dc, state, HandleColour, kHandleHalfSize,
                    static_cast<float>(state.lineThickness));
    }
    DrawShowName(*renderer, dc, state, snapshot.points, color);
    return true;
}

}  // namespace Rulepen
