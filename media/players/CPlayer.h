#pragma once
// The base of every window player: the play port, the window it draws into, the identities the
// player manager knows it by, its sound share, decode and render types, and the publishers through
// which it reports resolution changes, drawing, frame data, analysis data, decode information and
// status. It registers itself with the player manager when it is built and never unregisters.
#include <atomic>
#include <cstdint>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IIVSFrameAnalyCtrlSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/players/CSoundShare.h"
#include "media/players/CVisibleDecodeDataPublisherMgr.h"
#include "media/players/PlayLibrary.h"
#include "media/players/PlayerControlDelegates.h"
#include "media/players/PlayerInfoDelegates.h"

namespace Avcore {

class CPlayer {
  public:
    using Set = Partsdeck::IPlayerMgrSet;

    CPlayer(const ComponentContext* context, int playerId, int windowId, HWND window, HWND overlay);
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;
    ~CPlayer();

    int GetPort() { return port_.load(); }
    int GetPlayState() { return playState_.load(); }
    HWND GetWindowHandle() { return window_; }
    int GetPlayerId() const { return playerId_; }
    int GetWindowId() const { return windowId_; }

    // 1 while closed (outputs untouched); 0 when the library cannot tell (the cached size is
    // written); 1 with the size, reporting a changed size once.
    int GetPictureSize(int* width, int* height);
    // Six ints (date and time of the frame shown): 0 written, 1 none yet, 2 closed or failed.
    int QueryStreamInfo(int32_t* record);
    bool SetAntiAliasEnable(bool enable);
    bool SetVerticalSyncEnable(bool enable);
    bool SetPicQuality(bool high);
    // Taken at the next port open; false for a value outside 0..5 or no change.
    bool SetDecodeType(int type);
    bool SetDecodeRenderType(int decode, int render);
    int GetDecodeType() { return decodeType_; }

    bool FireResolutionChange(int width, int height);
    bool FireDraw(long port, HDC dc);
    bool FireOverlayDraw(long port, HDC dc);
    bool FireIvsData(char* buffer, long a, long b, long c, void* d);
    bool FireDecodeInfo(long port, void* information, long reserved);

    // Play-library callbacks, user = the player; they run on the library's threads.
    static void OnDrawCallback(int port, void* dc, void* user);
    static void OnIvsCallback(char* buffer, long a, long b, long c, void* d, void* user);
    static void OnDecodeInfo(int port, const ReelcastApi::DecodeInfo* information, void* user, int reserved);
    // The play library's visible-decode callback: the frame goes to the frame publisher.
    static void OnVisibleDecode(int port, const ReelcastApi::DecodedFrame* frame, const ReelcastApi::FrameInfoEx* info,
                                void* user);
    // "ViewDrawSignal" of the display while the player is open: windows with an overlay view draw here.
    bool OnViewDraw(int windowId, HDC dc);

  protected:
    // The controls every window player lends: its sound share, anti-aliasing and decode type.
    PlayerControlDelegates BaseControls();
    void RegisterControls(const PlayerControlDelegates& controls);
    void AskBasePublishers();
    // The decoded-frame publisher, and with streamData the stream-data publisher, of players that
    // publish analysis data (the base constructor has asked the base publishers already).
    void AskAnalysisPublishers(bool streamData);

    const ComponentContext* context_;
    Set playerMgr_{};
    std::atomic<int> port_{0};
    HWND window_;
    HWND overlay_;
    std::atomic<int> streamHandle_{0};
    int playerId_;
    int windowId_;
    std::atomic<bool> opened_{false};
    CSoundShare soundShare_;
    int decodeType_ = 1;
    int renderType_ = 5;
    int pictureHeight_ = 0;
    int pictureWidth_ = 0;
    Set::ResolutionHandler resolutionPublisher_;
    Set::DrawHandler drawPublisher_;
    Set::DecodedFrameHandler ivsPublisher_;
    Set::StreamDataHandler decodeInfoPublisher_;
    Set::FrameDataHandler frameDataPublisher_;
    Set::StatusHandler statusPublisher_;
    std::atomic<int> playState_{0};
    int playingSubState_ = 0;
    Set::DrawHandler overlayDrawPublisher_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IIVSFrameAnalyCtrlSet> analysis_;
    Foundation::CSharedPtr<CVisibleDecodeDataPublisherMgr> decodedDataMgr_;
    CVisibleDecodeDataPublisherMgr::Publisher decodedDataPublisher_;
};

}  // namespace Avcore
