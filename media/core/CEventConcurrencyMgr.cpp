/*
 * Passes an event that one handler received to the other handlers of the same window key and
 * group. Handlers enter and leave a group through Attach and Detach, and Dispatch offers the event
 * to each one except its sender. The three are bound to the interface set when "ImplComLoaded"
 * fires.
 */
#include "media/core/CEventConcurrencyMgr.h"

#include <algorithm>

#include "framework/ComponentHelpers.h"
#include "interfaces/IEventConcurrencyMgrSet.h"
#include "media/core/WinEventDispatch.h"

namespace Avcore {

CEventConcurrencyMgr::CEventConcurrencyMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CEventConcurrencyMgr::OnImplComLoaded));
}

void CEventConcurrencyMgr::OnImplComLoaded() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IEventConcurrencyMgrSet>(&context_, "");
    if (!set) {
        return;
    }
    set->Attach.bind(this, &CEventConcurrencyMgr::Attach);
    set->Detach.bind(this, &CEventConcurrencyMgr::Detach);
    set->Dispatch.bind(this, &CEventConcurrencyMgr::Dispatch);
}

bool CEventConcurrencyMgr::Attach(int windowKey, const char* group, Foundation::IWinEventHandler* handler) {
    if (group == nullptr || handler == nullptr) {
        return false;
    }
    // Duplicates are kept: a handler attached twice is offered each event twice and needs two
    // Detach calls.
    handlerGroups_[{windowKey, group}].push_back(handler);
    return true;
}

bool CEventConcurrencyMgr::Detach(int windowKey, const char* group, Foundation::IWinEventHandler* handler) {
    if (group == nullptr || handler == nullptr) {
        return false;
    }
    auto entry = handlerGroups_.find({windowKey, group});
    if (entry == handlerGroups_.end()) {
        return false;
    }
    auto& handlers = entry->second;
    auto found = std::find(handlers.begin(), handlers.end(), handler);
    if (found == handlers.end()) {
        return false;
    }
    // Takes out the first match only. The group's entry stays in the map even when its list
    // becomes empty, and Dispatch then walks nothing.
    handlers.erase(found);
    return true;
}

void CEventConcurrencyMgr::Dispatch(int windowKey, const char* group, Foundation::IWinEventHandler* sender,
                                    WinEventArgs* event, int value1, int value2) {
    if (group == nullptr || sender == nullptr || event == nullptr) {
        return;
    }
    auto entry = handlerGroups_.find({windowKey, group});
    if (entry == handlerGroups_.end()) {
        return;
    }
    // A handler may attach or detach while it is offered the event: walk a copy.
    const std::vector<Foundation::IWinEventHandler*> handlers = entry->second;
    // A handler detached during this walk is still in the copy, so it must stay alive until
    // Dispatch returns; one attached meanwhile first hears the next event.
    for (Foundation::IWinEventHandler* handler : handlers) {
        if (handler == sender) {
            continue;
        }
        // The values go by address: what an accept writes into them reaches its own action
        // (value2) and the handlers after it.
        if (CallAcceptFor(*handler, *event, &value1, &value2)) {
            CallActionFor(*handler, *event, value2);
        }
    }
}

}  // namespace Avcore
