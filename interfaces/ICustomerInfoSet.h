#pragma once
// Facts the page gives about the current use: product, protocol, folders, rights, device settings.
// Registered empty under the object name "".

#include <string>

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/types/FileNameTime.h"

namespace Partsdeck {

struct ICustomerInfoSet {
    fastdelegate::FastDelegate0<const char*> GetProductType;            // 0
    fastdelegate::FastDelegate0<const char*> GetProductModel;           // 1
    fastdelegate::FastDelegate0<const char*> GetOEM;                    // 2
    fastdelegate::FastDelegate0<const char*> GetWebType;                // 3
    fastdelegate::FastDelegate1<const char*, bool> SetNetProtocolType;  // 4
    fastdelegate::FastDelegate0<const char*> GetNetProtocolType;  // 5: "Protocol3" until the page sets one
    fastdelegate::FastDelegate1<int, const char*> GetStoragePathKey;  // 6: (index) -> key, "" outside 0..7
    fastdelegate::FastDelegate1<const char*, const char*> GetStoragePath;        // 7: (path key)
    fastdelegate::FastDelegate2<const char*, const char*, bool> SetStoragePath;  // 8: (path key, path)
    fastdelegate::FastDelegate0<> Slot9;                                         // 9: left empty
    fastdelegate::FastDelegate2<int, const char*, bool> HasDeviceAuthority;      // 10: (device ID, right)
    fastdelegate::FastDelegate4<int, int, const FileNameTime*, const char*, std::string>
        MakeFileName;  // 11: (device ID, player key, time, extension)
    fastdelegate::FastDelegate4<int, int, const FileNameTime*, const char*, std::string>
        MakeChannelFileName;  // 12: (device ID, player key, time, extension)
    fastdelegate::FastDelegate1<const char*, bool> HasStoragePath;      // 13
    fastdelegate::FastDelegate2<int, const int&, bool> SetHandleValue;  // 14
    fastdelegate::FastDelegate1<int, int> GetHandleValue;               // 15: 1 when absent
    fastdelegate::FastDelegate2<int, int, bool> SetChosenFrame;         // 16: (window index, frame)
    fastdelegate::FastDelegate0<> Slot17;                               // 17: left empty
    fastdelegate::FastDelegate3<int, int, int, bool>
        SetChannelAttribute;  // 18: (device ID, channel, attribute)
    fastdelegate::FastDelegate2<int, int, int>
        GetChannelAttribute;                                     // 19: (device ID, channel) -> 1 when none
    fastdelegate::FastDelegate0<bool> HasChannelAttributes;      // 20
    fastdelegate::FastDelegate0<const char*> GetCustomerInfo;    // 21
    fastdelegate::FastDelegate0<bool> IsSecureStream;            // 22
    fastdelegate::FastDelegate0<int> GetSecurePort;              // 23
    fastdelegate::FastDelegate1<const char*, bool> HasIvsClass;  // 24
    fastdelegate::FastDelegate0<const char*> GetUserDirectory;   // 25
    fastdelegate::FastDelegate0<bool> IsKmsEncrypted;            // 26
    fastdelegate::FastDelegate0<int> GetAudioChannelCount;       // 27
    fastdelegate::FastDelegate0<const char*> GetRtspType;        // 28
    fastdelegate::FastDelegate0<const char*> GetRtspSalt;        // 29
    fastdelegate::FastDelegate0<bool> GetHttpsEnable;            // 30
    fastdelegate::FastDelegate0<bool> GetTunnelEnable;           // 31
    fastdelegate::FastDelegate2<char*, char*, bool>
        GetLocalAdapterAddress;                                // 32: (mac of 18 bytes, address of 16 bytes)
    fastdelegate::FastDelegate0<int> GetTlsType;               // 33
    fastdelegate::FastDelegate0<const char*> GetProductField;  // 34
};
static_assert(sizeof(ICustomerInfoSet) == 35 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::ICustomerInfoSet);
