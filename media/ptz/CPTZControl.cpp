#include "media/ptz/CPTZControl.h"

#include <array>
#include <cstring>
#include <iterator>
#include <string>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/MethodRegistry.h"
#include "interfaces/types/WinEventArgs.h"

namespace Avcore {

CPTZControl::CPTZControl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CPTZControl;
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // The later overload first: the page host and the older interface keep the one that waits.
    auto later = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, Foundation::kIdInParamsLevel, method);
    };
    // Page method "GetObjectID" (deviceID, winID, id): as below, answered later with the same value once the
    // object is known (0 also after a logout meanwhile); the camera's object is asked for on the device's
    // worker.
    later("GetObjectID", MakeComMethod(this, &C::GetObjectIDLater, "deviceID", "winID", "id"));
    // Page method "GetObjectID" (deviceID, winID): the PTZ object number of the camera shown in window winID
    // of deviceID; 0 when none.
    add("GetObjectID", MakeComMethod(this, &C::GetObjectID, "deviceID", "winID"));
    // Page method "MoveUpperLeft" (verticalSpeed, levelSpeed, flag, id): as below, answered later with the
    // same value (false also after a logout meanwhile); the camera's object is asked for on the device's
    // worker, in line behind the page's earlier calls, so a stop never overtakes its move.
    later("MoveUpperLeft",
          MakeComMethod(this, &C::MoveUpperLeftLater, "verticalSpeed", "levelSpeed", "flag", "id"));
    // Page method "MoveUpperLeft" (verticalSpeed, levelSpeed, flag): the camera of the selected window starts
    // (flag true) or stops moving up and left at the two speeds; true when the device took it.
    add("MoveUpperLeft", MakeComMethod(this, &C::MoveUpperLeft, "verticalSpeed", "levelSpeed", "flag"));
    // Page method "MoveUpperRight" (verticalSpeed, levelSpeed, flag, id): as below, answered later with the
    // same value (false also after a logout meanwhile); the camera's object is asked for on the device's
    // worker, in line behind the page's earlier calls, so a stop never overtakes its move.
    later("MoveUpperRight",
          MakeComMethod(this, &C::MoveUpperRightLater, "verticalSpeed", "levelSpeed", "flag", "id"));
    // Page method "MoveUpperRight" (verticalSpeed, levelSpeed, flag): the camera of the selected window
    // starts (flag true) or stops moving up and right at the two speeds; true when the device took it.
    add("MoveUpperRight", MakeComMethod(this, &C::MoveUpperRight, "verticalSpeed", "levelSpeed", "flag"));
    // Page method "MoveLowerLeft" (verticalSpeed, levelSpeed, flag, id): as below, answered later with the
    // same value (false also after a logout meanwhile); the camera's object is asked for on the device's
    // worker, in line behind the page's earlier calls, so a stop never overtakes its move.
    later("MoveLowerLeft",
          MakeComMethod(this, &C::MoveLowerLeftLater, "verticalSpeed", "levelSpeed", "flag", "id"));
    // Page method "MoveLowerLeft" (verticalSpeed, levelSpeed, flag): the camera of the selected window starts
    // (flag true) or stops moving down and left at the two speeds; true when the device took it.
    add("MoveLowerLeft", MakeComMethod(this, &C::MoveLowerLeft, "verticalSpeed", "levelSpeed", "flag"));
    // Page method "MoveLowerRight" (verticalSpeed, levelSpeed, flag, id): as below, answered later with the
    // same value (false also after a logout meanwhile); the camera's object is asked for on the device's
    // worker, in line behind the page's earlier calls, so a stop never overtakes its move.
    later("MoveLowerRight",
          MakeComMethod(this, &C::MoveLowerRightLater, "verticalSpeed", "levelSpeed", "flag", "id"));
    // Page method "MoveLowerRight" (verticalSpeed, levelSpeed, flag): the camera of the selected window
    // starts (flag true) or stops moving down and right at the two speeds; true when the device took it.
    add("MoveLowerRight", MakeComMethod(this, &C::MoveLowerRight, "verticalSpeed", "levelSpeed", "flag"));
    // Page method "MoveUpwards" (verticalSpeed, flag, id): as below, answered later with the same value
    // (false also after a logout meanwhile); the camera's object is asked for on the device's worker, in line
    // behind the page's earlier calls, so a stop never overtakes its move.
    later("MoveUpwards", MakeComMethod(this, &C::MoveUpwardsLater, "verticalSpeed", "flag", "id"));
    // Page method "MoveUpwards" (verticalSpeed, flag): the camera of the selected window starts (flag true)
    // or stops moving up at verticalSpeed; true when the device took it.
    add("MoveUpwards", MakeComMethod(this, &C::MoveUpwards, "verticalSpeed", "flag"));
    // Page method "MoveLeft" (levelSpeed, flag, id): as below, answered later with the same value (false also
    // after a logout meanwhile); the camera's object is asked for on the device's worker, in line behind the
    // page's earlier calls, so a stop never overtakes its move.
    later("MoveLeft", MakeComMethod(this, &C::MoveLeftLater, "levelSpeed", "flag", "id"));
    // Page method "MoveLeft" (levelSpeed, flag): the camera of the selected window starts (flag true) or
    // stops moving left at levelSpeed; true when the device took it.
    add("MoveLeft", MakeComMethod(this, &C::MoveLeft, "levelSpeed", "flag"));
    // Page method "MoveRight" (levelSpeed, flag, id): as below, answered later with the same value (false
    // also after a logout meanwhile); the camera's object is asked for on the device's worker, in line behind
    // the page's earlier calls, so a stop never overtakes its move.
    later("MoveRight", MakeComMethod(this, &C::MoveRightLater, "levelSpeed", "flag", "id"));
    // Page method "MoveRight" (levelSpeed, flag): the camera of the selected window starts (flag true) or
    // stops moving right at levelSpeed; true when the device took it.
    add("MoveRight", MakeComMethod(this, &C::MoveRight, "levelSpeed", "flag"));
    // Page method "MoveLower" (verticalSpeed, flag, id): as below, answered later with the same value (false
    // also after a logout meanwhile); the camera's object is asked for on the device's worker, in line behind
    // the page's earlier calls, so a stop never overtakes its move.
    later("MoveLower", MakeComMethod(this, &C::MoveLowerLater, "verticalSpeed", "flag", "id"));
    // Page method "MoveLower" (verticalSpeed, flag): the camera of the selected window starts (flag true) or
    // stops moving down at verticalSpeed; true when the device took it.
    add("MoveLower", MakeComMethod(this, &C::MoveLower, "verticalSpeed", "flag"));
    // Page method "ControlZoom" (nMultiple, flag, flag1, id): as below, answered later with the same value
    // (false also after a logout meanwhile); the camera's object is asked for on the device's worker, in line
    // behind the page's earlier calls, so a stop never overtakes its move.
    later("ControlZoom", MakeComMethod(this, &C::ControlZoomLater, "nMultiple", "flag", "flag1", "id"));
    // Page method "ControlZoom" (nMultiple, flag, flag1): zooms the camera of the selected window in (flag
    // not 0) or out at the speed nMultiple, starting (flag1 true) or stopping; true when the device took it.
    add("ControlZoom", MakeComMethod(this, &C::ControlZoom, "nMultiple", "flag", "flag1"));
    // Page method "ControlFocus" (nMultiple, flag, flag1, id): as below, answered later with the same value
    // (false also after a logout meanwhile); the camera's object is asked for on the device's worker, in line
    // behind the page's earlier calls, so a stop never overtakes its move.
    later("ControlFocus", MakeComMethod(this, &C::ControlFocusLater, "nMultiple", "flag", "flag1", "id"));
    // Page method "ControlFocus" (nMultiple, flag, flag1): focuses the camera of the selected window near
    // (flag not 0) or far at the speed nMultiple, starting (flag1 true) or stopping; true when the device
    // took it.
    add("ControlFocus", MakeComMethod(this, &C::ControlFocus, "nMultiple", "flag", "flag1"));
    // Page method "ControlAperture" (nMultiple, flag, flag1, id): as below, answered later with the same
    // value (false also after a logout meanwhile); the camera's object is asked for on the device's worker,
    // in line behind the page's earlier calls, so a stop never overtakes its move.
    later("ControlAperture",
          MakeComMethod(this, &C::ControlApertureLater, "nMultiple", "flag", "flag1", "id"));
    // Page method "ControlAperture" (nMultiple, flag, flag1): opens (flag not 0) or closes the iris of the
    // camera of the selected window at the speed nMultiple, starting (flag1 true) or stopping; true when the
    // device took it.
    add("ControlAperture", MakeComMethod(this, &C::ControlAperture, "nMultiple", "flag", "flag1"));
    // Page method "GetPresetInfo" (id): the presets of the camera of the selected window, as the device's
    // JSON text; answered later, once the device replied.
    later("GetPresetInfo", MakeComMethod(this, &C::GetPresetInfoLater, "id"));
    // Page method "GetPresetInfo" (): the same for a caller that waits (the page host, the older interface).
    add("GetPresetInfo", MakeComMethod(this, &C::GetPresetInfo));
    // Page method "GetPresetName" (deviceID, objID, index): kept for older pages; no device library fills it,
    // so it answers "" (the presets and their names come from "GetPresetInfo").
    add("GetPresetName", MakeComMethod(this, &C::GetPresetName, "deviceID", "objID", "index"));
    // Page method "GotoPreset" (index, nSpeed, id): the camera of the selected window turns to preset index
    // at nSpeed; true when the device took it; answered later, once the device replied.
    later("GotoPreset", MakeComMethod(this, &C::GotoPresetLater, "index", "nSpeed", "id"));
    // Page method "GotoPreset" (index, nSpeed): the same for a caller that waits (the page host, the older
    // interface).
    add("GotoPreset", MakeComMethod(this, &C::GotoPreset, "index", "nSpeed"));
    // Page method "RemovePreset" (index, id): deletes preset index of the camera of the selected window; true
    // when the device took it; answered later, once the device replied.
    later("RemovePreset", MakeComMethod(this, &C::RemovePresetLater, "index", "id"));
    // Page method "RemovePreset" (index): the same for a caller that waits (the page host, the older
    // interface).
    add("RemovePreset", MakeComMethod(this, &C::RemovePreset, "index"));
    // Page method "SetPreset" (index, name, id): stores the camera's present aim as preset index named name;
    // true when the device took it; answered later, once the device replied.
    later("SetPreset", MakeComMethod(this, &C::SetPresetLater, "index", "name", "id"));
    // Page method "SetPreset" (index, name): the same for a caller that waits (the page host, the older
    // interface).
    add("SetPreset", MakeComMethod(this, &C::SetPreset, "index", "name"));
    // Page method "StartTour" (index, id): starts tour index of the camera of the selected window; true when
    // the device took it; answered later, once the device replied.
    later("StartTour", MakeComMethod(this, &C::StartTourLater, "index", "id"));
    // Page method "StartTour" (index): the same for a caller that waits (the page host, the older interface).
    add("StartTour", MakeComMethod(this, &C::StartTour, "index"));
    // Page method "StopTour" (index, id): stops tour index of the camera of the selected window; true when
    // the device took it; answered later, once the device replied.
    later("StopTour", MakeComMethod(this, &C::StopTourLater, "index", "id"));
    // Page method "StopTour" (index): the same for a caller that waits (the page host, the older interface).
    add("StopTour", MakeComMethod(this, &C::StopTour, "index"));
    // Page method "StartTourByChannel" (channel, index, id): starts tour index of channel of the last login;
    // true when the device took it; answered later, once the device replied.
    later("StartTourByChannel", MakeComMethod(this, &C::StartTourByChannelLater, "channel", "index", "id"));
    // Page method "StartTourByChannel" (channel, index): the same for a caller that waits (the page host, the
    // older interface).
    add("StartTourByChannel", MakeComMethod(this, &C::StartTourByChannel, "channel", "index"));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("PluginInitializedSignal",
                      fastdelegate::FastDelegate0<>(this, &C::OnPluginInitialized));
}

CPTZControl::~CPTZControl() {
    bindings_.Release();
    // What still waits on a device answers nobody now.
    pending_.clear();
}

void CPTZControl::OnImplComLoaded() {
    bindings_.Connect("RemoteDevicePreLogoutSignal",
                      fastdelegate::FastDelegate1<unsigned int>(this, &CPTZControl::OnRemoteDevicePreLogout));
    // A dropped device answers nothing that waits on it.
    bindings_.Connect("RemoteDeviceDisconnectSignal",
                      fastdelegate::FastDelegate1<unsigned int>(this, &CPTZControl::OnRemoteDeviceLost));
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    locate_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPTZLocateSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    ptz_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPTZControlSet>(&context_, "");
}

void CPTZControl::OnPluginInitialized() {
    const char* product =
        customer_ && !customer_->GetProductType.empty() ? customer_->GetProductType() : nullptr;
    if (product == nullptr || std::strcmp(product, "Customer") != 0) {
        return;
    }
    if (locate_ && !locate_->SetPTZLocateParams.empty()) {
        const Partsdeck::IPTZLocateSet::LocateHandler handler(this, &CPTZControl::OnLocateDone);
        locate_->SetPTZLocateParams(&handler);
    }
}

void CPTZControl::OnRemoteDevicePreLogout(unsigned int deviceId) {
    CancelPending(static_cast<int>(deviceId));
    if (ptz_ && !ptz_->ReleaseDevice.empty()) {
        ptz_->ReleaseDevice(static_cast<int>(deviceId));
    }
}

void CPTZControl::OnRemoteDeviceLost(unsigned int deviceId) {
    CancelPending(static_cast<int>(deviceId));
}

int CPTZControl::ActivePlayerOf(int windowId) {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(windowId) : 0;
}

int CPTZControl::DeviceOfPlayer(int playerId) {
    return players_ && !players_->GetPlayDeviceID.empty() ? players_->GetPlayDeviceID(playerId) : 0;
}

unsigned int CPTZControl::ObjectOfChannel(int deviceId, int channel) {
    return ptz_ && !ptz_->GetObjectID.empty() ? ptz_->GetObjectID(deviceId, channel) : 0;
}

unsigned int CPTZControl::ObjectOfWindow(int deviceId, int windowId) {
    const int playerId = ActivePlayerOf(windowId);
    const int channel =
        players_ && !players_->GetPlayChannel.empty() ? players_->GetPlayChannel(playerId) : 0;
    return ObjectOfChannel(deviceId, channel);
}

CPTZControl::Camera CPTZControl::SelectedCamera() {
    const int windowId =
        display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    const int deviceId = DeviceOfPlayer(ActivePlayerOf(windowId));
    return Camera{deviceId, ObjectOfWindow(deviceId, windowId)};
}

bool CPTZControl::Forward(TwoValueSlot Partsdeck::IPTZControlSet::*slot, int first, int second, bool flag) {
    const Camera camera = SelectedCamera();
    if (!ptz_ || ((*ptz_).*slot).empty()) {
        return false;
    }
    return ((*ptz_).*slot)(camera.deviceId, camera.objectId, first, second, flag);
}

bool CPTZControl::Forward(OneValueSlot Partsdeck::IPTZControlSet::*slot, int value, bool flag) {
    const Camera camera = SelectedCamera();
    if (!ptz_ || ((*ptz_).*slot).empty()) {
        return false;
    }
    return ((*ptz_).*slot)(camera.deviceId, camera.objectId, value, flag);
}

bool CPTZControl::Forward(IndexSlot Partsdeck::IPTZControlSet::*slot, int index) {
    const Camera camera = SelectedCamera();
    if (!ptz_ || ((*ptz_).*slot).empty()) {
        return false;
    }
    return ((*ptz_).*slot)(camera.deviceId, camera.objectId, index);
}

unsigned int CPTZControl::GetObjectID(unsigned int deviceID, int winID) {
    return ObjectOfWindow(static_cast<int>(deviceID), winID);
}

bool CPTZControl::MoveUpperLeft(int verticalSpeed, int levelSpeed, bool flag) {
    return Forward(&Partsdeck::IPTZControlSet::MoveUpperLeft, verticalSpeed, levelSpeed, flag);
}

bool CPTZControl::MoveUpperRight(int verticalSpeed, int levelSpeed, bool flag) {
    return Forward(&Partsdeck::IPTZControlSet::MoveUpperRight, verticalSpeed, levelSpeed, flag);
}

bool CPTZControl::MoveLowerLeft(int verticalSpeed, int levelSpeed, bool flag) {
    return Forward(&Partsdeck::IPTZControlSet::MoveLowerLeft, verticalSpeed, levelSpeed, flag);
}

bool CPTZControl::MoveLowerRight(int verticalSpeed, int levelSpeed, bool flag) {
    return Forward(&Partsdeck::IPTZControlSet::MoveLowerRight, verticalSpeed, levelSpeed, flag);
}

bool CPTZControl::MoveUpwards(int verticalSpeed, bool flag) {
    return Forward(&Partsdeck::IPTZControlSet::MoveUpwards, verticalSpeed, flag);
}

bool CPTZControl::MoveLeft(int levelSpeed, bool flag) {
    return Forward(&Partsdeck::IPTZControlSet::MoveLeft, levelSpeed, flag);
}

bool CPTZControl::MoveRight(int levelSpeed, bool flag) {
    return Forward(&Partsdeck::IPTZControlSet::MoveRight, levelSpeed, flag);
}

bool CPTZControl::MoveLower(int verticalSpeed, bool flag) {
    return Forward(&Partsdeck::IPTZControlSet::MoveLower, verticalSpeed, flag);
}

bool CPTZControl::ControlZoom(int nMultiple, int flag, bool flag1) {
    return Forward(&Partsdeck::IPTZControlSet::ControlZoom, nMultiple, flag, flag1);
}

bool CPTZControl::ControlFocus(int nMultiple, int flag, bool flag1) {
    return Forward(&Partsdeck::IPTZControlSet::ControlFocus, nMultiple, flag, flag1);
}

bool CPTZControl::ControlAperture(int nMultiple, int flag, bool flag1) {
    return Forward(&Partsdeck::IPTZControlSet::ControlAperture, nMultiple, flag, flag1);
}

const char* CPTZControl::GetPresetInfo() {
    const Camera camera = SelectedCamera();
    if (!ptz_ || ptz_->GetPresets.empty()) {
        return nullptr;
    }
    return ptz_->GetPresets(camera.deviceId, camera.objectId);
}

const char* CPTZControl::GetPresetName(unsigned int, unsigned int, int) {
    return nullptr;
}

bool CPTZControl::GotoPreset(int index, int nSpeed) {
    const Camera camera = SelectedCamera();
    if (!ptz_ || ptz_->GotoPreset.empty()) {
        return false;
    }
    return ptz_->GotoPreset(camera.deviceId, camera.objectId, index, nSpeed);
}

bool CPTZControl::RemovePreset(int index) {
    return Forward(&Partsdeck::IPTZControlSet::RemovePreset, index);
}

bool CPTZControl::SetPreset(int index, const char* name) {
    const Camera camera = SelectedCamera();
    if (!ptz_ || ptz_->SetPreset.empty()) {
        return false;
    }
    return ptz_->SetPreset(camera.deviceId, camera.objectId, index, name);
}

bool CPTZControl::StartTour(int index) {
    return Forward(&Partsdeck::IPTZControlSet::StartTour, index);
}

bool CPTZControl::StopTour(int index) {
    return Forward(&Partsdeck::IPTZControlSet::StopTour, index);
}

bool CPTZControl::StartTourByChannel(int channel, int index) {
    const int deviceId =
        devices_ && !devices_->GetLastLoginResult.empty() ? devices_->GetLastLoginResult() : 0;
    const unsigned int objectId = ObjectOfChannel(deviceId, channel);
    if (!ptz_ || ptz_->StartTour.empty()) {
        return false;
    }
    return ptz_->StartTour(deviceId, objectId, index);
}

CPTZControl::Channel CPTZControl::SelectedChannel() {
    const int windowId =
        display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    const int playerId = ActivePlayerOf(windowId);
    const int channel =
        players_ && !players_->GetPlayChannel.empty() ? players_->GetPlayChannel(playerId) : 0;
    return Channel{DeviceOfPlayer(playerId), channel};
}

void CPTZControl::CancelPending(int deviceId) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        auto next = std::next(it);
        if (it->second.deviceId == deviceId) {
            it->second.start->Cancel(0);  // its finish lets it go
        }
        it = next;
    }
}

void CPTZControl::RequestLater(Channel camera, const Partsdeck::PtzRequest& request, int key,
                               const std::function<void()>& waiting, const Answer& answer) {
    if (!ptz_ || ptz_->RequestLater.empty()) {
        waiting();  // no later road: the answer of the one that waits
        return;
    }
    if (pending_.count(key) != 0) {
        answer(0, nullptr);
        return;
    }
    auto finish = [this, key, answer](int result, const char* text) {
        answer(result, text);
        pending_.erase(key);
    };
    Pending& pending = pending_[key];
    pending.deviceId = camera.deviceId;
    pending.start = std::make_unique<PendingStart>(finish);
    if (!ptz_->RequestLater(camera.deviceId, camera.channel, &request, pending.start->Answer())) {
        pending.start->Cancel(0);
    }
}

void CPTZControl::RequestForPage(Channel camera, const Partsdeck::PtzRequest& request, int id,
                                 const std::function<void()>& waiting) {
    const bool listing = request.kind == Partsdeck::PtzRequest::kGetPresets;
    RequestLater(camera, request, id, waiting, [this, id, listing](int result, const char* text) {
        if (listing) {
            Foundation::SendLaterAnswer(&context_, id,
                                        std::string(result != 0 && text != nullptr ? text : ""));
        } else {
            Foundation::SendLaterAnswer(&context_, id, result != 0);
        }
    });
}

void CPTZControl::MoveLater(Channel camera, int id, const std::function<bool()>& waiting,
                            const std::function<bool(Camera)>& move) {
    const Partsdeck::PtzRequest request{Partsdeck::PtzRequest::kObjectID, 0, 0, nullptr};
    RequestLater(
        camera, request, id, [this, id, waiting] { Foundation::SendLaterAnswer(&context_, id, waiting()); },
        [this, id, camera, move](int object, const char*) {
            const bool moved =
                object != 0 && move(Camera{camera.deviceId, static_cast<unsigned int>(object)});
            Foundation::SendLaterAnswer(&context_, id, moved);
        });
}

void CPTZControl::ForwardLater(TwoValueSlot Partsdeck::IPTZControlSet::*slot, int first, int second,
                               bool flag, int id) {
    MoveLater(
        SelectedChannel(), id, [=, this] { return Forward(slot, first, second, flag); },
        [=, this](Camera camera) {
            return ptz_ && !((*ptz_).*slot).empty() &&
                   ((*ptz_).*slot)(camera.deviceId, camera.objectId, first, second, flag);
        });
}

void CPTZControl::ForwardLater(OneValueSlot Partsdeck::IPTZControlSet::*slot, int value, bool flag, int id) {
    MoveLater(
        SelectedChannel(), id, [=, this] { return Forward(slot, value, flag); },
        [=, this](Camera camera) {
            return ptz_ && !((*ptz_).*slot).empty() &&
                   ((*ptz_).*slot)(camera.deviceId, camera.objectId, value, flag);
        });
}

void CPTZControl::GetObjectIDLater(unsigned int deviceID, int winID, int id) {
    const int playerId = ActivePlayerOf(winID);
    const int channel =
        players_ && !players_->GetPlayChannel.empty() ? players_->GetPlayChannel(playerId) : 0;
    const Partsdeck::PtzRequest request{Partsdeck::PtzRequest::kObjectID, 0, 0, nullptr};
    RequestLater(
        Channel{static_cast<int>(deviceID), channel}, request, id,
        [=, this] { Foundation::SendLaterAnswer(&context_, id, Json::Value(GetObjectID(deviceID, winID))); },
        [this, id](int object, const char*) {
            Foundation::SendLaterAnswer(&context_, id, Json::Value(static_cast<unsigned int>(object)));
        });
}

void CPTZControl::MoveUpperLeftLater(int verticalSpeed, int levelSpeed, bool flag, int id) {
    ForwardLater(&Partsdeck::IPTZControlSet::MoveUpperLeft, verticalSpeed, levelSpeed, flag, id);
}

void CPTZControl::MoveUpperRightLater(int verticalSpeed, int levelSpeed, bool flag, int id) {
    ForwardLater(&Partsdeck::IPTZControlSet::MoveUpperRight, verticalSpeed, levelSpeed, flag, id);
}

void CPTZControl::MoveLowerLeftLater(int verticalSpeed, int levelSpeed, bool flag, int id) {
    ForwardLater(&Partsdeck::IPTZControlSet::MoveLowerLeft, verticalSpeed, levelSpeed, flag, id);
}

void CPTZControl::MoveLowerRightLater(int verticalSpeed, int levelSpeed, bool flag, int id) {
    ForwardLater(&Partsdeck::IPTZControlSet::MoveLowerRight, verticalSpeed, levelSpeed, flag, id);
}

void CPTZControl::MoveUpwardsLater(int verticalSpeed, bool flag, int id) {
    ForwardLater(&Partsdeck::IPTZControlSet::MoveUpwards, verticalSpeed, flag, id);
}

void CPTZControl::MoveLeftLater(int levelSpeed, bool flag, int id) {
    ForwardLater(&Partsdeck::IPTZControlSet::MoveLeft, levelSpeed, flag, id);
}

void CPTZControl::MoveRightLater(int levelSpeed, bool flag, int id) {
    ForwardLater(&Partsdeck::IPTZControlSet::MoveRight, levelSpeed, flag, id);
}

void CPTZControl::MoveLowerLater(int verticalSpeed, bool flag, int id) {
    ForwardLater(&Partsdeck::IPTZControlSet::MoveLower, verticalSpeed, flag, id);
}

void CPTZControl::ControlZoomLater(int nMultiple, int flag, bool flag1, int id) {
    ForwardLater(&Partsdeck::IPTZControlSet::ControlZoom, nMultiple, flag, flag1, id);
}

void CPTZControl::ControlFocusLater(int nMultiple, int flag, bool flag1, int id) {
    ForwardLater(&Partsdeck::IPTZControlSet::ControlFocus, nMultiple, flag, flag1, id);
}

void CPTZControl::ControlApertureLater(int nMultiple, int flag, bool flag1, int id) {
    ForwardLater(&Partsdeck::IPTZControlSet::ControlAperture, nMultiple, flag, flag1, id);
}

void CPTZControl::GetPresetInfoLater(int id) {
    RequestForPage(SelectedChannel(), {Partsdeck::PtzRequest::kGetPresets, 0, 0, nullptr}, id, [this, id] {
        const char* text = GetPresetInfo();
        Foundation::SendLaterAnswer(&context_, id, std::string(text == nullptr ? "" : text));
    });
}

void CPTZControl::GotoPresetLater(int index, int nSpeed, int id) {
    RequestForPage(SelectedChannel(), {Partsdeck::PtzRequest::kGotoPreset, index, nSpeed, nullptr}, id,
                   [=, this] { Foundation::SendLaterAnswer(&context_, id, GotoPreset(index, nSpeed)); });
}

void CPTZControl::RemovePresetLater(int index, int id) {
    RequestForPage(SelectedChannel(), {Partsdeck::PtzRequest::kRemovePreset, index, 0, nullptr}, id,
                   [=, this] { Foundation::SendLaterAnswer(&context_, id, RemovePreset(index)); });
}

void CPTZControl::SetPresetLater(int index, const char* name, int id) {
    const std::string kept = name == nullptr ? "" : name;
    RequestForPage(SelectedChannel(), {Partsdeck::PtzRequest::kSetPreset, index, 0, kept.c_str()}, id,
                   [&, this] { Foundation::SendLaterAnswer(&context_, id, SetPreset(index, name)); });
}

void CPTZControl::StartTourLater(int index, int id) {
    RequestForPage(SelectedChannel(), {Partsdeck::PtzRequest::kStartTour, index, 0, nullptr}, id,
                   [=, this] { Foundation::SendLaterAnswer(&context_, id, StartTour(index)); });
}

void CPTZControl::StopTourLater(int index, int id) {
    RequestForPage(SelectedChannel(), {Partsdeck::PtzRequest::kStopTour, index, 0, nullptr}, id,
                   [=, this] { Foundation::SendLaterAnswer(&context_, id, StopTour(index)); });
}

void CPTZControl::StartTourByChannelLater(int channel, int index, int id) {
    const int deviceId =
        devices_ && !devices_->GetLastLoginResult.empty() ? devices_->GetLastLoginResult() : 0;
    RequestForPage(
        Channel{deviceId, channel}, {Partsdeck::PtzRequest::kStartTour, index, 0, nullptr}, id,
        [=, this] { Foundation::SendLaterAnswer(&context_, id, StartTourByChannel(channel, index)); });
}

void CPTZControl::OnLocateDone(IRectAreaSelOP* selector, const float* start, const float* end,
                               WinEventArgs* event) {
    if (selector != nullptr) {
        selector->PublishRect(false);
    }
    if (event == nullptr || start == nullptr || end == nullptr) {
        return;
    }
    // The event's window is the selector's: the display queues events by node, players by window id.
    const int windowId = selector != nullptr ? selector->GetWindowId() : event->windowKey;
    const int playerId = ActivePlayerOf(windowId);
    const int deviceId = DeviceOfPlayer(playerId);
    const int channel =
        players_ && !players_->GetPlayChannel.empty() ? players_->GetPlayChannel(playerId) : 0;
    // The object is asked for on the device's worker; the positioning follows once it is known.
    const std::array<float, 2> first{start[0], start[1]};
    const std::array<float, 2> second{end[0], end[1]};
    const wpRect rect = event->windowRect;
    auto position = [this, deviceId, first, second, rect](unsigned int objectId) {
        if (ptz_ && !ptz_->PositionByRect.empty()) {
            ptz_->PositionByRect(deviceId, objectId, first.data(), second.data(), &rect, false);
        }
    };
    const Partsdeck::PtzRequest request{Partsdeck::PtzRequest::kObjectID, 0, 0, nullptr};
    RequestLater(
        Channel{deviceId, channel}, request, nextOwnKey_--,
        [=, this] { position(ObjectOfChannel(deviceId, channel)); },
        [position](int object, const char*) {
            if (object != 0) {
                position(static_cast<unsigned int>(object));
            }
        });
}

}  // namespace Avcore
