/*
 * Runs the pairing of radar and PTZ points for a page. The constructor registers the page methods;
 * the interfaces arrive with the component-loaded signal and the windows with the display-created
 * signal, so both must come before an activation can do useful work. Activation then links the
 * region signal, the cross-hair and the point editor, and quitting unlinks them. Points reported
 * by the editor are converted from window pixels and sent on as page events. The active_ flag
 * decides whether player and region signals are acted on.
 */
#include "media/analytics/radar/CRadarPtzCalibrationCtrl.h"

#include <algorithm>

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {
namespace {

const float kPointColour[4] = {0.0f, 255.0f, 0.0f, 1.0f};
constexpr Panekit::wpColor kYellow{255, 255, 0, 1.0f};
constexpr Panekit::wpColor kGreen{0, 255, 0, 1.0f};
constexpr float kCrossHairWidth = 2.0f;
constexpr float kCentreArm = 10.0f;
constexpr int kGridMax = 8191;

// v * 8191 / size, cut to a whole number and capped at 8191.
int ToGrid(float value, float size) {
    // A missing size yields the far edge instead of a division by zero. With a real size the
    // result is cut, not rounded: 100 in a width of 400 is 2047.75 and becomes 2047.
    if (size <= 0) {
        return kGridMax;
    }
    return std::min(kGridMax, static_cast<int>(value * static_cast<float>(kGridMax) / size));
}

// Adding 0.5 before the cut rounds to the nearest pixel: 100 in a width of 704 is 272.7 of 1920
// and becomes 273. The size must not be 0; OnPoint checks that before calling.
int ToFrame(float value, float size, int frame) {
    return static_cast<int>(static_cast<float>(frame) * (value / size) + 0.5f);
}

}  // namespace

CRadarPtzCalibrationCtrl::CRadarPtzCalibrationCtrl(const ComponentContext* context) : editor_(context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CRadarPtzCalibrationCtrl;
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "EnableRadarCalibrationPtzLocate": PTZ locating on (enable) or off in the PTZ view (view 1) while radar and PTZ points are paired; true.
    add("EnableRadarCalibrationPtzLocate", MakeComMethod(this, &C::EnableRadarCalibrationPtzLocate, "enable"));
    // Page method "ActiveRadarManualCalibration": pairs points between the radar's picture in view 0 and the PTZ camera in view 1 (with a cross-hair at its centre); each point placed or dragged on the radar view is sent as "RadarCalibrationData"; true.
    add("ActiveRadarManualCalibration",
        MakeComMethod(this, &C::ActiveRadarManualCalibration, "radarNodeIndex", "ptzNodeIndex"));
    // Page method "AddOnePairRadarCalibrationPts": shows point id at radarX, radarY of the radar's 1920 x 1080 frame; true.
    add("AddOnePairRadarCalibrationPts",
        MakeComMethod(this, &C::AddOnePairRadarCalibrationPts, "id", "radarX", "radarY", "ptzX", "ptzY"));
    // Page method "DeleteOnePairRadarCalibrationPts": removes point id from the radar view; true.
    add("DeleteOnePairRadarCalibrationPts", MakeComMethod(this, &C::DeleteOnePairRadarCalibrationPts, "id"));
    // Page method "DetermineOnePairRadarCalibrationPts": fixes point id where it stands so the mouse no longer moves it; true.
    add("DetermineOnePairRadarCalibrationPts", MakeComMethod(this, &C::DetermineOnePairRadarCalibrationPts, "id"));
    // Page method "DeleteAllRadarCalibrationPts": removes every point from the radar view; true.
    add("DeleteAllRadarCalibrationPts", MakeComMethod(this, &C::DeleteAllRadarCalibrationPts));
    // Page method "QuitRadarManualCalibration": ends the pairing: the points and the cross-hair leave the views; true.
    add("QuitRadarManualCalibration", MakeComMethod(this, &C::QuitRadarManualCalibration));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncOPExit));
    // The interfaces are fetched when this signal comes, not here, so until then they are null,
    // which is why each use tests them first.
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
}

CRadarPtzCalibrationCtrl::~CRadarPtzCalibrationCtrl() {
    // The region handler is bound to this object, so it is taken off here in case no quit came
    // before; nothing happens if it was not connected.
    ConnectRegionSignal(false);
    bindings_.Release();
    DisconnectCrossHair();
    editor_.Deactivate();
}

// Connecting and disconnecting both build their delegate here, so the two calls name the same
// object and method.
Partsdeck::IPlayerMgrSet::DrawHandler CRadarPtzCalibrationCtrl::CrossHairHandler() {
    return Partsdeck::IPlayerMgrSet::DrawHandler(this, &CRadarPtzCalibrationCtrl::DrawCrossHair);
}

void CRadarPtzCalibrationCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    locate_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPTZLocateSet>(&context_, "");
    if (players_ && !players_->ConnectAllPlayerStatus.empty()) {
        players_->ConnectAllPlayerStatus(Partsdeck::IPlayerMgrSet::StatusHandler(this, &CRadarPtzCalibrationCtrl::OnPlayerStatus));
    }
    // Connected only after the interfaces are fetched, because the handler needs display_ to look
    // up the two windows.
    bindings_.Connect("UserDisplayCreatedSignal",
                      fastdelegate::FastDelegate2<int, int>(this, &CRadarPtzCalibrationCtrl::OnUserDisplayCreated));
}

void CRadarPtzCalibrationCtrl::OnLocalFuncOPExit() { editor_.Deactivate(); }

// Looks up the windows of both views and ties the editor to the radar's one. Despite their names,
// ptzNode_ and radarNode_ hold window ids, which the player and region handlers compare with the
// window they are given. Without the display interface both are 0.
void CRadarPtzCalibrationCtrl::OnUserDisplayCreated(int, int) {
    const bool found = display_ && !display_->GetWindowId.empty();
    ptzView_ = kPtzView;
    ptzNode_ = found ? display_->GetWindowId(kPtzView, 0) : 0;
    radarView_ = kRadarView;
    radarNode_ = found ? display_->GetWindowId(kRadarView, 0) : 0;
    editor_.Attach(radarNode_, CManualCalibrationData::PointCallback(this, &CRadarPtzCalibrationCtrl::OnPoint));
}

// The fallback 0 equals kRadarView, so without the display interface OnPoint treats a point as one
// of the radar view.
int CRadarPtzCalibrationCtrl::ViewOf(int window) const {
    return display_ && !display_->GetNodeIndexOfWindow.empty() ? display_->GetNodeIndexOfWindow(window) : 0;
}

void CRadarPtzCalibrationCtrl::OnPoint(int window, int id, const float* position, const wpRect* eventRect) {
    if (position == nullptr) {
        return;
    }
    const int view = ViewOf(window);
    int x = 0;
    int y = 0;
    // The two views use different scales and different sizes: the PTZ view is measured against the
    // rectangle that came with the event, the radar view against the client area asked from the
    // display.
    if (view == kPtzView) {
        const wpRect rect = eventRect != nullptr ? *eventRect : wpRect{0, 0, 0, 0};
        x = ToGrid(position[0], RectWidth(rect));
        y = ToGrid(position[1], RectHeight(rect));
    } else {
        const wpRect client = display_ && !display_->GetWindowClientRect.empty() ? display_->GetWindowClientRect(window)
                                                                                 : wpRect{0, 0, 0, 0};
        const float width = RectWidth(client);
        const float height = RectHeight(client);
        // ToFrame divides by these, so a window without extent sends no event. With a client area
        // of 640 x 360, a point at 320, 180 is reported as 960, 540.
        if (width == 0 || height == 0) {
            return;
        }
        x = ToFrame(position[0], width, kFrameWidth);
        y = ToFrame(position[1], height, kFrameHeight);
    }
    Json::Value params;
    // The page receives the key in exactly this spelling, so changing it also means changing
    // whoever reads the event.
    params["nodeInex"] = view;
    params["id"] = id;
    params["x"] = x;
    params["y"] = y;
    // Page event "RadarCalibrationData" {nodeInex, id, x, y}: a point placed or moved in view nodeInex, in the radar's 1920 x 1080 frame (view 0) or the PTZ grid (view 1).
    Foundation::FirePageEvent(&context_, "RadarCalibrationData", params);
}

void CRadarPtzCalibrationCtrl::ConnectRegionSignal(bool connect) {
    // The flag keeps the handler from being connected twice or disconnected when it is not there.
    // It takes the result of the connect call, so a failed connection is tried again at the next
    // request.
    if (connect == regionConnected_) {
        return;
    }
    const fastdelegate::FastDelegate2<int, const wpRect&> handler(this, &CRadarPtzCalibrationCtrl::OnRegionChange);
    if (connect) {
        regionConnected_ = Foundation::ConnectHostSignal(&context_, "videoPlayWinRegionChangeSignal", handler);
    } else {
        Foundation::DisconnectHostSignal(&context_, "videoPlayWinRegionChangeSignal", handler);
        regionConnected_ = false;
    }
}

void CRadarPtzCalibrationCtrl::ConnectCrossHair(int player) {
    // The previous link goes first, so this object has the cross-hair on one player at most. The
    // new player is remembered only if ConnectDraw accepts it; a player of 0 or less just leaves
    // the cross-hair off.
    DisconnectCrossHair();
    if (player > 0 && players_ && !players_->ConnectDraw.empty() &&
        players_->ConnectDraw(player, CrossHairHandler(), nullptr)) {
        crossHairPlayer_ = player;
    }
}

void CRadarPtzCalibrationCtrl::DisconnectCrossHair() {
    if (crossHairPlayer_ > 0 && players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(crossHairPlayer_, CrossHairHandler());
    }
    crossHairPlayer_ = 0;
}

bool CRadarPtzCalibrationCtrl::EnableRadarCalibrationPtzLocate(bool enable) {
    if (locate_ && !locate_->ActivatePTZLocate.empty()) {
        locate_->ActivatePTZLocate(ptzNode_, enable);
    }
    return true;
}

// Both indexes from the page are ignored; the windows are the ones found when the display was
// created. A call while already active quits first, so the links are made afresh and not doubled.
bool CRadarPtzCalibrationCtrl::ActiveRadarManualCalibration(int, int) {
    if (active_) {
        QuitRadarManualCalibration();
    }
    if (display_ && !display_->SetAllVideoDisplayRadio.empty()) {
        // 16 and 9 have the proportions of the 1920 x 1080 frame in which the radar's points are
        // given.
        display_->SetAllVideoDisplayRadio(2, 16, 9);
    }
    // Set before the signals are linked, because OnRegionChange and OnPlayerStatus drop whatever
    // reaches them while this is false.
    active_ = true;
    ConnectRegionSignal(true);
    // A PTZ video already playing carries the cross-hair at once; one that starts later gets it
    // from its playing status.
    const int playing = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(ptzNode_) : 0;
    // With nothing playing, the last known player stays; it is 0 if there never was one, and then
    // no cross-hair is connected yet.
    if (playing > 0) {
        ptzPlayer_ = playing;
    }
    ConnectCrossHair(ptzPlayer_);
    editor_.Activate();
    const int radarPlayer =
        players_ && !players_->GetPlayerID.empty() ? players_->GetPlayerID(radarNode_, "realVideo") : 0;
    editor_.OpenChannel(radarPlayer);
    return true;
}

// Goes the opposite way to OnPoint, from the radar frame to pixels of the radar window, and leaves
// the PTZ coordinates unused. In a display area of 800 x 450, radarX 480 becomes 200 and radarY
// 270 becomes 112.5, rounded to 113. Without the display interface the area is empty and the point
// lands at 0, 0.
bool CRadarPtzCalibrationCtrl::AddOnePairRadarCalibrationPts(int id, int radarX, int radarY, int, int) {
    const wpRect rect = display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(radarNode_)
                                                                            : wpRect{0, 0, 0, 0};
    const wpPoint position{
        static_cast<float>(static_cast<int>(RectWidth(rect) * static_cast<float>(radarX) / 1920.0f + 0.5f)),
        static_cast<float>(static_cast<int>(RectHeight(rect) * static_cast<float>(radarY) / 1080.0f + 0.5f))};
    editor_.AddPoint(id, position, kPointColour, false, kPointPlaced, "");
    return true;
}

bool CRadarPtzCalibrationCtrl::DeleteOnePairRadarCalibrationPts(int id) {
    editor_.DeletePoint(id);
    return true;
}

bool CRadarPtzCalibrationCtrl::DetermineOnePairRadarCalibrationPts(int id) {
    editor_.DeterminePoint(id);
    return true;
}

bool CRadarPtzCalibrationCtrl::DeleteAllRadarCalibrationPts() {
    editor_.DeleteAllPoints();
    return true;
}

// Needs no check of active_, since the region signal and the cross-hair each track whether they
// are linked. ptzPlayer_ is left as it is, so the next activation can start from it.
bool CRadarPtzCalibrationCtrl::QuitRadarManualCalibration() {
    editor_.Deactivate();
    ConnectRegionSignal(false);
    DisconnectCrossHair();
    active_ = false;
    return true;
}

bool CRadarPtzCalibrationCtrl::OnPlayerStatus(int window, int player, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                              Partsdeck::IPlayerMgrSet::PlayingSubState) {
    // Covers a PTZ video that starts, or starts again under another player id, during the pairing;
    // ConnectCrossHair moves the link over from the old player.
    if (window == ptzNode_ && active_ && status == Partsdeck::IPlayerMgrSet::PlayerPlaying) {
        ptzPlayer_ = player;
        ConnectCrossHair(player);
    }
    return true;
}

void CRadarPtzCalibrationCtrl::OnRegionChange(int window, const wpRect& rect) {
    if (!active_) {
        return;
    }
    // Only width and height count, so a window that merely moves changes nothing, not even the
    // stored rectangle. A window that is neither of the two is compared with the radar's rectangle
    // but then matches no branch below.
    const bool resized = [](const wpRect& a, const wpRect& b) {
        return RectWidth(a) != RectWidth(b) || RectHeight(a) != RectHeight(b);
    }(rect, window == ptzNode_ ? ptzRect_ : radarRect_);
    if (window == ptzNode_ && resized) {
        ptzRect_ = rect;
    } else if (window == radarNode_ && resized) {
        // The editor needs both the old and the new rectangle, so the stored one may be
        // overwritten only after this call. At the first change the old one is still all zeros.
        editor_.OnVideoRectChanged(radarRect_, rect);
        radarRect_ = rect;
    }
}

// In an area of 800 x 600 the yellow lines cross at 400, 300 over the full width and height, and
// the green arms run from 390 to 410 across and from 290 to 310 down. Green is drawn after yellow
// so that it stays visible at the centre. Without a renderer the frame simply goes without a
// cross-hair.
bool CRadarPtzCalibrationCtrl::DrawCrossHair(int window, long, HDC dc) {
    if (!display_ || display_->GetWindowDisplayRect.empty() || display_->GetWindowRenderer.empty()) {
        return true;
    }
    const wpRect r = display_->GetWindowDisplayRect(window);
    Panekit::IWindowRender* render = display_->GetWindowRenderer(window, dc);
    if (render == nullptr) {
        return true;
    }
    const float w = RectWidth(r);
    const float h = RectHeight(r);
    using P = Panekit::wpPoint;
    render->DrawLine(dc, &r, P{0, h / 2}, P{w, h / 2}, 1, kCrossHairWidth, kYellow);
    render->DrawLine(dc, &r, P{w / 2, 0}, P{w / 2, h}, 1, kCrossHairWidth, kYellow);
    render->DrawLine(dc, &r, P{w / 2 - kCentreArm, h / 2}, P{w / 2 + kCentreArm, h / 2}, 0, kCrossHairWidth, kGreen);
    render->DrawLine(dc, &r, P{w / 2, h / 2 - kCentreArm}, P{w / 2, h / 2 + kCentreArm}, 0, kCrossHairWidth, kGreen);
    return true;
}

}  // namespace Avcore
