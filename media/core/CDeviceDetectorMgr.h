#pragma once
// Listening for devices that register themselves with this client; each one that connects or
// goes is told to the page as "DetectedDeviceInfo" (from the device client's thread). A page's start
// goes to the device client's worker and answers later; the page's going while it waits stops the
// server when it comes.
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceDetectorSet.h"
#include "media/core/HostBindings.h"
#include "media/core/PendingAnswers.h"

namespace Avcore {

class CDeviceDetectorMgr {
  public:
    explicit CDeviceDetectorMgr(const ComponentContext* context);
    CDeviceDetectorMgr(const CDeviceDetectorMgr&) = delete;
    CDeviceDetectorMgr& operator=(const CDeviceDetectorMgr&) = delete;

    unsigned int StartDevciceDetection(const char* svrIP, int port);
    void StartDevciceDetectionLater(const char* svrIP, int port, int id);
    bool StopDeviceDetection(unsigned int id);
    void OnDeviceDetected(int listenID, const char* deviceIP, int port, int state);

  private:
    void OnImplComLoaded();

    ComponentContext context_{};
    HostBindings bindings_{context_};
    Foundation::CSharedPtr<Partsdeck::IDeviceDetectorSet> detectorSet_;
    PendingAnswers starting_;  // the starts on their way
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CDeviceDetectorMgr);
