#pragma once
// One port of the play library: its source (a bounded stream buffer or an opened file), the decode
// thread that shows its frames at the stream's pace into a platform window, its callbacks, its
// last picture, its recording and its sound state.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "sdkshelf/reelcast/CallbackGate.h"
#include "sdkshelf/reelcast/Pictures.h"
#include "sdkshelf/reelcast/ReelcastApi.h"
#include "sdkshelf/reelcast/ReelcastSim.h"
#include "sdkshelf/streamformat/FrameParser.h"

namespace Reelcast {

template <class Function>
struct Hook {
    Function function = nullptr;
    void* user = nullptr;
};

class PlayPort : public std::enable_shared_from_this<PlayPort> {
  public:
    struct Callbacks {
        Hook<ReelcastApi::DrawCallback> draw;
        Hook<ReelcastApi::DrawCallbackEx> drawEx;
        Hook<ReelcastApi::DecodeInfoCallback> decodeInfo;
        Hook<ReelcastApi::IvsCallback> ivs;
        Hook<ReelcastApi::DecodeCallback> decode;
        Hook<ReelcastApi::DisplayCallback> display;
        Hook<ReelcastApi::DemuxCallback> demux;
        Hook<ReelcastApi::EncTypeChangeCallback> encTypeChange;
        Hook<ReelcastApi::EncTypeChangeCallbackEx> encTypeChangeEx;
        Hook<ReelcastApi::FileEndCallback> fileEnd;
        Hook<ReelcastApi::PercentCallback> percent;
        Hook<ReelcastApi::RecordFailCallback> recordFail;
        Hook<ReelcastApi::WaterMarkCallback> waterMark;
        Hook<ReelcastApi::FileRefCallback> fileRef;
        Hook<ReelcastApi::VisibleDecodeCallback> visibleDecode;
        Hook<ReelcastApi::VisibleDecCallback> visibleDec;
        Hook<ReelcastApi::FishEyeInfoCallback> fishEyeInfo;
    };

    explicit PlayPort(int number) : number_(number) {}
    ~PlayPort();
    PlayPort(const PlayPort&) = delete;
    PlayPort& operator=(const PlayPort&) = delete;

    int Number() const { return number_; }

    // Source.
    bool SetStreamOpenMode(int mode);
    bool OpenStream(int bufferBytes);
    // 0 when the buffer is full, -1 when no stream is open, 1 when taken.
    int InputData(const uint8_t* data, size_t length);
    int64_t BufferValue(int kind);
    bool ResetSourceBuffer();
    bool CloseStream();
    bool OpenFile(const std::string& path);
    bool CloseFile();
    int FileTimeSeconds();
    int PlayedTimeMs();
    bool SetPlayedTimeMs(int64_t milliseconds);
    bool SetPlayPosition(float position);

    // Playing. Play and Stop may be called from any thread; Stop returns once no callback of
    // this port runs any more (called from one of them, it ends the thread after it returns). A
    // watermark-checking stream port checks the frames it has taken in before it stops.
    bool Play(intptr_t window);
    bool Stop();
    bool Pause(bool pause);
    bool SetSpeed(float speed);
    float Speed();
    bool Step(bool backwards);
    bool SetDirection(int direction);
    void SetDisplayRegion(int region, const int* rect, intptr_t window, bool enable);
    // What the last SetDisplayRegion of region 0 or 1 was given.
    ReelcastSim::DisplayRegion DisplayRegionOf(int region);

    // Callbacks: set under the port's lock; clearing one waits for a call of it in progress.
    template <class Function>
    void SetHook(Hook<Function> Callbacks::*member, Function function, void* user);

    // Pictures and facts of the frame shown.
    bool HasFrame();
    bool QueryInfo(int kind, char* buffer, int size, int* returned);
    bool PictureSize(int* width, int* height);
    int FrameRate();
    // The current picture, or false before the first.
    bool CurrentPicture(Streamformat::Picture& picture);
    bool LastYuvFrame(ReelcastApi::DecodedFrame& frame);

    // The size decoded pictures are scaled to; 0 x 0 keeps each frame's own size.
    bool SetScale(int width, int height);

    // Recording: a stream port writes the frames it receives, a file port the frames it plays
    // (re-encoded at the scale size when one is set). Every write and the close are checked: a frame
    // the disk does not take ends the file at the last whole frame before it (and deletes a file
    // without one), a close that fails deletes the file, and then the stop answers kErrorFile;
    // kErrorWrongState when there was no recording, kErrorNone when the file is whole. The refused
    // frame is told at once to the port's record-fail hook.
    bool StartRecord(const std::string& path, int container);
    ReelcastApi::ErrorCode StopRecord();
    void SetInt32(int key, int value);

    // Sound, fisheye and split state.
    void SetSoundShared(bool shared);
    bool SoundShared();
    void ChooseAudio(int channel, bool on);
    void SetVolume(int volume);
    // A new mode forgets the update record of the previous one.
    void SetSplitMode(int mode);
    // Keeps the ints of the current mode's update record.
    void SetSplitRecord(const int* record);
    // How many ints an update record of the current mode holds.
    int SplitRecordLength();
    void SetFisheye(bool started, int mode, int kind);
    void SetFisheyeInstall(int installMode, int displayCode);

    // Test view and control.
    ReelcastSim::PortState State();
    void HoldDecoding(bool hold);
    std::vector<uint32_t> ShownSequences();

  private:
    using Clock = std::chrono::steady_clock;

    struct Shown {
        Streamformat::FrameHeader header{};
        Streamformat::Picture picture;
    };

    void ThreadMain();
    bool TakeNextFrame(std::unique_lock<std::mutex>& lock, Streamformat::Frame& frame, bool& stepped);
    enum class Due { kStop, kShow, kRetry };
    Due WaitForDueTime(std::unique_lock<std::mutex>& lock, const Streamformat::FrameHeader& header,
                       bool stepped);
    void PutBackLocked(Streamformat::Frame&& frame);
    void ShowFrame(const Streamformat::Frame& frame);
    // The hooks to call; read with the callback gate held.
    Callbacks HooksInGate();
    void DeliverOsd(const Streamformat::Frame& frame, const Callbacks& hooks);
    void ReportLensData(const Streamformat::Frame& frame, const Callbacks& hooks);
    void DeliverDecoded(const Streamformat::FrameHeader& header, const Streamformat::Picture& picture,
                        const Callbacks& hooks);
    void RenderToWindows(const Streamformat::Picture& picture, const Streamformat::Picture* secondPicture,
                         const Callbacks& hooks);
    static void RepaintOverlays(intptr_t window);
    void ReportWatermark(const Streamformat::Frame& frame, bool decoded, const Callbacks& hooks);
    void AfterFileFrame(const Callbacks& hooks);
    void StopThreadLocked(std::unique_lock<std::mutex>& lock);
    int64_t QueuedBytesLocked() const;
    int64_t FileDurationMsLocked() const;
    size_t FileIndexForTimeLocked(int64_t milliseconds) const;
    void RecordFrameLocked(const Streamformat::Frame& frame);
    void WriteRecordLocked(const std::vector<uint8_t>& bytes);
    void FailRecordLocked();
    ReelcastApi::ErrorCode CloseRecordLocked();
    void RecordPlayedFrame(const Streamformat::Frame& frame, const Streamformat::Picture* scaled);
    bool ChecksWithoutPace() const;
    void FinishChecksLocked(std::unique_lock<std::mutex>& lock);

    const int number_;
    std::mutex mutex_;
    std::condition_variable changed_;
    CallbackGate callbackGate_;  // held by the decode thread while it calls back
    std::thread thread_;
    std::thread::id threadId_;
    bool stopping_ = false;

    // Source.
    int streamMode_ = ReelcastApi::kStreamModeLive;
    bool streamOpen_ = false;
    int64_t capacity_ = 0;
    Streamformat::FrameParser parser_;
    std::deque<Streamformat::Frame> queue_;
    int64_t queuedBytes_ = 0;
    std::deque<Streamformat::Frame> history_;  // frames shown, for single steps back
    bool fileOpen_ = false;
    std::string filePath_;
    std::vector<Streamformat::Frame> fileFrames_;
    size_t fileIndex_ = 0;
    bool fileEndReported_ = false;
    bool fileRefReported_ = false;
    int lastPercent_ = -1;

    // Playing.
    bool playing_ = false;
    intptr_t window_ = 0;
    bool paused_ = false;
    bool held_ = false;  // a test holds the decoder
    int stepsForward_ = 0;
    int stepsBack_ = 0;
    float speed_ = 1.0f;
    int direction_ = 0;
    bool paceValid_ = false;
    Clock::time_point paceWall_{};
    uint64_t paceStamp_ = 0;
    int region0_[4] = {0, 0, 0, 0};
    intptr_t secondWindow_ = 0;
    int secondRect_[4] = {0, 0, 0, 0};
    ReelcastSim::DisplayRegion regionCalls_[2] = {};

    Callbacks hooks_;

    // The frame shown.
    std::shared_ptr<const Shown> shown_;
    uint64_t firstStamp_ = 0;
    bool haveFirstStamp_ = false;
    uint64_t previousStamp_ = 0;
    int64_t stampInterval_ = 0;
    uint64_t framesShown_ = 0;
    uint64_t framesDecoded_ = 0;
    uint64_t decodeFailures_ = 0;
    std::vector<uint32_t> shownSequences_;
    uint32_t lastSequence_ = 0;
    bool haveLastSequence_ = false;
    uint32_t markSequence_ = 0;  // the sequence the watermark check expects next, less one
    bool haveMarkSequence_ = false;
    int scaleWidth_ = 0;
    int scaleHeight_ = 0;
    I420Picture yuvCopy_;  // what GetLastYUVFrame points into
    bool fisheyeInfoSent_ = false;

    // Recording.
    FILE* record_ = nullptr;
    bool recordFailed_ = false;  // a write failed since the start: the file ends at its last whole frame
    std::string recordPath_;
    int recordContainer_ = 0;
    uint64_t recordedFrames_ = 0;
    uint64_t recordedBytes_ = 0;  // the frames the disk took whole
    int recordFrameRate_ = 0;
    int recordAudioRate_ = 0;

    // Sound, split, fisheye.
    bool soundShared_ = false;
    bool channels_[2] = {false, false};
    int volume_ = 0;
    int splitMode_ = 0;
    std::vector<int> splitRecord_;
    bool fisheyeStarted_ = false;
    int fisheyeMode_ = 0;
    int fisheyeKind_ = 0;
    int fisheyeInstall_ = 0;
    int fisheyeDisplay_ = 0;
};

template <class Function>
void PlayPort::SetHook(Hook<Function> Callbacks::*member, Function function, void* user) {
    if (function == nullptr) {
        // A call in progress ends before the hook is cleared (the gate is free on the decode
        // thread itself, where a callback may clear its own hook).
        const CallbackGate::Change gate(callbackGate_);
        std::lock_guard<std::mutex> lock(mutex_);
        hooks_.*member = Hook<Function>{};
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    hooks_.*member = Hook<Function>{function, user};
    if constexpr (std::is_same_v<Function, ReelcastApi::FishEyeInfoCallback>) {
        fisheyeInfoSent_ = false;
    }
}

}  // namespace Reelcast
