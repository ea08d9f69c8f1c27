#include "media/overlays/CPipVideoWindowCtrl.h"

#include "framework/ComponentHelpers.h"

namespace Avcore {

CPipVideoWindowCtrl::CPipVideoWindowCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CPipVideoWindowCtrl;
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncExit));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("PluginInitializedSignal", fastdelegate::FastDelegate0<>(this, &C::OnPluginInitialized));
}

CPipVideoWindowCtrl::~CPipVideoWindowCtrl() {
    bindings_.Release();
    OnLocalFuncExit();
    operators_.clear();
}

void CPipVideoWindowCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    pip_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPipWinCtrlSet>(&context_, "");
}

void CPipVideoWindowCtrl::OnPluginInitialized() {
    if (pip_ && !pip_->ConnectPipChange.empty()) {
        pip_->ConnectPipChange(
            Partsdeck::IPipWinCtrlSet::PipChangeHandler(this, &CPipVideoWindowCtrl::SetPipWindowDraggable));
    }
}

void CPipVideoWindowCtrl::OnLocalFuncExit() {
    if (!display_ || display_->UnregisterWinEventHandler.empty()) {
        return;
    }
    for (auto& [node, op] : operators_) {
        display_->UnregisterWinEventHandler(node, op.get());
    }
}

CPipVideoWindowOP* CPipVideoWindowCtrl::OperatorOf(int nodeIndex) const {
    auto found = operators_.find(nodeIndex);
    return found == operators_.end() ? nullptr : found->second.get();
}

bool CPipVideoWindowCtrl::SetPipWindowDraggable(int nodeIndex, bool enable) {
    std::unique_ptr<CPipVideoWindowOP>& op = operators_[nodeIndex];
    if (!op) {
        op = std::make_unique<CPipVideoWindowOP>(&context_, nodeIndex);
    }
    if (!display_) {
        return false;
    }
    if (enable) {
        return !display_->RegisterWinEventHandler.empty() && display_->RegisterWinEventHandler(nodeIndex, op.get());
    }
    return !display_->UnregisterWinEventHandler.empty() && display_->UnregisterWinEventHandler(nodeIndex, op.get());
}

}  // namespace Avcore
