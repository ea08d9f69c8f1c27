#include "media/players/CPlayerMgr.h"

#include <json/json.h>

#include <cstdio>

#include "framework/CClosureTask.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/players/PlayLibrary.h"

namespace Avcore {

// Status and resolution changes come from library threads and travel to the component thread as
// tasks; the other notifications are emitted at once on the calling thread.
struct CPlayerMgr::StatusPublisher {
    const ComponentContext* context;
    LivenessFlag alive;
    StatusSignal signal;
    bool Emit(int windowId, int playerId, PlayerStatus status, PlayingSubState subState) {
        RunOrPostWhileAlive(context, alive, [this, windowId, playerId, status, subState] {
            signal.Emit(windowId, playerId, status, subState);
        });
        return true;
    }
};

struct CPlayerMgr::ResolutionPublisher {
    const ComponentContext* context;
    LivenessFlag alive;
    ResolutionSignal signal;
    bool Emit(int playerId, int windowId, int width, int height) {
        RunOrPostWhileAlive(context, alive, [this, playerId, windowId, width, height] {
            signal.Emit(playerId, windowId, width, height);
        });
        return true;
    }
};

struct CPlayerMgr::DrawPublisher {
    const ComponentContext* context;
    LivenessFlag alive;
    DrawSignal signal;
    bool Emit(int windowId, long port, HDC dc) {
        signal.Emit(windowId, port, dc);
        return true;
    }
};

struct CPlayerMgr::FrameDataPublisher {
    const ComponentContext* context;
    LivenessFlag alive;
    FrameDataSignal signal;
    bool Emit(int playerId, unsigned char* data, int length) {
        signal.Emit(playerId, data, length);
        return true;
    }
};

struct CPlayerMgr::DecodedFramePublisher {
    const ComponentContext* context;
    LivenessFlag alive;
    DecodedFrameSignal signal;
    bool Emit(int playerId, char* buffer, long a, long b, long c, void* user) {
        signal.Emit(playerId, buffer, a, b, c, user);
        return true;
    }
};

struct CPlayerMgr::StreamDataPublisher {
    const ComponentContext* context;
    LivenessFlag alive;
    StreamDataSignal signal;
    bool Emit(int playerId, long port, void* information, long reserved) {
        signal.Emit(playerId, port, information, reserved);
        return true;
    }
};

CPlayerMgr::CPlayerMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CPlayerMgr::OnImplComLoaded));
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &CPlayerMgr::OnInterfaceInstantiation));
    RegisterMethods();
}

CPlayerMgr::~CPlayerMgr() {
    alive_->store(false);
    bindings_.Release();
}

void CPlayerMgr::OnModuleInit(const ComponentContext* context) {
    Reel::SetFileNameEncodeType(context, 1);
}

void CPlayerMgr::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
}

void CPlayerMgr::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Set>(&context_, "");
    if (set) {
        FillSet(*set);
    }
}

void CPlayerMgr::FillSet(Set& set) {
    using C = CPlayerMgr;
    set.AllocatePlayerID.bind(this, &C::AllocatePlayerID);
    set.GetPlayerID.bind(this, &C::GetPlayerID);
    set.SetActivePlayer.bind(this, &C::SetActivePlayer);
    set.RemoveActivePlayer.bind(this, &C::RemoveActivePlayer);
    set.GetActivePlayer.bind(this, &C::GetActivePlayer);
    set.GetNodeOfPlayer.bind(this, &C::GetNodeOfPlayer);
    set.SetPlayerCloseHandler.bind(this, &C::SetPlayerCloseHandler);
    set.ClosePlayer.bind(this, &C::ClosePlayer);
    set.RegisterPlayerQueries.bind(this, &C::RegisterPlayerQueries);
    set.GetPlayDeviceID.bind(this, &C::GetPlayDeviceID);
    set.GetPlayPort.bind(this, &C::GetPlayPort);
    set.GetPlayChannel.bind(this, &C::GetPlayChannel);
    set.GetPictureSize.bind(this, &C::GetPictureSize);
    set.QueryPlayInfo.bind(this, &C::QueryPlayInfo);
    set.GetPlayState.bind(this, &C::GetPlayState);
    set.GetPlayWindow.bind(this, &C::GetPlayWindow);
    set.RegisterPlayerControls.bind(this, &C::RegisterPlayerControls);
    set.ControlPlayerAudio.bind(this, &C::ControlPlayerAudio);
    set.ControlAudioChannel.bind(this, &C::ControlAudioChannel);
    set.GetPlayerStatusPublisher.bind(this, &C::GetPlayerStatusPublisher);
    set.ConnectPlayerStatus.bind(this, &C::ConnectPlayerStatus);
    set.DisconnectPlayerStatus.bind(this, &C::DisconnectPlayerStatus);
    set.ConnectAllPlayerStatus.bind(this, &C::ConnectAllPlayerStatus);
    set.ConnectResolutionChange.bind(this, &C::ConnectResolutionChange);
    set.DisconnectResolutionChange.bind(this, &C::DisconnectResolutionChange);
    set.ConnectAllResolutionChange.bind(this, &C::ConnectAllResolutionChange);
    set.DisconnectAllResolutionChange.bind(this, &C::DisconnectAllResolutionChange);
    set.GetResolutionChangePublisher.bind(this, &C::GetResolutionChangePublisher);
    set.GetDrawPublisher.bind(this, &C::GetDrawPublisher);
    set.ConnectDraw.bind(this, &C::ConnectDraw);
    set.DisconnectDraw.bind(this, &C::DisconnectDraw);
    set.GetFrameDataPublisher.bind(this, &C::GetFrameDataPublisher);
    set.ConnectFrameData.bind(this, &C::ConnectFrameData);
    set.DisconnectFrameData.bind(this, &C::DisconnectFrameData);
    set.GetDecodeType.bind(this, &C::GetDecodeType);
    set.GetRenderType.bind(this, &C::GetRenderType);
    set.GetDecodedFramePublisher.bind(this, &C::GetDecodedFramePublisher);
    set.ConnectDecodedFrame.bind(this, &C::ConnectDecodedFrame);
    set.DisconnectDecodedFrame.bind(this, &C::DisconnectDecodedFrame);
    set.GetStreamDataPublisher.bind(this, &C::GetStreamDataPublisher);
    set.ConnectStreamData.bind(this, &C::ConnectStreamData);
    set.DisconnectStreamData.bind(this, &C::DisconnectStreamData);
    set.GetOverlayDrawPublisher.bind(this, &C::GetOverlayDrawPublisher);
    set.ConnectOverlayDraw.bind(this, &C::ConnectOverlayDraw);
    set.DisconnectOverlayDraw.bind(this, &C::DisconnectOverlayDraw);
    set.ControlPlayerAudioChannel.bind(this, &C::ControlPlayerAudioChannel);
    set.SetPlayGroup.bind(this, &C::SetPlayGroup);
    set.SetPlayGroupBasePlayer.bind(this, &C::SetPlayGroupBasePlayer);
    set.SetDecodeRenderType.bind(this, &C::SetDecodeRenderTypeSlot);
    set.GetPlayStreamType.bind(this, &C::GetPlayStreamType);
}

void CPlayerMgr::RegisterMethods() {
    using Foundation::MakeComMethod;
    using C = CPlayerMgr;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "AdjustImageParams": brightness, contrast, saturation and hue of region regionIndex of the selected window's picture; true when the player took them.
    add("AdjustImageParams", MakeComMethod(this, &C::AdjustImageParams, "regionIndex", "brightness",
                                           "contrast", "saturation", "hue"));
    // Page method "ControlAudio": the sound of the selected window's player (or of playerID) on or off; true when the player took it.
    add("ControlAudio", MakeComMethod(this, &C::ControlAudio, "enable"));
    // Page method "ControlAudio" (playerID, enable): the same for the player playerID instead of the selected window's; true when that player took it.
    add("ControlAudio", MakeComMethod(this, &C::ControlAudioOf, "playerID", "enable"));
    // Page method "ControlAudioChannel": the sound of audio channel of the selected window's player on or off; true when the player took it.
    add("ControlAudioChannel", MakeComMethod(this, &C::ControlAudioChannel, "channel", "enable"));
    // Page method "PausePlayBack": pauses the selected playback (or every player of the synchronised group); true when done.
    add("PausePlayBack", MakeComMethod(this, &C::PausePlayBack));
    // Page method "ResumePlayBack": resumes the selected playback (or the synchronised group); true when done.
    add("ResumePlayBack", MakeComMethod(this, &C::ResumePlayBack));
    // Page method "StopPlayBack": stops the selected playback (or takes it out of the synchronised group); true when done.
    add("StopPlayBack", MakeComMethod(this, &C::StopPlayBack));
    // Page method "ClosePlayer": ends the player of playerID and frees its window; true when it existed.
    add("ClosePlayer", MakeComMethod(this, &C::ClosePlayerMethod, "playerID"));
    // Page method "FastPlayBack": the selected playback (and its group) one speed step faster; false at the fastest.
    add("FastPlayBack", MakeComMethod(this, &C::FastPlayBack));
    // Page method "SlowPlayBack": the selected playback (and its group) one speed step slower; false at the slowest.
    add("SlowPlayBack", MakeComMethod(this, &C::SlowPlayBack));
    // Page method "PlayOneFrame": the selected playback (and its group) one frame forward; true when stepped.
    add("PlayOneFrame", MakeComMethod(this, &C::PlayOneFrame));
    // Page method "PlayPreFrame": the same as PlayOneFrame.
    add("PlayPreFrame", MakeComMethod(this, &C::PlayOneFrame));
    // Page method "PlaybackOneByOne": the same as PlayOneFrame.
    add("PlaybackOneByOne", MakeComMethod(this, &C::PlayOneFrame));
    // Page method "PlayBackFrame": asks the selected playback (and its group) for one frame backward; a remote playback cannot step back and answers false, so true only for a player that stepped.
    add("PlayBackFrame", MakeComMethod(this, &C::PlayBackFrame));
    // Page method "SetVolume": the volume (0-100) of the selected window's player; true when taken.
    add("SetVolume", MakeComMethod(this, &C::SetVolume, "volume"));
    // Page method "AdjustVolume": the same as SetVolume.
    add("AdjustVolume", MakeComMethod(this, &C::SetVolume, "volume"));
    // Page method "SetPlaybackVolume": the same as SetVolume.
    add("SetPlaybackVolume", MakeComMethod(this, &C::SetVolume, "volume"));
    // Page method "SetAntiAliasEnable": anti-aliasing of every player on or off; false when no player exists.
    add("SetAntiAliasEnable", MakeComMethod(this, &C::SetAntiAliasEnable, "enable"));
    // Page method "SetDecodeType": the decoder kind (0-5) every live player then uses; false for another number or the one in use.
    add("SetDecodeType", MakeComMethod(this, &C::SetDecodeType, "type"));
    // Page method "SetDecodeRenderType": the decoder and the renderer kinds the players use; true when taken.
    add("SetDecodeRenderType", MakeComMethod(this, &C::SetDecodeRenderType, "type", "renderType"));
    // Page method "SetVerticalSyncEnable": vertical sync of every live player on or off; true.
    add("SetVerticalSyncEnable", MakeComMethod(this, &C::SetVerticalSyncEnable, "enable"));
    // Page method "SetPicQuality": high (highQulity true) or normal picture quality of the selected window's player; true when taken.
    add("SetPicQuality", MakeComMethod(this, &C::SetPicQuality, "highQulity"));
    // Page method "GetDecodeTime": the time of the frame playerID decodes now, as {"result", "time": "YYYY-MM-DD hh:mm:ss"} (result 1 for an unknown player).
    add("GetDecodeTime", MakeComMethod(this, &C::GetDecodeTime, "playerID"));
    // Page method "TurnOnAudio": the sound of the selected window's player on; true when taken.
    add("TurnOnAudio", MakeComMethod(this, &C::TurnOnAudio));
    // Page method "PlayOpenSound": the same as TurnOnAudio.
    add("PlayOpenSound", MakeComMethod(this, &C::TurnOnAudio));
    // Page method "TurnOffAudio": the sound of the selected window's player off; true when taken.
    add("TurnOffAudio", MakeComMethod(this, &C::TurnOffAudio));
    // Page method "PlayStopSound": the same as TurnOffAudio.
    add("PlayStopSound", MakeComMethod(this, &C::TurnOffAudio));
    // Page method "PauseRealPlay": pauses the live video of the selected window (or of playerID); true when done.
    add("PauseRealPlay", MakeComMethod(this, &C::PauseRealPlay));
    // Page method "PauseRealPlay" (playerID): the same for the player playerID instead of the selected window's; true when done.
    add("PauseRealPlay", MakeComMethod(this, &C::PauseRealPlayOf, "playerID"));
    // Page method "ResumeRealPlay": resumes the live video of the selected window (or of playerID); true when done.
    add("ResumeRealPlay", MakeComMethod(this, &C::ResumeRealPlay));
    // Page method "ResumeRealPlay" (playerID): the same for the player playerID instead of the selected window's; true when done.
    add("ResumeRealPlay", MakeComMethod(this, &C::ResumeRealPlayOf, "playerID"));
}

// --- ids and active players ---

int CPlayerMgr::AllocatePlayerID(int windowId, const char* kind) {
    int& id = playerIds_[{windowId, kind == nullptr ? "" : kind}];
    if (id == 0) {
        id = ++lastPlayerId_;
    }
    return id;
}

int CPlayerMgr::GetPlayerID(int windowId, const char* kind) {
    auto found = playerIds_.find({windowId, kind == nullptr ? "" : kind});
    return found == playerIds_.end() ? 0 : found->second;
}

bool CPlayerMgr::SetActivePlayer(int windowId, int playerId) {
    activePlayers_[windowId] = playerId;
    return true;
}

bool CPlayerMgr::RemoveActivePlayer(int windowId) {
    activePlayers_.erase(windowId);
    return true;
}

int CPlayerMgr::GetActivePlayer(int windowId) {
    auto found = activePlayers_.find(windowId);
    return found == activePlayers_.end() ? 0 : found->second;
}

int CPlayerMgr::GetNodeOfPlayer(int playerId) {
    for (const auto& [windowId, active] : activePlayers_) {
        if (active == playerId) {
            return windowId;
        }
    }
    return -1;
}

// --- registrations ---

CPlayerMgr::PlayerEntry& CPlayerMgr::EntryFor(int playerId) {
    return players_[playerId];
}

const CPlayerMgr::PlayerEntry* CPlayerMgr::FindEntry(int playerId) const {
    auto found = players_.find(playerId);
    return found == players_.end() ? nullptr : &found->second;
}

bool CPlayerMgr::SetPlayerCloseHandler(int playerId, const Set::CloseHandler* close) {
    EntryFor(playerId).close = close != nullptr ? *close : Set::CloseHandler();
    return true;
}

bool CPlayerMgr::RegisterPlayerQueries(int playerId, const PlayerInfoDelegates* info) {
    PlayerEntry& entry = EntryFor(playerId);
    const PlayerInfoDelegates record = info != nullptr ? *info : PlayerInfoDelegates{};
    entry.deviceId = record.deviceId;
    entry.pictureSize = record.pictureSize;
    entry.playState = record.playState;
    entry.streamInfo = record.streamInfo;
    entry.playPort = record.playPort;
    entry.windowHandle = record.windowHandle;
    entry.channel = record.channel;
    entry.decodeType = record.decodeType;
    entry.setCacheLevel = record.setCacheLevel;
    entry.setColor = record.setColor;
    entry.changeDecodeType = record.changeDecodeType;
    entry.verticalSync = record.verticalSync;
    entry.pictureQuality = record.pictureQuality;
    entry.streamType = record.streamType;
    return true;
}

bool CPlayerMgr::RegisterPlayerControls(int playerId, const PlayerControlDelegates* controls) {
    PlayerEntry& entry = EntryFor(playerId);
    const PlayerControlDelegates record = controls != nullptr ? *controls : PlayerControlDelegates{};
    entry.startSound = record.startSound;
    entry.chooseSoundChannel = record.chooseSoundChannel;
    entry.stopSound = record.stopSound;
    entry.pause = record.pause;
    entry.resume = record.resume;
    entry.stopPlay = record.stopPlay;
    entry.playFaster = record.playFaster;
    entry.playSlower = record.playSlower;
    entry.oneFrameForward = record.oneFrameForward;
    entry.oneFrameBackward = record.oneFrameBackward;
    entry.setVolume = record.setVolume;
    entry.antiAlias = record.antiAlias;
    // A player that drives a play group's direction and speed lends its playback state here.
    entry.playDirection = record.playDirection;
    entry.playSpeed = record.playSpeed;
    return true;
}

bool CPlayerMgr::ClosePlayer(int playerId) {
    const PlayerEntry* entry = FindEntry(playerId);
    return entry != nullptr && !entry->close.empty() && entry->close();
}

int CPlayerMgr::GetPlayDeviceID(int playerId) {
    const PlayerEntry* entry = FindEntry(playerId);
    return entry == nullptr || entry->deviceId.empty() ? 0 : entry->deviceId();
}

int CPlayerMgr::GetPlayPort(int playerId) {
    const PlayerEntry* entry = FindEntry(playerId);
    if (entry == nullptr) {
        return -1;
    }
    return entry->playPort.empty() ? 0 : entry->playPort();
}

int CPlayerMgr::GetPlayChannel(int playerId) {
    const PlayerEntry* entry = FindEntry(playerId);
    return entry == nullptr || entry->channel.empty() ? 0 : entry->channel();
}

int CPlayerMgr::GetPictureSize(int playerId, int* width, int* height) {
    const PlayerEntry* entry = FindEntry(playerId);
    if (entry == nullptr) {
        return 2;
    }
    return entry->pictureSize.empty() ? 0 : entry->pictureSize(width, height);
}

int CPlayerMgr::QueryPlayInfo(int playerId, int32_t* record) {
    const PlayerEntry* entry = FindEntry(playerId);
    if (entry == nullptr) {
        return 2;
    }
    return entry->streamInfo.empty() ? 0 : entry->streamInfo(record);
}

int CPlayerMgr::GetPlayState(int playerId) {
    const PlayerEntry* entry = FindEntry(playerId);
    return entry == nullptr || entry->playState.empty() ? 0 : entry->playState();
}

HWND CPlayerMgr::GetPlayWindow(int playerId) {
    const PlayerEntry* entry = FindEntry(playerId);
    return entry == nullptr || entry->windowHandle.empty() ? nullptr : entry->windowHandle();
}

int CPlayerMgr::GetPlayStreamType(int playerId) {
    const PlayerEntry* entry = FindEntry(playerId);
    return entry == nullptr || entry->streamType.empty() ? 0 : entry->streamType();
}

bool CPlayerMgr::ControlPlayerAudio(int playerId, bool enable) {
    return CallPlayer(playerId, enable ? &PlayerEntry::startSound : &PlayerEntry::stopSound);
}

bool CPlayerMgr::ControlAudioChannel(int channel, bool enable) {
    return ControlPlayerAudioChannel(channel, enable, SelectedPlayer());
}

bool CPlayerMgr::ControlPlayerAudioChannel(int channel, bool enable, int playerId) {
    const PlayerEntry* entry = FindEntry(playerId);
    return entry != nullptr && !entry->chooseSoundChannel.empty() &&
           entry->chooseSoundChannel(channel, enable);
}

int CPlayerMgr::GetDecodeType() {
    return decodeType_;
}

int CPlayerMgr::GetRenderType() {
    return renderType_;
}

void CPlayerMgr::SetPlayGroup(int group) {
    playGroup_ = group;
}

void CPlayerMgr::SetPlayGroupBasePlayer(int playerId) {
    playGroupBasePlayer_ = playerId;
}

bool CPlayerMgr::SetDecodeRenderTypeSlot(int decode, int render) {
    if (decode < 0 || decode > 5 || render < 0 || render > 5) {
        return false;
    }
    decodeType_ = decode;
    renderType_ = render;
    return true;
}

// --- publishers ---

template <class P>
P& CPlayerMgr::PublisherFor(std::map<int, std::unique_ptr<P>>& publishers, int playerId, bool* created) {
    std::unique_ptr<P>& publisher = publishers[playerId];
    if (created != nullptr) {
        *created = !publisher;
    }
    if (!publisher) {
        publisher = std::make_unique<P>();
        publisher->context = &context_;
        publisher->alive = alive_;
    }
    return *publisher;
}

template <class P>
P* CPlayerMgr::FindPublisher(std::map<int, std::unique_ptr<P>>& publishers, int playerId) {
    auto found = publishers.find(playerId);
    return found == publishers.end() ? nullptr : found->second.get();
}

bool CPlayerMgr::GetPlayerStatusPublisher(int playerId, Set::StatusHandler* out) {
    bool created = false;
    StatusPublisher& publisher = PublisherFor(statusPublishers_, playerId, &created);
    if (created) {
        publisher.signal.ConnectDelegate(Set::StatusHandler(this, &CPlayerMgr::OnStatusRelay));
    }
    if (out != nullptr) {
        out->bind(&publisher, &StatusPublisher::Emit);
    }
    return true;
}

bool CPlayerMgr::ConnectPlayerStatus(int playerId, Set::StatusHandler handler) {
    if (StatusPublisher* publisher = FindPublisher(statusPublishers_, playerId)) {
        publisher->signal.ConnectDelegate(handler);
    }
    return true;
}

bool CPlayerMgr::DisconnectPlayerStatus(int playerId, Set::StatusHandler handler) {
    if (StatusPublisher* publisher = FindPublisher(statusPublishers_, playerId)) {
        publisher->signal.DisconnectDelegate(handler);
    }
    return true;
}

bool CPlayerMgr::ConnectAllPlayerStatus(Set::StatusHandler handler) {
    return statusSignal_.ConnectDelegate(handler);
}

bool CPlayerMgr::GetResolutionChangePublisher(int playerId, Set::ResolutionHandler* out) {
    bool created = false;
    ResolutionPublisher& publisher = PublisherFor(resolutionPublishers_, playerId, &created);
    if (created) {
        publisher.signal.ConnectDelegate(Set::ResolutionHandler(this, &CPlayerMgr::OnResolutionRelay));
    }
    if (out != nullptr) {
        out->bind(&publisher, &ResolutionPublisher::Emit);
    }
    return true;
}

bool CPlayerMgr::ConnectResolutionChange(int playerId, Set::ResolutionHandler handler) {
    if (ResolutionPublisher* publisher = FindPublisher(resolutionPublishers_, playerId)) {
        publisher->signal.ConnectDelegate(handler);
    }
    return true;
}

bool CPlayerMgr::DisconnectResolutionChange(int playerId, Set::ResolutionHandler handler) {
    if (ResolutionPublisher* publisher = FindPublisher(resolutionPublishers_, playerId)) {
        publisher->signal.DisconnectDelegate(handler);
    }
    return true;
}

bool CPlayerMgr::ConnectAllResolutionChange(Set::ResolutionHandler handler) {
    return resolutionSignal_.ConnectDelegate(handler);
}

bool CPlayerMgr::DisconnectAllResolutionChange(Set::ResolutionHandler handler) {
    return resolutionSignal_.DisconnectDelegate(handler);
}

namespace {

// Connects to a publisher that exists. Without one nothing is connected, an owner given for the
// connection is freed untold (as the signal frees an owner it does not keep), and the answer is
// `unconnected`.
template <class P, class H>
bool ConnectTo(P* publisher, const H& handler, Foundation::ISignal::IDestructor* owner,
               bool unconnected = true) {
    if (publisher == nullptr) {
        delete owner;
        return unconnected;
    }
    return publisher->signal.ConnectDelegate(handler, owner);
}

template <class P, class H>
bool DisconnectFrom(P* publisher, const H& handler) {
    if (publisher != nullptr) {
        publisher->signal.DisconnectDelegate(handler);
    }
    return true;
}

}  // namespace

bool CPlayerMgr::GetDrawPublisher(int playerId, Set::DrawHandler* out) {
    DrawPublisher& publisher = PublisherFor(drawPublishers_, playerId);
    if (out != nullptr) {
        out->bind(&publisher, &DrawPublisher::Emit);
    }
    return true;
}

// False without the player's draw signal: what would draw there learns that it never will.
bool CPlayerMgr::ConnectDraw(int playerId, Set::DrawHandler handler, Set::Destructor* owner) {
    return ConnectTo(FindPublisher(drawPublishers_, playerId), handler, owner, false);
}

bool CPlayerMgr::DisconnectDraw(int playerId, Set::DrawHandler handler) {
    return DisconnectFrom(FindPublisher(drawPublishers_, playerId), handler);
}

bool CPlayerMgr::GetFrameDataPublisher(int playerId, Set::FrameDataHandler* out) {
    FrameDataPublisher& publisher = PublisherFor(frameDataPublishers_, playerId);
    if (out != nullptr) {
        out->bind(&publisher, &FrameDataPublisher::Emit);
    }
    return true;
}

bool CPlayerMgr::ConnectFrameData(int playerId, Set::FrameDataHandler handler, Set::Destructor* owner) {
    return ConnectTo(FindPublisher(frameDataPublishers_, playerId), handler, owner);
}

bool CPlayerMgr::DisconnectFrameData(int playerId, Set::FrameDataHandler handler) {
    return DisconnectFrom(FindPublisher(frameDataPublishers_, playerId), handler);
}

bool CPlayerMgr::GetDecodedFramePublisher(int playerId, Set::DecodedFrameHandler* out) {
    DecodedFramePublisher& publisher = PublisherFor(decodedFramePublishers_, playerId);
    if (out != nullptr) {
        out->bind(&publisher, &DecodedFramePublisher::Emit);
    }
    return true;
}

bool CPlayerMgr::ConnectDecodedFrame(int playerId, Set::DecodedFrameHandler handler) {
    return ConnectTo(FindPublisher(decodedFramePublishers_, playerId), handler, nullptr);
}

bool CPlayerMgr::DisconnectDecodedFrame(int playerId, Set::DecodedFrameHandler handler) {
    return DisconnectFrom(FindPublisher(decodedFramePublishers_, playerId), handler);
}

bool CPlayerMgr::GetStreamDataPublisher(int playerId, Set::StreamDataHandler* out) {
    StreamDataPublisher& publisher = PublisherFor(streamDataPublishers_, playerId);
    if (out != nullptr) {
        out->bind(&publisher, &StreamDataPublisher::Emit);
    }
    return true;
}

bool CPlayerMgr::ConnectStreamData(int playerId, Set::StreamDataHandler handler) {
    return ConnectTo(FindPublisher(streamDataPublishers_, playerId), handler, nullptr);
}

bool CPlayerMgr::DisconnectStreamData(int playerId, Set::StreamDataHandler handler) {
    return DisconnectFrom(FindPublisher(streamDataPublishers_, playerId), handler);
}

bool CPlayerMgr::GetOverlayDrawPublisher(int playerId, Set::DrawHandler* out) {
    DrawPublisher& publisher = PublisherFor(overlayDrawPublishers_, playerId);
    if (out != nullptr) {
        out->bind(&publisher, &DrawPublisher::Emit);
    }
    return true;
}

bool CPlayerMgr::ConnectOverlayDraw(int playerId, Set::DrawHandler handler) {
    return ConnectTo(FindPublisher(overlayDrawPublishers_, playerId), handler, nullptr);
}

bool CPlayerMgr::DisconnectOverlayDraw(int playerId, Set::DrawHandler handler) {
    return DisconnectFrom(FindPublisher(overlayDrawPublishers_, playerId), handler);
}

bool CPlayerMgr::OnResolutionRelay(int playerId, int windowId, int width, int height) {
    resolutionSignal_.Emit(playerId, windowId, width, height);
    return true;
}

bool CPlayerMgr::OnStatusRelay(int windowId, int playerId, PlayerStatus status, PlayingSubState subState) {
    statusSignal_.Emit(windowId, playerId, status, subState);
    if (playGroup_ == 0 || status != Set::PlayerOpened) {
        return true;
    }
    const PlayerEntry* entry = FindEntry(GetActivePlayer(windowId));
    if (entry != nullptr) {
        const int port = entry->playPort.empty() ? 0 : entry->playPort();
        Reel::AddToPlayGroup(&context_, playGroup_, port);
    }
    return true;
}

// --- selected window ---

int CPlayerMgr::SelectedWindow() const {
    if (!display_ || display_->GetSelectedWindowId.empty()) {
        return 0;
    }
    return display_->GetSelectedWindowId();
}

int CPlayerMgr::SelectedPlayer() const {
    auto found = activePlayers_.find(SelectedWindow());
    return found == activePlayers_.end() ? 0 : found->second;
}

const CPlayerMgr::PlayerEntry* CPlayerMgr::SelectedEntry() const {
    return FindEntry(SelectedPlayer());
}

bool CPlayerMgr::CallPlayer(int playerId, fastdelegate::FastDelegate0<bool> PlayerEntry::*entry) const {
    const PlayerEntry* found = FindEntry(playerId);
    return found != nullptr && !(found->*entry).empty() && (found->*entry)();
}

bool CPlayerMgr::CallSelected(fastdelegate::FastDelegate0<bool> PlayerEntry::*entry) const {
    return CallPlayer(SelectedPlayer(), entry);
}

// --- page methods ---

bool CPlayerMgr::AdjustImageParams(int region, int brightness, int contrast, int saturation, int hue) {
    const PlayerEntry* entry = SelectedEntry();
    if (entry == nullptr || entry->setColor.empty()) {
        return false;
    }
    int values[5] = {region, brightness, contrast, saturation, hue};
    return entry->setColor(values);
}

bool CPlayerMgr::ControlAudio(bool enable) {
    return CallSelected(enable ? &PlayerEntry::startSound : &PlayerEntry::stopSound);
}

bool CPlayerMgr::ControlAudioOf(int playerId, bool enable) {
    return ControlPlayerAudio(playerId, enable);
}

bool CPlayerMgr::PausePlayBack() {
    if (playGroup_ != 0) {
        return Reel::PausePlayGroup(&context_, playGroup_, 1) != 0;
    }
    return CallSelected(&PlayerEntry::pause);
}

bool CPlayerMgr::ResumePlayBack() {
    if (playGroup_ != 0) {
        return Reel::PausePlayGroup(&context_, playGroup_, 0) != 0;
    }
    return CallSelected(&PlayerEntry::resume);
}

bool CPlayerMgr::StopPlayBack() {
    if (playGroup_ != 0) {
        return Reel::DelFromPlayGroup(&context_, playGroup_, GetPlayPort(SelectedPlayer())) != 0;
    }
    return CallSelected(&PlayerEntry::stopPlay);
}

bool CPlayerMgr::ClosePlayerMethod(int playerId) {
    return ClosePlayer(playerId);
}

// With a play group the selected player takes the step in its own playback state, and every member
// follows at the speed the player then reports. A step the player refuses (beyond its fastest or
// slowest level) has touched no port, and the group is left as it is; so is a player that reports
// no speed.
bool CPlayerMgr::GroupSpeedStep(fastdelegate::FastDelegate0<bool> PlayerEntry::*step) {
    const PlayerEntry* entry = SelectedEntry();
    if (entry == nullptr || entry->playSpeed.empty() || (entry->*step).empty() || !(entry->*step)()) {
        return false;
    }
    return Reel::SetPlayGroupSpeed(&context_, playGroup_, entry->playSpeed()) != 0;
}

bool CPlayerMgr::FastPlayBack() {
    if (playGroup_ != 0) {
        return GroupSpeedStep(&PlayerEntry::playFaster);
    }
    return CallSelected(&PlayerEntry::playFaster);
}

bool CPlayerMgr::SlowPlayBack() {
    if (playGroup_ != 0) {
        return GroupSpeedStep(&PlayerEntry::playSlower);
    }
    return CallSelected(&PlayerEntry::playSlower);
}

bool CPlayerMgr::PlayBackFrame() {
    if (playGroup_ != 0) {
        return GroupSpeedStep(&PlayerEntry::oneFrameBackward);
    }
    return CallSelected(&PlayerEntry::oneFrameBackward);
}

bool CPlayerMgr::PlayOneFrame() {
    const int playerId = SelectedPlayer();
    if (playGroup_ != 0) {
        const PlayerEntry* entry = FindEntry(playerId);
        if (playerId == playGroupBasePlayer_ && entry != nullptr) {
            const int direction = entry->playDirection.empty() ? 0 : entry->playDirection();
            Reel::SetPlayGroupDirection(&context_, playGroup_, direction);
        }
        Reel::StepPlayGroup(&context_, playGroup_);
    }
    return CallPlayer(playerId, &PlayerEntry::oneFrameForward);
}

bool CPlayerMgr::SetVolume(int volume) {
    const PlayerEntry* entry = SelectedEntry();
    return entry != nullptr && !entry->setVolume.empty() && entry->setVolume(volume);
}

bool CPlayerMgr::SetAntiAliasEnable(bool enable) {
    bool any = false;
    for (const auto& [id, entry] : players_) {
        if (!entry.antiAlias.empty()) {
            entry.antiAlias(enable);
        }
        any = true;
    }
    return any;
}

bool CPlayerMgr::SetDecodeType(int type) {
    if (type < 0 || type > 5 || type == decodeType_) {
        return false;
    }
    decodeType_ = type;
    for (const auto& [windowId, playerId] : activePlayers_) {
        const PlayerEntry* entry = FindEntry(playerId);
        if (entry != nullptr && !entry->changeDecodeType.empty()) {
            entry->changeDecodeType(type);
        }
    }
    return true;
}

bool CPlayerMgr::SetDecodeRenderType(int type, int renderType) {
    return SetDecodeRenderTypeSlot(type, renderType);
}

bool CPlayerMgr::SetVerticalSyncEnable(bool enable) {
    for (const auto& [windowId, playerId] : activePlayers_) {
        const PlayerEntry* entry = FindEntry(playerId);
        if (entry != nullptr && !entry->verticalSync.empty()) {
            entry->verticalSync(enable);
        }
    }
    return true;
}

bool CPlayerMgr::SetPicQuality(bool high) {
    const PlayerEntry* entry = SelectedEntry();
    return entry != nullptr && !entry->pictureQuality.empty() && entry->pictureQuality(high);
}

const char* CPlayerMgr::GetDecodeTime(int playerId) {
    Json::Value answer;
    answer["result"] = 0;
    answer["time"] = "";
    const PlayerEntry* entry = FindEntry(playerId);
    if (entry == nullptr) {
        answer["result"] = 1;
    } else {
        int32_t record[6] = {};
        answer["result"] = entry->streamInfo.empty() ? 0 : entry->streamInfo(record);
        char time[64];
        std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d", record[0], record[1], record[2],
                      record[3], record[4], record[5]);
        answer["time"] = time;
    }
    decodeTimeText_ = Foundation::WriteFastJson(answer);
    return decodeTimeText_.c_str();
}

bool CPlayerMgr::TurnOnAudio() {
    return ControlAudio(true);
}

bool CPlayerMgr::TurnOffAudio() {
    return ControlAudio(false);
}

bool CPlayerMgr::PauseRealPlay() {
    return CallSelected(&PlayerEntry::pause);
}

bool CPlayerMgr::PauseRealPlayOf(int playerId) {
    return CallPlayer(playerId, &PlayerEntry::pause);
}

bool CPlayerMgr::ResumeRealPlay() {
    return CallSelected(&PlayerEntry::resume);
}

bool CPlayerMgr::ResumeRealPlayOf(int playerId) {
    return CallPlayer(playerId, &PlayerEntry::resume);
}

}  // namespace Avcore
