#pragma once
// PTZ locate of every window at once, for the one product model whose page asks for it: on that
// model "ActivePTZLocate" is registered a level above the selected-window form and replaces it.
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPTZLocateSet.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CMultiPtzLocate {
  public:
    static constexpr const char* kModel = "QX7R";

    explicit CMultiPtzLocate(const ComponentContext* context);
    CMultiPtzLocate(const CMultiPtzLocate&) = delete;
    CMultiPtzLocate& operator=(const CMultiPtzLocate&) = delete;
    ~CMultiPtzLocate();

    // Page method "ActivePTZLocate" (level 1).
    bool ActivePTZLocate(bool enable);

  private:
    void OnImplComLoaded();
    void OnPluginInitialized();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPTZLocateSet> locate_;
    bool registered_ = false;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CMultiPtzLocate);
