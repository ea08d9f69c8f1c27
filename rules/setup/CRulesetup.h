#pragma once
// Rulesetup::CRulesetup: rule configuration on live video. It loads the rule overlay engine by name
// through the host, gives it the view window that stands for the display's selected window, gives
// the page 24 methods that forward to the engine, feeds the engine the followed window's pointer
// events and frames while configuration is on, and turns the engine's results into the page events
// "ReturnWindInfo" and "OutPutStringInfo" (delivered by hosts that offer page listeners).
// Component thread, except OnPlayerDraw, which runs on the thread that draws the player's frames.
#include <map>
#include <set>
#include <shared_mutex>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "interfaces/Ruledraw/IRuledrawInterface.h"
#include "interfaces/Ruledraw/RuledrawExports.h"
#include "media/core/IWinEventHandler.h"
#include "rules/setup/CViewWindow.h"

namespace Rulesetup {

class CRulesetup final : public Foundation::IWinEventHandler {
  public:
    explicit CRulesetup(const ComponentContext* context);
    ~CRulesetup() override;
    CRulesetup(const CRulesetup&) = delete;
    CRulesetup& operator=(const CRulesetup&) = delete;

    // --- page methods ---
    bool EnableRulesetup(bool flag);
    bool GetLoadIvsState();
    bool SetCurDirection(const char* shapeType, int direct);
    bool SetCurName(const char* name);
    bool ReDrawCurShape(const char* shapeType, const char* name);
    bool DeleteShape(const char* name);
    bool SetCurShape(const char* name);
    bool SetMaxPntNum(long maxPointOfLine, long maxPointOfRegion);
    bool SetFilterAndModeType(long filter, long mode);
    bool SetLineProperty(const char* name, int pen, long color, int width, const char* laneName);
    // The same without a lane name of its own: the line's name goes twice.
    bool SetLinePropertyOfName(const char* name, int pen, long color, int width);
    bool SetObjectConfig(const char* config);
    bool SetRulesetup(const char* config, int type);
    bool SetCalibrateAndRules(const char* name, int shapeID, bool flag);
    bool SelectRule(const char* ruleName, int nID);
    bool GetLength(const char* len);
    bool SetCurPtzID(long ptzID);
    bool SetCurEnable(bool enable);
    bool AddShape(int type, const char* shapeType, const char* name, int direct, int ptzID);
    bool SetModuleIndex(long index);
    bool AddExcludeRegion(const char* name, long index);
    bool DelExcludeRegion(const char* name, long index);
    bool SetCurModule(long ptzID);
    bool AddDetectionRegion(const char* name, long ptzID);
    bool DelDetectRegionShape();

    // --- window events of the followed windows ---
    bool AcceptLButtonDown(int, WinEventArgs* event, int*, int*) override { return Forward(event); }
    bool AcceptLButtonUp(int, WinEventArgs* event, int*, int*) override { return Forward(event); }
    bool AcceptRButtonDown(int, WinEventArgs* event, int*, int*) override { return Forward(event); }
    bool AcceptRButtonUp(int, WinEventArgs* event, int*, int*) override { return Forward(event); }
    bool AcceptKind11(int, WinEventArgs* event, int*, int*) override { return Forward(event); }
    bool AcceptMouseMove(int, WinEventArgs* event, int*, int*) override { return Forward(event); }
    // Every double click of a window it is registered on is taken, even while configuration is off.
    bool AcceptLButtonDblClk(int, WinEventArgs* event, int*, int*) override {
        Forward(event);
        return true;
    }

    // --- what the engine and the players call ---
    bool OnRuledrawOutput(int type, const void* data, int count);
    bool OnPlayerDraw(int windowId, long port, HDC dc);
    bool OnPlayerStatus(int windowId, int player, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    static const char* Translate(const char* key, intptr_t user);

    bool Enabled() const { return enabled_; }
    CViewWindow& ViewWindow() { return viewWindow_; }
    IRuledrawInterface* Engine() const { return engine_; }

  private:
    using DrawHandler = Partsdeck::IPlayerMgrSet::DrawHandler;

    void RegisterMethods();
    void OnImplComLoaded();
    void OnImplComPreRelease();
    void OnModuleModeSwitch(int) {}
    void OnPluginMouseKeyEvent(WinEventArgs& event);
    void OnModeChanged(int mode);
    void OnVideoRegionChanged(int, const wpRect&);
    // The window event goes to the engine while configuration is on; false leaves it to the
    // window's other handlers.
    bool Forward(WinEventArgs* event);
    int SelectedWindow() const;
    int ActivePlayer(int windowId) const;
    // Draws of the player and events of the window reach this component; each only once.
    void Follow(int windowId, int player);
    // The player's draws stop; the window's events too, unless another followed player shows in it.
    void Unfollow(int windowId, int player);
    void UnfollowAll();
    // Nothing is drawn or sent any more, then the engine goes: before the view window does.
    void ReleaseEngine();
    DrawHandler DrawDelegate() { return DrawHandler(this, &CRulesetup::OnPlayerDraw); }

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> displayManager_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerManager_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translationTable_;
    IRuledrawInterface* engine_ = nullptr;
    RuledrawApi::ReleaseRuledrawFn releaseEngine_ = nullptr;
    CViewWindow viewWindow_;
    bool enabled_ = false;
    bool loaded_ = false;
    std::map<int, int> followedPlayers_;  // player -> the window it shows in
    std::set<int> joinedWindows_;
    // Draws hold it shared; the engine's release holds it alone, so it waits for a running draw.
    std::shared_mutex drawGate_;
    bool engineGone_ = false;  // under drawGate_
};

}  // namespace Rulesetup

FOUNDATION_TYPE_NAME(class, Rulesetup::CRulesetup);
