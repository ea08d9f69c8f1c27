#pragma once
// Listening for devices that register themselves with this client; each one that connects or
// goes is told to the page as "DetectedDeviceInfo" (from the device client's thread).
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceDetectorSet.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CDeviceDetectorMgr {
  public:
    explicit CDeviceDetectorMgr(const ComponentContext* context);
    CDeviceDetectorMgr(const CDeviceDetectorMgr&) = delete;
    CDeviceDetectorMgr& operator=(const CDeviceDetectorMgr&) = delete;

    unsigned int StartDevciceDetection(const char* svrIP, int port);
    bool StopDeviceDetection(unsigned int id);
    void OnDeviceDetected(int listenID, const char* deviceIP, int port, int state);

  private:
    void OnImplComLoaded();

    ComponentContext context_{};
    HostBindings bindings_{context_};
    Foundation::CSharedPtr<Partsdeck::IDeviceDetectorSet> detectorSet_;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CDeviceDetectorMgr);
