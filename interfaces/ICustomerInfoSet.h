#pragma once
// Facts the page gives about the current use: product, protocol, folders, rights, device settings.
// Registered empty under the object name "".

#include <string>

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/types/FileNameTime.h"

namespace Partsdeck {

struct ICustomerInfoSet {
    // 0
    fastdelegate::FastDelegate0<const char*> GetProductType;
    // 1
    fastdelegate::FastDelegate0<const char*> GetProductModel;
    // 2
    fastdelegate::FastDelegate0<const char*> GetOEM;
    // 3
    fastdelegate::FastDelegate0<const char*> GetWebType;
    // 4
    fastdelegate::FastDelegate1<const char*, bool> SetNetProtocolType;
    // 5: "Protocol3" until the page sets one
    fastdelegate::FastDelegate0<const char*> GetNetProtocolType;
    // 6: (index) -> key, "" outside 0..7
    fastdelegate::FastDelegate1<int, const char*> GetStoragePathKey;
    // 7: (path key)
    fastdelegate::FastDelegate1<const char*, const char*> GetStoragePath;
    // 8: (path key, path)
    fastdelegate::FastDelegate2<const char*, const char*, bool> SetStoragePath;
    // 9: (device ID, 0 the latest login; secure port) -> whether the device's streams go over TLS; the
    // port set to its secure port. The device's own "SetDeviceConfig" settings, else the page's.
    fastdelegate::FastDelegate2<int, int*, bool> GetDeviceSecureStream;
    // 10: (device ID, right)
    fastdelegate::FastDelegate2<int, const char*, bool> HasDeviceAuthority;
    // 11: (device ID, player key, time, extension)
    fastdelegate::FastDelegate4<int, int, const FileNameTime*, const char*, std::string> MakeFileName;
    // 12: (device ID, player key, time, extension)
    fastdelegate::FastDelegate4<int, int, const FileNameTime*, const char*, std::string> MakeChannelFileName;
    // 13
    fastdelegate::FastDelegate1<const char*, bool> HasStoragePath;
    // 14
    fastdelegate::FastDelegate2<int, const int&, bool> SetHandleValue;
    // 15: 1 when absent
    fastdelegate::FastDelegate1<int, int> GetHandleValue;
    // 16: (window index, frame)
    fastdelegate::FastDelegate2<int, int, bool> SetChosenFrame;
    // 17: left empty
    fastdelegate::FastDelegate0<> Slot17;
    // 18: (device ID, channel, attribute)
    fastdelegate::FastDelegate3<int, int, int, bool> SetChannelAttribute;
    // 19: (device ID, channel) -> 1 when none
    fastdelegate::FastDelegate2<int, int, int> GetChannelAttribute;
    // 20
    fastdelegate::FastDelegate0<bool> HasChannelAttributes;
    // 21
    fastdelegate::FastDelegate0<const char*> GetCustomerInfo;
    // 22: of the latest login, as slot 9
    fastdelegate::FastDelegate0<bool> IsSecureStream;
    // 23: of the latest login, as slot 9
    fastdelegate::FastDelegate0<int> GetSecurePort;
    // 24
    fastdelegate::FastDelegate1<const char*, bool> HasIvsClass;
    // 25
    fastdelegate::FastDelegate0<const char*> GetUserDirectory;
    // 26
    fastdelegate::FastDelegate0<bool> IsKmsEncrypted;
    // 27
    fastdelegate::FastDelegate0<int> GetAudioChannelCount;
    // 28
    fastdelegate::FastDelegate0<const char*> GetRtspType;
    // 29
    fastdelegate::FastDelegate0<const char*> GetRtspSalt;
    // 30
    fastdelegate::FastDelegate0<bool> GetHttpsEnable;
    // 31
    fastdelegate::FastDelegate0<bool> GetTunnelEnable;
    // 32: (mac of 18 bytes, address of 16 bytes)
    fastdelegate::FastDelegate2<char*, char*, bool> GetLocalAdapterAddress;
    // 33
    fastdelegate::FastDelegate0<int> GetTlsType;
    // 34
    fastdelegate::FastDelegate0<const char*> GetProductField;
};
static_assert(sizeof(ICustomerInfoSet) == 35 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::ICustomerInfoSet);
