#pragma once
// Page events by name: to the class registered as the name's receiver, else to the page.
#include <map>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/TypeName.h"
#include "interfaces/IMessageForwardingSet.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CMessageForwardingMgr {
  public:
    using Receiver = Partsdeck::IMessageForwardingSet::Receiver;

    explicit CMessageForwardingMgr(const ComponentContext* context);
    CMessageForwardingMgr(const CMessageForwardingMgr&) = delete;
    CMessageForwardingMgr& operator=(const CMessageForwardingMgr&) = delete;

    bool ForwardMessage(const char* name, const char* text);
    bool AddMessageReceiver(const char* name, const Receiver* receiver);

  private:
    void OnInterfaceInstantiation();

    ComponentContext context_{};
    HostBindings bindings_{context_};
    std::map<std::string, Receiver> receivers_;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CMessageForwardingMgr);
