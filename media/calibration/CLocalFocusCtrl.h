#pragma once
// Local focus: a rectangle dragged over a video window is reported, on the 0..8191 grid, as
// "SelectLocolFocusRegion" through the message forwarding (to a receiver of that name, else the
// page). Also serves the AV-operation slot that switches it on the selected window. One rectangle
// selector per window, made on first use; all on the component thread.
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMessageForwardingSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/ptz/CRectAreaSelOP.h"

namespace Avcore {

class CLocalFocusCtrl {
  public:
    explicit CLocalFocusCtrl(const ComponentContext* context);
    CLocalFocusCtrl(const CLocalFocusCtrl&) = delete;
    CLocalFocusCtrl& operator=(const CLocalFocusCtrl&) = delete;
    ~CLocalFocusCtrl();

    // Page method "ActiveLocalFocus": the selected window, or the window of a view.
    bool ActiveLocalFocus(bool enable);
    bool ActiveLocalFocusOfView(int viewIndex, bool enable);

    CRectAreaSelOP* SelectorOf(int node) const;

  private:
    bool SwitchNode(int node, bool enable);
    void OnImplComLoaded();
    void OnInterfaceInstantiation();
    void OnLocalFuncOPExit();
    void OnRectangle(IRectAreaSelOP* selector, const float* start, const float* end, WinEventArgs* event);

    std::map<int, std::unique_ptr<CRectAreaSelOP>> selectors_;
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IMessageForwardingSet> forwarding_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CLocalFocusCtrl);
