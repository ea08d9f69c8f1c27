#pragma once
// Messages by name: to a registered receiver, else to the page.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IMessageForwardingSet {
    using Receiver = fastdelegate::FastDelegate2<const char*, const char*, bool>;  // (name, text)

    // 0: (name, text)
    fastdelegate::FastDelegate2<const char*, const char*, bool> ForwardMessage;
    // 1: (name, receiver); first registration stays
    fastdelegate::FastDelegate2<const char*, const Receiver*, bool> AddMessageReceiver;
};
static_assert(sizeof(IMessageForwardingSet) == 2 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IMessageForwardingSet);
