/*
 * Once the plugin is initialised the product model is compared with kModel, and on a match the
 * page method is registered at level 1. A call to it then passes the page's switch on to the
 * locate component for each window the display lists. Other models get no method from this class.
 */
#include "media/calibration/CMultiPtzLocate.h"

#include <cstring>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace Avcore {

CMultiPtzLocate::CMultiPtzLocate(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CMultiPtzLocate;
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("PluginInitializedSignal", fastdelegate::FastDelegate0<>(this, &C::OnPluginInitialized));
}

CMultiPtzLocate::~CMultiPtzLocate() {
    bindings_.Release();
}

void CMultiPtzLocate::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    locate_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPTZLocateSet>(&context_, "");
}

void CMultiPtzLocate::OnPluginInitialized() {
    // The signal may come more than once; the method is registered a single time.
    if (registered_) {
        return;
    }
    auto customer = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    const char* model = customer && !customer->GetProductModel.empty() ? customer->GetProductModel() : nullptr;
    // An unknown model counts as another model, and the match is exact, including case.
    if (model == nullptr || std::strcmp(model, kModel) != 0) {
        return;
    }
    // The result is kept, so a registration that fails is tried again on the next signal.
    registered_ = bindings_.RegisterMethod("ActivePTZLocate", 1,
                                           Foundation::MakeComMethod(this, &CMultiPtzLocate::ActivePTZLocate, "enable"));
}

bool CMultiPtzLocate::ActivePTZLocate(bool enable) {
    const int count = display_ && !display_->GetNodeCount.empty() ? display_->GetNodeCount() : 0;
    for (int i = 0; i < count; ++i) {
        const int window = !display_->GetWindowId.empty() ? display_->GetWindowId(i, 0) : 0;
        if (locate_ && !locate_->ActivatePTZLocate.empty()) {
            locate_->ActivatePTZLocate(window, enable);
        }
    }
    return true;
}

}  // namespace Avcore
