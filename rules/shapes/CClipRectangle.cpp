/*
 * Holds a crop rectangle's data text until the window's player is playing, then turns it into four
 * corners and draws them. The constructor subscribes to the player's status; Init and later
 * playing statuses pass the kept text to the subclass's Load, whose result becomes the edit state.
 * TakeVideoRect has to run before Loaded, because Loaded reports the stored video rectangle.
 * Detach ends the subscription.
 */
#include "rules/shapes/CClipRectangle.h"

namespace Rulepen {

namespace {

constexpr float kHandleHalfSize = 5;
constexpr float kHandleThickness = 1;
constexpr int kPlaying = 2;

}  // namespace

CClipRectangle::CClipRectangle(int nodeIndex, int playerID, const ComponentContext* context)
    : CRectangleShape(nodeIndex, playerID, context) {
    drawState_.editState = 0;
    if (players_ && !players_->ConnectPlayerStatus.empty()) {
        statusConnected_ = players_->ConnectPlayerStatus(playerID_, StatusDelegate());
    }
}

// The subscription ends before the base Detach, which may delete the shape, so no member may be
// touched after that call.
bool CClipRectangle::Detach() {
    if (statusConnected_ && players_ && !players_->DisconnectPlayerStatus.empty()) {
        players_->DisconnectPlayerStatus(playerID_, StatusDelegate());
        statusConnected_ = false;
    }
    return CRulepen::Detach();
}

bool CClipRectangle::Init(const char* markedName, const char* data, const char* param) {
    markedName_ = markedName != nullptr ? markedName : "";
    data_ = data != nullptr ? data : "";
    ReadParam(param);
    // Without a playing player Init still succeeds: the text is kept and OnPlayerStatus loads it
    // later. Only a Load that returns 0 makes Init fail.
    if (!players_ || players_->GetActivePlayer.empty() || players_->GetPlayState.empty() ||
        players_->GetPlayState(players_->GetActivePlayer(nodeIndex_)) != kPlaying) {
        return true;
    }
    drawState_.editState = Load(data_.c_str());
    if (drawState_.editState == 0) {
        return false;
    }
    Refresh();
    return true;
}

bool CClipRectangle::OnPlayerStatus(int nodeIndex, int, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                    Partsdeck::IPlayerMgrSet::PlayingSubState) {
    // Empty text leaves before Load, so a later playing status does not disturb a rectangle drawn
    // by mouse.
    if (status != kPlaying || nodeIndex != nodeIndex_ || data_.empty()) {
        return true;
    }
    drawState_.editState = Load(data_.c_str());
    if (drawState_.editState == 0) {
        return false;
    }
    Refresh();
    return true;
}

bool CClipRectangle::PictureSize(int& width, int& height) {
    // The -1 presets make the answer false when the player writes no size.
    width = -1;
    height = -1;
    if (!players_ || players_->GetPictureSize.empty()) {
        return false;
    }
    players_->GetPictureSize(playerID_, &width, &height);
    return width > 0 && height > 0;
}

wpRect CClipRectangle::TakeVideoRect() {
    wpRect rect = NodeScreenRect();
    if (RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        rect = wpRect{0, 0, kGridMax, kGridMax};
    }
    drawState_.videoRect = rect;
    return rect;
}

int CClipRectangle::Loaded(float left, float top, float right, float bottom) {
    // Draw relies on indexes 0 and 2 being opposite corners: 10, 20, 110, 70 gives (10, 20) and
    // (110, 70). The hook below runs before the caller has stored the returned 9 as the edit
    // state.
    points_ = PointList{{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    drawState_.selected = true;
    lastOperation_ = 3;
    if (!hooks_.StateNotifyHook.empty()) {
        wpRect rect = drawState_.videoRect;
        hooks_.StateNotifyHook(0, 3, 3, &rect);
    }
    return 9;
}

bool CClipRectangle::MoveHandle(CRulepen* shape, wpRect* videoRect, PointList& points, int handleIndex,
                                wpPoint anchor, wpPoint point) {
    if (videoRect == nullptr || ResizeCheck(*videoRect, anchor, point) == 1) {
        return false;
    }
    return CRectangleShape::MoveHandle(shape, videoRect, points, handleIndex, anchor, point);
}

bool CClipRectangle::Draw(int, long, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr || !state.shown || state.editState == 1) {
        return true;
    }
    const PointList& points = snapshot.points;
    const bool finished = state.editState >= 8;
    if (finished && points.size() < 3) {
        return true;
    }
    // From state 8 on the stored corners are drawn. Before that the frame stretches from the
    // anchor to the cursor, and a cursor coordinate of -1 means there is nothing to draw yet.
    const wpPoint first = finished ? points[0] : state.anchorPoint;
    const wpPoint second = finished ? points[2] : state.cursorPoint;
    if (!finished && (second.x == -1 || second.y == -1)) {
        return true;
    }
    const Color color = state.selected || state.editState <= 7 ? state.selColor : state.unselColor;
    renderer->DrawRectangle(dc, &state.videoRect, Panekit::wpPoint{first.x, first.y},
                            Panekit::wpPoint{second.x, second.y}, 1, 1, color);
    if (state.editState > 8 && state.canAdjust) {
        DrawHandles(points, *renderer, dc, state, color, kHandleHalfSize, kHandleThickness);
    }
    return true;
}

}  // namespace Rulepen
