#include "media/ptz/CPTZControl.h"

#include <cstring>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "media/core/WinEventArgs.h"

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
    add("GetObjectID", MakeComMethod(this, &C::GetObjectID, "deviceID", "winID"));
    add("MoveUpperLeft", MakeComMethod(this, &C::MoveUpperLeft, "verticalSpeed", "levelSpeed", "flag"));
    add("MoveUpperRight", MakeComMethod(this, &C::MoveUpperRight, "verticalSpeed", "levelSpeed", "flag"));
    add("MoveLowerLeft", MakeComMethod(this, &C::MoveLowerLeft, "verticalSpeed", "levelSpeed", "flag"));
    add("MoveLowerRight", MakeComMethod(this, &C::MoveLowerRight, "verticalSpeed", "levelSpeed", "flag"));
    add("MoveUpwards", MakeComMethod(this, &C::MoveUpwards, "verticalSpeed", "flag"));
    add("MoveLeft", MakeComMethod(this, &C::MoveLeft, "levelSpeed", "flag"));
    add("MoveRight", MakeComMethod(this, &C::MoveRight, "levelSpeed", "flag"));
    add("MoveLower", MakeComMethod(this, &C::MoveLower, "verticalSpeed", "flag"));
    add("ControlZoom", MakeComMethod(this, &C::ControlZoom, "nMultiple", "flag", "flag1"));
    add("ControlFocus", MakeComMethod(this, &C::ControlFocus, "nMultiple", "flag", "flag1"));
    add("ControlAperture", MakeComMethod(this, &C::ControlAperture, "nMultiple", "flag", "flag1"));
    add("GetPresetInfo", MakeComMethod(this, &C::GetPresetInfo));
    add("GetPresetName", MakeComMethod(this, &C::GetPresetName, "deviceID", "objID", "index"));
    add("GotoPreset", MakeComMethod(this, &C::GotoPreset, "index", "nSpeed"));
    add("RemovePreset", MakeComMethod(this, &C::RemovePreset, "index"));
    add("SetPreset", MakeComMethod(this, &C::SetPreset, "index", "name"));
    add("StartTour", MakeComMethod(this, &C::StartTour, "index"));
    add("StopTour", MakeComMethod(this, &C::StopTour, "index"));
    add("StartTourByChannel", MakeComMethod(this, &C::StartTourByChannel, "channel", "index"));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("PluginInitializedSignal", fastdelegate::FastDelegate0<>(this, &C::OnPluginInitialized));
}

CPTZControl::~CPTZControl() {
    bindings_.Release();
}

void CPTZControl::OnImplComLoaded() {
    bindings_.Connect("RemoteDevicePreLogoutSignal",
                      fastdelegate::FastDelegate1<unsigned int>(this, &CPTZControl::OnRemoteDevicePreLogout));
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    locate_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPTZLocateSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    ptz_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPTZControlSet>(&context_, "");
}

void CPTZControl::OnPluginInitialized() {
    const char* product = customer_ && !customer_->GetProductType.empty() ? customer_->GetProductType() : nullptr;
    if (product == nullptr || std::strcmp(product, "Customer") != 0) {
        return;
    }
    if (locate_ && !locate_->SetPTZLocateParams.empty()) {
        const Partsdeck::IPTZLocateSet::LocateHandler handler(this, &CPTZControl::OnLocateDone);
        locate_->SetPTZLocateParams(&handler);
    }
}

void CPTZControl::OnRemoteDevicePreLogout(unsigned int deviceId) {
    if (ptz_ && !ptz_->ReleaseDevice.empty()) {
        ptz_->ReleaseDevice(static_cast<int>(deviceId));
    }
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
    const int channel = players_ && !players_->GetPlayChannel.empty() ? players_->GetPlayChannel(playerId) : 0;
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

const char* CPTZControl::GetPresetName(unsigned int deviceID, unsigned int objID, int index) {
    if (!ptz_ || ptz_->GetPresetName.empty()) {
        return nullptr;
    }
    return ptz_->GetPresetName(static_cast<int>(deviceID), objID, index);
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
    const int deviceId = devices_ && !devices_->GetLastLoginResult.empty() ? devices_->GetLastLoginResult() : 0;
    const unsigned int objectId = ObjectOfChannel(deviceId, channel);
    if (!ptz_ || ptz_->StartTour.empty()) {
        return false;
    }
    return ptz_->StartTour(deviceId, objectId, index);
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
    const int channel = players_ && !players_->GetPlayChannel.empty() ? players_->GetPlayChannel(playerId) : 0;
    const unsigned int objectId = ObjectOfChannel(deviceId, channel);
    if (ptz_ && !ptz_->PositionByRect.empty()) {
        ptz_->PositionByRect(deviceId, objectId, start, end, &event->windowRect, false);
    }
}

}  // namespace Avcore
