#pragma once
// One event subscription of a device: the SDK's attach handle, the key the caller chose ("SID" or
// "proc" of the attach request) and the consumer that receives the notifications.
#include <cstdint>
#include <memory>

#include <json/json.h>

#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/NotificationRelay.h"

namespace Devlink {

struct DeviceSubscription {
    int32_t attachHandle;
    uint32_t key;
    Partsdeck::IRemoteDeviceMgrSet::NotificationHandler consumer;
    // What the consumer is bound to, when the subscription keeps it (a subscription made on a worker).
    std::shared_ptr<Partsdeck::NotificationRelay> relay;
    // The channels its request's filter names (a null value: none), so that a detach of some
    // channels of one kind ends that subscription and not another channel's of the same kind.
    Json::Value channels;
};

}  // namespace Devlink
