/*
 * Lets the page switch sensor overlays window by window. A page call turns the node index into a
 * window value through the display, finds or makes that window's overlay in overlays_ and passes
 * the switch on. The display interface is fetched on the ImplComLoaded signal; the exit signal and
 * the destructor both switch the overlays off and drop them.
 */
#include "media/overlays/CInfoOverLapCtrl.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace Avcore {

CInfoOverLapCtrl::CInfoOverLapCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CInfoOverLapCtrl::OnImplComLoaded));
    bindings_.Connect("commonComExitSignal",
                      fastdelegate::FastDelegate0<>(this, &CInfoOverLapCtrl::OnCommonComExit));
    // Page method "EnableInfoOverLap": the sensor markers a gateway reports drawn over window nodeIndex (enable) or not; true.
    bindings_.RegisterMethod(
        "EnableInfoOverLap", 0,
        Foundation::MakeComMethod(this, &CInfoOverLapCtrl::EnableInfoOverLap, "nodeIndex", "enable"));
}

CInfoOverLapCtrl::~CInfoOverLapCtrl() {
    bindings_.Release();
    OnCommonComExit();
}

void CInfoOverLapCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
}

void CInfoOverLapCtrl::OnCommonComExit() {
    for (auto& [window, overlay] : overlays_) {
        overlay->Enable(false);
    }
    overlays_.clear();
}

CInfoOverLap* CInfoOverLapCtrl::OverlayOf(int window) {
    auto found = overlays_.find(window);
    return found == overlays_.end() ? nullptr : found->second.get();
}

bool CInfoOverLapCtrl::EnableInfoOverLap(int nodeIndex, bool enable) {
    // Until the display is there, each index maps to window 0, so such calls share one overlay.
    const int window = display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(nodeIndex, 0) : 0;
    // operator[] adds an empty slot for a new window, filled below; even a first call with enable
    // false leaves an overlay behind.
    std::unique_ptr<CInfoOverLap>& overlay = overlays_[window];
    if (!overlay) {
        overlay = std::make_unique<CInfoOverLap>(&context_, window);
    }
    overlay->Enable(enable);
    return true;
}

}  // namespace Avcore
