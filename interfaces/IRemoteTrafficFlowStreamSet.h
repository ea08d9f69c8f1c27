#pragma once
// Traffic-flow statistics stream of a device (outside provider).
// Registered empty under the object names "", "Protocol2", "Protocol3".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IRemoteTrafficFlowStreamSet {
    // (JSON text, two words the consumer does not read)
    using FlowHandler = fastdelegate::FastDelegate3<const char*, int, int>;

    // 0: (login handle, channel, handler)
    fastdelegate::FastDelegate3<int, int, const FlowHandler*, bool> AttachTrafficFlow;
    // 1: (login handle)
    fastdelegate::FastDelegate1<int, bool> DetachTrafficFlow;
};
static_assert(sizeof(IRemoteTrafficFlowStreamSet) == 2 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IRemoteTrafficFlowStreamSet);
