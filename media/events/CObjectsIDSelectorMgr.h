/*
 * Owns the selectors in a map keyed by node and lends them out as raw pointers, which hold until
 * the exit signal or destruction clears the map.
 */
#pragma once
// One object picker per window (node index), switched on and off for the window's active player.
// Component thread only.
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/events/CObjectsIDSelector.h"

namespace Avcore {

class CObjectsIDSelectorMgr {
  public:
    explicit CObjectsIDSelectorMgr(const ComponentContext* context);
    CObjectsIDSelectorMgr(const CObjectsIDSelectorMgr&) = delete;
    CObjectsIDSelectorMgr& operator=(const CObjectsIDSelectorMgr&) = delete;
    ~CObjectsIDSelectorMgr();

    // False when the node has no active player. Otherwise the selector restarts, dropping what was
    // selected before.
    bool EnableSelection(int node, const CObjectsIDSelector::ChangedHandler& onChanged);
    bool DisableSelection(int node);
    // Null for a node not enabled since the last clearing.
    CObjectsIDSelector* SelectorOf(int node);

  private:
    void OnImplComLoaded();
    void OnCommonComExit();

    ComponentContext context_{};
    std::map<int, std::unique_ptr<CObjectsIDSelector>> selectors_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    // Declared after the context because its initializer uses it.
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CObjectsIDSelectorMgr);
