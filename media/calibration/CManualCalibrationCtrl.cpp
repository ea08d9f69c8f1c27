#include "media/calibration/CManualCalibrationCtrl.h"

#include <cmath>

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace Avcore {

namespace {

const float kPointColour[4] = {0.0f, 255.0f, 0.0f, 1.0f};
constexpr int kIpcView = 0;
constexpr int kPtzView = 1;

}  // namespace

CManualCalibrationCtrl::CManualCalibrationCtrl(const ComponentContext* context)
    : ipcEditor_(context), ptzEditor_(context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CManualCalibrationCtrl;
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "EnableManualCalibration": manual calibration on (enable: two views side by side with point editing) or off (one view again); true.
    add("EnableManualCalibration", MakeComMethod(this, &C::EnableManualCalibration, "enable"));
    // Page method "EnableCalibrationPtzLocate": PTZ locating on (enable) or off in the PTZ view (view 1); true.
    add("EnableCalibrationPtzLocate", MakeComMethod(this, &C::EnableCalibrationPtzLocate, "enable"));
    // Page method "OpenCalibrationVideo": plays camera channel ipcChannel in view 0 and PTZ channel ptzChannel in view 1, each with its location mark; false without a logged-in device.
    add("OpenCalibrationVideo", MakeComMethod(this, &C::OpenCalibrationVideo, "ipcChannel", "ptzChannel"));
    // Page method "SwitchCalibrationChannel": plays channel in view 0 instead, clears the points and goes back to sensor 0; false without a logged-in device.
    add("SwitchCalibrationChannel", MakeComMethod(this, &C::SwitchCalibrationChannel, "channel"));
    // Page method "SwitchCalibrationSensor": points now belong to sensor sensorIndex of the camera: the points are cleared and the location mark moves to that sensor's half of view 0; true.
    add("SwitchCalibrationSensor",
        MakeComMethod(this, &C::SwitchCalibrationSensor, "sensorIndex", "left", "top", "right", "bottom"));
    // Page method "AddOneCalibrationPt": shows point id at x, y on the 0..8191 grid of the view of channel (a point of that id is replaced); false only when the view holds 20 points already.
    add("AddOneCalibrationPt", MakeComMethod(this, &C::AddOneCalibrationPt, "channel", "id", "x", "y"));
    // Page method "DetermineOneCalibrationPt": fixes point id of channel's view where it stands; true, also for an unknown id.
    add("DetermineOneCalibrationPt", MakeComMethod(this, &C::DetermineOneCalibrationPt, "channel", "id"));
    // Page method "DeleteOneCalibrationPt": removes point id from channel's view; true, also for an unknown id.
    add("DeleteOneCalibrationPt", MakeComMethod(this, &C::DeleteOneCalibrationPt, "channel", "id"));
    // Page method "DeleteAllCalibrationPts": removes every point from channel's view; true when done.
    add("DeleteAllCalibrationPts", MakeComMethod(this, &C::DeleteAllCalibrationPts, "channel"));
    // Page method "EnableLocationPt": the location marks shown (bShow) or hidden in both views; true.
    add("EnableLocationPt", MakeComMethod(this, &C::EnableLocationPt, "bShow"));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncOPExit));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
}

CManualCalibrationCtrl::~CManualCalibrationCtrl() {
    ConnectRegionSignal(false);
    bindings_.Release();
}

void CManualCalibrationCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    streams_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamPlayerSet>(&context_, "");
    locate_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPTZLocateSet>(&context_, "");
    bindings_.Connect("UserDisplayCreatedSignal",
                      fastdelegate::FastDelegate2<int, int>(this, &CManualCalibrationCtrl::OnUserDisplayCreated));
}

void CManualCalibrationCtrl::OnLocalFuncOPExit() {
    ipcEditor_.Deactivate();
    ptzEditor_.Deactivate();
}

void CManualCalibrationCtrl::OnUserDisplayCreated(int, int) {
    const bool found = display_ && !display_->GetWindowId.empty();
    ipcWindow_ = found ? display_->GetWindowId(kIpcView, 0) : 0;
    ptzWindow_ = found ? display_->GetWindowId(kPtzView, 0) : 0;
    ipcEditor_.Attach(ipcWindow_, CManualCalibrationData::PointCallback(this, &CManualCalibrationCtrl::OnPoint));
    ptzEditor_.Attach(ptzWindow_, CManualCalibrationData::PointCallback(this, &CManualCalibrationCtrl::OnPoint));
}

void CManualCalibrationCtrl::ConnectRegionSignal(bool connect) {
    if (connect == regionConnected_) {
        return;
    }
    const fastdelegate::FastDelegate2<int, const wpRect&> handler(this, &CManualCalibrationCtrl::OnRegionChanged);
    if (connect) {
        regionConnected_ = Foundation::ConnectHostSignal(&context_, "videoPlayWinRegionChangeSignal", handler);
    } else {
        Foundation::DisconnectHostSignal(&context_, "videoPlayWinRegionChangeSignal", handler);
        regionConnected_ = false;
    }
}

bool CManualCalibrationCtrl::EnableManualCalibration(bool enable) {
    if (enable == enabled_) {
        return true;
    }
    enabled_ = enable;
    const bool canShow = display_ && !display_->ShowViews.empty();
    if (enable) {
        if (canShow) {
            display_->ShowViews(2, 0, 2);
        }
        ConnectRegionSignal(true);
        ipcEditor_.Activate();
        ptzEditor_.Activate();
    } else {
        ipcEditor_.Deactivate();
        ptzEditor_.Deactivate();
        ConnectRegionSignal(false);
        if (canShow) {
            display_->ShowViews(1, 0, 0);
        }
    }
    return true;
}

bool CManualCalibrationCtrl::EnableCalibrationPtzLocate(bool enable) {
    if (locate_ && !locate_->ActivatePTZLocate.empty()) {
        locate_->ActivatePTZLocate(ptzWindow_, enable);
    }
    return true;
}

int CManualCalibrationCtrl::LastLogin() const {
    return devices_ && !devices_->GetLastLoginResult.empty() ? devices_->GetLastLoginResult() : 0;
}

int CManualCalibrationCtrl::ActivePlayer(int window) const {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(window) : 0;
}

wpRect CManualCalibrationCtrl::ViewRect(int window) const {
    return display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(window)
                                                               : wpRect{0, 0, 0, 0};
}

void CManualCalibrationCtrl::ConnectVideo(int device, int view, int channel) {
    if (streams_ && !streams_->ConnectRealVideo.empty()) {
        streams_->ConnectRealVideo(device, view, 0, channel, 0, 0);
    }
}

wpPoint CManualCalibrationCtrl::SensorMarker(int sensorIndex) const {
    const wpRect rect = ViewRect(ipcWindow_);
    const float quarter = std::trunc(std::trunc(RectWidth(rect)) * 0.25f);
    const float x = sensorIndex == 0 ? quarter : 3 * quarter;
    return wpPoint{x, std::trunc(std::trunc(RectHeight(rect)) * 0.5f)};
}

wpPoint CManualCalibrationCtrl::PtzMarker() const {
    const wpRect rect = ViewRect(ptzWindow_);
    return wpPoint{std::trunc(std::trunc(RectWidth(rect)) * 0.5f), std::trunc(std::trunc(RectHeight(rect)) * 0.5f)};
}

bool CManualCalibrationCtrl::OpenCalibrationVideo(int ipcChannel, int ptzChannel) {
    const int device = LastLogin();
    if (device <= 0) {
        return false;
    }
    ipcRect_ = ViewRect(ipcWindow_);
    ptzRect_ = ViewRect(ptzWindow_);
    ConnectVideo(device, kIpcView, ipcChannel);
    ConnectVideo(device, kPtzView, ptzChannel);
    ipcChannel_ = ipcChannel;
    ptzChannel_ = ptzChannel;
    ipcEditor_.SetLocationPoint(SensorMarker(sensorIndex_));
    ipcEditor_.OpenChannel(ActivePlayer(ipcWindow_));
    ptzEditor_.SetLocationPoint(PtzMarker());
    ptzEditor_.OpenChannel(ActivePlayer(ptzWindow_));
    return true;
}

bool CManualCalibrationCtrl::SwitchCalibrationChannel(int channel) {
    ipcEditor_.ClearAll();
    ptzEditor_.DeleteAllPoints();
    ipcEditor_.SetLocationPoint(SensorMarker(0));
    sensorIndex_ = 0;
    const int device = LastLogin();
    if (device <= 0) {
        return false;
    }
    ConnectVideo(device, kIpcView, channel);
    ipcEditor_.OpenChannel(ActivePlayer(ipcWindow_));
    return true;
}

bool CManualCalibrationCtrl::SwitchCalibrationSensor(int sensorIndex, int, int, int, int) {
    ipcEditor_.ClearAll();
    ptzEditor_.DeleteAllPoints();
    ipcEditor_.SetLocationPoint(SensorMarker(sensorIndex));
    sensorIndex_ = sensorIndex;
    return true;
}

CManualCalibrationData& CManualCalibrationCtrl::EditorOf(int channel) {
    return channel == ipcChannel_ ? ipcEditor_ : ptzEditor_;
}

bool CManualCalibrationCtrl::AddOneCalibrationPt(int channel, int id, int x, int y) {
    const bool ipc = channel == ipcChannel_;
    const wpRect rect = ViewRect(ipc ? ipcWindow_ : ptzWindow_);
    const int width = static_cast<int>(RectWidth(rect));
    const int height = static_cast<int>(RectHeight(rect));
    const wpPoint pixel =
        ScalePointRounded(wpPoint{static_cast<float>(x), static_cast<float>(y)}, width, height, 8191, 8191);
    return EditorOf(channel).AddPoint(id, pixel, kPointColour, false, kPointPlaced, "");
}

bool CManualCalibrationCtrl::DetermineOneCalibrationPt(int channel, int id) {
    return EditorOf(channel).DeterminePoint(id);
}

bool CManualCalibrationCtrl::DeleteOneCalibrationPt(int channel, int id) {
    return EditorOf(channel).DeletePoint(id);
}

bool CManualCalibrationCtrl::DeleteAllCalibrationPts(int channel) {
    return EditorOf(channel).DeleteAllPoints();
}

bool CManualCalibrationCtrl::EnableLocationPt(bool show) {
    ipcEditor_.ShowLocation(show);
    ptzEditor_.ShowLocation(show);
    return true;
}

void CManualCalibrationCtrl::OnRegionChanged(int window, const wpRect& rect) {
    auto changed = [&rect](const wpRect& known) {
        return RectWidth(rect) != RectWidth(known) || RectHeight(rect) != RectHeight(known);
    };
    if (window == ptzWindow_ && changed(ptzRect_)) {
        ptzEditor_.OnVideoRectChanged(ptzRect_, rect);
        ptzRect_ = rect;
    }
    if (window == ipcWindow_ && changed(ipcRect_)) {
        ipcEditor_.OnVideoRectChanged(ipcRect_, rect);
        ipcRect_ = rect;
    }
}

void CManualCalibrationCtrl::OnPoint(int window, int id, const float* position, const wpRect* eventRect) {
    if (position == nullptr || eventRect == nullptr) {
        return;
    }
    const GridPoint grid = PointToGrid(wpPoint{position[0], position[1]}, static_cast<int>(RectWidth(*eventRect)),
                                       static_cast<int>(RectHeight(*eventRect)));
    Json::Value params;
    params["channel"] = window == ipcWindow_ ? ipcChannel_ : ptzChannel_;
    params["sensor"] = sensorIndex_;
    params["id"] = id;
    params["x"] = static_cast<int>(grid.x);
    params["y"] = static_cast<int>(grid.y);
    // Page event "ManualCalibrationData" {channel, sensor, id, x, y}: a point placed or moved in a view, on the 0..8191 grid, with the channel of that view and the sensor chosen.
    Foundation::FirePageEvent(&context_, "ManualCalibrationData", params);
}

}  // namespace Avcore
