#include "fisheye/CFisheye.h"

#include <json/json.h>

#include <cstring>
#include <string>

#include "fisheye/CFisheyeMode.h"
#include "fisheye/CFisheyeModeFactory.h"
#include "fisheye/CFisheyeOpt.h"
#include "fisheye/ReelFisheye.h"
#include "framework/CClosureTask.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace Fisheye {

namespace {
using Status = Partsdeck::IPlayerMgrSet::PlayerStatus;
using SubState = Partsdeck::IPlayerMgrSet::PlayingSubState;
char kFisheyeName[] = "fisheye";
}  // namespace

CFisheye::CFisheye(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    if (!context_.RegisterSignal.empty()) {
        context_.RegisterSignal("FuncStatusChangedSignal", &statusSignal_);
    }
    Foundation::ConnectHostSignal(&context_, "ImplComLoaded",
                                  fastdelegate::FastDelegate0<>(this, &CFisheye::OnImplComLoaded));
    Foundation::ConnectHostSignal(&context_, "localFuncOPExitSignal",
                                  fastdelegate::FastDelegate0<>(this, &CFisheye::OnLocalFuncExit));
    RegisterMethods();
}

CFisheye::~CFisheye() {
    OnLocalFuncExit();
    Foundation::DisconnectHostSignal(&context_, "ImplComLoaded",
                                     fastdelegate::FastDelegate0<>(this, &CFisheye::OnImplComLoaded));
    Foundation::DisconnectHostSignal(&context_, "localFuncOPExitSignal",
                                     fastdelegate::FastDelegate0<>(this, &CFisheye::OnLocalFuncExit));
    if (!context_.UnregisterSignal.empty()) {
        context_.UnregisterSignal("FuncStatusChangedSignal", &statusSignal_);
    }
}

void CFisheye::RegisterMethods() {
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        if (context_.RegisterMethod.empty()) {
            delete method;
            return;
        }
        context_.RegisterMethod(name, 0, method);
    };
    // Page method "ControlFe": fisheye dewarping of the selected window's video on (enable) or off; false when it plays nothing.
    add("ControlFe", MakeComMethod(this, &CFisheye::ControlFe, "enable"));
    // Page method "SetFeInstallMode": how the selected window's fisheye camera is mounted (1 ceiling, 2 wall, 3 ground); true.
    add("SetFeInstallMode", MakeComMethod(this, &CFisheye::SetFeInstallMode, "mode"));
    // Page method "SetFeShowMode": the fisheye layout of the selected window by name (as "BkOriPlusFourEptz", "VRPano"); false for an unknown name or a window that plays nothing.
    add("SetFeShowMode", MakeComMethod(this, &CFisheye::SetFeShowMode, "mode"));
    // Page method "SetFisheyeParams": a camera-side layout mode by name with the place (nX, nY) and angles (hAngle, vAngle) of its window index; false for an unknown mode.
    add("SetFisheyeParams",
        MakeComMethod(this, &CFisheye::SetFisheyeParams, "mode", "index", "nX", "nY", "hAngle", "vAngle"));
}

void CFisheye::OnImplComLoaded() {
    displaySet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    playerSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    if (playerSet_ && !playerSet_->ConnectAllPlayerStatus.empty()) {
        playerSet_->ConnectAllPlayerStatus(Partsdeck::IPlayerMgrSet::StatusHandler(this, &CFisheye::OnPlayerStatus));
    }
}

// The windows go first (their modes leave the players), then what is known of the players. The
// information callbacks of the ports this component knows are taken back, so none comes later.
void CFisheye::OnLocalFuncExit() {
    windowOps_.clear();
    RestoreSnapshots();
    const ReelFisheye reel(context_);
    for (int port : infoPorts_) {
        reel.SetFishEyeInfoCallBack(port, nullptr, nullptr);
    }
    infoPorts_.clear();
    nodeInfo_.clear();
    lastInfo_.clear();
}

bool CFisheye::OnPlayerStatus(int node, int player, Status status, SubState) {
    if (status == Partsdeck::IPlayerMgrSet::PlayerPlaying) {
        lastInstallKind_ = -1;
        const int port = playerSet_ && !playerSet_->GetPlayPort.empty() ? playerSet_->GetPlayPort(player) : -1;
        lastInfo_.erase(port);  // a new stream reports its own
        if (ReelFisheye(context_).SetFishEyeInfoCallBack(port, &CFisheye::OnFishEyeInfo, this) != 0) {
            infoPorts_.insert(port);
        }
        return true;
    }
    if (status == Partsdeck::IPlayerMgrSet::PlayerClosed) {
        lastInstallKind_ = -1;
        // The window whose player closed, not whichever is selected.
        if (HasWindow(node)) {
            ControlFeOn(node, false);
        }
        if (!OriginalShown(node)) {
            FireStatus(node, false);
            SetOriginalShown(node, true);
        }
    }
    return true;
}

int CFisheye::SelectedNode() const {
    return displaySet_ && !displaySet_->GetSelectedWindowId.empty() ? displaySet_->GetSelectedWindowId() : 0;
}

int CFisheye::ActivePlayer(int node) const {
    return playerSet_ && !playerSet_->GetActivePlayer.empty() ? playerSet_->GetActivePlayer(node) : 0;
}

CFisheyeOpt& CFisheye::WindowOf(int node) {
    auto found = windowOps_.find(node);
    if (found == windowOps_.end()) {
        found = windowOps_.emplace(node, std::make_unique<CFisheyeOpt>(this, node)).first;
    }
    return *found->second;
}

bool CFisheye::OriginalShown(int node) const {
    const auto found = originalShown_.find(node);
    return found == originalShown_.end() || found->second;
}

void CFisheye::SetOriginalShown(int node, bool shown) {
    originalShown_[node] = shown;
}

bool CFisheye::ControlFe(bool enable) {
    if (!displaySet_) {
        return false;
    }
    return ControlFeOn(SelectedNode(), enable);
}

bool CFisheye::ControlFeOn(int node, bool enable) {
    if (!playerSet_) {
        return false;
    }
    return enable ? StartDewarping(node) : StopDewarping(node);
}

NodePlayInfo CFisheye::PlayInfoOf(int node, int player) const {
    const int port = !playerSet_->GetPlayPort.empty() ? playerSet_->GetPlayPort(player) : -1;
    const int channel = !playerSet_->GetPlayChannel.empty() ? playerSet_->GetPlayChannel(player) : 0;
    return NodePlayInfo{node, port, channel};
}

// The node's player is asked again at every start: the window's video may have been closed and
// opened again on another port since the last one.
bool CFisheye::StartDewarping(int node) {
    const int player = ActivePlayer(node);
    if (player <= 0) {
        return false;
    }
    const NodePlayInfo info = PlayInfoOf(node, player);
    nodeInfo_[node] = info;
    CFisheyeOpt& window = WindowOf(node);
    window.SetPort(info.port);
    window.SetChannel(info.channel);
    // Lens data that came before the window knew its port.
    const auto lens = lastInfo_.find(info.port);
    if (lens != lastInfo_.end() && window.ReportedInstallKind() < 0) {
        ApplyInfo(window, lens->second);
    }
    return window.ControlFe(true);
}

// Dewarping stops on the port it was started on, which by now may play another window's video;
// the node's entry goes with it. A window never started stops on its player's port.
bool CFisheye::StopDewarping(int node) {
    const auto started = nodeInfo_.find(node);
    CFisheyeOpt* window = nullptr;
    if (started != nodeInfo_.end()) {
        window = &WindowOf(node);
        window->SetPort(started->second.port);
        nodeInfo_.erase(started);
    } else {
        const int player = ActivePlayer(node);
        if (player <= 0) {
            return false;
        }
        window = &WindowOf(node);
        const NodePlayInfo info = PlayInfoOf(node, player);
        window->SetPort(info.port);
        window->SetChannel(info.channel);
    }
    if (!OriginalShown(node)) {
        FireStatus(node, false);
        SetOriginalShown(node, true);
    }
    const bool stopped = window->ControlFe(false);
    // Until the next start the window plays through no port of its own.
    window->SetPort(-1);
    return stopped;
}

bool CFisheye::SetFeInstallMode(int mode) {
    if (!displaySet_) {
        return false;
    }
    CFisheyeOpt& window = WindowOf(SelectedNode());
    if (mode >= 1 && mode <= 3) {
        window.SetInstallMode(mode);
    }
    return true;
}

bool CFisheye::SetFeShowMode(const char* name) {
    if (!displaySet_ || name == nullptr || name[0] == '\0') {
        return false;
    }
    const int node = SelectedNode();
    if (ActivePlayer(node) <= 0) {
        return false;
    }
    CFisheyeOpt& window = WindowOf(node);
    CFisheyeMode* mode = CFisheyeModeFactory::Instance().Create(name, this, &node);
    if (mode == nullptr) {
        return false;
    }
    mode->Attach();
    const bool ok = window.SetMode(mode);
    if (!ok) {
        if (window.Mode() == mode) {
            // A failed parameter set leaves the mode current and attached.
        } else {
            mode->Detach();
        }
    }
    const bool shown = !ok || std::strcmp(name, "Original") == 0;
    if (shown != OriginalShown(node)) {
        FireStatus(node, !shown);
        SetOriginalShown(node, shown);
    }
    return ok;
}

bool CFisheye::SetFisheyeParams(const char* name, int index, int nX, int nY, int hAngle, int vAngle) {
    if (!displaySet_ || name == nullptr) {
        return false;
    }
    const int node = SelectedNode();
    CFisheyeOpt& window = WindowOf(node);
    CFisheyeMode* mode = window.Mode();
    if (mode == nullptr || std::strcmp(mode->GetName(), name) != 0) {
        mode = CFisheyeModeFactory::Instance().Create(name, this, &node);
        if (mode == nullptr) {
            return false;
        }
        mode->Attach();
        const bool shown = std::strcmp(name, "FtOriginal") == 0;
        if (shown != OriginalShown(node)) {
            FireStatus(node, !shown);
            SetOriginalShown(node, shown);
        }
    }
    return window.SetFisheyeParams(mode, index, nX, nY, hAngle, vAngle);
}

void CFisheye::RouteSnapshots() {
    if (crabSet_) {
        return;
    }
    crabSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::ISerialCrabPicSet>(&context_, "");
    if (!crabSet_) {
        return;
    }
    savedCrab_[0] = crabSet_->crabPicture;
    savedCrab_[1] = crabSet_->crabPicture2;
    crabSet_->crabPicture.bind(this, &CFisheye::CatchPicturesOfSlot0);
    crabSet_->crabPicture2.bind(this, &CFisheye::CatchPicturesOfSlot1);
}

void CFisheye::RestoreSnapshots() {
    if (!crabSet_) {
        return;
    }
    crabSet_->crabPicture = savedCrab_[0];
    crabSet_->crabPicture2 = savedCrab_[1];
    crabSet_.reset();
}

bool CFisheye::CatchPicturesOfSlot0(int player, int count, int format, const char* path, bool open) {
    return CatchPicturesOf(0, player, count, format, path, open);
}

bool CFisheye::CatchPicturesOfSlot1(int player, int count, int format, const char* path, bool open) {
    return CatchPicturesOf(1, player, count, format, path, open);
}

// The fisheye window whose node plays the player takes the request; any other player's goes to
// the media component's function of the same slot.
bool CFisheye::CatchPicturesOf(int slot, int player, int count, int format, const char* path, bool open) {
    for (const auto& [node, window] : windowOps_) {
        if (window->TakesSnapshots() && player > 0 && ActivePlayer(node) == player) {
            return window->CatchPictures(slot, player, count, format, path, open);
        }
    }
    return CallSavedSnapshot(slot, player, count, format, path, open);
}

bool CFisheye::CallSavedSnapshot(int slot, int player, int count, int format, const char* path, bool open) {
    const CrabPicture& saved = savedCrab_[slot == 1 ? 1 : 0];
    return !saved.empty() && saved(player, count, format, path, open);
}

void CFisheye::FireStatus(int node, bool active) {
    statusSignal_.Emit(kFisheyeName, node, active);
}

void CFisheye::OnFishEyeInfo(int port, uint8_t flag, uint16_t c, uint16_t d, uint16_t e, int width, int height,
                             int /*x*/, int /*y*/, uint8_t installKind, void* user) {
    auto* self = static_cast<CFisheye*>(user);
    if (self == nullptr) {
        return;
    }
    const FishEyeInfo info{port, flag, c, d, e, width, height, installKind};
    if (self->context_.RunAndReleaseTask.empty()) {
        return;
    }
    const std::weak_ptr<bool> alive = self->alive_;
    self->context_.RunAndReleaseTask(Foundation::MakeClosureTask([self, alive, info] {
        if (alive.lock()) {
            self->HandleFishEyeInfo(info);
        }
    }));
}

void CFisheye::ApplyInfo(CFisheyeOpt& window, const FishEyeInfo& info) {
    DewarpParams& params = window.Params();
    if (params.sourceWidth != info.sourceWidth || params.sourceHeight != info.sourceHeight) {
        params.sourceWidth = info.sourceWidth;
        params.sourceHeight = info.sourceHeight;
    }
    params.lensC = info.c;
    params.lensD = info.d;
    params.lensE = info.e;
    window.SetReportedInstallKind(info.installKind);
}

void CFisheye::HandleFishEyeInfo(const FishEyeInfo& info) {
    if (info.installKind == lastInstallKind_ && info.flag == lastInfoFlag_) {
        return;
    }
    for (const auto& [node, entry] : nodeInfo_) {
        if (entry.port != info.port) {
            continue;
        }
        const auto window = windowOps_.find(node);
        if (window != windowOps_.end()) {
            ApplyInfo(*window->second, info);
        }
        break;
    }
    lastInfo_[info.port] = info;
    lastInstallKind_ = info.installKind;
    lastInfoFlag_ = info.flag;
    Json::Value params;
    params["installMode"] = info.flag == 1 ? info.installKind : -1;
    // Page event "FeInstallMode" {installMode}: the mounting the fisheye camera reports (-1 when it reports none).
    Foundation::FirePageEvent(&context_, "FeInstallMode", params);
}

}  // namespace Fisheye
