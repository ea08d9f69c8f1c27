#pragma once
// Local recording files played in the selected view window: one local player per window, the page
// methods that drive it, a once-a-second report of the play position and the events of open, close,
// speed change and file end.
#include <cstdint>
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITimerSet.h"
#include "media/core/HostBindings.h"
#include "media/players/CLocalPlayer.h"
#include "media/players/PostWhileAlive.h"

namespace Avcore {

class CLocalPlayerMrg {
  public:
    explicit CLocalPlayerMrg(const ComponentContext* context);
    CLocalPlayerMrg(const CLocalPlayerMrg&) = delete;
    CLocalPlayerMrg& operator=(const CLocalPlayerMrg&) = delete;
    ~CLocalPlayerMrg();

    // Page methods; each acts on the selected window.
    bool PagePlayLocalFile(const Foundation::ReadPath& filePath);
    bool PlayLocalFile(const char* filePath);
    bool StopLocalFile();
    bool PauseLocalFile();
    bool ResumeLocalFile();
    bool FastLocalFile();
    bool SlowLocalFile();
    bool SingleFrameLocalFile();
    bool SetLocalPlayTime(int offset, int total);

    // The 1000 ms timer: reports the selected window's play position.
    int OnTick(uint64_t timerId);

  private:
    void OnImplComLoaded();
    void OnInterfaceInstantiation();
    void OnCommonComExit();
    CLocalPlayer* SelectedPlayer();
    CLocalPlayer* MakePlayer(int windowId);
    void CloseOtherPlayer(int windowId);
    void ReportPosition();
    int NodeIndexOf(int windowId);
    void FireStateChanged(int windowId, int state);
    void OnPlayerClosed(int windowId);
    void OnPlayerState(int windowId, int playTime, int totalTime, int open);

    std::map<int, std::unique_ptr<CLocalPlayer>> players_;
    // Stopped players stay alive until a new player of their window has replaced their delegates
    // in the player manager, which may still call them.
    std::map<int, std::unique_ptr<CLocalPlayer>> retired_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    ComponentContext context_{};
    uint64_t timerId_ = 0;
    Partsdeck::ITimerSet::Handler tick_;
    HostBindings bindings_{context_};
    LivenessFlag alive_ = MakeLivenessFlag();
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CLocalPlayerMrg);
