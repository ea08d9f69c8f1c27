#pragma once
// PTZ locate: a rectangle dragged over a live window aims the camera there. One rectangle selector
// per player, switched on and off for the selected window ("ActivePTZLocate") or through
// Partsdeck::IPTZLocateSet; a finished drag becomes the page event "PTZLocate" on the 0..8191 grid
// of the window, unless another handler was installed before the selector was made.
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IEventConcurrencyMgrSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPTZLocateSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/ptz/CRectAreaSelOP.h"

namespace Avcore {

class CPTZLocate {
  public:
    using LocateHandler = Partsdeck::IPTZLocateSet::LocateHandler;

    explicit CPTZLocate(const ComponentContext* context);
    CPTZLocate(const CPTZLocate&) = delete;
    CPTZLocate& operator=(const CPTZLocate&) = delete;
    ~CPTZLocate();

    // Page method "ActivePTZLocate": the selected window.
    bool ActivePTZLocate(bool enable);

    // Slots of Partsdeck::IPTZLocateSet.
    bool ActivatePTZLocate(int windowId, bool enable);
    bool SetPTZLocateParams(const LocateHandler* handler);

    // The selector of a player, null when none was made (for tests and diagnostics).
    CRectAreaSelOP* SelectorOf(int playerId) const;

  private:
    void OnLocalFuncOPExit();
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    bool OnPlayerStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    void OnLocateDone(IRectAreaSelOP* selector, const float* start, const float* end, WinEventArgs* event);
    int ActivePlayerOf(int windowId) const;

    std::map<int, std::unique_ptr<CRectAreaSelOP>> selectors_;
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    LocateHandler locateHandler_;
    Foundation::CSharedPtr<Partsdeck::IEventConcurrencyMgrSet> concurrency_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CPTZLocate);
