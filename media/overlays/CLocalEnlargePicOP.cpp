/*
 * Carries the band, pan and wheel handling of its base class over to a window that shows a
 * picture. The base class runs the states and calls the overrides here, which hand the rectangle
 * to the window's picture player as its source region and switch that player between whole and
 * enlarged display. Around those calls the picture is redrawn, on each move, after a band and on a
 * right press. Disable and the right press depend on the stored window size, which Reset clears.
 */
#include "media/overlays/CLocalEnlargePicOP.h"

#include <json/json.h>

#include "framework/ComponentHelpers.h"
#include "media/core/WinEventKey.h"

namespace Avcore {

namespace {

constexpr int kWheelBid = 3;

}  // namespace

CLocalEnlargePicOP::CLocalEnlargePicOP(const ComponentContext* context, int windowId, int playerId,
                                       const CancelHandler& cancel)
    : CLocalEnlargeOP(context, windowId, playerId, cancel) {
    // The base constructor has already filled context_, which this lookup needs.
    pictures_ = Foundation::QueryInterfaceSetOf<CPicturePlayerCtrl>(&context_, "");
}

// The picture steps must run here, while pictures_ still exists. They clear enabled_, so the base
// destructor does not run its own Disable after them.
CLocalEnlargePicOP::~CLocalEnlargePicOP() {
    if (enabled_) {
        CLocalEnlargePicOP::Disable();
    }
}

void CLocalEnlargePicOP::OpenPictureWindow(int mode) {
    if (pictures_) {
        pictures_->OpenPictureWindow(windowId_, mode);
    }
}

void CLocalEnlargePicOP::RedrawPicture() {
    if (pictures_) {
        pictures_->RedrawPictureOfWindow(windowId_);
    }
}

// The rectangle goes to the player in window pixels, without the aspect fitting and picture size
// lookup of the live operator, so width, height and enable are not used. The result is true in
// every case, so a released band never falls back to Armed; empty bands are held off by
// RefusesBand instead. A window without a picture player still gets its report.
bool CLocalEnlargePicOP::ApplyRegion(const wpRect* rectangle, int, int, bool) {
    if (rectangle == nullptr) {
        return true;
    }
    CPicturePlayer* player = pictures_ ? pictures_->PlayerOf(windowId_) : nullptr;
    if (player != nullptr) {
        player->SetSourceRegion(*rectangle);
    }
    ReportTo(*rectangle);
    return true;
}

void CLocalEnlargePicOP::ReportRegion(wpRect region) {
    Json::Value params;
    params["enable"] = enabled_ ? 1 : 0;
    params["region"]["left"] = region.left;
    params["region"]["top"] = region.top;
    params["region"]["right"] = region.right;
    params["region"]["bottom"] = region.bottom;
    params["viewIndex"] = viewIndex_;
    // Page event "LocalEnlargePic" {enable, region, viewIndex}: the part of the picture local enlarging shows on a picture window, on the 8192 grid.
    Foundation::FirePageEvent(&context_, "LocalEnlargePic", params);
}

bool CLocalEnlargePicOP::Disable() {
    OpenPictureWindow(kWholePicture);
    if (state_ > Detached) {
        // The whole rectangle is built from the stored window size, so this has to happen before
        // Reset sets that size to -1.
        const wpRect whole{0, 0, static_cast<float>(windowWidth_), static_cast<float>(windowHeight_)};
        ApplyRegion(&whole, windowWidth_, windowHeight_, false);
        ReportRegion(whole);
    }
    if (players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId_, Partsdeck::IPlayerMgrSet::DrawHandler(this, &CLocalEnlargeOP::Draw));
    }
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), windowId_), this);
    }
    enabled_ = false;
    Reset();
    return true;
}

// Runs ahead of the state handling of each move, so a band or a shifted part is put over a freshly
// requested picture.
void CLocalEnlargePicOP::BeforeMove() {
    RedrawPicture();
}

bool CLocalEnlargePicOP::RefusesBand(const wpRect& rect) {
    // A band without width or height is refused before ApplyRegion, and the base class returns to
    // BandPressed.
    return RectWidth(rect) == 0 || RectHeight(rect) == 0;
}

void CLocalEnlargePicOP::AfterBandApplied() {
    // The source region is already set by now; the mode changes next and the redraw comes last, so
    // that it is asked for with both in place.
    OpenPictureWindow(kEnlargedPicture);
    RedrawPicture();
}

void CLocalEnlargePicOP::BeforeRightPress(const WinEventArgs& event) {
    OpenPictureWindow(kWholePicture);
    RedrawPicture();
    // The size is stored before the owner's cancel handler runs, so if that handler disables the
    // operator, Disable builds its rectangle from the current window.
    StoreWindowSize(static_cast<int>(RectWidth(event.windowRect)), static_cast<int>(RectHeight(event.windowRect)));
}

// Runs in any state, where the live step needs one past BandPressed, and takes the whole rectangle
// from the event's window instead of passing zeros.
void CLocalEnlargePicOP::AfterRefusedCancel(const WinEventArgs& event) {
    const float w = RectWidth(event.windowRect);
    const float h = RectHeight(event.windowRect);
    const wpRect whole{0, 0, w, h};
    ApplyRegion(&whole, static_cast<int>(w), static_cast<int>(h), false);
    Reset();
}

bool CLocalEnlargePicOP::WheelBid(int* primary, int* secondary) const {
    if (primary != nullptr) {
        *primary = kWheelBid;
    }
    if (secondary != nullptr) {
        *secondary = 0;
    }
    // Unlike the live operator this one takes no wheel in Armed, so a band has to come first, but
    // it does take the wheel during a pan.
    return state_ == Zoomed || state_ == Panning;
}

}  // namespace Avcore
