#pragma once
// A window player that plays a slice of a local recording file (a downloaded alarm record): it
// refuses to seek or step outside the slice and reports the file's end through the player status.
// Pause, resume, speed and single frames go through the five playback states. Operations run on
// the component thread; the play library's callbacks only set flags, signal the two events and
// hand data to the publishers.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "media/players/CPlayer.h"
#include "media/recording/CPlaybackStatus.h"
#include "platform/Event.h"

namespace Avcore {

class CLocalFileSegmentPlayer : public CPlayer {
  public:
    static constexpr const char* kKind = "locolFileSegment";
    // How long Play waits for the first decoded frame and for the file index, each.
    static constexpr uint32_t kFrameWaitMs = 10001;

    CLocalFileSegmentPlayer(const ComponentContext* context, int playerId, int windowId, HWND window, HWND overlay);
    ~CLocalFileSegmentPlayer();

    // Opens the file on a new port for the slice [startOffset, endOffset] (ms from the file start).
    bool OpenFile(const char* path, uint32_t startOffset, uint32_t endOffset);
    // Starts playing from the file's beginning once the first frame and the index are there;
    // a failure closes the player.
    bool Play();
    bool Close();
    // False outside the slice, without touching the position.
    bool SetPlayedTime(uint32_t offset);
    uint32_t GetPlayedTime();
    // 1 closed or unknown, 2 at or past the slice end (or the file ended), else 0.
    int QueryPlayInfo(int32_t* record);
    bool Pause();
    bool Resume();
    bool Faster();
    bool Slower();
    bool StepForward();
    bool StepBackward();

    bool IsOpened() const { return opened_.load(); }
    int GetStatusID() { return current_->GetStatusID(); }
    uint32_t StartOffset() const { return startOffset_; }
    uint32_t EndOffset() const { return endOffset_; }
    // The limit of each of Play's two waits (kFrameWaitMs unless a test shortens it).
    void SetFrameWait(uint32_t milliseconds) { frameWaitMs_ = milliseconds; }

  private:
    bool WaitFor(platform::Event& event, const std::atomic<uint8_t>& flag);
    CPlaybackStatus* SwitchState(int id);
    bool Control(bool (CPlaybackStatus::*operation)());
    void ReportStatus(int status);
    void ClearFlags();

    static void OnFileIndex(int port, int success, void* user);
    static void OnFirstFrameOrMore(int port, const ReelcastApi::DecodedFrame* frame,
                                   const ReelcastApi::FrameInfoEx* info, void* user);
    static void OnFileEnd(int port, void* user);

    std::array<std::unique_ptr<CPlaybackStatus>, CPlaybackStatus::kStatusCount> states_;
    CPlaybackStatus* current_ = nullptr;
    uint32_t startOffset_ = 0;
    uint32_t endOffset_ = 0;
    platform::Event firstFrameEvent_{true, true};
    std::atomic<uint8_t> endReached_{0};
    std::atomic<uint8_t> firstFrameSeen_{0};
    std::atomic<uint8_t> indexReady_{0};
    platform::Event indexReadyEvent_{true, true};
    uint32_t frameWaitMs_ = kFrameWaitMs;
};

}  // namespace Avcore
