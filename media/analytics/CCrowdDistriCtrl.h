#pragma once
// The crowd-density map of the component: a "CrowdDistr" button on every video window's tool bar,
// shown once the window's stream carries crowd data, the page methods that switch the map and set
// its look, and one overlay per player that shows the map. The crowd-stream detection runs on the
// play library's threads and reads the button tables under their lock; what it changes in the
// display and the page it hands to the component thread.
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/analytics/CCrowdDistriOp.h"
#include "media/core/HostBindings.h"
#include "media/players/PostWhileAlive.h"

namespace Avcore {

class CCrowdDistriCtrl {
  public:
    enum ButtonState : int { Off = 2, On = 3 };
    static constexpr int kButtonPlace = 0;

    explicit CCrowdDistriCtrl(const ComponentContext* context);
    CCrowdDistriCtrl(const CCrowdDistriCtrl&) = delete;
    CCrowdDistriCtrl& operator=(const CCrowdDistriCtrl&) = delete;
    ~CCrowdDistriCtrl();

    // Page methods.
    bool SetCrowdDsitriAlhpa(int alpha);
    bool SetVisibleRegion(int left, int top, int right, int bottom);
    bool EnableOnNode(int nodeIndex, bool enable);
    bool EnableOnNodeForPlayer(int nodeIndex, bool enable, unsigned int playerID);

    // Switches the overlay of (window, player); player < 1 takes the window's active player.
    bool EnableOverlay(int node, bool enable, int player);

    // Handlers of the signals, the players and the buttons.
    bool OnCreatingButton(int viewIndex, int subIndex);
    const char* GetTooltip();
    bool OnPlayerStatus(int node, int player, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    bool OnDetectionData(int player, char* data, long type, long length, long stamp, void* reserved);
    void OnFuncStatusChanged(char* name, int node, bool on);
    int OnButtonClicked(int buttonId, int value, int state);
    void OnWindowRegionChange(int node, const wpRect& rect);
    void OnPluginViewResize(float x, float y, float width, float height);
    void OnIvsDrawOpen(int player, bool open);

    int alpha() const { return alpha_; }
    CCrowdDistriOp* OverlayOf(int player) const;
    // The button of a window, null when none.
    Panekit::IButton* ButtonOf(int node) const;

  private:
    struct Button {
        int viewIndex;
        int subIndex;
        Panekit::IButton* button;
    };

    void OnImplComLoaded();
    void OnImplComPreRelease();
    void OnLocalFuncExit();
    void OnCreatingButtonSignal(int viewIndex, int subIndex) { OnCreatingButton(viewIndex, subIndex); }
    int FindNode(int viewIndex, int subIndex) const;
    int PageIndexOf(int node) const;
    void SendButtonVisibility(int node, bool visible);
    // The button record of a window, under the tables' lock; false when none.
    bool FindButton(int node, Button& out) const;
    bool MayShowCrowdData() const;
    void OnCrowdStreamFound(int player, int node);
    void StopWatching();

    ComponentContext context_{};
    mutable std::mutex tablesMutex_;  // the button and node tables
    std::map<int, Button> buttons_;
    std::map<int, int> nodeButtons_;
    std::map<int, std::unique_ptr<CCrowdDistriOp>> overlays_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> texts_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    int alpha_ = -1;
    wpRect region_{-1, -1, -1, -1};
    std::set<int> detected_;  // players whose crowd stream was found, under the tables' lock
    std::set<int> watching_;  // players the detection is connected to (component thread)
    bool funcStatusConnected_ = false;
    Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler click_;
    Partsdeck::IPlayerMgrSet::DecodedFrameHandler detection_;
    Partsdeck::IPlayerMgrSet::StatusHandler status_;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CCrowdDistriCtrl);
