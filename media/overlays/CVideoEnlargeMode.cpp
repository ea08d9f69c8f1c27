/*
 * Magnifies a live window by having the play library show part of the picture, and draws the
 * selection over it. ApplyRegion turns grid coordinates into picture pixels and passes them on
 * with the player's port and window. DrawEnlarged works the other way, mapping the operation
 * region from the shown region to the screen. The player is looked up at each call, so no port or
 * picture size is kept here.
 */
#include "media/overlays/CVideoEnlargeMode.h"

#include <cstdint>

#include "media/overlays/PlayLibraryOps.h"

namespace Avcore {

namespace {

// A point of `from` in the coordinates of `to`, counted from each rectangle's own left and top.
wpPoint MapPointFromRect(const wpPoint& point, const wpRect& from, const wpRect& to) {
    const float width = RectWidth(from);
    const float height = RectHeight(from);
    // An empty source rectangle would divide by zero, so the target's corner is returned.
    // Otherwise x = 3000 in a region from 2000 to 6000 lands at 200 in a target from 0 to 800.
    if (width == 0 || height == 0) {
        return wpPoint{to.left, to.top};
    }
    return wpPoint{(point.x - from.left) * RectWidth(to) / width + to.left,
                   (point.y - from.top) * RectHeight(to) / height + to.top};
}

}  // namespace

bool CVideoEnlargeMode::BeginEnlargeShape(const char* shape, const char* param) {
    // Without a playing player the shape is refused before the base class sees it.
    if (ActivePlayer() <= 0) {
        return false;
    }
    // An unknown shape or a param that is not JSON is refused here too.
    return CEnlargeMode::BeginEnlargeShape(shape, param);
}

bool CVideoEnlargeMode::MarkerPictureSize(int& width, int& height) {
    const int player = ActivePlayer();
    return players_ && !players_->GetPictureSize.empty() && players_->GetPictureSize(player, &width, &height) != 0;
}

bool CVideoEnlargeMode::ApplyRegion(float left, float top, float right, float bottom, int gridWidth, int gridHeight,
                                    bool enable) {
    const int player = ActivePlayer();
    if (player == 0 || !players_) {
        return false;
    }
    // The picture size is needed to scale the corners, so the region is not applied until the
    // player can report one.
    int pw = 0;
    int ph = 0;
    if (players_->GetPictureSize.empty() || players_->GetPictureSize(player, &pw, &ph) == 0) {
        return false;
    }
    const wpPoint a = ScalePointRounded(wpPoint{left, top}, pw, ph, gridWidth, gridHeight);
    const wpPoint b = ScalePointRounded(wpPoint{right, bottom}, pw, ph, gridWidth, gridHeight);
    const int port = players_->GetPlayPort.empty() ? -1 : players_->GetPlayPort(player);
    const intptr_t window =
        players_->GetPlayWindow.empty() ? 0 : reinterpret_cast<intptr_t>(players_->GetPlayWindow(player));
    const PlayLibraryOps::PictureRect source{static_cast<int32_t>(a.x), static_cast<int32_t>(a.y), static_cast<int32_t>(b.x),
                             static_cast<int32_t>(b.y)};
    return PlayLibraryOps::SetDisplayRegion(&context_, port, 0, source, window, enable) != 0;
}

bool CVideoEnlargeMode::DrawEnlarged(int, long, HDC dc) {
    Panekit::IWindowRender* render = RenderOf(dc);
    if (render == nullptr) {
        return false;
    }
    const wpRect clip = ScreenRect();
    const wpRect operation = operationRegion_;
    const wpRect region = region_;
    // An operation region that spans the full grid gets no outline.
    const bool whole = RectWidth(operation) == kGrid && RectHeight(operation) == kGrid;
    // One of these two corners inside the shown region is enough; the other may map beyond the
    // clip rectangle.
    if (!whole && (PointInRect(region, wpPoint{operation.left, operation.top}) ||
                   PointInRect(region, wpPoint{operation.right, operation.bottom}))) {
        const wpPoint a = MapPointFromRect(wpPoint{operation.left, operation.top}, region, clip);
        const wpPoint b = MapPointFromRect(wpPoint{operation.right, operation.bottom}, region, clip);
        render->DrawRectangle(dc, &clip, Panekit::wpPoint{a.x, a.y}, Panekit::wpPoint{b.x, b.y}, 0, 2.0f,
                              Panekit::wpColor{0, 255, 0, 1.0f});
    }
    // The band and marker come last, so they lie over the outline.
    return DrawBandAndMarker(*render, dc, clip);
}

}  // namespace Avcore
