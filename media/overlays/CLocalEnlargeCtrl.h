#pragma once
// The digital zoom of the video and picture windows: page methods, a "ZoomIn" button on every
// window's tool bar, slots of Partsdeck::IAVOperationSet and Partsdeck::IPlayerMgrSet, and the
// signals "FuncStatusChangedSignal" and "videoPlaChangeSignal". One zoom operator per player does
// the mouse work and the display region. Windows are named by the window ids the display and the
// players know them by; the page's node indexes are turned into those.
#include <map>
#include <memory>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IIVSFrameAnalyCtrlSet.h"
#include "interfaces/IMessageForwardingSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/HostBindings.h"
#include "media/overlays/CLocalEnlargeOP.h"

namespace Avcore {

class CLocalEnlargeCtrl {
  public:
    enum ButtonState : int { Released = 2, Pressed = 3 };

    explicit CLocalEnlargeCtrl(const ComponentContext* context);
    CLocalEnlargeCtrl(const CLocalEnlargeCtrl&) = delete;
    CLocalEnlargeCtrl& operator=(const CLocalEnlargeCtrl&) = delete;
    ~CLocalEnlargeCtrl();

    // Page methods.
    bool ActivateSelected() { return SetLocalEnlarge(SelectedWindow(), true); }
    bool DeactivateSelected() { return SetLocalEnlarge(SelectedWindow(), false); }
    bool ActivateOnNode(int nodeIndex) { return SetLocalEnlarge(PageWindow(nodeIndex), true); }
    bool DeactivateOnNode(int nodeIndex) { return SetLocalEnlarge(PageWindow(nodeIndex), false); }
    bool ActiveLocalEnlarge(bool enable) { return SetLocalEnlarge(SelectedWindow(), enable); }
    bool ResetEnlargingArea(int nodeIndex);
    bool EnableLocalEnlargingOnPicWnd(int nodeIndex, bool bEnable);
    bool SetMouseWheelZoomDirection(int nodeIndex, int direction);

    // Switches the zoom of a window (its window id): live windows, picture windows.
    bool SetLocalEnlarge(int windowId, bool enable);
    bool SetLocalEnlargeOnPicture(int windowId, bool enable);

    // Slots of the sets.
    bool EnlargeSelectedWindow(bool enable) { return SetLocalEnlarge(SelectedWindow(), enable); }
    bool EnlargeWindow(int nodeIndex, bool enable) { return SetLocalEnlargeOnPicture(PageWindow(nodeIndex), enable); }
    wpRect GetLocalEnlargeRegion(int windowId);

    // Handlers given to the operators and the buttons.
    bool OnZoomCancelled(int windowId, int playerId);
    void OnRegionChanged(int windowId, wpRect region);
    int OnZoomButtonClicked(int buttonId, int, int state);
    const char* GetZoomTooltip();

    // The operator of a player, null when none was made, and the "ZoomIn" button of a window, 0 when
    // none (for tests and diagnostics).
    CLocalEnlargeOP* OperatorOf(int playerId) const;
    int ZoomButtonOf(int windowId) const;

  private:
    struct Button {
        int viewKey;
        int reserved;
        Panekit::IButton* button;
    };
    using OperatorMaker = std::unique_ptr<CLocalEnlargeOP> (*)(const ComponentContext*, int, int,
                                                                const CLocalEnlargeOP::CancelHandler&);

    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    void OnLocalFuncExit();
    void OnFuncStatusChanged(char* name, int windowId, bool on);
    bool OnCreatingButtons(int viewKey, int object);
    void OnCreatingButtonSignal(int viewKey, int object) { OnCreatingButtons(viewKey, object); }
    bool OnPlayerStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);

    bool Switch(int windowId, bool enable, OperatorMaker make);
    void EmitStatus(int windowId, bool on);
    void SendCancelled(int windowId);
    int SelectedWindow();
    int PageWindow(int nodeIndex);
    int ActivePlayerOf(int windowId);
    CLocalEnlargeOP* OperatorOfWindow(int windowId);

    std::map<int, std::unique_ptr<CLocalEnlargeOP>> operators_;
    ComponentContext context_{};
    std::map<int, Button> buttons_;
    std::map<int, int> nodeButtons_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IMessageForwardingSet> messages_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> texts_;
    Foundation::CSharedPtr<Partsdeck::IIVSFrameAnalyCtrlSet> frameAnalysis_;
    Foundation::CSignal3<char*, int, bool> statusSignal_;
    Foundation::CSignal2<int, wpRect> regionSignal_;
    Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler click_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CLocalEnlargeCtrl);
