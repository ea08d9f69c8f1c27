/*
 * Declares the registry that maps a window key and group name to the handlers sharing events
 * there, together with the calls that fill it and pass events through it.
 */
#pragma once
// Window-event handlers of one group on one window share the events one of them receives.
// Component thread only.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/TypeName.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/HostBindings.h"
#include "media/core/IWinEventHandler.h"

namespace Avcore {

class CEventConcurrencyMgr {
  public:
    explicit CEventConcurrencyMgr(const ComponentContext* context);
    CEventConcurrencyMgr(const CEventConcurrencyMgr&) = delete;
    CEventConcurrencyMgr& operator=(const CEventConcurrencyMgr&) = delete;

    bool Attach(int windowKey, const char* group, Foundation::IWinEventHandler* handler);
    bool Detach(int windowKey, const char* group, Foundation::IWinEventHandler* handler);
    // The sender need not be attached itself; it only names the handler to leave out.
    void Dispatch(int windowKey, const char* group, Foundation::IWinEventHandler* sender, WinEventArgs* event,
                  int value1, int value2);

  private:
    void OnImplComLoaded();

    // Must stay declared before bindings_, which is initialized from it.
    ComponentContext context_{};
    HostBindings bindings_{context_};
    // The group name is copied into the key, but the handlers are not owned: each must be detached
    // before it is destroyed.
    std::map<std::pair<int32_t, std::string>, std::vector<Foundation::IWinEventHandler*>> handlerGroups_;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CEventConcurrencyMgr);
