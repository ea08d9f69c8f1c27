/*
 * Plays one device's live stream into one window through a port of the play library. An open takes
 * the port first and then starts the device stream; the waiting and the later start both end in
 * FinishOpen. From then on the device thread pushes blocks through OnStreamData into the port,
 * while opening, closing and settings belong to the component thread. A close undoes this from the
 * other end: stream, port, then the fields in Reset. portLock_ keeps the feeding thread out while
 * the port is exchanged, and the session number makes queued work of an earlier open do nothing.
 */
#include "media/players/CRealtimeStreamPlayer.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

#include "framework/CClosureTask.h"
#include "framework/ComponentHelpers.h"

namespace Avcore {

namespace {

constexpr int kDisplayBufferFrames = 12;
constexpr int kSourceBufferBytes = 157286400;  // 150 MiB

}  // namespace

CRealtimeStreamPlayer::CRealtimeStreamPlayer(const ComponentContext* context,
                                             const Partsdeck::IRealtimeStreamMgrSet* streams, int playerId,
                                             int windowId, HWND window, HWND overlay)
    : CPlayer(context, playerId, windowId, window, overlay) {
    // The set is copied, so a manager that binds another protocol later reaches just the players
    // it makes afterwards. With a null set the slots stay empty and an open that got its port ends
    // with -4.
    if (streams != nullptr) {
        streams_ = *streams;
    }
    if (!playerMgr_.SetPlayerCloseHandler.empty()) {
        Set::CloseHandler close(this, &CRealtimeStreamPlayer::Close);
        playerMgr_.SetPlayerCloseHandler(playerId_, &close);
    }
    AskAnalysisPublishers(true);

    PlayerControlDelegates controls = BaseControls();
    controls.pause.bind(this, &CRealtimeStreamPlayer::Pause);
    controls.resume.bind(this, &CRealtimeStreamPlayer::Resume);
    RegisterControls(controls);

    PlayerInfoDelegates info{};
    info.deviceId.bind(this, &CRealtimeStreamPlayer::GetDeviceId);
    info.pictureSize.bind(this, &CPlayer::GetPictureSize);
    info.playState.bind(this, &CPlayer::GetPlayState);
    info.streamInfo.bind(this, &CPlayer::QueryStreamInfo);
    info.playPort.bind(this, &CPlayer::GetPort);
    info.windowHandle.bind(this, &CPlayer::GetWindowHandle);
    info.channel.bind(this, &CRealtimeStreamPlayer::GetChannel);
    info.decodeType.bind(this, &CPlayer::GetDecodeType);
    info.setCacheLevel.bind(this, &CRealtimeStreamPlayer::SetCacheLevel);
    info.setColor.bind(this, &CRealtimeStreamPlayer::SetColor);
    info.changeDecodeType.bind(this, &CRealtimeStreamPlayer::ResetDecodeType);
    info.verticalSync.bind(this, &CPlayer::SetVerticalSyncEnable);
    info.pictureQuality.bind(this, &CPlayer::SetPicQuality);
    info.streamType.bind(this, &CRealtimeStreamPlayer::GetStreamType);
    if (!playerMgr_.RegisterPlayerQueries.empty()) {
        playerMgr_.RegisterPlayerQueries(playerId_, &info);
    }

    if (auto prompts = Foundation::QueryInterfaceSetOf<Partsdeck::IPromptDisplaySet>(context_, "")) {
        prompts_ = *prompts;
    }
    // The manager's entries outlive players, so a player id used again may already have
    // subscribers. SetDemandHandler reports changes from now on, not the present state, hence the
    // question first.
    if (decodedDataMgr_) {
        decodedFramesWanted_ = decodedDataMgr_->HasSubscribers(playerId_);
        decodedDataMgr_->SetDemandHandler(playerId_,
                                          CVisibleDecodeDataPublisherMgr::DemandHandler(
                                              this, &CRealtimeStreamPlayer::OnDecodedFramesWanted));
    }
}

CRealtimeStreamPlayer::~CRealtimeStreamPlayer() {
    // A start still on its way finds nobody waiting and stops its stream.
    starting_.reset();
    // The entry stays in the manager after this player is gone; without the empty handler the next
    // subscriber would call into a destroyed object.
    if (decodedDataMgr_) {
        decodedDataMgr_->SetDemandHandler(playerId_, CVisibleDecodeDataPublisherMgr::DemandHandler());
    }
    // Work still on its way to the component thread finds the player gone.
    session_->fetch_add(1);
}

// --- port ---

bool CRealtimeStreamPlayer::OpenPort() {
    int port = 0;
    Reel::GetFreePort(context_, &port);
    // Port 0 stands for no port, here and in port_.
    if (port == 0) {
        return false;
    }
    Reel::SetEngine(context_, port, decodeType_, renderType_);
    // A void pointer carries no type, so the conversion to CPlayer, whose static callbacks receive
    // it, has to happen before the type is lost.
    void* user = static_cast<CPlayer*>(this);
    // The first call that fails skips the rest of the chain, and the failure branch then releases
    // the port whichever step was reached. With noWindow_ set, Play gets no window.
    const bool prepared = Reel::SetDisplayBuf(context_, port, kDisplayBufferFrames) != 0 &&
                          Reel::RigisterDrawFun(context_, port, &CPlayer::OnDrawCallback, user) != 0 &&
                          Reel::SetStreamOpenMode(context_, port, ReelcastApi::kStreamModeLive) != 0 &&
                          Reel::OpenStream(context_, port, nullptr, 1, kSourceBufferBytes) != 0 &&
                          Reel::Play(context_, port, noWindow_ ? 0 : PlayWindow(window_)) != 0;
    if (!prepared) {
        ReleasePort(port);
        return false;
    }
    // Stored before the settings below, because ApplyCacheMode and ApplyColor take the port from
    // GetPort() and not as an argument.
    port_.store(port);
    ApplyCacheMode();
    Reel::SetIVSCallBack(context_, port, &CPlayer::OnIvsCallback, user);
    Reel::SetDecInfoCallBack(context_, port, &CPlayer::OnDecodeInfo, user);
    HookDecodedFrames(port);
    ApplyColor();
    return true;
}

// Runs for each newly prepared port and at a change of demand on the open one, so the callback
// follows decodedFramesWanted_ however often the port is exchanged.
void CRealtimeStreamPlayer::HookDecodedFrames(int port) {
    if (decodedFramesWanted_) {
        Reel::SetVisibleDecodeCallBack(context_, port, &CPlayer::OnVisibleDecode,
                                       static_cast<CPlayer*>(this));
    } else {
        Reel::SetVisibleDecodeCallBack(context_, port, nullptr, nullptr);
    }
}

void CRealtimeStreamPlayer::OnDecodedFramesWanted(bool wanted) {
    // Remembered even without a port: the next OpenPort reads it.
    decodedFramesWanted_ = wanted;
    // A port is exchanged only on this thread too (a decoding change): the one open now is hooked.
    const int port = port_.load();
    if (port != 0) {
        HookDecodedFrames(port);
    }
}

// Takes the number instead of reading port_, since OpenPort also gives back a port that was never
// stored there.
void CRealtimeStreamPlayer::ReleasePort(int port) {
    Reel::Stop(context_, port);
    Reel::CloseStream(context_, port);
    Reel::ResetSourceBuffer(context_, port);
    Reel::ReleasePort(context_, port);
}

void CRealtimeStreamPlayer::ClosePort() {
    // The exchange sets port_ to 0 before the release begins, so whoever reads it from now on no
    // longer gets the number being released.
    ReleasePort(port_.exchange(0));
}

// --- device stream ---

bool CRealtimeStreamPlayer::StartDeviceStream(int deviceId, int channel, int stream, int protocol) {
    if (streams_.StartRealPlay.empty()) {
        return false;
    }
    Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler data(this, &CRealtimeStreamPlayer::OnStreamData);
    int unused = 0;
    const int handle = streams_.StartRealPlay(deviceId, channel, stream, protocol, &data, &unused);
    if (handle == 0) {
        return false;
    }
    // Stored first, as SetDeviceCacheLevel reads the handle from streamHandle_. The ids below
    // change on success alone; a failed start leaves the former ones.
    streamHandle_.store(handle);
    SetDeviceCacheLevel(cacheLevel_);
    deviceId_ = deviceId;
    channel_ = channel;
    stream_ = stream;
    protocol_ = protocol;
    return true;
}

bool CRealtimeStreamPlayer::StopDeviceStream() {
    pictureWidth_ = 0;
    pictureHeight_ = 0;
    // Taking the handle out by exchange means it is stopped at most once; a second call finds 0
    // and returns false.
    const int handle = streamHandle_.exchange(0);
    if (handle == 0 || streams_.StopRealPlay.empty()) {
        return false;
    }
    return streams_.StopRealPlay(handle);
}

// --- open and close ---

int CRealtimeStreamPlayer::Open(int deviceId, int channel, int stream, int protocol) {
    if (opened_.load() || starting_) {
        Close();
    }
    session_->fetch_add(1);
    if (!OpenPort()) {
        return -3;
    }
    // The port is ready before the stream starts, because the device thread may deliver blocks
    // before StartRealPlay has returned, and OnStreamData feeds whatever port_ holds.
    const bool started = StartDeviceStream(deviceId, channel, stream, protocol);
    return FinishOpen(started ? streamHandle_.load() : 0);
}

void CRealtimeStreamPlayer::OpenLater(int deviceId, int channel, int stream, int protocol, Opened opened) {
    // A device client without the later start (a test's) opens as before.
    if (streams_.StartRealPlayLater.empty()) {
        opened(Open(deviceId, channel, stream, protocol));
        return;
    }
    if (opened_.load() || starting_) {
        Close();
    }
    session_->fetch_add(1);
    if (!OpenPort()) {
        opened(-3);
        return;
    }
    auto finish = [this, deviceId, channel, stream, protocol, opened](int handle, const char*) {
        OnDeviceStreamStarted(handle, deviceId, channel, stream, protocol, opened);
    };
    // Has to exist before the start is asked for, since the call is handed its Answer().
    starting_ = std::make_unique<PendingStart>(finish);
    // deviceId_ is set once the stream runs; until then the manager finds the players to close at
    // a logout or disconnect by this id.
    startingDevice_ = deviceId;
    Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler data(this, &CRealtimeStreamPlayer::OnStreamData);
    if (!streams_.StartRealPlayLater(deviceId, channel, stream, protocol, &data, starting_->Answer())) {
        // A refused start takes the road of a failed one: the port is still open, so FinishOpen
        // sends state 2, closes it and the caller hears -4.
        starting_->Cancel(0);
    }
}

void CRealtimeStreamPlayer::OnDeviceStreamStarted(int handle, int deviceId, int channel, int stream,
                                                  int protocol, const Opened& opened) {
    // Let go here: the pending start is answered, and opened may open this player anew.
    auto done = std::move(starting_);
    startingDevice_ = 0;
    // Both conditions count. Handle 0 with a port still open is a start that failed by itself and
    // goes on to FinishOpen; without the port there is nothing left to undo or report to the page.
    if (handle == 0 && port_.load() == 0) {
        // Closed while it waited (the port went with the close).
        opened(-4);
        return;
    }
    if (handle != 0) {
        streamHandle_.store(handle);
        SetDeviceCacheLevel(cacheLevel_);
        deviceId_ = deviceId;
        channel_ = channel;
        stream_ = stream;
        protocol_ = protocol;
    }
    // FinishOpen is done before opened runs, so the callback sees the final state; the manager's
    // asks IsOpened() there. Nothing may follow, as the callback can open the player again.
    opened(FinishOpen(handle));
}

int CRealtimeStreamPlayer::FinishOpen(int handle) {
    if (handle == 0) {
        FireStateChanged(2);
        ClosePort();
        return -4;
    }
    if (!playerMgr_.SetActivePlayer.empty()) {
        playerMgr_.SetActivePlayer(windowId_, playerId_);
    }
    if (analysis_ && !analysis_->FeedIvsFrame.empty()) {
        analysis_->FeedIvsFrame(windowId_, window_, playerId_);
    }
    // Connected on success alone; Close disconnects it with a delegate of the same object and
    // method.
    Foundation::ConnectHostSignal(context_, "ViewDrawSignal",
                                  fastdelegate::FastDelegate2<int, HDC, bool>(this, &CPlayer::OnViewDraw));
    if (!prompts_.Slot0.empty()) {
        prompts_.Slot0(windowId_);
    }
    noDataTicks_ = 0;
    stallStart_ = 0;
    stallNoted_ = false;
    dataFlag_.store(false);
    // Until this store OnStreamData feeds early blocks but does not look for a first picture.
    playState_.store(Connecting);
    opened_.store(true);
    return 0;
}

bool CRealtimeStreamPlayer::Close() {
    if (starting_) {
        // The start answers -4 now; its stream, when it comes, is stopped by the device client.
        ClosePort();
        session_->fetch_add(1);
        // Comes after ClosePort, because OnDeviceStreamStarted recognises a close by the missing
        // port; the other way round the page would get state 2. It is also the last step, since
        // the answer may open this player anew.
        starting_->Cancel(0);
        return true;
    }
    if (!opened_.load()) {
        return true;
    }
    Foundation::DisconnectHostSignal(context_, "ViewDrawSignal",
                                     fastdelegate::FastDelegate2<int, HDC, bool>(this, &CPlayer::OnViewDraw));
    if (!statusPublisher_.empty()) {
        statusPublisher_(windowId_, playerId_, Set::PlayerClosed, Set::SubStateNone);
    }
    // Told before Reset sets channel, stream and protocol to -1: the manager erases its stream
    // entry by exactly these values.
    if (!closeNotification_.empty()) {
        closeNotification_(windowId_, deviceId_, channel_, stream_, protocol_);
    }
    // The device stream stops first: its thread has returned from the last block before the port
    // it feeds is released.
    StopDeviceStream();
    ClosePort();
    Reset();
    return true;
}

bool CRealtimeStreamPlayer::Reset() {
    session_->fetch_add(1);
    // Sent while channel_ and stream_ still name the stream that ended.
    FireStateChanged(0);
    channel_ = -1;
    stream_ = -1;
    protocol_ = -1;
    // Cleared before NotifyOpenState(true), which does nothing while the player still counts as
    // open.
    opened_.store(false);
    soundShare_.Stop();
    NotifyOpenState(true);
    playState_.store(Closed);
    noDataTicks_ = 0;
    stallStart_ = 0;
    stallNoted_ = false;
    dataFlag_.store(false);
    bitRate_.Clear();
    if (!playerMgr_.RemoveActivePlayer.empty()) {
        playerMgr_.RemoveActivePlayer(windowId_);
    }
    if (!prompts_.ClearPrompt.empty()) {
        prompts_.ClearPrompt(windowId_);
    }
    if (analysis_ && !analysis_->DetachIvsAnalysis.empty()) {
        analysis_->DetachIvsAnalysis(playerId_);
    }
    FireResolutionChange(0, 0);
    return true;
}

void CRealtimeStreamPlayer::NotifyOpenState(bool closed) {
    // The argument must be the opposite of opened_. Reset passes true with opened_ already false,
    // the first picture passes false with it true; a mismatch is dropped.
    if (closed == opened_.load()) {
        return;
    }
    if (display_ && !display_->SetWindowPictureVisible.empty()) {
        display_->SetWindowPictureVisible(windowId_, closed);
    }
}

// The states sent are 0 after a close, 1 at the first picture and 2 when the device stream did not
// start.
void CRealtimeStreamPlayer::FireStateChanged(int state) {
    Json::Value params;
    params["channel"] = channel_;
    params["streamtype"] = stream_;
    params["winID"] = windowId_;
    params["state"] = state;
    Foundation::FirePageEvent(context_, "StateChanged", params);

    const bool hasDisplay = static_cast<bool>(display_);
    Json::Value realTime;
    realTime["channel"] = channel_;
    realTime["streamtype"] = stream_;
    realTime["viewIndex"] = hasDisplay && !display_->Slot42.empty() ? display_->Slot42(windowId_) : 0;
    realTime["nodeIndex"] =
        hasDisplay && !display_->GetNodeIndexOfWindow.empty() ? display_->GetNodeIndexOfWindow(windowId_) : 0;
    realTime["state"] = state;
    // Page event "RealTimeVideoStateChanged" {channel, streamtype, viewIndex, nodeIndex, state}: a live
    // window's state, as "StateChanged" but with the window's node and view index.
    Foundation::FirePageEvent(context_, "RealTimeVideoStateChanged", realTime);
}

// --- data from the device ---

void CRealtimeStreamPlayer::OnStreamData(int /*kind*/, int /*dataType*/, unsigned char* buffer, int length) {
    // An empty block clears the flag and one with data sets it. GetFluencyState reads it without
    // clearing it, so it speaks of the last block received.
    dataFlag_.store(length != 0);
    std::lock_guard<std::mutex> lock(portLock_);
    const int port = port_.load();
    if (playState_.load() == Connecting) {
        int32_t record[6] = {};
        int returned = 0;
        // Asked before this block is fed, so a picture can be noticed at the earliest with the
        // block after the one that produced it.
        if (Reel::QueryInfo(context_, port, ReelcastApi::kQueryFrameTime, reinterpret_cast<char*>(record),
                            static_cast<int>(sizeof record), &returned) != 0) {
            int expected = Connecting;
            // A close on the component thread may have changed the state since the load above. The
            // exchange moves Connecting to Playing and nothing else, so Closed is not overwritten
            // and the news goes out once per open.
            if (playState_.compare_exchange_strong(expected, Playing)) {
                if (!statusPublisher_.empty()) {
                    statusPublisher_(windowId_, playerId_, Set::PlayerPlaying, Set::SubStateNone);
                }
                // The page hears of the first picture from the component thread.
                RunInSession(context_, session_, [this](uint64_t session) { OnFirstPicture(session); });
            }
        }
    }
    Reel::InputData(context_, port, reinterpret_cast<const char*>(buffer), length);
    // Still on the device thread with portLock_ held, like the status publisher above: a receiver
    // that changed the decoding from here would lock the same mutex twice.
    if (!frameDataPublisher_.empty()) {
        frameDataPublisher_(playerId_, buffer, length);
    }
}

void CRealtimeStreamPlayer::OnFirstPicture(uint64_t /*session*/) {
    NotifyOpenState(false);
    FireStateChanged(1);
}

// --- pause, cache, colour, decoding ---

bool CRealtimeStreamPlayer::Pause() {
    // Pauses the port alone; the device stream keeps running and its blocks are still fed.
    return Reel::Pause(context_, GetPort(), 1) != 0;
}

bool CRealtimeStreamPlayer::Resume() {
    return Reel::Play(context_, GetPort(), PlayWindow(window_)) != 0;
}

bool CRealtimeStreamPlayer::SetCacheLevel(int* level) {
    // Null keeps the level and applies it again. While closed the level is just remembered, and
    // the next open hands it to the port and the device.
    if (level != nullptr) {
        cacheLevel_ = *level;
    }
    if (!opened_.load()) {
        return true;
    }
    // Both calls run before the results are joined, so a failing port does not keep the level from
    // the device.
    const bool mode = ApplyCacheMode();
    const bool device = SetDeviceCacheLevel(cacheLevel_);
    return mode && device;
}

bool CRealtimeStreamPlayer::ApplyCacheMode() {
    // Indexed by level: the default 1 gives mode 1, level 2 gives mode 3, and a level outside 0 to
    // 3, such as 7 or -1, gives mode 0.
    static constexpr int kModes[4] = {2, 1, 3, 0};
    const int mode = cacheLevel_ >= 0 && cacheLevel_ <= 3 ? kModes[cacheLevel_] : 0;
    return Reel::SetCacheMode(context_, GetPort(), mode) != 0;
}

bool CRealtimeStreamPlayer::SetDeviceCacheLevel(int level) {
    // The device client keeps no cache of its own: an empty slot is no failure.
    if (streams_.SetCacheLevel.empty()) {
        return true;
    }
    return streams_.SetCacheLevel(streamHandle_.load(), level);
}

bool CRealtimeStreamPlayer::SetColor(int* values) {
    if (values != nullptr) {
        // The caller must supply five ints, as the whole array is copied. They are kept while
        // closed and applied by the next OpenPort.
        std::memcpy(color_, values, sizeof color_);
    }
    if (!opened_.load()) {
        return true;
    }
    return ApplyColor();
}

bool CRealtimeStreamPlayer::ApplyColor() {
    return Reel::SetColor(context_, GetPort(), color_[0], color_[1], color_[2], color_[3], color_[4]) != 0;
}

bool CRealtimeStreamPlayer::ResetDecodeType(int type) {
    // The type is handed to SetDecodeType even while closed, though the answer is false then.
    if (!SetDecodeType(type) || !opened_.load()) {
        return false;
    }
    // The device stream keeps running; its thread waits while the port is exchanged.
    std::lock_guard<std::mutex> lock(portLock_);
    ClosePort();
    // Settings belong to a port, so the full preparation runs again: engine, buffers, callbacks,
    // cache mode and colour.
    OpenPort();
    return true;
}

// --- fluency ---

uint64_t CRealtimeStreamPlayer::ComputeBitRate() {
    if (!opened_.load()) {
        return 0;
    }
    const int total = streams_.GetFlux.empty() ? 0 : streams_.GetFlux(streamHandle_.load());
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // Dividing first cuts the time to whole seconds, given in milliseconds: 12345678 microseconds
    // become 12 and then 12000.
    return bitRate_.Add(total, micros / 1000000 * 1000);
}

// With the threshold of 10, calls 1 to 9 without data give noData 1 to 9 and sinceStall 0. The
// tenth gives 10 and 0, the eleventh 11 and 1. Data sets all of it back to 0.
bool CRealtimeStreamPlayer::GetFluencyState(int* noData, int* sinceStall, int* kbps) {
    if (!opened_.load()) {
        return false;
    }
    int ticks = 0;
    int since = 0;
    const bool data = dataFlag_.load();
    if (data) {
        noDataTicks_ = 0;
        stallNoted_ = false;
        stallStart_ = 0;
    } else {
        // The cap at twice the threshold keeps a long silence from overflowing the count; it rests
        // at 20 with sinceStall 10. As it lies above the threshold, the pair 10 and 0 appears once
        // per stall.
        noDataTicks_ = std::min(noDataTicks_ + 1, 2 * threshold_);
        ticks = noDataTicks_;
    }
    if (!data && noDataTicks_ >= threshold_) {
        if (!stallNoted_) {
            stallStart_ = noDataTicks_;
            stallNoted_ = true;
        }
        since = noDataTicks_ - stallStart_;
        if (noData != nullptr) {
            *noData = ticks;
        }
        if (sinceStall != nullptr) {
            *sinceStall = since;
        }
        // kbps is left untouched on this way out, so the caller has to initialise it.
        return true;
    }
    if (noData != nullptr) {
        *noData = ticks;
    }
    if (sinceStall != nullptr) {
        *sinceStall = since;
    }
    if (kbps != nullptr) {
        // Times 8 and divided by 1024, a rate of 131072 becomes 1024. The limit below keeps a huge
        // rate from turning negative in the int.
        const uint64_t rate = data ? ComputeBitRate() * 8 / 1024 : 0;
        *kbps = static_cast<int>(std::min<uint64_t>(rate, std::numeric_limits<int>::max()));
    }
    return true;
}

}  // namespace Avcore
