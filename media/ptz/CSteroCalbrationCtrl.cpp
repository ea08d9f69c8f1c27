#include "media/ptz/CSteroCalbrationCtrl.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace Avcore {

CSteroCalbrationCtrl::CSteroCalbrationCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using Handler = fastdelegate::FastDelegate0<>;
    bindings_.Connect("ImplComLoaded", Handler(this, &CSteroCalbrationCtrl::OnImplComLoaded));
    bindings_.Connect("localFuncOPExitSignal", Handler(this, &CSteroCalbrationCtrl::OnLocalFuncOPExit));
    RegisterMethods();
}

CSteroCalbrationCtrl::~CSteroCalbrationCtrl() {
    bindings_.Release();
    operators_.clear();
}

void CSteroCalbrationCtrl::RegisterMethods() {
    using C = CSteroCalbrationCtrl;
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "SetCalbrationNumType": starts placing Num stereo-calibration points of Type by mouse on the selected window (below 1 stops placing); each change sent as "SteroCalibrationData"; true.
    add("SetCalbrationNumType", MakeComMethod(this, &C::SetCalbrationNumType, "Num", "Type"));
    // Page method "SetCalbrationConfig": shows the points of Config (a JSON list on the 8192 grid) on the selected window; false for an empty text.
    add("SetCalbrationConfig", MakeComMethod(this, &C::SetCalbrationConfig, "Config"));
    // Page method "ClearAllCalbrarionConfig": removes the calibration points of the selected window; true.
    add("ClearAllCalbrarionConfig", MakeComMethod(this, &C::ClearAllCalbrarionConfig));
    // Page method "EnableCheckCalibrate": check mode on (bEnable): a click places the check point, sent as "checkCalibrate"; true.
    add("EnableCheckCalibrate", MakeComMethod(this, &C::EnableCheckCalibrate, "bEnable"));
    // Page method "SetCheckCalibrateResult": the device's answer to the check shown beside the check point; true.
    add("SetCheckCalibrateResult", MakeComMethod(this, &C::SetCheckCalibrateResult, "result"));
    // Page method "DiseableCalbration": the calibration tool of the selected window on (bEnable) or off; true.
    add("DiseableCalbration", MakeComMethod(this, &C::DiseableCalbration, "bEnable"));
}

void CSteroCalbrationCtrl::OnImplComLoaded() {
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    forwarding_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMessageForwardingSet>(&context_, "");
    translation_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
}

void CSteroCalbrationCtrl::OnLocalFuncOPExit() {
    // The display and the players go before this object: nothing of theirs may call in later.
    for (auto& entry : operators_) {
        entry.second->Detach();
    }
}

int CSteroCalbrationCtrl::SelectedWindow() const {
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
}

int CSteroCalbrationCtrl::SelectedPlayer() const {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(SelectedWindow()) : 0;
}

CSteroCalbrationOP* CSteroCalbrationCtrl::OperatorOf(int playerId) const {
    auto found = operators_.find(playerId);
    return found == operators_.end() ? nullptr : found->second.get();
}

CSteroCalbrationOP* CSteroCalbrationCtrl::Selected(bool create) {
    const int player = SelectedPlayer();
    CSteroCalbrationOP* found = OperatorOf(player);
    if (found != nullptr || !create) {
        return found;
    }
    HWND window = display_ && !display_->GetSelectedWindowHandle.empty() ? display_->GetSelectedWindowHandle()
                                                                         : nullptr;
    auto made = std::make_unique<CSteroCalbrationOP>(SelectedWindow(), window, player, &context_);
    CSteroCalbrationOP* op = made.get();
    operators_[player] = std::move(made);
    return op;
}

bool CSteroCalbrationCtrl::SetCalbrationNumType(int num, int type) {
    return Selected(true)->SetNumType(num, type);
}

bool CSteroCalbrationCtrl::SetCalbrationConfig(const char* config) {
    if (config == nullptr || config[0] == '\0') {
        return false;
    }
    CSteroCalbrationOP* op = Selected(false);
    return op == nullptr || op->SetConfig(config);
}

bool CSteroCalbrationCtrl::ClearAllCalbrarionConfig() {
    CSteroCalbrationOP* op = Selected(false);
    return op == nullptr || op->ClearAll();
}

bool CSteroCalbrationCtrl::EnableCheckCalibrate(bool enable) {
    return Selected(true)->EnableCheck(enable);
}

bool CSteroCalbrationCtrl::SetCheckCalibrateResult(const char* result) {
    CSteroCalbrationOP* op = Selected(false);
    return op == nullptr || op->SetCheckResult(result);
}

bool CSteroCalbrationCtrl::DiseableCalbration(bool enable) {
    CSteroCalbrationOP* op = Selected(false);
    return op == nullptr || op->SetEnabled(enable);
}

}  // namespace Avcore
