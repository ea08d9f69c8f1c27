#pragma once
// The autofocus read-out over one video window: the camera's "AutofocusPeak" from the stream
// ("AF Peak") and the highest value seen ("AF Max"), which falls back to the current value every
// 20 seconds.
//
// The stream thread only puts peaks into a latest-value ring; the drawing thread takes the newest
// and draws; the 20-second timer runs on the component thread. Current and highest peak are kept
// under the overlay's lock, which the drawing thread and the timer share.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITimerSet.h"
#include "media/core/CTextPen.h"
#include "media/overlays/CLatestValueRing.h"

namespace Avcore {

class CFocusAssistOverlay {
  public:
    static constexpr uint64_t kResetInterval = 20000;  // ms
    struct PeakRecord {
        int32_t epoch;  // which reset of the overlay the peak belongs to
        int32_t reserved;
        int32_t peak;
    };

    CFocusAssistOverlay(const ComponentContext* context, int nodeIndex, int playerId);
    CFocusAssistOverlay(const CFocusAssistOverlay&) = delete;
    CFocusAssistOverlay& operator=(const CFocusAssistOverlay&) = delete;
    ~CFocusAssistOverlay();

    void SetLabels(const char* maxLabel, const char* peakLabel);
    // Attaches (true) or detaches the draw and data handlers and the timer; nothing when unchanged.
    void Enable(bool enable);
    bool IsEnabled() const { return enabled_; }
    // Back to no peak seen.
    void Reset();

    // The player's data signal (stream thread) and draw signal (drawing thread).
    bool OnData(int playerId, char* data, long first, long length, long third, void* user);
    bool OnDraw(int window, long port, HDC dc);
    // The 20-second timer: the highest peak falls to the current one.
    int OnTimer(uint64_t timerId);

    int CurrentPeak();
    int MaxPeak();
    uint64_t TimerId() const { return resetTimer_; }
    // min(width, height) / 10 held within 3..60.
    static float PenSizeFor(int width, int height);

  private:
    CLatestValueRing<PeakRecord> peakRing_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    std::mutex mutex_;  // drawCount_, currentPeak_, maxPeak_
    int drawCount_ = 0;
    int currentPeak_ = 0;
    int maxPeak_ = 0;
    std::atomic<int32_t> epoch_{0};
    std::string maxLabel_ = "AF Max";
    std::string peakLabel_ = "AF Peak";
    uint64_t resetTimer_ = 0;
    bool enabled_ = false;
    CTextPen textPen_{};
    int playerId_;
    int nodeIndex_;
    Partsdeck::ITimerSet::Handler timerHandler_;
};

}  // namespace Avcore
