#pragma once
// One event subscription of a device: the SDK's attach handle, the key the caller chose ("SID" or
// "proc" of the attach request) and the consumer that receives the notifications.
#include <cstdint>

#include "interfaces/IRemoteDeviceMgrSet.h"

namespace Devlink {

struct DeviceSubscription {
    int32_t attachHandle;
    uint32_t key;
    Partsdeck::IRemoteDeviceMgrSet::NotificationHandler consumer;
};

}  // namespace Devlink
