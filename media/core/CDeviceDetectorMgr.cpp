#include "media/core/CDeviceDetectorMgr.h"

#include <json/json.h>

#include <cstring>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/MethodRegistry.h"

namespace Avcore {

CDeviceDetectorMgr::CDeviceDetectorMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CDeviceDetectorMgr::OnImplComLoaded));
    // Page method "StartDevciceDetection" (svrIP, port, id): answers later with the same value as without id,
    // once the listening started or failed. The synchronous sibling after it serves the page host and the
    // older interface, whose calls wait.
    bindings_.RegisterMethod("StartDevciceDetection", Foundation::kIdInParamsLevel,
                             Foundation::MakeComMethod(this, &CDeviceDetectorMgr::StartDevciceDetectionLater,
                                                       "svrIP", "port", "id"));
    // Page method "StartDevciceDetection": listens at svrIP:port for devices that announce themselves, each sent as "DetectedDeviceInfo"; the listening's ID, or 0.
    bindings_.RegisterMethod(
        "StartDevciceDetection", 0,
        Foundation::MakeComMethod(this, &CDeviceDetectorMgr::StartDevciceDetection, "svrIP", "port"));
    // Page method "StopDeviceDetection": stops the listening id; true when it existed.
    bindings_.RegisterMethod("StopDeviceDetection", 0,
                             Foundation::MakeComMethod(this, &CDeviceDetectorMgr::StopDeviceDetection, "id"));
}

void CDeviceDetectorMgr::OnImplComLoaded() {
    detectorSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceDetectorSet>(&context_, "");
}

unsigned int CDeviceDetectorMgr::StartDevciceDetection(const char* svrIP, int port) {
    if (svrIP == nullptr || std::strlen(svrIP) > 128 || !detectorSet_ || detectorSet_->StartListen.empty()) {
        return 0;
    }
    const Partsdeck::IDeviceDetectorSet::Listener listener(this, &CDeviceDetectorMgr::OnDeviceDetected);
    return static_cast<unsigned int>(detectorSet_->StartListen(svrIP, port, &listener));
}

void CDeviceDetectorMgr::StartDevciceDetectionLater(const char* svrIP, int port, int id) {
    if (svrIP == nullptr || std::strlen(svrIP) > 128 || !detectorSet_ ||
        detectorSet_->StartListenLater.empty()) {
        Foundation::SendLaterAnswer(&context_, id, static_cast<int>(StartDevciceDetection(svrIP, port)));
        return;
    }
    const Partsdeck::LaterAnswer* answer =
        starting_.Add(id, [this, id](int listenID) { Foundation::SendLaterAnswer(&context_, id, listenID); });
    const Partsdeck::IDeviceDetectorSet::Listener listener(this, &CDeviceDetectorMgr::OnDeviceDetected);
    if (!detectorSet_->StartListenLater(svrIP, port, &listener, answer)) {
        starting_.Cancel(id, 0);
    }
}

bool CDeviceDetectorMgr::StopDeviceDetection(unsigned int id) {
    if (!detectorSet_ || detectorSet_->StopListen.empty()) {
        return false;
    }
    return detectorSet_->StopListen(static_cast<int>(id));
}

void CDeviceDetectorMgr::OnDeviceDetected(int /*listenID*/, const char* deviceIP, int port, int state) {
    Json::Value params;
    params["deviceIP"] = deviceIP == nullptr ? "" : deviceIP;
    params["svrPort"] = port;
    params["state"] = state;
    // Page event "DetectedDeviceInfo" {deviceIP, svrPort, state}: a device announced itself (state: online or gone).
    Foundation::FirePageEvent(&context_, "DetectedDeviceInfo", params);
}

}  // namespace Avcore
