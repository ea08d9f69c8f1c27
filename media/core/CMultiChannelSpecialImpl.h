#pragma once
// Once the page has finished its set-up, every file name derived from a device and a window
// carries the channel number: slots 11 and 12 of the customer facts are taken over.
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CMultiChannelSpecialImpl {
  public:
    explicit CMultiChannelSpecialImpl(const ComponentContext* context);
    CMultiChannelSpecialImpl(const CMultiChannelSpecialImpl&) = delete;
    CMultiChannelSpecialImpl& operator=(const CMultiChannelSpecialImpl&) = delete;

    std::string MakeFileName(int deviceID, int channel, const FileNameTime* time, const char* extension);
    std::string MakeChannelFileName(int deviceID, int windowIndex, const FileNameTime* time,
                                    const char* extension);

  private:
    void OnImplComLoaded();
    void OnPluginInitialized();
    std::string DeviceText(int deviceID);
    int ChannelOfPlayer(int playerKey);

    ComponentContext context_{};
    HostBindings bindings_{context_};
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerManager_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CMultiChannelSpecialImpl);
