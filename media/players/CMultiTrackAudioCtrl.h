/*
 * Keeps, for each recorded toolbar button, the node and track it acts on, along with the interface
 * sets its handlers call. Window IDs are not stored but looked up from the node when needed. The
 * host reaches the class through delegates bound to this object, which is why it cannot be copied.
 */
#pragma once
// Two buttons, "Sounds1" and "Sounds2", on the tool bar of every view window for devices with two
// audio tracks: each switches one track of the window's active player. They show only while the
// device reports two audio channels.
#include <map>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CMultiTrackAudioCtrl {
  public:
    // These values go to IButton::SetState and are exchanged with the click handler, so the
    // numbers matter, not just the names.
    enum ButtonState : int { Released = 2, Pressed = 3 };

    explicit CMultiTrackAudioCtrl(const ComponentContext* context);
    CMultiTrackAudioCtrl(const CMultiTrackAudioCtrl&) = delete;
    CMultiTrackAudioCtrl& operator=(const CMultiTrackAudioCtrl&) = delete;
    ~CMultiTrackAudioCtrl();

    int OnButtonClick(int buttonKey, int value, int state);
    const char* GetFirstTip();
    const char* GetSecondTip();

  private:
    struct Button {
        int nodeIndex;
        int secondValue;
        // 0 for Sounds1 and 1 for Sounds2, passed unchanged as the channel to
        // ControlPlayerAudioChannel.
        int track;
        // Borrowed: this class changes its state and visibility but never destroys it.
        Panekit::IButton* button;
    };

    void OnImplComLoaded();
    void OnImplComPreRelease();
    void OnCreatingButton(int nodeIndex, int secondValue);
    void OnDeviceInfoChanged();
    bool OnPlayerStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    bool SwitchTrack(int windowId, int track, bool enable);
    int WindowOf(int nodeIndex);
    const char* Translate(const char* key);
    bool TwoChannels();

    ComponentContext context_{};
    // Keyed by IButton::GetId, the key a click reports.
    std::map<int, Button> buttons_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> texts_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> displayAgain_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler click_;
    // Kept as a member so that connecting and disconnecting a player use the same delegate.
    Partsdeck::IPlayerMgrSet::StatusHandler status_;
    fastdelegate::FastDelegate2<int, int> creating_;
    // Must stay declared after context_, from which it is constructed.
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CMultiTrackAudioCtrl);
