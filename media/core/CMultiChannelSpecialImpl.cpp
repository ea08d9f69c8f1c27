/*
 * Supplies the file-name functions of ICustomerInfoSet, gathering what a name needs from the
 * device and player services and leaving the formatting to FileNameMaker. The plain form combines
 * device text and channel; the channel form first looks at the product field and may choose a
 * different layout. A missing service yields a default value instead of a failure.
 */
#include "media/core/CMultiChannelSpecialImpl.h"

#include <cstring>

#include "framework/ComponentHelpers.h"
#include "media/core/FileNameMaker.h"

namespace Avcore {

CMultiChannelSpecialImpl::CMultiChannelSpecialImpl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CMultiChannelSpecialImpl::OnImplComLoaded));
    bindings_.Connect("PluginInitializedSignal",
                      fastdelegate::FastDelegate0<>(this, &CMultiChannelSpecialImpl::OnPluginInitialized));
}

void CMultiChannelSpecialImpl::OnImplComLoaded() {
    playerManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    customerInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
}

void CMultiChannelSpecialImpl::OnPluginInitialized() {
    // Queried afresh instead of through customerInfo_, so the binding does not depend on
    // OnImplComLoaded having run first.
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    if (!set) {
        return;
    }
    set->MakeFileName.bind(this, &CMultiChannelSpecialImpl::MakeFileName);
    set->MakeChannelFileName.bind(this, &CMultiChannelSpecialImpl::MakeChannelFileName);
}

std::string CMultiChannelSpecialImpl::DeviceText(int deviceID) {
    // Without a device lookup the name is built with an empty device text.
    if (!deviceManager_ || deviceManager_->GetDeviceAddress.empty()) {
        return "";
    }
    return DeviceTextForFileName(deviceManager_->GetDeviceAddress(deviceID));
}

int CMultiChannelSpecialImpl::ChannelOfPlayer(int playerKey) {
    const int channel = !playerManager_ || playerManager_->GetPlayChannel.empty()
                            ? 0
                            : playerManager_->GetPlayChannel(playerKey);
    // Shifts the player's channel up by one for the name: channel 0 becomes 1, and so does the
    // default when no player service answers.
    return channel + 1;
}

std::string CMultiChannelSpecialImpl::MakeFileName(int deviceID, int channel, const FileNameTime* time,
                                                   const char* extension) {
    // The argument named channel is used as a player key: if the player under key 5 shows channel
    // 2, the name carries 3.
    return ChannelFileName(DeviceText(deviceID), ChannelOfPlayer(channel), time, extension);
}

std::string CMultiChannelSpecialImpl::MakeChannelFileName(int deviceID, int windowIndex,
                                                          const FileNameTime* time, const char* extension) {
    const char* field =
        !customerInfo_ || customerInfo_->GetProductField.empty() ? nullptr : customerInfo_->GetProductField();
    // The match is exact and case-sensitive; a null or different field falls through to the plain
    // form. The special layout takes the stream type, 0 when it cannot be asked, and leaves out
    // the device text.
    if (field != nullptr && std::strcmp(field, "ZORA") == 0) {
        const int streamType = !playerManager_ || playerManager_->GetPlayStreamType.empty()
                                   ? 0
                                   : playerManager_->GetPlayStreamType(windowIndex);
        return ZoraFileName(ChannelOfPlayer(windowIndex), streamType, time, extension);
    }
    return MakeFileName(deviceID, windowIndex, time, extension);
}

}  // namespace Avcore
