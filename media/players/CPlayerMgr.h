/*
 * Routes work between the page, the set and the players through one key, the player ID: a window
 * and a kind lead to the ID, and the ID leads to the player's lent delegates and its publishers.
 * Commands run inwards, from the selected window to its active player to one delegate in
 * PlayerEntry. Notifications run outwards, from a player through its publisher to that player's
 * subscribers, and for status and resolution also to manager-wide signals. A player therefore has
 * to be numbered, registered and made active before a page call without an ID can reach it.
 */
#pragma once
// The hub of the component's window players: it numbers them, knows which player is active in which
// window, keeps the operations each player lent it, and relays each player's notifications (status,
// resolution, drawing, frame data, analysis data, decode information) to subscribers. It fills
// Partsdeck::IPlayerMgrSet and offers the page the player methods that act on the selected window's
// player, or on the synchronised play group when one is set.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/players/PlayerControlDelegates.h"
#include "media/players/PlayerInfoDelegates.h"
#include "media/players/PostWhileAlive.h"

namespace Avcore {

class CPlayerMgr {
  public:
    using Set = Partsdeck::IPlayerMgrSet;
    using PlayerStatus = Set::PlayerStatus;
    using PlayingSubState = Set::PlayingSubState;

    // The operations registered for one player; all empty when the entry is made.
    struct PlayerEntry {
        // A delegate holds a plain object pointer and owns nothing, so the player behind it must
        // outlive its use here. Queries, controls and the close handler are handed over in
        // separate calls, so an entry can be partly filled and a delegate needs an emptiness test
        // before it is called.
        fastdelegate::FastDelegate0<int> deviceId;                        // 0
        fastdelegate::FastDelegate2<int*, int*, int> pictureSize;         // 1
        fastdelegate::FastDelegate0<int> playState;                       // 2
        fastdelegate::FastDelegate1<int32_t*, int> streamInfo;            // 3
        fastdelegate::FastDelegate0<HWND> windowHandle;                   // 4
        fastdelegate::FastDelegate0<int> playPort;                        // 5
        fastdelegate::FastDelegate0<int> channel;                         // 6
        fastdelegate::FastDelegate0<int> decodeType;                      // 7
        fastdelegate::FastDelegate0<bool> startSound;                     // 8
        fastdelegate::FastDelegate0<bool> stopSound;                      // 9
        fastdelegate::FastDelegate2<int, bool, bool> chooseSoundChannel;  // 10
        fastdelegate::FastDelegate1<int*, bool> setCacheLevel;            // 11
        fastdelegate::FastDelegate1<int*, bool> setColor;                 // 12
        fastdelegate::FastDelegate0<bool> pause;                          // 13
        fastdelegate::FastDelegate0<bool> resume;                         // 14
        fastdelegate::FastDelegate0<bool> stopPlay;                       // 15
        fastdelegate::FastDelegate0<bool> playFaster;                     // 16
        fastdelegate::FastDelegate0<bool> playSlower;                     // 17
        fastdelegate::FastDelegate0<bool> oneFrameForward;                // 18
        fastdelegate::FastDelegate0<bool> oneFrameBackward;               // 19
        fastdelegate::FastDelegate1<int, bool> setVolume;                 // 20
        fastdelegate::FastDelegate0<bool> close;                          // 21
        fastdelegate::FastDelegate1<bool, bool> antiAlias;                // 22
        fastdelegate::FastDelegate1<int, bool> changeDecodeType;          // 23
        fastdelegate::FastDelegate1<bool, bool> verticalSync;             // 24
        fastdelegate::FastDelegate1<bool, bool> pictureQuality;           // 25
        fastdelegate::FastDelegate0<uint8_t> playDirection;               // 26
        // Keeps position 27 occupied, so playSpeed stays at 28 and streamType at 29. Taking it out
        // would leave 29 members and fail the size check below.
        fastdelegate::FastDelegate0<> unused27;                           // 27
        fastdelegate::FastDelegate0<float> playSpeed;                     // 28: factor of normal speed
        fastdelegate::FastDelegate0<int> streamType;                      // 29
    };
    // FastDelegate has the same size whatever its signature, so members 0 to 29 fill the struct
    // exactly. A 31st delegate stops the build, but two swapped members do not, so the order has
    // to be checked by hand.
    static_assert(sizeof(PlayerEntry) == 30 * sizeof(fastdelegate::FastDelegate0<>));

    explicit CPlayerMgr(const ComponentContext* context);
    // The maps of unique_ptr rule out copying anyway. Declaring these also suppresses the implicit
    // moves, so the manager keeps one address for life, as a delegate bound to it requires.
    CPlayerMgr(const CPlayerMgr&) = delete;
    CPlayerMgr& operator=(const CPlayerMgr&) = delete;
    // Must be defined where the publisher structs are complete, because destroying a unique_ptr to
    // an incomplete type does not compile.
    ~CPlayerMgr();

    // The module's first initialisation: the play library takes file names as UTF-8.
    static void OnModuleInit(const ComponentContext* context);

    // Slots of the set.
    int AllocatePlayerID(int windowId, const char* kind);
    int GetPlayerID(int windowId, const char* kind);
    bool SetActivePlayer(int windowId, int playerId);
    bool RemoveActivePlayer(int windowId);
    int GetActivePlayer(int windowId);
    int GetNodeOfPlayer(int playerId);
    bool SetPlayerCloseHandler(int playerId, const Set::CloseHandler* close);
    bool ClosePlayer(int playerId);
    bool RegisterPlayerQueries(int playerId, const PlayerInfoDelegates* info);
    int GetPlayDeviceID(int playerId);
    int GetPlayPort(int playerId);
    int GetPlayChannel(int playerId);
    int GetPictureSize(int playerId, int* width, int* height);
    int QueryPlayInfo(int playerId, int32_t* record);
    int GetPlayState(int playerId);
    HWND GetPlayWindow(int playerId);
    bool RegisterPlayerControls(int playerId, const PlayerControlDelegates* controls);
    bool ControlPlayerAudio(int playerId, bool enable);
    bool ControlAudioChannel(int channel, bool enable);
    // The player ID comes last here but first in ControlPlayerAudio. Both numbers are int, so a
    // swap compiles: (1, true, 7) means channel 1 of player 7.
    bool ControlPlayerAudioChannel(int channel, bool enable, int playerId);
    int GetDecodeType();
    int GetRenderType();
    void SetPlayGroup(int group);
    void SetPlayGroupBasePlayer(int playerId);
    bool SetDecodeRenderTypeSlot(int decode, int render);
    int GetPlayStreamType(int playerId);

    // Hands out the handler a player calls to publish. It has the same type as the one a
    // subscriber passes to ConnectPlayerStatus, so only the direction tells them apart; the other
    // notification families follow this pattern.
    bool GetPlayerStatusPublisher(int playerId, Set::StatusHandler* out);
    bool ConnectPlayerStatus(int playerId, Set::StatusHandler handler);
    bool DisconnectPlayerStatus(int playerId, Set::StatusHandler handler);
    bool ConnectAllPlayerStatus(Set::StatusHandler handler);
    bool GetResolutionChangePublisher(int playerId, Set::ResolutionHandler* out);
    bool ConnectResolutionChange(int playerId, Set::ResolutionHandler handler);
    bool DisconnectResolutionChange(int playerId, Set::ResolutionHandler handler);
    bool ConnectAllResolutionChange(Set::ResolutionHandler handler);
    bool DisconnectAllResolutionChange(Set::ResolutionHandler handler);
    bool GetDrawPublisher(int playerId, Set::DrawHandler* out);
    bool ConnectDraw(int playerId, Set::DrawHandler handler, Set::Destructor* owner);
    bool DisconnectDraw(int playerId, Set::DrawHandler handler);
    bool GetFrameDataPublisher(int playerId, Set::FrameDataHandler* out);
    bool ConnectFrameData(int playerId, Set::FrameDataHandler handler, Set::Destructor* owner);
    bool DisconnectFrameData(int playerId, Set::FrameDataHandler handler);
    bool GetDecodedFramePublisher(int playerId, Set::DecodedFrameHandler* out);
    bool ConnectDecodedFrame(int playerId, Set::DecodedFrameHandler handler);
    bool DisconnectDecodedFrame(int playerId, Set::DecodedFrameHandler handler);
    bool GetStreamDataPublisher(int playerId, Set::StreamDataHandler* out);
    bool ConnectStreamData(int playerId, Set::StreamDataHandler handler);
    bool DisconnectStreamData(int playerId, Set::StreamDataHandler handler);
    bool GetOverlayDrawPublisher(int playerId, Set::DrawHandler* out);
    bool ConnectOverlayDraw(int playerId, Set::DrawHandler handler);
    bool DisconnectOverlayDraw(int playerId, Set::DrawHandler handler);

    // Page methods.
    bool AdjustImageParams(int region, int brightness, int contrast, int saturation, int hue);
    bool ControlAudio(bool enable);
    // A name of its own instead of an overload lets &CPlayerMgr::ControlAudio be bound without a
    // cast.
    bool ControlAudioOf(int playerId, bool enable);
    bool PausePlayBack();
    bool ResumePlayBack();
    bool StopPlayBack();
    bool ClosePlayerMethod(int playerId);
    bool FastPlayBack();
    bool SlowPlayBack();
    bool PlayOneFrame();
    bool PlayBackFrame();
    bool SetVolume(int volume);
    bool SetAntiAliasEnable(bool enable);
    bool SetDecodeType(int type);
    bool SetDecodeRenderType(int type, int renderType);
    bool SetVerticalSyncEnable(bool enable);
    bool SetPicQuality(bool high);
    const char* GetDecodeTime(int playerId);
    bool TurnOnAudio();
    bool TurnOffAudio();
    bool PauseRealPlay();
    bool PauseRealPlayOf(int playerId);
    bool ResumeRealPlay();
    bool ResumeRealPlayOf(int playerId);

  private:
    using StatusSignal = Foundation::CSignal<bool(int, int, PlayerStatus, PlayingSubState)>;
    using ResolutionSignal = Foundation::CSignal<bool(int, int, int, int)>;
    using DrawSignal = Foundation::CSignal<bool(int, long, HDC)>;
    using FrameDataSignal = Foundation::CSignal<bool(int, unsigned char*, int)>;
    using DecodedFrameSignal = Foundation::CSignal<bool(int, char*, long, long, long, void*)>;
    using StreamDataSignal = Foundation::CSignal<bool(int, long, void*, long)>;
    struct StatusPublisher;
    struct ResolutionPublisher;
    struct DrawPublisher;
    struct FrameDataPublisher;
    struct DecodedFramePublisher;
    struct StreamDataPublisher;

    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    void FillSet(Set& set);
    void RegisterMethods();

    // Returns a reference, so an entry must exist afterwards; FindEntry is const and cannot add
    // one, which suits lookups for IDs that may be unknown.
    PlayerEntry& EntryFor(int playerId);
    const PlayerEntry* FindEntry(int playerId) const;
    int SelectedWindow() const;
    const PlayerEntry* SelectedEntry() const;
    int SelectedPlayer() const;
    // Takes a pointer to member, so one routine serves every command without arguments:
    // &PlayerEntry::pause picks pause. Commands with an argument, such as setVolume, do not fit
    // this type.
    bool CallSelected(fastdelegate::FastDelegate0<bool> PlayerEntry::*entry) const;
    bool CallPlayer(int playerId, fastdelegate::FastDelegate0<bool> PlayerEntry::*entry) const;
    bool GroupSpeedStep(fastdelegate::FastDelegate0<bool> PlayerEntry::*step);

    bool OnStatusRelay(int windowId, int playerId, PlayerStatus status, PlayingSubState subState);
    // Player comes before window here, the reverse of OnStatusRelay. All four are int, so the
    // compiler will not catch a mix-up.
    bool OnResolutionRelay(int playerId, int windowId, int width, int height);

    // The optional flag tells the caller whether the publisher is new, so that one-time wiring is
    // not repeated for an existing one.
    template <class P>
    P& PublisherFor(std::map<int, std::unique_ptr<P>>& publishers, int playerId, bool* created = nullptr);
    template <class P>
    P* FindPublisher(std::map<int, std::unique_ptr<P>>& publishers, int playerId);

    // The kind is stored as std::string, so keys compare by text and not by pointer: window 2 with
    // equal text from two buffers is one key.
    std::map<std::pair<int, std::string>, int> playerIds_;
    int lastPlayerId_ = 0;
    // Window to player, at most one active player for each window.
    std::map<int, int> activePlayers_;
    std::map<int, PlayerEntry> players_;
    ComponentContext context_{};
    std::map<int, std::unique_ptr<ResolutionPublisher>> resolutionPublishers_;
    ResolutionSignal resolutionSignal_;
    std::map<int, std::unique_ptr<DrawPublisher>> drawPublishers_;
    std::map<int, std::unique_ptr<StatusPublisher>> statusPublishers_;
    StatusSignal statusSignal_;
    std::map<int, std::unique_ptr<FrameDataPublisher>> frameDataPublishers_;
    std::map<int, std::unique_ptr<DecodedFramePublisher>> decodedFramePublishers_;
    std::map<int, std::unique_ptr<StreamDataPublisher>> streamDataPublishers_;
    // Shares the DrawPublisher type with drawPublishers_ but is a separate map, so one player ID
    // can have both.
    std::map<int, std::unique_ptr<DrawPublisher>> overlayDrawPublishers_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    int decodeType_ = 1;
    int renderType_ = 5;
    int playGroup_ = 0;
    int playGroupBasePlayer_ = -1;
    // Kept as a member so that text returned as const char* can outlive the call; assigning new
    // text invalidates earlier pointers into it.
    std::string decodeTimeText_;
    // Deferred emits that arrive after the manager went find this false and do nothing.
    LivenessFlag alive_ = MakeLivenessFlag();
    // Members are initialised in declaration order, so context_ must stay above this one. Being
    // last, it is destroyed first, while the signals and publishers still exist.
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CPlayerMgr);
