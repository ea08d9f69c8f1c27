/*
 * Turns a rectangle dragged on a video window into a region of the picture, which the play library
 * then shows in a second window. Clips are kept by player id and made on first use by EnsureClip,
 * which gives each new selector the shared done_ delegate. CutResolute switches the selected
 * window's clip on or off; a finished drag comes back through OnClipped, which passes the corners
 * to ApplyClip for scaling to picture pixels. The interface sets are fetched on the ImplComLoaded
 * signal; before that, lookups fall back to window 0, player 0 or an empty rectangle.
 */
#include "media/ptz/CRegionClipper.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "media/core/RectHelpers.h"
#include "media/overlays/PlayLibraryOps.h"

namespace Avcore {

namespace {

// The one event kind OnClipped acts on; other kinds leave the shown region as it is.
constexpr int kLeftRelease = 6;

}  // namespace

CRegionClipper::CRegionClipper(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CRegionClipper;
    using Foundation::MakeComMethod;
    // Bound before the page methods are registered, because those can reach EnsureClip, which
    // hands done_ to a new selector.
    done_.bind(this, &C::OnClipped);
    // Page method "CutResolute": a clipping box over the selected window (enable) whose part of the picture shows in a second region, or off; false when that changes nothing.
    bindings_.RegisterMethod("CutResolute", 0, MakeComMethod(this, &C::CutResolute, "enable"));
    // Page method "SetCalWndSize": the clipping box's size in picture pixels (width x height, at most the picture's); false for a size of 0 or when clipping is off.
    bindings_.RegisterMethod("SetCalWndSize", 0, MakeComMethod(this, &C::SetCalWndSize, "width", "height"));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncOPExit));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
}

CRegionClipper::~CRegionClipper() {
    // The registered methods and signals point at this object, so they are released before the
    // members they use are destroyed.
    bindings_.Release();
}

void CRegionClipper::OnLocalFuncOPExit() {
    for (auto& entry : clips_) {
        entry.second.selector->Enable(false);
    }
}

void CRegionClipper::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    suspended_ = Foundation::QueryInterfaceSetOf<Partsdeck::ISusWindowCtrlSet>(&context_, "");
    // An interface set can be present while one of its delegates is unbound, so both are tested
    // before a call, here and in the methods below.
    if (players_ && !players_->ConnectAllPlayerStatus.empty()) {
        players_->ConnectAllPlayerStatus(
            Partsdeck::IPlayerMgrSet::StatusHandler(this, &CRegionClipper::OnPlayerStatus));
    }
}

int CRegionClipper::SelectedWindow() {
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
}

int CRegionClipper::ActivePlayerOf(int windowId) {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(windowId) : 0;
}

wpRect CRegionClipper::ClientRect(int windowId) {
    return display_ && !display_->GetWindowClientRect.empty() ? display_->GetWindowClientRect(windowId)
                                                             : wpRect{0, 0, 0, 0};
}

CRectAreaSelOP* CRegionClipper::SelectorOf(int playerId) const {
    auto found = clips_.find(playerId);
    return found == clips_.end() ? nullptr : found->second.selector.get();
}

// Finds the clip by the player active in the window, or makes one, so even a request to switch
// clipping off leaves an entry behind. The returned pointer goes into a std::map and stays valid
// when other clips are added.
CRegionClipper::Clip* CRegionClipper::EnsureClip(int windowId) {
    const int playerId = ActivePlayerOf(windowId);
    auto found = clips_.find(playerId);
    if (found != clips_.end()) {
        return &found->second;
    }
    auto selector = std::make_unique<CRectAreaSelOP>(&context_, windowId, playerId);
    selector->SetDoneHandler(done_);
    // The suspended window's id is read once, when the clip is made; SetCalWndSize, ApplyClip and
    // OnPlayerStatus use this stored value.
    const int suspended =
        suspended_ && !suspended_->GetSuspendedWindow.empty() ? suspended_->GetSuspendedWindow(windowId) : 0;
    Clip& clip = clips_[playerId];
    // A new clip starts disabled, so a first CutResolute(true) counts as a change and a first
    // CutResolute(false) returns false.
    clip = Clip{std::move(selector), windowId, suspended, false};
    return &clip;
}

bool CRegionClipper::CutResolute(bool enable) {
    const int windowId = SelectedWindow();
    Clip* clip = EnsureClip(windowId);
    if (clip == nullptr || clip->enabled == enable) {
        return false;
    }
    clip->enabled = enable;
    clip->selector->Enable(enable);
    const int playerId = ActivePlayerOf(windowId);
    // Switching off withdraws the second region with an empty rectangle and no destination.
    // Switching on sets no region here; that waits for the first finished drag.
    if (!enable) {
        const int port = players_ && !players_->GetPlayPort.empty() ? players_->GetPlayPort(playerId) : -1;
        PlayLibraryOps::SetDisplayRegion(&context_, port, PlayLibraryOps::kSecondWindowRegion,
                                         PlayLibraryOps::PictureRect{0, 0, 0, 0}, 0, false);
    }
    if (suspended_ && !suspended_->SetSuspendedWindow.empty()) {
        suspended_->SetSuspendedWindow(clip->windowId, enable);
    }
    return true;
}

// Both sizes are preset to -1, so a caller can tell a size that was not filled in even if it
// ignores the result.
bool CRegionClipper::PictureSize(int playerId, int& width, int& height) {
    width = -1;
    height = -1;
    return players_ && !players_->GetPictureSize.empty() && players_->GetPictureSize(playerId, &width, &height) != 0;
}

bool CRegionClipper::SetCalWndSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    const int windowId = SelectedWindow();
    const int playerId = ActivePlayerOf(windowId);
    int pictureWidth = -1;
    int pictureHeight = -1;
    PictureSize(playerId, pictureWidth, pictureHeight);
    if (pictureWidth <= 0 || pictureHeight <= 0) {
        return false;
    }
    Clip* clip = EnsureClip(windowId);
    if (clip == nullptr || !clip->enabled) {
        return false;
    }
    const wpRect client = ClientRect(windowId);
    // The box is at most two thirds of the window's width, reduced by the share of the picture's
    // width asked for. For 960x540 of a 1920x1080 picture in a 900x600 window, sx is 0.5, newWidth
    // 300 and newHeight 168.
    const float sx = width > pictureWidth ? 1.0f : static_cast<float>(width) / static_cast<float>(pictureWidth);
    int newWidth = static_cast<int>(RectWidth(client) * 2 / 3.0 * sx);
    int newHeight = newWidth * height / width;
    // A tall shape can outgrow the window, so it is sized again from the height. With the same
    // window and picture, 200x2000 first gives 62x620; 620 exceeds 600, so the height becomes 400
    // and the width 40.
    if (static_cast<float>(newHeight) > RectHeight(client)) {
        const float sy =
            height > pictureHeight ? 1.0f : static_cast<float>(height) / static_cast<float>(pictureHeight);
        newHeight = static_cast<int>(RectHeight(client) * 2 / 3.0 * sy);
        newWidth = newHeight * width / height;
    }
    const wpRect at = ClientRect(clip->windowId);
    // The suspended window is aligned with the top left corner of the clip's own window.
    const wpRect target{at.left, at.top, at.left + static_cast<float>(newWidth), at.top + static_cast<float>(newHeight)};
    if (display_ && !display_->PlaceWindow.empty()) {
        display_->PlaceWindow(clip->suspendedWindow, target);
    }
    return true;
}

void CRegionClipper::OnClipped(IRectAreaSelOP* selector, const float* start, const float* end,
                               WinEventArgs* event) {
    // A press and release on the same spot has no area, so it keeps the region already shown.
    if (event == nullptr || event->kind != kLeftRelease || selector == nullptr || start == nullptr ||
        end == nullptr || (start[0] == end[0] && start[1] == end[1])) {
        return;
    }
    wpRect clip{0, 0, 0, 0};
    RectFromCorners(wpPoint{start[0], start[1]}, wpPoint{end[0], end[1]}, event->secondRect, clip);
    // The event's window is the selector's: players know it by its window id.
    ApplyClip(selector->GetWindowId(), static_cast<int>(clip.left), static_cast<int>(clip.top),
              static_cast<int>(clip.right), static_cast<int>(clip.bottom));
    selector->PublishRect(false);
    selector->Enable(true);
}

void CRegionClipper::ApplyClip(int windowId, int left, int top, int right, int bottom) {
    const int playerId = ActivePlayerOf(windowId);
    auto found = clips_.find(playerId);
    if (found == clips_.end()) {
        return;
    }
    const wpRect client = ClientRect(windowId);
    int videoWidth = -1;
    int videoHeight = -1;
    if (!PictureSize(playerId, videoWidth, videoHeight) || videoWidth == -1 || videoHeight == -1 ||
        RectWidth(client) == 0 || RectHeight(client) == 0) {
        return;
    }
    // Scales window pixels to picture pixels, each axis by itself. With a 960x540 window and a
    // 1920x1080 picture both factors are 2, so the corners (100, 50) and (300, 200) become (200,
    // 100) and (600, 400).
    const float sx = static_cast<float>(videoWidth) / RectWidth(client);
    const float sy = static_cast<float>(videoHeight) / RectHeight(client);
    const PlayLibraryOps::PictureRect region{static_cast<int32_t>(static_cast<float>(left) * sx),
                                             static_cast<int32_t>(static_cast<float>(top) * sy),
                                             static_cast<int32_t>(static_cast<float>(right) * sx),
                                             static_cast<int32_t>(static_cast<float>(bottom) * sy)};
    HWND destination = display_ && !display_->GetWindowHandle.empty()
                           ? display_->GetWindowHandle(found->second.suspendedWindow)
                           : nullptr;
    const int port = players_ && !players_->GetPlayPort.empty() ? players_->GetPlayPort(playerId) : -1;
    PlayLibraryOps::SetDisplayRegion(&context_, port, PlayLibraryOps::kSecondWindowRegion, region,
                                     reinterpret_cast<intptr_t>(destination), true);
}

bool CRegionClipper::OnPlayerStatus(int, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                    Partsdeck::IPlayerMgrSet::PlayingSubState) {
    if (status != Partsdeck::IPlayerMgrSet::PlayerClosed) {
        return true;
    }
    auto found = clips_.find(playerId);
    if (found == clips_.end()) {
        return false;
    }
    // A closed player has no picture to show, so the suspended window is collapsed to an empty
    // rectangle; the clip itself stays in clips_.
    if (display_ && !display_->PlaceWindow.empty()) {
        display_->PlaceWindow(found->second.suspendedWindow, wpRect{0, 0, 0, 0});
    }
    return true;
}

}  // namespace Avcore
