#pragma once
// What a host (bus plugin, page host control) owns for its components: the signal registry, the
// interface registry and the page-call dispatcher with its method registry, and the context slots
// bound to them (0 to 7, 9 through the module manager, 12). The host fills the others (8, 10, 11, 13).
#include "framework/CPageCallDispatcher.h"
#include "framework/ComponentContext.h"
#include "framework/InterfaceRegistry.h"
#include "framework/SignalRegistry.h"

class ModuleManager;

namespace Foundation {

class CHostRegistries {
  public:
    // `send` receives replies and error replies (the host's SendPageText or reply sink).
    explicit CHostRegistries(CPageCallDispatcher::TextSink send = {},
                             CPageCallDispatcher::Options options = CPageCallDispatcher::Options());
    CHostRegistries(const CHostRegistries&) = delete;
    CHostRegistries& operator=(const CHostRegistries&) = delete;

    // Binds slots 0-7, 9 and 12 of the context; the resolver of `modules` (the process's manager by
    // default) goes to slot 9.
    void FillContext(ComponentContext& context, ModuleManager* modules = nullptr);

    SignalRegistry& Signals() { return signals_; }
    InterfaceRegistry& Interfaces() { return interfaces_; }
    CPageCallDispatcher& Dispatcher() { return dispatcher_; }

    // Teardown steps of an uninitialization: methods first, then the registered objects.
    void ClearMethods() { dispatcher_.ClearMethods(); }
    void ClearInterfaces() { interfaces_.Clear(); }

  private:
    SignalRegistry signals_;
    InterfaceRegistry interfaces_;
    CPageCallDispatcher dispatcher_;
};

}  // namespace Foundation
