#pragma once
// An "Audio" button on the tool bar of every view window that switches the sound of the window's
// active player on and off; the page asks which are on, switches all off, or lets the sound follow
// the play focus. The button shows only while the device reports a single audio channel.
#include <map>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CVideoAudioCtrl {
  public:
    enum ButtonState : int { Released = 2, Pressed = 3 };

    explicit CVideoAudioCtrl(const ComponentContext* context);
    CVideoAudioCtrl(const CVideoAudioCtrl&) = delete;
    CVideoAudioCtrl& operator=(const CVideoAudioCtrl&) = delete;
    ~CVideoAudioCtrl();

    // Page methods.
    bool SetAudioFuncPro(const char* funcPro);
    const char* QueryVideoAudioStatus();
    bool CloseAllVideoAudio();

    // The button's click delegate: answers the state to show.
    int OnButtonClick(int buttonKey, int value, int state);
    const char* GetTipText();

  private:
    struct Button {
        int nodeIndex;
        int secondValue;
        Panekit::IButton* button;
    };

    void OnImplComLoaded();
    void OnCreatingButton(int nodeIndex, int secondValue);
    void OnDeviceInfoChanged();
    bool OnPlayerStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    void OnPlayWinSwitch(int a, int b, int losing, int d, int e, int gaining);
    int WindowOf(int nodeIndex);
    int ActivePlayerOf(int windowId);
    bool SwitchSound(int windowId, bool enable);
    Button* ButtonOfWindow(int windowId);
    bool SingleChannel();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> texts_;
    std::map<int, Button> buttons_;
    std::map<int, int> windows_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> shownDisplay_;
    std::string status_;
    Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler click_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CVideoAudioCtrl);
