#include "rules/setup/CRulesetup.h"

#include <cstring>
#include <mutex>
#include <string>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "media/core/WinEventKey.h"
#include "rules/setup/PageEventValue.h"

namespace Rulesetup {

namespace {

using Status = Partsdeck::IPlayerMgrSet::PlayerStatus;
using SubState = Partsdeck::IPlayerMgrSet::PlayingSubState;
using LoadedHandler = fastdelegate::FastDelegate0<>;
using ModeHandler = fastdelegate::FastDelegate1<int>;
using KeyEventHandler = fastdelegate::FastDelegate1<WinEventArgs&>;
using RegionHandler = fastdelegate::FastDelegate2<int, const wpRect&>;

// The engine's results, as its output delegate hands them over.
constexpr int kOutputPress = 15;
constexpr int kOutputText = 21;
constexpr size_t kOutputNameSize = 32;
constexpr size_t kOutputTextSize = 5400;
// The configuration mode in which rules are drawn.
constexpr int kRuleMode = 2;
// The host's key event kind.
constexpr int kKeyEvent = 15;

}  // namespace

CRulesetup::CRulesetup(const ComponentContext* context) : viewWindow_(&context_) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    Foundation::ConnectHostSignal(&context_, "ImplComLoaded", LoadedHandler(this, &CRulesetup::OnImplComLoaded));
    Foundation::ConnectHostSignal(&context_, "ImplComPreRelease",
                                  LoadedHandler(this, &CRulesetup::OnImplComPreRelease));
    RegisterMethods();
}

CRulesetup::~CRulesetup() {
    ReleaseEngine();
    Foundation::DisconnectHostSignal(&context_, "ImplComLoaded", LoadedHandler(this, &CRulesetup::OnImplComLoaded));
    Foundation::DisconnectHostSignal(&context_, "ImplComPreRelease",
                                     LoadedHandler(this, &CRulesetup::OnImplComPreRelease));
    if (loaded_) {
        Foundation::DisconnectHostSignal(&context_, "ModuleModeSwitchSignal",
                                         ModeHandler(this, &CRulesetup::OnModuleModeSwitch));
        Foundation::DisconnectHostSignal(&context_, "PluginMouseKeyEventSignal",
                                         KeyEventHandler(this, &CRulesetup::OnPluginMouseKeyEvent));
        Foundation::DisconnectHostSignal(&context_, "ModeChangedSignal", ModeHandler(this, &CRulesetup::OnModeChanged));
        Foundation::DisconnectHostSignal(&context_, "videoPlayWinRegionChangeSignal",
                                         RegionHandler(this, &CRulesetup::OnVideoRegionChanged));
    }
}

void CRulesetup::RegisterMethods() {
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        if (context_.RegisterMethod.empty()) {
            delete method;
            return;
        }
        context_.RegisterMethod(name, 0, method);
    };
    // Page method "EnableRulesetup": analysis-rule drawing on the selected window's live video on (bFlag) or off; true (nothing is followed while the window plays nothing).
    add("EnableRulesetup", MakeComMethod(this, &CRulesetup::EnableRulesetup, "bFlag"));
    // Page method "GetLoadIvsState": whether the rule-drawing engine is loaded.
    add("GetLoadIvsState", MakeComMethod(this, &CRulesetup::GetLoadIvsState));
    // Page method "SetCurDirection": the direction of the current rule's shape of shapeType (0 both ways, 1 and 2 one way); true.
    add("SetCurDirection", MakeComMethod(this, &CRulesetup::SetCurDirection, "shapeType", "direct"));
    // Page method "SetCurName": renames the current rule to name; true.
    add("SetCurName", MakeComMethod(this, &CRulesetup::SetCurName, "name"));
    // Page method "ReDrawCurShape": clears the shape of shapeType named name of the current rule so the mouse draws it again; true.
    add("ReDrawCurShape", MakeComMethod(this, &CRulesetup::ReDrawCurShape, "shapeType", "name"));
    // Page method "DeleteShape": deletes the rule or region named name and its shapes from the video; true.
    add("DeleteShape", MakeComMethod(this, &CRulesetup::DeleteShape, "name"));
    // Page method "SetCurShape": makes the shape or rule named name the current one ("save" keeps the drawing); true.
    add("SetCurShape", MakeComMethod(this, &CRulesetup::SetCurShape, "name"));
    // Page method "SetMaxPntNum": the most points a line (maxPointOfLine) and a region (maxPointOfRegion) can get by mouse; true.
    add("SetMaxPntNum", MakeComMethod(this, &CRulesetup::SetMaxPntNum, "maxPointOfLine", "maxPointOfRegion"));
    // Page method "SetFilterAndModeType": the object filter and its mode the next filter boxes are drawn for; true.
    add("SetFilterAndModeType", MakeComMethod(this, &CRulesetup::SetFilterAndModeType, "filter", "mode"));
    // A lane's own name reaches the engine only under a key of its own: that form is tried first.
    // A call without "laneName" (the line's "name" read for both names) passes the name twice.
    // Page method "SetLineProperty": the pen, colour and width of the line name, laneName the lane's own name; true.
    add("SetLineProperty",
        MakeComMethod(this, &CRulesetup::SetLineProperty, "name", "pen", "color", "width", "laneName"));
    // Page method "SetLineProperty" (name, pen, color, width): the same, name also as the lane's name.
    add("SetLineProperty", MakeComMethod(this, &CRulesetup::SetLinePropertyOfName, "name", "pen", "color", "width"));
    // Page method "SetObjectConfig": the object-filter configuration (a JSON text) whose boxes are drawn; true.
    add("SetObjectConfig", MakeComMethod(this, &CRulesetup::SetObjectConfig, "config"));
    // Page method "SetRulesetup": loads the device's rule configuration config of type (1 global, 2 rules, 3 modules, ...) and draws it over the video; false while drawing is off.
    add("SetRulesetup", MakeComMethod(this, &CRulesetup::SetRulesetup, "config", "type"));
    // Page method "SetCalibrateAndRules": adds (flag) or deletes the calibration area, ruler or other named calibration shape shapeID; true when done.
    add("SetCalibrateAndRules", MakeComMethod(this, &CRulesetup::SetCalibrateAndRules, "name", "shapeID", "flag"));
    // Page method "SelectRule": selects the rule ruleName (nID its number), drawn selected; true.
    add("SelectRule", MakeComMethod(this, &CRulesetup::SelectRule, "ruleName", "nID"));
    // Page method "GetLength": the length text shown beside the current calibration ruler; true.
    add("GetLength", MakeComMethod(this, &CRulesetup::GetLength, "len"));
    // Page method "SetCurPtzID": the PTZ preset the next rules belong to; true.
    add("SetCurPtzID", MakeComMethod(this, &CRulesetup::SetCurPtzID, "ptzID"));
    // Page method "SetCurEnable": enables (enable) or disables the current rule; true.
    add("SetCurEnable", MakeComMethod(this, &CRulesetup::SetCurEnable, "enable"));
    // Page method "AddShape": starts a new rule or region: type (0 calibration, 1 global, 2 rule, 3 module), shapeType (as "CrossLineDetection"), name, direction and ptzID; drawn by the next mouse clicks; true when made.
    add("AddShape", MakeComMethod(this, &CRulesetup::AddShape, "type", "shapeType", "name", "direct", "ptzID"));
    // Page method "SetModuleIndex": the detection module the next shapes belong to; true.
    add("SetModuleIndex", MakeComMethod(this, &CRulesetup::SetModuleIndex, "index"));
    // Page method "AddExcludeRegion": adds exclude region index to the rule or module name, drawn by the next clicks; true.
    add("AddExcludeRegion", MakeComMethod(this, &CRulesetup::AddExcludeRegion, "name", "index"));
    // Page method "DelExcludeRegion": deletes exclude region index of the rule or module name; true.
    add("DelExcludeRegion", MakeComMethod(this, &CRulesetup::DelExcludeRegion, "name", "index"));
    // Page method "SetCurModule": makes the detection module ptzID the current one (below 0 none); true.
    add("SetCurModule", MakeComMethod(this, &CRulesetup::SetCurModule, "ptzID"));
    // Page method "AddDetectionRegion": adds a detection region to the module name of ptzID, drawn by the next clicks; true.
    add("AddDetectionRegion", MakeComMethod(this, &CRulesetup::AddDetectionRegion, "name", "ptzID"));
    // Page method "DelDetectRegionShape": deletes the current detection region; true.
    add("DelDetectRegionShape", MakeComMethod(this, &CRulesetup::DelDetectRegionShape));
}

// ---- host signals ----

void CRulesetup::OnImplComLoaded() {
    // One engine per component: a second start-up signal would make another over the same window.
    if (loaded_) {
        return;
    }
    loaded_ = true;
    viewWindow_.Init();
    if (!context_.ResolveFunction.empty()) {
        auto create = reinterpret_cast<RuledrawApi::CreateRuledrawFn>(
            context_.ResolveFunction("Ruledraw", "CreateRuledraw"));
        releaseEngine_ = reinterpret_cast<RuledrawApi::ReleaseRuledrawFn>(
            context_.ResolveFunction("Ruledraw", "ReleaseRuledraw"));
        if (create != nullptr) {
            engine_ = create(&viewWindow_);
        }
    }
    displayManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    playerManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    translationTable_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    Foundation::ConnectHostSignal(&context_, "ModuleModeSwitchSignal", ModeHandler(this, &CRulesetup::OnModuleModeSwitch));
    Foundation::ConnectHostSignal(&context_, "PluginMouseKeyEventSignal",
                                  KeyEventHandler(this, &CRulesetup::OnPluginMouseKeyEvent));
    if (playerManager_ && !playerManager_->ConnectAllPlayerStatus.empty()) {
        playerManager_->ConnectAllPlayerStatus(
            Partsdeck::IPlayerMgrSet::StatusHandler(this, &CRulesetup::OnPlayerStatus));
    }
    if (engine_ != nullptr) {
        const OutputDelegate output = OutputDelegate::Bind<&CRulesetup::OnRuledrawOutput>(this);
        engine_->Init(&viewWindow_, &output);
        engine_->SetTranslateCallback(&CRulesetup::Translate, reinterpret_cast<intptr_t>(this));
    }
    Foundation::ConnectHostSignal(&context_, "ModeChangedSignal", ModeHandler(this, &CRulesetup::OnModeChanged));
    Foundation::ConnectHostSignal(&context_, "videoPlayWinRegionChangeSignal",
                                  RegionHandler(this, &CRulesetup::OnVideoRegionChanged));
}

void CRulesetup::OnImplComPreRelease() {
    ReleaseEngine();
}

void CRulesetup::OnPluginMouseKeyEvent(WinEventArgs& event) {
    if (event.kind == kKeyEvent && enabled_ && engine_ != nullptr) {
        engine_->SetAttribute(false);
        engine_->OnVideoRectChanged();
    }
}

void CRulesetup::OnModeChanged(int mode) {
    EnableRulesetup(mode == kRuleMode);
}

void CRulesetup::OnVideoRegionChanged(int, const wpRect&) {
    if (engine_ != nullptr) {
        engine_->OnVideoRectChanged();
    }
}

// ---- following windows ----

int CRulesetup::SelectedWindow() const {
    return displayManager_ && !displayManager_->GetSelectedWindowId.empty() ? displayManager_->GetSelectedWindowId()
                                                                            : 0;
}

int CRulesetup::ActivePlayer(int windowId) const {
    return playerManager_ && !playerManager_->GetActivePlayer.empty() ? playerManager_->GetActivePlayer(windowId) : 0;
}

void CRulesetup::Follow(int windowId, int player) {
    viewWindow_.SetWindowId(windowId);
    if (playerManager_ && !playerManager_->ConnectDraw.empty()) {
        const bool connected = followedPlayers_.count(player) != 0;
        followedPlayers_[player] = windowId;
        if (!connected) {
            playerManager_->ConnectDraw(player, DrawDelegate(), nullptr);
        }
    }
    if (displayManager_ && !displayManager_->RegisterWinEventHandler.empty() && joinedWindows_.insert(windowId).second) {
        displayManager_->RegisterWinEventHandler(Avcore::WinEventKeyOf(displayManager_.get(), windowId), this);
    }
}

void CRulesetup::Unfollow(int windowId, int player) {
    if (playerManager_ && !playerManager_->DisconnectDraw.empty()) {
        playerManager_->DisconnectDraw(player, DrawDelegate());
    }
    followedPlayers_.erase(player);
    for (const auto& [other, shownIn] : followedPlayers_) {
        if (shownIn == windowId && joinedWindows_.count(windowId) != 0) {
            return;  // a new player of the window already took over
        }
    }
    if (displayManager_ && !displayManager_->UnregisterWinEventHandler.empty()) {
        displayManager_->UnregisterWinEventHandler(Avcore::WinEventKeyOf(displayManager_.get(), windowId), this);
    }
    joinedWindows_.erase(windowId);
}

void CRulesetup::UnfollowAll() {
    const std::map<int, int> players = followedPlayers_;
    const std::set<int> windows = joinedWindows_;
    for (const auto& [player, windowId] : players) {
        if (playerManager_ && !playerManager_->DisconnectDraw.empty()) {
            playerManager_->DisconnectDraw(player, DrawDelegate());
        }
    }
    for (int windowId : windows) {
        if (displayManager_ && !displayManager_->UnregisterWinEventHandler.empty()) {
            displayManager_->UnregisterWinEventHandler(Avcore::WinEventKeyOf(displayManager_.get(), windowId), this);
        }
    }
    followedPlayers_.clear();
    joinedWindows_.clear();
}

void CRulesetup::ReleaseEngine() {
    UnfollowAll();
    {
        // A draw that started before the disconnection ends first; none starts afterwards.
        std::unique_lock<std::shared_mutex> gate(drawGate_);
        engineGone_ = true;
    }
    viewWindow_.DropHandlers();
    if (engine_ != nullptr && releaseEngine_ != nullptr) {
        releaseEngine_(engine_);
    }
    engine_ = nullptr;
}

bool CRulesetup::OnPlayerStatus(int windowId, int player, Status status, SubState) {
    if (status == Partsdeck::IPlayerMgrSet::PlayerClosed) {
        Unfollow(windowId, player);
    } else if (enabled_) {
        Follow(windowId, player);
    }
    return true;
}

bool CRulesetup::OnPlayerDraw(int windowId, long port, HDC dc) {
    std::shared_lock<std::shared_mutex> gate(drawGate_);
    if (engineGone_) {
        return true;
    }
    Panekit::IWindowRender* render = nullptr;
    if (displayManager_ && !displayManager_->GetWindowRenderer.empty()) {
        render = displayManager_->GetWindowRenderer(windowId, dc);
    }
    viewWindow_.OnDraw(windowId, port, dc, render);
    return true;
}

bool CRulesetup::Forward(WinEventArgs* event) {
    if (enabled_ && event != nullptr) {
        viewWindow_.OnWinEvent(*event, 0);
    }
    return false;
}

// ---- the engine's results ----

const char* CRulesetup::Translate(const char* key, intptr_t user) {
    const auto* self = reinterpret_cast<const CRulesetup*>(user);
    if (self == nullptr || !self->translationTable_ || self->translationTable_->Translate.empty()) {
        return nullptr;
    }
    return self->translationTable_->Translate(key);
}

bool CRulesetup::OnRuledrawOutput(int type, const void* data, int) {
    if (data == nullptr || context_.InvokePageListener.empty()) {
        return true;
    }
    PageEventValue values[2];
    const char* eventName = nullptr;
    if (type == kOutputPress) {
        int32_t words[2];
        std::memcpy(words, data, sizeof(words));
        values[0].SetLong(words[0]);
        values[1].SetLong(words[1]);
        eventName = "ReturnWindInfo";
    } else if (type == kOutputText) {
        const char* record = static_cast<const char*>(data);
        const std::string name(record, strnlen(record, kOutputNameSize - 1));
        const char* text = record + kOutputNameSize;
        const std::string body(text, strnlen(text, kOutputTextSize - 1));
        values[0].SetText(name.c_str());
        values[1].SetText(body.c_str());
        eventName = "OutPutStringInfo";
    } else {
        return true;
    }
    PageListenerArg args[2] = {values[0].Record(), values[1].Record()};
    context_.InvokePageListener(eventName, args, 2);
    return true;
}

// ---- page methods ----

bool CRulesetup::EnableRulesetup(bool flag) {
    enabled_ = flag;
    const int windowId = SelectedWindow();
    if (!playerManager_ || playerManager_->GetActivePlayer.empty()) {
        return true;
    }
    const int player = ActivePlayer(windowId);
    if (player <= 0) {
        return true;  // the selected window plays nothing: nothing to follow
    }
    if (flag) {
        Follow(windowId, player);
    } else {
        Unfollow(windowId, player);
    }
    return true;
}

bool CRulesetup::GetLoadIvsState() {
    return engine_ != nullptr;
}

bool CRulesetup::SetCurDirection(const char* shapeType, int direct) {
    if (engine_ != nullptr) {
        engine_->SetCurDirection(shapeType, direct);
    }
    return true;
}

bool CRulesetup::SetCurName(const char* name) {
    if (engine_ != nullptr) {
        engine_->SetCurName(name);
    }
    return true;
}

bool CRulesetup::ReDrawCurShape(const char* shapeType, const char* name) {
    if (engine_ != nullptr) {
        engine_->ReDrawCurShape(shapeType, name);
    }
    return true;
}

bool CRulesetup::DeleteShape(const char* name) {
    if (engine_ != nullptr) {
        engine_->DeleteShape(name, 0);
    }
    return true;
}

bool CRulesetup::SetCurShape(const char* name) {
    return engine_ != nullptr && engine_->SetCurShape(name);
}

bool CRulesetup::SetMaxPntNum(long maxPointOfLine, long maxPointOfRegion) {
    if (engine_ != nullptr) {
        engine_->SetMaxPntNum(static_cast<int>(maxPointOfLine), static_cast<int>(maxPointOfRegion));
    }
    return true;
}

bool CRulesetup::SetFilterAndModeType(long filter, long mode) {
    if (engine_ != nullptr) {
        engine_->SetFilterAndModeType(static_cast<int>(filter), static_cast<int>(mode));
    }
    return true;
}

bool CRulesetup::SetLineProperty(const char* name, int pen, long color, int width, const char* laneName) {
    if (engine_ != nullptr) {
        engine_->SetLineProperty(name, pen, static_cast<int>(color), width, laneName);
    }
    return true;
}

bool CRulesetup::SetLinePropertyOfName(const char* name, int pen, long color, int width) {
    return SetLineProperty(name, pen, color, width, name);
}

bool CRulesetup::SetObjectConfig(const char* config) {
    if (engine_ != nullptr) {
        engine_->SetObjectConfig(config);
    }
    return true;
}

bool CRulesetup::SetRulesetup(const char* config, int type) {
    if (!enabled_) {
        return false;
    }
    if (engine_ != nullptr) {
        engine_->SetRulesetup(config, type);
    }
    return true;
}

bool CRulesetup::SetCalibrateAndRules(const char* name, int shapeID, bool flag) {
    return engine_ != nullptr && engine_->SetCalibrateAndRules(name, shapeID, flag ? 1 : 0);
}

bool CRulesetup::SelectRule(const char* ruleName, int nID) {
    if (engine_ != nullptr) {
        engine_->SelectRule(ruleName, nID);
    }
    return true;
}

bool CRulesetup::GetLength(const char* len) {
    if (engine_ != nullptr) {
        engine_->GetLength(len);
    }
    return true;
}

bool CRulesetup::SetCurPtzID(long ptzID) {
    if (engine_ != nullptr) {
        engine_->SetCurPtzID(static_cast<int>(ptzID));
    }
    return true;
}

bool CRulesetup::SetCurEnable(bool enable) {
    if (engine_ != nullptr) {
        engine_->SetCurEnable(enable ? 1 : 0);
    }
    return true;
}

bool CRulesetup::AddShape(int type, const char* shapeType, const char* name, int direct, int ptzID) {
    return engine_ != nullptr && engine_->AddShape(type, shapeType, name, direct, ptzID);
}

bool CRulesetup::SetModuleIndex(long index) {
    if (engine_ != nullptr) {
        engine_->SetModuleIndex(static_cast<int>(index));
    }
    return true;
}

bool CRulesetup::AddExcludeRegion(const char* name, long index) {
    if (engine_ != nullptr) {
        engine_->AddExcludeRegion(name, static_cast<int>(index));
    }
    return true;
}

bool CRulesetup::DelExcludeRegion(const char* name, long index) {
    if (engine_ != nullptr) {
        engine_->DelExcludeRegion(name, static_cast<int>(index));
    }
    return true;
}

bool CRulesetup::SetCurModule(long ptzID) {
    if (engine_ != nullptr) {
        engine_->SetCurModule(static_cast<int>(ptzID));
    }
    return true;
}

bool CRulesetup::AddDetectionRegion(const char* name, long ptzID) {
    if (engine_ != nullptr) {
        engine_->AddDetectionRegion(name, static_cast<int>(ptzID));
    }
    return true;
}

bool CRulesetup::DelDetectRegionShape() {
    if (engine_ != nullptr) {
        engine_->DelDetectRegionShape();
    }
    return true;
}

}  // namespace Rulesetup
