/*
 * Keeps one drag operator per inset window and adds it to or removes it from the display's event
 * handlers as windows become insets or stop being so. Host signals drive the set-up: ImplComLoaded
 * fetches the interfaces, and PluginInitializedSignal then connects SetPipWindowDraggable to the
 * inset changes. The operators are owned here while the display is given plain pointers, so they
 * must be unregistered before they are destroyed.
 */
#include "media/overlays/CPipVideoWindowCtrl.h"

#include "framework/ComponentHelpers.h"
#include "media/core/WinEventKey.h"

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
    // The order matters: signals are cut off first, then the handlers are unregistered while their
    // operators still exist, and last the operators are freed.
    bindings_.Release();
    OnLocalFuncExit();
    operators_.clear();
}

void CPipVideoWindowCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    pip_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPipWinCtrlSet>(&context_, "");
}

void CPipVideoWindowCtrl::OnPluginInitialized() {
    // Depends on OnImplComLoaded having run, since pip_ is null until then and nothing would be
    // connected.
    if (pip_ && !pip_->ConnectPipChange.empty()) {
        pip_->ConnectPipChange(
            Partsdeck::IPipWinCtrlSet::PipChangeHandler(this, &CPipVideoWindowCtrl::SetPipWindowDraggable));
    }
}

void CPipVideoWindowCtrl::OnLocalFuncExit() {
    if (!display_ || display_->UnregisterWinEventHandler.empty()) {
        return;
    }
    // The operators stay in the map, so the destructor can go through them again after an exit
    // signal.
    for (auto& [windowId, op] : operators_) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), windowId), op.get());
    }
}

CPipVideoWindowOP* CPipVideoWindowCtrl::OperatorOf(int windowId) const {
    auto found = operators_.find(windowId);
    return found == operators_.end() ? nullptr : found->second.get();
}

// The display's event table knows the inset by its event key; the operator keeps its window id
// for the display's rectangle, mapping and placing slots.
bool CPipVideoWindowCtrl::SetPipWindowDraggable(int windowId, bool enable) {
    // The operator is made on the first call for a window, whether enabling or disabling, and kept
    // afterwards. Registering and unregistering therefore pass the same pointer each time.
    std::unique_ptr<CPipVideoWindowOP>& op = operators_[windowId];
    if (!op) {
        op = std::make_unique<CPipVideoWindowOP>(&context_, windowId);
    }
    if (!display_) {
        return false;
    }
    const int key = WinEventKeyOf(display_.get(), windowId);
    if (enable) {
        return !display_->RegisterWinEventHandler.empty() && display_->RegisterWinEventHandler(key, op.get());
    }
    return !display_->UnregisterWinEventHandler.empty() && display_->UnregisterWinEventHandler(key, op.get());
}

}  // namespace Avcore
