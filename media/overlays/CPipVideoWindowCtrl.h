#pragma once
// Dragging of the inset windows of the picture-in-picture layout: the display says which windows are
// insets; each gets a drag operator in its window's event handlers while it is one.
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPipWinCtrlSet.h"
#include "media/core/HostBindings.h"
#include "media/overlays/CPipVideoWindowOP.h"

namespace Avcore {

class CPipVideoWindowCtrl {
  public:
    explicit CPipVideoWindowCtrl(const ComponentContext* context);
    CPipVideoWindowCtrl(const CPipVideoWindowCtrl&) = delete;
    CPipVideoWindowCtrl& operator=(const CPipVideoWindowCtrl&) = delete;
    ~CPipVideoWindowCtrl();

    // The display's handler: (window, is an inset) -> whether the handler table took the change.
    bool SetPipWindowDraggable(int windowId, bool enable);

    CPipVideoWindowOP* OperatorOf(int windowId) const;

  private:
    void OnImplComLoaded();
    void OnPluginInitialized();
    void OnLocalFuncExit();

    ComponentContext context_{};
    std::map<int, std::unique_ptr<CPipVideoWindowOP>> operators_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPipWinCtrlSet> pip_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CPipVideoWindowCtrl);
