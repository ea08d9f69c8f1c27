/*
 * Ties one play port and its window to the player manager and to the play library. Construction
 * copies the manager's delegates, registers this player's controls and fetches the delegates
 * through which it reports. Library callbacks arrive at the static functions with the player as
 * user pointer and pass through those delegates to the manager's signals. Settings and queries go
 * the other way, to the library on the current port, and several of them first check that the
 * player is open.
 */
#include "media/players/CPlayer.h"

#include <cstring>

#include "framework/ComponentHelpers.h"

namespace Avcore {

CPlayer::CPlayer(const ComponentContext* context, int playerId, int windowId, HWND window, HWND overlay)
    : context_(context),
      window_(window),
      overlay_(overlay),
      playerId_(playerId),
      windowId_(windowId),
      soundShare_(context) {
    // The sound share gets a getter instead of a number because port_ is still 0 here; it can then
    // read whatever port the player holds at the time.
    soundShare_.SetPortGetter(fastdelegate::FastDelegate0<int>(this, &CPlayer::GetPort));
    // The set is copied by value, so delegates bound in the manager's set after this point are not
    // seen here. Without a set, playerMgr_ keeps its empty delegates and the empty() checks below
    // skip the calls.
    if (auto set = Foundation::QueryInterfaceSetOf<Set>(context_, "")) {
        playerMgr_ = *set;
    }
    RegisterControls(BaseControls());
    AskBasePublishers();

    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(context_, "");
    analysis_ = Foundation::QueryInterfaceSetOf<Partsdeck::IIVSFrameAnalyCtrlSet>(context_, "");
    // The analysis is attached to the overlay view when there is one, otherwise to the window
    // itself.
    if (analysis_ && !analysis_->AttachIvsAnalysis.empty()) {
        analysis_->AttachIvsAnalysis(playerId_, windowId_, overlay_ != nullptr ? overlay_ : window_);
    }
    decodedDataMgr_ = Foundation::QueryInterfaceSetOf<CVisibleDecodeDataPublisherMgr>(context_, "");
    if (decodedDataMgr_) {
        decodedDataMgr_->GetPublisher(playerId_, &decodedDataPublisher_);
    }
}

// The sound is stopped in the body, while port_ and the other members behind the port getter still
// exist.
CPlayer::~CPlayer() {
    decodedDataMgr_.reset();
    analysis_.reset();
    display_.reset();
    soundShare_.StopIfStarted();
}

// Controls left unbound here, such as pause or playFaster, stay empty, and the manager answers
// false for them. Registering replaces the whole record, so a player that adds controls has to
// start from this result and register it again, or it loses sound and anti-aliasing.
PlayerControlDelegates CPlayer::BaseControls() {
    PlayerControlDelegates controls{};
    controls.startSound.bind(&soundShare_, &CSoundShare::Start);
    controls.chooseSoundChannel.bind(&soundShare_, &CSoundShare::ChooseChannels);
    controls.stopSound.bind(&soundShare_, &CSoundShare::Stop);
    controls.setVolume.bind(&soundShare_, &CSoundShare::SetVolume);
    controls.antiAlias.bind(this, &CPlayer::SetAntiAliasEnable);
    controls.setDecodeType.bind(this, &CPlayer::SetDecodeType);
    controls.getDecodeType.bind(this, &CPlayer::GetDecodeType);
    return controls;
}

void CPlayer::RegisterControls(const PlayerControlDelegates& controls) {
    if (!playerMgr_.RegisterPlayerControls.empty()) {
        playerMgr_.RegisterPlayerControls(playerId_, &controls);
    }
}

// Asking also creates the player's publisher in the manager. Connecting to one that does not exist
// yet connects nothing, so this runs during construction, before others look for the player by its
// ID.
void CPlayer::AskBasePublishers() {
    if (!playerMgr_.GetResolutionChangePublisher.empty()) {
        playerMgr_.GetResolutionChangePublisher(playerId_, &resolutionPublisher_);
    }
    if (!playerMgr_.GetDrawPublisher.empty()) {
        playerMgr_.GetDrawPublisher(playerId_, &drawPublisher_);
    }
    if (!playerMgr_.GetPlayerStatusPublisher.empty()) {
        playerMgr_.GetPlayerStatusPublisher(playerId_, &statusPublisher_);
    }
    if (!playerMgr_.GetFrameDataPublisher.empty()) {
        playerMgr_.GetFrameDataPublisher(playerId_, &frameDataPublisher_);
    }
    if (!playerMgr_.GetOverlayDrawPublisher.empty()) {
        playerMgr_.GetOverlayDrawPublisher(playerId_, &overlayDrawPublisher_);
    }
}

void CPlayer::AskAnalysisPublishers(bool streamData) {
    if (!playerMgr_.GetDecodedFramePublisher.empty()) {
        playerMgr_.GetDecodedFramePublisher(playerId_, &ivsPublisher_);
    }
    if (streamData && !playerMgr_.GetStreamDataPublisher.empty()) {
        playerMgr_.GetStreamDataPublisher(playerId_, &decodeInfoPublisher_);
    }
}

// The library's size wins over the cached one, which is the answer only when the library returns
// 0.
int CPlayer::GetPictureSize(int* width, int* height) {
    if (!opened_.load()) {
        return 1;
    }
    int w = 0;
    int h = 0;
    if (Reel::GetPictureSize(context_, GetPort(), &w, &h) == 0) {
        if (width != nullptr) {
            *width = pictureWidth_;
        }
        if (height != nullptr) {
            *height = pictureHeight_;
        }
        return 0;
    }
    if (width != nullptr) {
        *width = w;
    }
    if (height != nullptr) {
        *height = h;
    }
    // The cache is updated before the report, so a listener that asks for the size again finds no
    // difference and causes no second report. With 0 x 0 cached and 1920 x 1080 read, the first
    // call reports and the next one is silent.
    if (w != pictureWidth_ || h != pictureHeight_) {
        pictureWidth_ = w;
        pictureHeight_ = h;
        FireResolutionChange(w, h);
    }
    return 1;
}

// A non-null record must have room for six ints (24 bytes). It is cleared before the library is
// asked, but stays untouched when the player is closed or its play state is 1.
int CPlayer::QueryStreamInfo(int32_t* record) {
    if (!opened_.load()) {
        return 2;
    }
    if (playState_.load() == 1) {
        return 1;
    }
    int32_t local[6] = {};
    int32_t* target = record != nullptr ? record : local;
    std::memset(target, 0, sizeof local);
    int returned = 0;
    if (Reel::QueryInfo(context_, GetPort(), 1, reinterpret_cast<char*>(target),
                        static_cast<int>(sizeof local), &returned) == 0) {
        return 2;
    }
    // A successful call that returned no bytes means there is no frame time yet, hence 1 and not
    // 0.
    return returned > 0 ? 0 : 1;
}

// A closed player has no port to set: it answers true and stores nothing.
bool CPlayer::SetAntiAliasEnable(bool enable) {
    if (!opened_.load()) {
        return true;
    }
    return Reel::AntiAliasEnable(context_, GetPort(), enable ? 1 : 0) != 0;
}

bool CPlayer::SetVerticalSyncEnable(bool enable) {
    return Reel::VerticalSyncEnable(context_, GetPort(), enable ? 1 : 0) != 0;
}

bool CPlayer::SetPicQuality(bool high) {
    return Reel::SetPicQuality(context_, GetPort(), high ? 1 : 0) != 0;
}

// Only stores the number; no port is touched. From the initial 1, type 3 is taken, while 1 and 6
// are refused.
bool CPlayer::SetDecodeType(int type) {
    if (type < 0 || type > 5 || type == decodeType_) {
        return false;
    }
    decodeType_ = type;
    return true;
}

bool CPlayer::SetDecodeRenderType(int decode, int render) {
    if (decode < 0 || decode > 5 || render < 0 || render > 5) {
        return false;
    }
    // A change in either value is enough: from the initial 1 and 5, the pair 1 and 3 is taken.
    if (decode == decodeType_ && render == renderType_) {
        return false;
    }
    decodeType_ = decode;
    renderType_ = render;
    return true;
}

// The player ID comes first here, but the draw delegates take the window ID first. The manager may
// deliver this later as a task on the component thread.
bool CPlayer::FireResolutionChange(int width, int height) {
    if (resolutionPublisher_.empty()) {
        return false;
    }
    return resolutionPublisher_(playerId_, windowId_, width, height);
}

bool CPlayer::FireDraw(long port, HDC dc) {
    if (drawPublisher_.empty()) {
        return false;
    }
    return drawPublisher_(windowId_, port, dc);
}

// Answers true even when nobody took the drawing, unlike FireDraw, which answers false without a
// publisher.
bool CPlayer::FireOverlayDraw(long port, HDC dc) {
    if (!overlayDrawPublisher_.empty()) {
        overlayDrawPublisher_(windowId_, port, dc);
    }
    return true;
}

bool CPlayer::FireIvsData(char* buffer, long a, long b, long c, void* d) {
    if (!ivsPublisher_.empty()) {
        ivsPublisher_(playerId_, buffer, a, b, c, d);
    }
    return true;
}

bool CPlayer::FireDecodeInfo(long port, void* information, long reserved) {
    if (!decodeInfoPublisher_.empty()) {
        decodeInfoPublisher_(playerId_, port, information, reserved);
    }
    return true;
}

// With an overlay view the library's callback draws nothing, because such windows are drawn
// through OnViewDraw. The manager emits draw signals at once on the calling thread, so handlers
// use the device context during this call.
void CPlayer::OnDrawCallback(int port, void* dc, void* user) {
    auto* player = static_cast<CPlayer*>(user);
    if (player == nullptr || player->overlay_ != nullptr) {
        return;
    }
    player->FireDraw(port, static_cast<HDC>(dc));
    if (player->overlay_ == nullptr) {
        player->FireOverlayDraw(port, static_cast<HDC>(dc));
    }
}

void CPlayer::OnIvsCallback(char* buffer, long a, long b, long c, void* d, void* user) {
    if (auto* player = static_cast<CPlayer*>(user)) {
        player->FireIvsData(buffer, a, b, c, d);
    }
}

void CPlayer::OnDecodeInfo(int port, const ReelcastApi::DecodeInfo* information, void* user, int reserved) {
    if (auto* player = static_cast<CPlayer*>(user)) {
        // The const is cast away only because the publisher takes a plain void pointer.
        player->FireDecodeInfo(port, const_cast<ReelcastApi::DecodeInfo*>(information), reserved);
    }
}

// Passes the port and not the player ID, so receivers tell players apart by port.
void CPlayer::OnVisibleDecode(int port, const ReelcastApi::DecodedFrame* frame, const ReelcastApi::FrameInfoEx* info,
                              void* user) {
    auto* player = static_cast<CPlayer*>(user);
    if (player != nullptr && !player->decodedDataPublisher_.empty()) {
        player->decodedDataPublisher_(port, frame, info);
    }
}

// Other windows' draw signals are turned away by the ID check. The picture handlers run before the
// overlay handlers, so the overlay lands on top.
bool CPlayer::OnViewDraw(int windowId, HDC dc) {
    if (windowId != windowId_) {
        return false;
    }
    FireDraw(GetPort(), dc);
    FireOverlayDraw(GetPort(), dc);
    return true;
}

}  // namespace Avcore
