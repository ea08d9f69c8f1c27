#pragma once
// The device a page call names: deviceID while the page's device client knows it (a device not
// logged in has no address), 0 otherwise; 0 names the latest login.
#include "interfaces/IDeviceManagerSet.h"

namespace Avcore {

inline int NamedOrLatestDevice(const Partsdeck::IDeviceManagerSet* devices, int deviceID) {
    if (devices == nullptr) {
        return 0;
    }
    if (deviceID == 0) {
        return devices->GetLastLoginResult.empty() ? 0 : devices->GetLastLoginResult();
    }
    const char* address = devices->GetDeviceAddress.empty() ? nullptr : devices->GetDeviceAddress(deviceID);
    return address != nullptr && address[0] != '\0' ? deviceID : 0;
}

}  // namespace Avcore
