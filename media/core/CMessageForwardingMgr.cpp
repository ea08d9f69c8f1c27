/*
 * Routes a text by name to the receiver registered for it, or to the page when there is none. Both
 * methods are reached through IMessageForwardingSet once the instantiation signal has bound them.
 */
#include "media/core/CMessageForwardingMgr.h"

#include "framework/ComponentHelpers.h"

namespace Avcore {

CMessageForwardingMgr::CMessageForwardingMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &CMessageForwardingMgr::OnInterfaceInstantiation));
}

void CMessageForwardingMgr::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IMessageForwardingSet>(&context_, "");
    if (!set) {
        return;
    }
    set->ForwardMessage.bind(this, &CMessageForwardingMgr::ForwardMessage);
    set->AddMessageReceiver.bind(this, &CMessageForwardingMgr::AddMessageReceiver);
}

bool CMessageForwardingMgr::ForwardMessage(const char* name, const char* text) {
    if (name == nullptr || text == nullptr) {
        return false;
    }
    auto found = receivers_.find(name);
    if (found != receivers_.end() && !found->second.empty()) {
        return found->second(name, text);
    }
    if (!context_.SendPageText.empty()) {
        context_.SendPageText(text);
    }
    // False means that no receiver handled the text; it may still have gone to the page.
    return false;
}

bool CMessageForwardingMgr::AddMessageReceiver(const char* name, const Receiver* receiver) {
    // The first registration of a name stays. A null receiver also occupies the name: later
    // attempts return false, while its messages go on to the page.
    if (name == nullptr || receivers_.count(name) != 0) {
        return false;
    }
    receivers_.emplace(name, receiver == nullptr ? Receiver() : *receiver);
    return true;
}

}  // namespace Avcore
