#pragma once
// Manual locate: a rectangle dragged (or a point clicked) over any window whose channel allows it
// becomes the page event "ManualLocate" on the 0..8191 grid, with the drag's direction. One
// rectangle selector per player, made on first use and kept; all on the component thread.
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/ptz/CRectAreaSelOP.h"

namespace Avcore {

class CManualLocateCtrl {
  public:
    explicit CManualLocateCtrl(const ComponentContext* context);
    CManualLocateCtrl(const CManualLocateCtrl&) = delete;
    CManualLocateCtrl& operator=(const CManualLocateCtrl&) = delete;
    ~CManualLocateCtrl();

    // Page method "EnableManualLocate".
    bool EnableManualLocate(bool enable);

    // The selector of a player, null when none was made (for tests and diagnostics).
    CRectAreaSelOP* SelectorOf(int playerId) const;
    size_t SelectorCount() const { return selectors_.size(); }

  private:
    void OnImplComLoaded();
    void OnLocalFuncOPExit();
    void SwitchWindow(int window, bool enable);
    bool OnPlayerStatus(int window, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    void OnSelectionDone(IRectAreaSelOP* selector, const float* start, const float* end, WinEventArgs* event);
    int ActivePlayer(int window) const;
    int ChannelOf(int playerId) const;
    int PlayerOf(const IRectAreaSelOP* selector) const;

    std::map<int, std::unique_ptr<CRectAreaSelOP>> selectors_;
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CManualLocateCtrl);
