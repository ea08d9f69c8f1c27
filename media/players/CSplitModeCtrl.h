#pragma once
// The page's entry to split-screen modes: makes the requested mode for the selected window (one mode
// for the whole plugin), forwards tracking settings to it, keeps the track-alarm flag of each
// analysis rule for the overlay drawer, and re-applies the mode's display region when the window's
// region changes.
#include <map>
#include <string>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/types/wpRect.h"
#include "media/core/HostBindings.h"
#include "media/players/ISplitMode.h"

namespace Avcore {

class CSplitModeCtrl {
  public:
    explicit CSplitModeCtrl(const ComponentContext* context);
    CSplitModeCtrl(const CSplitModeCtrl&) = delete;
    CSplitModeCtrl& operator=(const CSplitModeCtrl&) = delete;
    // Leaves a remaining mode alone: it goes at "localFuncOPExitSignal".
    ~CSplitModeCtrl();

    // Page methods.
    bool SetShowMultiScreenMode(const char* mode);
    bool SetShowMultiScreenModeWithParam(const char* mode, const char* param);
    bool SetRuleTrackAlarm(const char* rule, bool enable);
    bool SetRuleTrackAlarmOfWindow(int winID, const char* rule, bool enable);
    bool SetTrackTime(int minTime, int maxTime);
    bool EnableOperation(bool enable);
    bool SetMultiScreenTrackMode(int mode);

    ISplitMode* CurrentMode() const { return mode_; }
    const std::map<std::string, bool>& RuleAlarms() const { return ruleAlarms_; }

  private:
    void OnImplComLoaded();
    void OnIvsDrawOpen(int playerId, bool open);
    void OnWindowRegionChanged(int windowId, const wpRect& rect);
    void OnLocalFuncExit();

    int SelectedWindow() const;
    int ActivePlayer(int windowId) const;
    int PortOf(int playerId) const;
    wpRect WindowRect(int windowId) const;
    // Releases the current mode; then the new one by name, or null, watching its player.
    ISplitMode* Replace(const char* mode, int windowId, int playerId);
    // Gives the current mode up; its window's picture is whole again when its player plays on.
    void ReleaseMode();
    // The current mode, forgotten and its player no longer watched; null when none.
    ISplitMode* TakeMode();
    // What "Original" does for the window: the whole picture, the overlay drawer over the whole window.
    void MakeWhole(int windowId, int playerId);
    // A mode belongs to its player: when that player ends, the mode goes with it.
    bool OnPlayerStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    Partsdeck::IPlayerMgrSet::StatusHandler StatusHandler();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr_;
    Foundation::CSignal2<int, char*, void> createdSignal_;  // "multiScreenDiaplayCreatedSignal"
    ISplitMode* mode_ = nullptr;
    std::map<std::string, bool> ruleAlarms_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CSplitModeCtrl);
