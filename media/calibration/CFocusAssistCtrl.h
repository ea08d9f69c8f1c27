#pragma once
// "SetAFEnable": the autofocus peak read-out over a video window, one overlay per player, made on
// first use and kept until the control goes. Page calls, signals and the timer's registration run on
// the component thread.
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/calibration/CFocusAssistOverlay.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CFocusAssistCtrl {
  public:
    explicit CFocusAssistCtrl(const ComponentContext* context);
    CFocusAssistCtrl(const CFocusAssistCtrl&) = delete;
    CFocusAssistCtrl& operator=(const CFocusAssistCtrl&) = delete;
    ~CFocusAssistCtrl();

    // Page method "SetAFEnable": the selected window, or the window of a view.
    bool SetAFEnable(bool enable);
    bool SetAFEnableOfView(int viewIndex, bool enable);

    // The overlay of a player, null when none was made (for tests and diagnostics).
    CFocusAssistOverlay* OverlayOf(int playerId) const;

  private:
    bool SwitchNode(int node, bool enable);
    void OnImplComLoaded();
    void OnLocalFuncOPExit();
    bool OnPlayerStatus(int window, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);

    std::map<int, std::unique_ptr<CFocusAssistOverlay>> overlays_;
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CFocusAssistCtrl);
