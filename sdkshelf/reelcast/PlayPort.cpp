/*
 * Plays one stream or one file: bytes become frames, and a decode thread takes them in turn, waits
 * until each is due, decodes it, hands it to the registered hooks and draws it into the windows.
 * Streams arrive through InputData into a queue, while OpenFile loads a whole file into memory; a
 * port has one of the two open at a time, and Play needs it open first. mutex_ guards the state
 * and changed_ wakes the decode thread after a change. The thread runs its hooks inside
 * callbackGate_ without holding mutex_, and code that needs both takes the gate first. Recording
 * takes stream frames as they arrive and file frames as they are played.
 */
#include "sdkshelf/reelcast/PlayPort.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/DrawingContext.h"
#include "platform/Windows.h"
#include "sdkshelf/reelcast/FisheyeDewarp.h"
#include "sdkshelf/reelcast/SplitLayout.h"
#include "sdkshelf/streamformat/FrameCheck.h"
#include "sdkshelf/streamformat/FrameWriter.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/OsdRecords.h"

namespace Reelcast {

namespace {

// Lower limit for the size given to OpenStream, so a request of 0 or 1000 bytes still gets 65536.
constexpr int64_t kSmallestBuffer = 64 * 1024;
// Frames a stream keeps for going backwards. The frame on show is one of them, so a full history
// allows 63 steps back.
constexpr size_t kHistoryFrames = 64;
// Once this many sequence numbers are noted, later ones are not added: the list holds the first
// frames shown, not the latest.
constexpr size_t kShownSequencesKept = 4096;
constexpr float kSlowest = 1.0f / 64;
constexpr float kFastest = 64.0f;
// A frame later than this behind its time starts a new pace instead of rushing to catch up.
constexpr auto kLateLimit = std::chrono::milliseconds(500);
// Longest wait for one frame: a stamp far ahead is shown after this.
constexpr auto kLongestFrameWait = std::chrono::milliseconds(2000);
// Longest a stop waits for the watermark checks of the frames taken in.
constexpr auto kLongestCheckFinish = std::chrono::seconds(10);
// JPEG quality of frames re-encoded at a scaled size for a recording.
constexpr int kRecordQuality = 80;

// A record of the plain modes is kept as two rectangles.
int RecordLengthOf(int splitMode) {
    return IsSplitLayout(splitMode) ? SplitRecordLength(splitMode) : 8;
}

// Both 0 and -1 stand for no window. Play and SetDisplayRegion store either as 0, so the drawing
// code and ChecksWithoutPace need to compare with 0 alone.
bool NoWindow(intptr_t window) {
    return window == 0 || window == -1;
}

HWND AsWindow(intptr_t window) {
    return reinterpret_cast<HWND>(window);
}

// A received frame passed on (demultiplexer, recording) exactly as it came, check values included.
std::vector<uint8_t> FrameBytes(const Streamformat::Frame& frame) {
    return Streamformat::FrameWriter::WriteAsIs(frame.header, frame.payload);
}

// The frame's own date and time (local time) as seconds since 1970; 0 when it carries none.
uint32_t LocalSeconds(const Streamformat::FrameHeader& header) {
    if (header.year < 1970) {
        return 0;
    }
    std::tm local{};
    // std::tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    local.tm_year = header.year - 1900;
    local.tm_mon = header.month - 1;
    local.tm_mday = header.day;
    local.tm_hour = header.hour;
    local.tm_min = header.minute;
    local.tm_sec = header.second;
    // A negative value lets mktime work out from the date whether daylight saving time applies.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    // mktime reports failure as -1, which comes out as 0 here, the same as a frame without a date.
    return seconds < 0 ? 0 : static_cast<uint32_t>(seconds);
}

ReelcastApi::FrameInfo InfoOf(const Streamformat::FrameHeader& header, int width, int height) {
    ReelcastApi::FrameInfo info{};
    info.width = width;
    info.height = height;
    // The field holds the low 32 bits of the stamp, so it starts again from 0 after 4294967296 ms,
    // about 49.7 days.
    info.timestampMs = static_cast<uint32_t>(header.timestampMs);
    info.type = ReelcastApi::kPictureI420;
    info.frameRate = header.frameRate;
    return info;
}

// Fills in pointers into yuv and copies no pixels: the frame can be used while yuv lives and its
// bytes are left alone. Rows are packed without padding, which is why width and pitch are the same
// number.
void FillDecodedFrame(const I420Picture& yuv, const Streamformat::FrameHeader& header,
                      ReelcastApi::DecodedFrame& frame) {
    frame.size = sizeof(ReelcastApi::DecodedFrame);
    frame.frameType = ReelcastApi::kPictureI420;
    for (int i = 0; i < 3; ++i) {
        frame.planes[i] = const_cast<uint8_t*>(yuv.Plane(i));
        frame.pitches[i] = yuv.Pitch(i);
        frame.widths[i] = yuv.Pitch(i);
        frame.heights[i] = yuv.PlaneHeight(i);
    }
    frame.year = header.year;
    frame.month = header.month;
    frame.day = header.day;
    frame.hour = header.hour;
    frame.minute = header.minute;
    frame.second = header.second;
    frame.timestampMs = static_cast<uint32_t>(header.timestampMs);
}

ReelcastApi::FrameInfoEx InfoExOf(const Streamformat::FrameHeader& header, int width, int height) {
    ReelcastApi::FrameInfoEx info{};
    info.size = sizeof(info);
    info.frameType = ReelcastApi::kPictureI420;
    info.width = width;
    info.height = height;
    info.frameRate = header.frameRate;
    info.timestampMs = static_cast<uint32_t>(header.timestampMs);
    info.sequence = header.sequence;
    info.year = header.year;
    info.month = header.month;
    info.day = header.day;
    info.hour = header.hour;
    info.minute = header.minute;
    info.second = header.second;
    return info;
}

// A video frame's picture, decoded only when the size its JPEG header claims is the size its frame
// header gives: a frame whose picture disagrees with its header is dropped, whatever it claims.
bool DecodeFramePicture(const Streamformat::Frame& frame, Streamformat::Picture& picture) {
    int width = 0;
    int height = 0;
    if (!Streamformat::JpegCodec::ReadSize(frame.payload.data(), frame.payload.size(), width, height) ||
        width != frame.header.width || height != frame.header.height) {
        return false;
    }
    return Streamformat::JpegCodec::Decode(frame.payload.data(), frame.payload.size(), picture);
}

}  // namespace

// The decode thread holds a shared_ptr to the port, so this runs after that thread has let go,
// possibly on that very thread, where StopThreadLocked detaches instead of joining. The recording
// is closed last, when no frame can be written to it.
PlayPort::~PlayPort() {
    std::unique_lock<std::mutex> lock(mutex_);
    StopThreadLocked(lock);
    CloseRecordLocked();
}

bool PlayPort::SetStreamOpenMode(int mode) {
    if (mode != ReelcastApi::kStreamModeLive && mode != ReelcastApi::kStreamModeFile) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    streamMode_ = mode;
    return true;
}

// Refused while a stream or a file is open, since the decode thread picks its source by fileOpen_.
// What an earlier stream left in the parser and the queue is dropped.
bool PlayPort::OpenStream(int bufferBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (streamOpen_ || fileOpen_ || bufferBytes < 0) {
        return false;
    }
    streamOpen_ = true;
    capacity_ = std::max<int64_t>(bufferBytes, kSmallestBuffer);
    parser_.Reset();
    queue_.clear();
    queuedBytes_ = 0;
    // The first frame of a stream has no predecessor, so it must not be reported as a skipped
    // sequence.
    haveMarkSequence_ = false;
    return true;
}

// Counts whole frames waiting in the queue plus the bytes the parser still holds, so an unfinished
// frame also fills the buffer.
int64_t PlayPort::QueuedBytesLocked() const {
    return queuedBytes_ + static_cast<int64_t>(parser_.PendingBytes());
}

// Returns -1 when no stream is open or data is null, 0 when the buffer has no room, and 1 when the
// bytes were taken. Data is taken whole or not at all, so after 0 the caller can offer the same
// bytes again.
int PlayPort::InputData(const uint8_t* data, size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!streamOpen_ || data == nullptr) {
        return -1;
    }
    const int64_t queued = QueuedBytesLocked();
    // An empty buffer takes data of any length, or a piece larger than the capacity could never
    // get in. With a capacity of 65536 and 60000 bytes waiting, 10000 more are refused; with
    // nothing waiting, 100000 are taken.
    if (queued > 0 && queued + static_cast<int64_t>(length) > capacity_) {
        return 0;
    }
    parser_.Feed(data, length);
    Streamformat::Frame frame;
    while (parser_.Next(frame)) {
        // Recording and counting come before the move, which empties the payload. A stream is
        // therefore recorded as it arrives, also while the port is paused or not playing.
        RecordFrameLocked(frame);
        queuedBytes_ += static_cast<int64_t>(frame.payload.size()) + Streamformat::kFrameHeaderSize;
        queue_.push_back(std::move(frame));
        frame = Streamformat::Frame();
    }
    changed_.notify_all();
    return 1;
}

// The test comes first so that the frame's bytes are not put together when nothing is being
// recorded.
void PlayPort::RecordFrameLocked(const Streamformat::Frame& frame) {
    if (record_ == nullptr) {
        return;
    }
    WriteRecordLocked(FrameBytes(frame));
}

// Counts a frame only after it was written whole, so recordedBytes_ is the length of the good part
// of the file, to which FailRecordLocked cuts back. record_ is tested here too because
// RecordPlayedFrame gives up the lock before it writes.
void PlayPort::WriteRecordLocked(const std::vector<uint8_t>& bytes) {
    if (record_ == nullptr) {
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), record_) != bytes.size()) {
        FailRecordLocked();
        return;
    }
    ++recordedFrames_;
    recordedBytes_ += bytes.size();
}

// A frame the disk did not take ends the recording: the file keeps the frames written whole before
// it (what reached the disk of the refused one is cut off), the stop reports the failure, and a file
// with no whole frame, or one that cannot be cut back and closed, goes.
void PlayPort::FailRecordLocked() {
    // Kept until CloseRecordLocked reports it; until then State still shows the port as recording
    // although the file is closed.
    recordFailed_ = true;
    if (record_ == nullptr) {
        return;
    }
    const int descriptor = ::fileno(record_);
    // With three frames of 1000 bytes written and 400 bytes of a fourth on the disk, the file is
    // cut from 3400 to 3000. StartRecord turned buffering off, so closing the file has no leftover
    // bytes to add after the cut.
    bool kept = ::ftruncate(descriptor, static_cast<off_t>(recordedBytes_)) == 0;
    // The call stands before kept so that it runs even when the step before failed; in the next
    // line this makes sure the file is closed in every case.
    kept = ::fsync(descriptor) == 0 && kept;
    kept = std::fclose(record_) == 0 && kept;
    record_ = nullptr;
    if (!kept || recordedFrames_ == 0) {
        std::remove(recordPath_.c_str());
    }
    // Told at once: the recorder need not learn it from the free room, which may come back.
    if (hooks_.recordFail.function != nullptr) {
        // Runs with mutex_ held and outside the gate, so the hook must not call a method of this
        // port that takes mutex_: the lock is not recursive and the call would wait for itself.
        hooks_.recordFail.function(number_, hooks_.recordFail.user);
    }
}

// A write failure is handed out once as kErrorFile and then forgotten, so a second stop gets
// kErrorWrongState, as when nothing was recording.
ReelcastApi::ErrorCode PlayPort::CloseRecordLocked() {
    if (recordFailed_) {
        recordFailed_ = false;
        return ReelcastApi::kErrorFile;
    }
    if (record_ == nullptr) {
        return ReelcastApi::kErrorWrongState;
    }
    // The flush comes before fsync, which covers only what has already left the program's buffers.
    // Each step runs even after a failed one, and a file that did not pass them all is removed
    // below.
    bool closed = std::fflush(record_) == 0 && std::ferror(record_) == 0;
    closed = ::fsync(::fileno(record_)) == 0 && closed;
    closed = std::fclose(record_) == 0 && closed;
    record_ = nullptr;
    if (!closed) {
        std::remove(recordPath_.c_str());
        return ReelcastApi::kErrorFile;
    }
    return ReelcastApi::kErrorNone;
}

// A kind other than the two handled gives -1, which cannot be mistaken for an empty buffer.
int64_t PlayPort::BufferValue(int kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kind == ReelcastApi::kBufferSourceBytes) {
        return QueuedBytesLocked();
    }
    if (kind == ReelcastApi::kBufferDecodedFrames) {
        return 0;  // frames are shown as soon as they are decoded
    }
    return -1;
}

// Drops the waiting frames and the parser's unfinished one, so input can go on at a new place.
// Pace and watermark sequence start over with it: the jump is then neither waited out nor reported
// as a missing frame. The history for stepping back stays.
bool PlayPort::ResetSourceBuffer() {
    std::lock_guard<std::mutex> lock(mutex_);
    parser_.Reset();
    queue_.clear();
    queuedBytes_ = 0;
    paceValid_ = false;
    haveMarkSequence_ = false;
    changed_.notify_all();
    return true;
}

// Does not wait for outstanding watermark checks as Stop does, so a caller that needs them calls
// Stop first.
bool PlayPort::CloseStream() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!streamOpen_) {
        return false;
    }
    // The thread goes first because it uses the queue and history emptied below. The lock is open
    // during the join, and as streamOpen_ is still set, an OpenStream in that time is refused.
    StopThreadLocked(lock);
    streamOpen_ = false;
    parser_.Reset();
    queue_.clear();
    queuedBytes_ = 0;
    history_.clear();
    return true;
}

// Reads and parses the whole file without the lock, so other calls on the port are not held up,
// and takes the lock to install the result. The test for an open source therefore comes after the
// reading, and on failure the port is unchanged. Memory use grows with the file.
bool PlayPort::OpenFile(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    Streamformat::FrameParser parser;
    std::vector<uint8_t> chunk(64 * 1024);
    std::vector<Streamformat::Frame> frames;
    size_t count = 0;
    while ((count = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
        parser.Feed(chunk.data(), count);
        Streamformat::Frame frame;
        while (parser.Next(frame)) {
            frames.push_back(std::move(frame));
            frame = Streamformat::Frame();
        }
    }
    std::fclose(file);
    const bool hasVideo = std::any_of(frames.begin(), frames.end(), [](const Streamformat::Frame& frame) {
        return frame.header.kind == Streamformat::kFrameVideoJpeg;
    });
    if (!hasVideo) {
        // The test also ensures that fileFrames_ is not empty while a file is open, which
        // FileIndexForTimeLocked relies on.
        return false;  // not a file of our container
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (streamOpen_ || fileOpen_) {
        return false;
    }
    fileOpen_ = true;
    filePath_ = path;
    fileFrames_ = std::move(frames);
    fileIndex_ = 0;
    fileEndReported_ = false;
    fileRefReported_ = false;
    // No percentage equals -1, so the first one is reported even when it is 0.
    lastPercent_ = -1;
    paceValid_ = false;
    haveMarkSequence_ = false;
    return true;
}

bool PlayPort::CloseFile() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!fileOpen_) {
        return false;
    }
    // The thread reads fileFrames_ by fileIndex_, so it has to be finished before either is
    // cleared.
    StopThreadLocked(lock);
    fileOpen_ = false;
    fileFrames_.clear();
    fileIndex_ = 0;
    filePath_.clear();
    return true;
}

// The last stamp marks when the last frame starts, so its own time on screen is added: stamps 0 to
// 9960 at 25 frames a second give 9960 + 1000 / 25 = 10000 ms. Without a frame rate 40 ms are
// assumed.
int64_t PlayPort::FileDurationMsLocked() const {
    if (fileFrames_.empty()) {
        return 0;
    }
    const auto& first = fileFrames_.front().header;
    const auto& last = fileFrames_.back().header;
    const int64_t frameMs = last.frameRate > 0 ? 1000 / last.frameRate : 40;
    return static_cast<int64_t>(last.timestampMs - first.timestampMs) + frameMs;
}

int PlayPort::FileTimeSeconds() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fileOpen_) {
        return -1;
    }
    // Rounds to the nearest second: 10499 ms gives 10 and 10500 ms gives 11.
    return static_cast<int>((FileDurationMsLocked() + 500) / 1000);
}

// Measured from firstStamp_, which ShowFrame sets; 0 until a frame has been shown.
int PlayPort::PlayedTimeMs() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shown_ || !haveFirstStamp_) {
        return 0;
    }
    return static_cast<int>(shown_->header.timestampMs - firstStamp_);
}

// Finds the first frame at or after the time: with stamps 0, 40 and 80, a time of 50 gives index
// 2. A time past the end gives the last frame. The difference is made signed so that a stamp below
// the first counts as early and not as a huge value. fileFrames_ must not be empty.
size_t PlayPort::FileIndexForTimeLocked(int64_t milliseconds) const {
    const uint64_t first = fileFrames_.front().header.timestampMs;
    for (size_t i = 0; i < fileFrames_.size(); ++i) {
        if (static_cast<int64_t>(fileFrames_[i].header.timestampMs - first) >= milliseconds) {
            return i;
        }
    }
    return fileFrames_.size() - 1;
}

bool PlayPort::SetPlayedTimeMs(int64_t milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fileOpen_ || milliseconds < 0) {
        return false;
    }
    fileIndex_ = FileIndexForTimeLocked(milliseconds);
    // After a jump the end can be reached again, and it is then reported again.
    fileEndReported_ = false;
    paceValid_ = false;
    changed_.notify_all();
    return true;
}

bool PlayPort::SetPlayPosition(float position) {
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(position >= 0.0f && position <= 1.0f)) {
        return false;
    }
    int64_t target = 0;
    {
        // The lock is held in this block alone, because SetPlayedTimeMs takes it itself and mutex_
        // cannot be taken twice by one thread. For a file of 10000 ms the position 0.5 becomes
        // 5000 ms.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!fileOpen_) {
            return false;
        }
        target = static_cast<int64_t>(std::llround(position * static_cast<double>(FileDurationMsLocked())));
    }
    return SetPlayedTimeMs(target);
}

// On a port that is already playing this changes the window and ends a pause without starting a
// second thread.
bool PlayPort::Play(intptr_t window) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!streamOpen_ && !fileOpen_) {
        return false;
    }
    window_ = NoWindow(window) ? 0 : window;
    paused_ = false;
    paceValid_ = false;
    if (playing_) {
        changed_.notify_all();
        return true;
    }
    if (thread_.joinable()) {
        thread_.detach();  // an earlier thread ended from its own callback
    }
    playing_ = true;
    stopping_ = false;
    // The thread owns a reference to the port, so the port cannot be destroyed under it when the
    // other owners let go.
    thread_ = std::thread([self = shared_from_this()] { self->ThreadMain(); });
    threadId_ = thread_.get_id();
    return true;
}

// Called with the lock held and returns with it held, but lets go of it while joining, so callers
// must not rely on state they read before the call.
void PlayPort::StopThreadLocked(std::unique_lock<std::mutex>& lock) {
    playing_ = false;
    stopping_ = true;
    changed_.notify_all();
    if (!thread_.joinable()) {
        return;
    }
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();  // from a callback: the loop ends when it returns
        return;
    }
    // Moved out first so that another caller arriving while the lock is open finds no joinable
    // thread and does not join the same one twice.
    std::thread thread = std::move(thread_);
    // The loop needs mutex_ to see stopping_ and leave; joining with the lock held would wait for
    // ever.
    lock.unlock();
    thread.join();
    lock.lock();
}

// The checks are finished first, while the thread still runs. The waiting frames and the place in
// the file stay, so a later Play goes on from there, but a pause and steps not yet carried out are
// forgotten.
bool PlayPort::Stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    FinishChecksLocked(lock);
    StopThreadLocked(lock);
    paused_ = false;
    stepsForward_ = 0;
    stepsBack_ = 0;
    return true;
}

bool PlayPort::Pause(bool pause) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (paused_ == pause) {
        return true;  // a resume while playing keeps the pace: the next frame still waits for its time
    }
    paused_ = pause;
    // The time spent paused must not count as playing time, so the next paced frame sets a new
    // starting point.
    paceValid_ = false;
    changed_.notify_all();
    return true;
}

bool PlayPort::SetSpeed(float speed) {
    // The negated range also refuses NaN, which would otherwise reach the division in
    // WaitForDueTime.
    if (!(speed >= kSlowest && speed <= kFastest)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    speed_ = speed;
    paceValid_ = false;
    changed_.notify_all();
    return true;
}

float PlayPort::Speed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return speed_;
}

// Pauses the port and leaves a count for the decode thread, so several quick calls add up and are
// carried out one frame at a time. The thread started by Play has to be running for a frame to
// appear.
bool PlayPort::Step(bool backwards) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!streamOpen_ && !fileOpen_) {
        return false;
    }
    paused_ = true;
    if (backwards) {
        ++stepsBack_;
    } else {
        ++stepsForward_;
    }
    changed_.notify_all();
    return true;
}

bool PlayPort::SetDirection(int direction) {
    if (direction != 0 && direction != 1) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    direction_ = direction;
    // Lets the end be reported anew when the file later plays forwards to its end again.
    fileEndReported_ = false;
    paceValid_ = false;
    changed_.notify_all();
    return true;
}

void PlayPort::SetDisplayRegion(int region, const int* rect, intptr_t window, bool enable) {
    // Removing the second region waits for a drawing of it in progress, so that its callback never
    // reaches a caller that has gone (the gate is free on the decode thread itself).
    std::optional<CallbackGate::Change> gate;
    if (region != 0 && !enable) {
        // The gate is taken before mutex_, the order the decode thread uses when it enters the
        // gate and then reads the hooks. The other way round the two threads could each wait for
        // the other.
        gate.emplace(callbackGate_);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    int* target = region == 0 ? region0_ : secondRect_;
    for (int i = 0; i < 4; ++i) {
        // A null rectangle is stored as zeros, an empty part, which RenderInto takes as the whole
        // picture.
        target[i] = rect != nullptr ? rect[i] : 0;
    }
    if (region != 0) {
        secondWindow_ = enable && !NoWindow(window) ? window : 0;
    }
    // Keeps the call as it was made, window value included, while secondWindow_ holds the value
    // the drawing goes by.
    ReelcastSim::DisplayRegion& call = regionCalls_[region == 0 ? 0 : 1];
    call.set = 1;
    std::copy(target, target + 4, call.rect);
    call.window = window;
    call.enable = enable ? 1 : 0;
}

ReelcastSim::DisplayRegion PlayPort::DisplayRegionOf(int region) {
    std::lock_guard<std::mutex> lock(mutex_);
    return regionCalls_[region == 0 ? 0 : 1];
}

// The next frame to show, by direction and single steps; false when there is none now.
bool PlayPort::TakeNextFrame(std::unique_lock<std::mutex>&, Streamformat::Frame& frame, bool& stepped) {
    stepped = false;
    // A held port gives out nothing, even for a step; a paused one gives a frame only while a step
    // is waiting.
    if (held_ || (paused_ && stepsForward_ == 0 && stepsBack_ == 0)) {
        return false;
    }
    // Waiting steps back go before steps forward. The play direction counts only while not paused,
    // so on a paused port that plays backwards a forward step still goes forward.
    const bool back = stepsBack_ > 0 || (!paused_ && direction_ == 1);
    if (fileOpen_) {
        if (fileFrames_.empty()) {
            return false;
        }
        if (back) {
            // With frame 4 on show the index is 5; taking off 2 and reading with the increment
            // gives frame 3 and leaves the index at 4. Below 2 there is no earlier frame, and the
            // waiting steps are dropped so they do not take effect later.
            if (fileIndex_ < 2) {
                stepsBack_ = 0;
                return false;
            }
            fileIndex_ -= 2;  // the index is one past the frame shown
        } else if (fileIndex_ >= fileFrames_.size()) {
            stepsForward_ = 0;
            return false;
        }
        frame = fileFrames_[fileIndex_++];
    } else if (back) {
        if (history_.size() < 2) {
            stepsBack_ = 0;
            return false;
        }
        // With A, B and C in the history and C on show, C returns to the front of the queue and B
        // is taken out. B is added again below, so the history ends as A, B with the frame on show
        // last.
        queue_.push_front(std::move(history_.back()));  // the frame shown goes back to the queue
        history_.pop_back();
        frame = history_.back();
        history_.pop_back();
    } else {
        if (queue_.empty()) {
            return false;
        }
        frame = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= static_cast<int64_t>(frame.payload.size()) + Streamformat::kFrameHeaderSize;
        if (queue_.empty()) {
            changed_.notify_all();  // a stop that finishes the checks waits for this
        }
    }
    if (!fileOpen_) {
        // File ports need no history, since fileFrames_ keeps every frame at hand.
        history_.push_back(frame);
        if (history_.size() > kHistoryFrames) {
            history_.pop_front();
        }
    }
    if (stepsBack_ > 0) {
        --stepsBack_;
        stepped = true;
    } else if (stepsForward_ > 0) {
        --stepsForward_;
        stepped = true;
    }
    return true;
}

// Waits until the frame's time at the current speed. kRetry: speed, pause or position changed
// meanwhile, and the frame goes back to be taken again under the new state.
PlayPort::Due PlayPort::WaitForDueTime(std::unique_lock<std::mutex>& lock,
                                       const Streamformat::FrameHeader& header, bool stepped) {
    if (stopping_) {
        return Due::kStop;
    }
    // Steps, frames other than video and checks without a display go through at once and leave the
    // pace as it was.
    if (stepped || header.kind != Streamformat::kFrameVideoJpeg || ChecksWithoutPace()) {
        return Due::kShow;
    }
    const Clock::time_point now = Clock::now();
    const auto stamp = header.timestampMs;
    const bool backwards = direction_ == 1;
    // The first frame after a change, or one whose stamp runs against the play direction, becomes
    // the new starting point and is shown at once.
    if (!paceValid_ || (backwards ? stamp > paceStamp_ : stamp < paceStamp_)) {
        paceValid_ = true;
        paceWall_ = now;
        paceStamp_ = stamp;
        return Due::kShow;
    }
    const double streamMs =
        backwards ? static_cast<double>(paceStamp_ - stamp) : static_cast<double>(stamp - paceStamp_);
    // Times count from the starting point and not from the frame before, so small delays in
    // decoding do not add up. A frame stamped 1080 after a start at 1000 is due 80 / 2 = 40 ms
    // after it at speed 2.
    auto due = paceWall_ + std::chrono::microseconds(static_cast<int64_t>(streamMs * 1000.0 / speed_));
    if (due + kLateLimit < now) {
        paceWall_ = now;
        paceStamp_ = stamp;
        return Due::kShow;
    }
    due = std::min(due, now + kLongestFrameWait);
    // Waiting opens the lock, so calls from other threads get in. A wake-up for new input does not
    // end the wait, because the condition looks at a stop and a dropped pace alone.
    changed_.wait_until(lock, due, [&] { return stopping_ || !paceValid_; });
    if (stopping_) {
        return Due::kStop;
    }
    return paceValid_ ? Due::kShow : Due::kRetry;
}

// A port that checks watermarks of a stream of a file finishes checking the frames it has taken in
// before it stops: the last frames of a recording are checked like the others. Not while a test
// holds its decoder, and not from one of its own callbacks.
void PlayPort::FinishChecksLocked(std::unique_lock<std::mutex>& lock) {
    if (!ChecksWithoutPace() || !playing_ || held_ || paused_ || !thread_.joinable() ||
        thread_.get_id() == std::this_thread::get_id()) {
        return;
    }
    // An empty queue is enough: the decode thread keeps the lock from taking the last frame until
    // it is past the stop test, so that frame is still checked, and the join waits for it. After
    // the time limit the rest stays unchecked.
    changed_.wait_for(lock, kLongestCheckFinish, [&] { return queue_.empty() || held_ || !playing_; });
}

// A stream of a file (stream mode 1) checked for watermarks without a window has no display to
// keep pace for: its frames are checked as they arrive, so a check of a recording runs at full speed.
bool PlayPort::ChecksWithoutPace() const {
    return hooks_.waterMark.function != nullptr && !fileOpen_ &&
           streamMode_ == ReelcastApi::kStreamModeFile && window_ == 0;
}

// Undoes TakeNextFrame: the file index goes back by one, or the frame leaves the history and
// returns to the front of the queue with its bytes counted. The step counts need no undoing,
// because a stepped frame is never sent back.
void PlayPort::PutBackLocked(Streamformat::Frame&& frame) {
    if (fileOpen_) {
        if (fileIndex_ > 0) {
            --fileIndex_;
        }
        return;
    }
    if (!history_.empty()) {
        history_.pop_back();
    }
    queuedBytes_ += static_cast<int64_t>(frame.payload.size()) + Streamformat::kFrameHeaderSize;
    queue_.push_front(std::move(frame));
}

// Takes a frame, waits until it is due and shows it, until stopping_ is set. The lock is held
// while choosing and open while showing, so the state is looked at afresh on every round.
void PlayPort::ThreadMain() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (fileOpen_ && !fileRefReported_ && hooks_.fileRef.function != nullptr) {
        // Set before the lock opens, and cleared by OpenFile, so a file is announced once however
        // often it is stopped and played.
        fileRefReported_ = true;
        lock.unlock();
        {
            const CallbackGate::Callbacks gate(callbackGate_);
            const auto hook = HooksInGate().fileRef;
            if (hook.function != nullptr) {
                hook.function(number_, 1, hook.user);
            }
        }
        lock.lock();
    }
    while (!stopping_) {
        Streamformat::Frame frame;
        bool stepped = false;
        if (!TakeNextFrame(lock, frame, stepped)) {
            if (fileOpen_ && fileIndex_ >= fileFrames_.size() && !fileEndReported_ && direction_ == 0) {
                // Must be set before AfterFileFrame, which reports the end only when it finds this
                // flag. It also keeps later rounds from reporting the end again.
                fileEndReported_ = true;
                lock.unlock();
                {
                    const CallbackGate::Callbacks gate(callbackGate_);
                    AfterFileFrame(HooksInGate());
                }
                lock.lock();
                continue;
            }
            // Waits without a condition because the loop starts over and tests everything again,
            // so an extra wake-up does no harm.
            changed_.wait(lock);
            continue;
        }
        const Due due = WaitForDueTime(lock, frame.header, stepped);
        if (due == Due::kStop) {
            break;
        }
        // The frame returns to its place only when playing forwards; when playing backwards it is
        // shown now.
        if (due == Due::kRetry && direction_ == 0) {
            PutBackLocked(std::move(frame));
            continue;
        }
        // ShowFrame takes mutex_ itself several times and runs hooks that may call the port, so
        // the lock has to be open here.
        lock.unlock();
        ShowFrame(frame);
        lock.lock();
    }
}

// The hooks as they stand once the gate is held: a clear that went through the gate before is not
// among them (a copy taken before the gate could still hold the hook it cleared).
PlayPort::Callbacks PlayPort::HooksInGate() {
    std::lock_guard<std::mutex> lock(mutex_);
    return hooks_;
}

// Holds the gate from the first hook to the last, so a change that goes through the gate waits
// until this frame is done. The demultiplexer hook sees the frame first; then its kind decides the
// path. A video frame is decoded, checked, scaled, recorded, dewarped, published as the frame on
// show, and after that delivered and drawn.
void PlayPort::ShowFrame(const Streamformat::Frame& frame) {
    const CallbackGate::Callbacks gate(callbackGate_);
    const Callbacks hooks = HooksInGate();
    if (hooks.demux.function != nullptr) {
        const std::vector<uint8_t> bytes = FrameBytes(frame);
        ReelcastApi::DemuxFrameInfo info{};
        info.kind = frame.header.kind == Streamformat::kFrameVideoJpeg ? 1 : 2;
        info.sequence = static_cast<int32_t>(frame.header.sequence);
        info.encoding = frame.header.kind == Streamformat::kFrameVideoJpeg
                            ? Streamformat::VideoEncoding(frame.header)
                            : 0;
        info.width = frame.header.width;
        info.height = frame.header.height;
        info.frameRate = frame.header.frameRate;
        info.timestampMs = static_cast<uint32_t>(frame.header.timestampMs);
        ReelcastApi::DemuxExtraInfo extra{};
        hooks.demux.function(number_, reinterpret_cast<const char*>(bytes.data()),
                             static_cast<int>(bytes.size()), &info, &extra, hooks.demux.user);
    }
    if (frame.header.kind == Streamformat::kFrameAnalysis) {
        // (data, packet type, length, frame key, reserved, user); the data is the port's copy.
        if (hooks.ivs.function != nullptr) {
            std::vector<char> data(frame.payload.begin(), frame.payload.end());
            // Ends the copy like a C string for hooks that read it as text; the length passed on
            // does not count this byte.
            data.push_back('\0');
            const long length = static_cast<long>(frame.payload.size());
            hooks.ivs.function(data.data(), frame.header.streamType, length,
                               static_cast<long>(frame.header.timestampMs), nullptr, hooks.ivs.user);
        }
        return;
    }
    if (frame.header.kind == Streamformat::kFrameOsd) {
        DeliverOsd(frame, hooks);
        RecordPlayedFrame(frame, nullptr);
        return;
    }
    if (frame.header.kind == Streamformat::kFrameFisheyeInfo) {
        ReportLensData(frame, hooks);
        RecordPlayedFrame(frame, nullptr);
        return;
    }
    if (frame.header.kind != Streamformat::kFrameVideoJpeg) {
        RecordPlayedFrame(frame, nullptr);
        return;
    }
    // A new object is made for each frame and is not changed after it is published, so readers
    // such as CurrentPicture can go on using an earlier one without the lock.
    auto shown = std::make_shared<Shown>();
    shown->header = frame.header;
    const bool decoded = DecodeFramePicture(frame, shown->picture);
    // Comes before the early return so that a picture that does not decode is still reported, as a
    // frame-data error.
    ReportWatermark(frame, decoded, hooks);
    if (!decoded) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++decodeFailures_;
        }
        RecordPlayedFrame(frame, nullptr);
        return;
    }
    int scaleWidth = 0;
    int scaleHeight = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        scaleWidth = scaleWidth_;
        scaleHeight = scaleHeight_;
    }
    const bool scaled = scaleWidth > 0 && scaleHeight > 0 &&
                        (shown->picture.Width() != scaleWidth || shown->picture.Height() != scaleHeight);
    if (scaled) {
        shown->picture = Resample(shown->picture, scaleWidth, scaleHeight);
    }
    // The scaled picture is passed only when scaling changed the size; otherwise the recording
    // keeps the original bytes and loses nothing to a second encoding. Dewarping comes later and
    // so does not reach the file.
    RecordPlayedFrame(frame, scaled ? &shown->picture : nullptr);
    Streamformat::Picture dewarped;
    Streamformat::Picture secondPicture;
    bool secondShown = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        secondShown = secondWindow_ != 0;
    }
    // Made before the main picture is replaced by its dewarped form, because both views start from
    // the camera's own picture.
    const bool hasSecond = secondShown && FisheyeDewarp::DewarpSecond(number_, shown->picture, secondPicture);
    if (FisheyeDewarp::Dewarp(number_, shown->picture, dewarped)) {
        shown->picture = std::move(dewarped);
    }
    bool sizeChanged = false;
    bool fromFile = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Compares the sizes after scaling and dewarping, so a change of those settings also
        // counts as a size change. The first frame has nothing to compare with and reports none.
        sizeChanged = shown_ && (shown_->picture.Width() != shown->picture.Width() ||
                                 shown_->picture.Height() != shown->picture.Height());
        if (!haveFirstStamp_) {
            haveFirstStamp_ = true;
            // For a file the count starts at its first frame, not at the first one shown, so the
            // played time is right even when play began after a jump. A stream counts from the
            // first frame shown.
            firstStamp_ = fileOpen_ && !fileFrames_.empty() ? fileFrames_.front().header.timestampMs
                                                            : frame.header.timestampMs;
        }
        // Signed, so playing backwards gives negative intervals; the first frame gives 0.
        stampInterval_ = shown_ ? static_cast<int64_t>(frame.header.timestampMs - previousStamp_) : 0;
        previousStamp_ = frame.header.timestampMs;
        shown_ = shown;
        ++framesDecoded_;
        ++framesShown_;
        lastSequence_ = frame.header.sequence;
        haveLastSequence_ = true;
        if (shownSequences_.size() < kShownSequencesKept) {
            shownSequences_.push_back(frame.header.sequence);
        }
        fromFile = fileOpen_;
    }
    const int width = shown->picture.Width();
    const int height = shown->picture.Height();
    if (sizeChanged && hooks.encTypeChange.function != nullptr) {
        hooks.encTypeChange.function(number_, hooks.encTypeChange.user);
    }
    if (sizeChanged && hooks.encTypeChangeEx.function != nullptr) {
        hooks.encTypeChangeEx.function(number_, hooks.encTypeChangeEx.user, width, height);
    }
    DeliverDecoded(frame.header, shown->picture, hooks);
    RenderToWindows(shown->picture, hasSecond ? &secondPicture : nullptr, hooks);
    if (fromFile) {
        AfterFileFrame(hooks);
    }
}

// A fisheye camera's lens data reaches the information callback when it is new: the first frame
// after the callback was set, and every one that differs from the one before.
void PlayPort::ReportLensData(const Streamformat::Frame& frame, const Callbacks& hooks) {
    Streamformat::FisheyeInfoRecord record{};
    if (!Streamformat::ReadFisheyeInfo(frame.payload.data(), frame.payload.size(), record)) {
        return;
    }
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        first = !fisheyeInfoSent_;
        // Stays false while no callback is set, so the first lens data after one is registered
        // counts as new even if it repeats earlier data.
        fisheyeInfoSent_ = hooks.fishEyeInfo.function != nullptr;
    }
    // TakeLensData stands first so that it sees each readable record, whether or not a callback is
    // there to be told.
    if (FisheyeDewarp::TakeLensData(number_, record, first) && hooks.fishEyeInfo.function != nullptr) {
        hooks.fishEyeInfo.function(number_, record.flag, record.c, record.d, record.e, record.sourceWidth,
                                   record.sourceHeight, 0, 0, record.installKind, hooks.fishEyeInfo.user);
    }
}

// The decoder hands a frame's on-screen texts on as a block whose records point to its own copies
// of the texts; display items pass as the stream carried them.
void PlayPort::DeliverOsd(const Streamformat::Frame& frame, const Callbacks& hooks) {
    if (hooks.decodeInfo.function == nullptr) {
        return;
    }
    if (frame.header.streamType != Streamformat::kOsdTextRecords) {
        const ReelcastApi::DecodeInfo record{static_cast<int32_t>(frame.header.streamType),
                                             static_cast<int32_t>(frame.payload.size()),
                                             reinterpret_cast<const char*>(frame.payload.data())};
        hooks.decodeInfo.function(number_, &record, hooks.decodeInfo.user, 0);
        return;
    }
    std::vector<Streamformat::OsdText> texts;
    if (!Streamformat::ReadOsdTexts(frame.payload.data(), frame.payload.size(), texts)) {
        return;  // damaged data: nothing to hand on
    }
    if (texts.size() > static_cast<size_t>(ReelcastApi::OsdTextBlock::kMaxRecords)) {
        // The block has a fixed number of records; texts beyond it are dropped.
        texts.resize(ReelcastApi::OsdTextBlock::kMaxRecords);
    }
    auto block = std::make_unique<ReelcastApi::OsdTextBlock>();
    std::memset(block.get(), 0, sizeof(*block));
    block->count = static_cast<int32_t>(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        ReelcastApi::OsdTextRecord& record = block->records[i];
        record.alignment = texts[i].alignment;
        record.fontSize = texts[i].fontSize;
        record.y = texts[i].y;
        record.x = texts[i].x;
        // Points into texts, which must not change from here on. The block and its strings last
        // only until the hook returns, so a hook that needs them longer has to copy them.
        record.text = texts[i].text.c_str();
    }
    const ReelcastApi::DecodeInfo record{ReelcastApi::kDecodeInfoOsdTexts,
                                         static_cast<int32_t>(sizeof(*block)),
                                         reinterpret_cast<const char*>(block.get())};
    hooks.decodeInfo.function(number_, &record, hooks.decodeInfo.user, 0);
}

void PlayPort::DeliverDecoded(const Streamformat::FrameHeader& header, const Streamformat::Picture& picture,
                              const Callbacks& hooks) {
    const bool wantsYuv = hooks.decode.function != nullptr || hooks.visibleDecode.function != nullptr ||
                          hooks.visibleDec.function != nullptr;
    const ReelcastApi::FrameInfo info = InfoOf(header, picture.Width(), picture.Height());
    if (hooks.decodeInfo.function != nullptr) {
        const ReelcastApi::DecodeInfo record{ReelcastApi::kDecodeInfoPicture,
                                             static_cast<int32_t>(sizeof(info)),
                                             reinterpret_cast<const char*>(&info)};
        hooks.decodeInfo.function(number_, &record, hooks.decodeInfo.user, 0);
    }
    // The conversion goes over every pixel, so it is skipped when no hook asks for YUV.
    if (!wantsYuv) {
        return;
    }
    // One converted picture serves the hooks below. It is local, so the pointers they get are good
    // only during their call.
    const I420Picture yuv = RgbToI420(picture);
    const auto* bytes = reinterpret_cast<const char*>(yuv.bytes.data());
    const int size = static_cast<int>(yuv.bytes.size());
    if (hooks.decode.function != nullptr) {
        hooks.decode.function(number_, bytes, size, &info, nullptr, 0);
    }
    if (hooks.visibleDec.function != nullptr) {
        hooks.visibleDec.function(number_, bytes, size, &info, hooks.visibleDec.user, 0);
    }
    if (hooks.visibleDecode.function != nullptr) {
        ReelcastApi::DecodedFrame decoded{};
        FillDecodedFrame(yuv, header, decoded);
        const ReelcastApi::FrameInfoEx infoEx = InfoExOf(header, picture.Width(), picture.Height());
        hooks.visibleDecode.function(number_, &decoded, &infoEx, hooks.visibleDecode.user);
    }
}

// The second region shows its own dewarped picture when the library makes one, else the frame.
void PlayPort::RenderToWindows(const Streamformat::Picture& picture,
                               const Streamformat::Picture* secondPicture, const Callbacks& hooks) {
    intptr_t window = 0;
    intptr_t second = 0;
    int region[4];
    int secondRegion[4];
    int splitMode = 0;
    std::vector<int> splitRecord;
    {
        // The settings are copied under the lock and the drawing is done without it, so slow
        // drawing does not block calls on the port. A change made meanwhile shows from the next
        // frame.
        std::lock_guard<std::mutex> lock(mutex_);
        splitMode = splitMode_;
        splitRecord = splitRecord_;
        window = window_;
        second = secondWindow_;
        std::copy(std::begin(region0_), std::end(region0_), region);
        std::copy(std::begin(secondRect_), std::end(secondRect_), secondRegion);
    }
    if (window != 0) {
        std::unique_ptr<platform::DrawingContext> context =
            platform::DrawingContext::forWindow(AsWindow(window));
        if (context && context->target() != nullptr) {
            if (IsSplitLayout(splitMode)) {
                RenderSplit(picture, splitMode, splitRecord, *context->target());
            } else {
                RenderInto(picture, region, *context->target());
            }
            // Runs after the picture is drawn and before the context is given up, so what the hook
            // draws lies on top of the frame.
            if (hooks.draw.function != nullptr) {
                hooks.draw.function(number_, context->handle(), hooks.draw.user);
            }
        }
        context.reset();
        RepaintOverlays(window);
    }
    if (second != 0) {
        std::unique_ptr<platform::DrawingContext> context =
            platform::DrawingContext::forWindow(AsWindow(second));
        if (context && context->target() != nullptr) {
            RenderInto(secondPicture != nullptr ? *secondPicture : picture, secondRegion, *context->target());
            if (hooks.drawEx.function != nullptr) {
                hooks.drawEx.function(number_, context->handle(), nullptr, hooks.drawEx.user);
            }
        }
    }
}

// Transparent windows lying over the video paint again over each new frame (their draw handlers
// put overlays on it); the window system folds the requests into one paint per window.
void PlayPort::RepaintOverlays(intptr_t window) {
    for (auto child : platform::Windows::children(AsWindow(window))) {
        platform::Windows::invalidate(child, false, true);
    }
}

// Every video frame is checked against the check values it was sealed with and against the
// sequence before it: an altered header is a watermark error (2), an altered payload or a picture
// that does not decode a frame-data error (3), a sequence that skips a frame-number error (4), and
// anything else a found mark (1, flag 0) with the mark's text.
void PlayPort::ReportWatermark(const Streamformat::Frame& frame, bool decoded, const Callbacks& hooks) {
    if (hooks.waterMark.function == nullptr) {
        return;
    }
    const Streamformat::FrameIntegrity integrity = Streamformat::CheckFrame(frame.header, frame.payload);
    int type = 1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const uint32_t sequence = frame.header.sequence;
        // Order is not checked for the first frame or when playing backwards. After sequence 7, an
        // 8 is in order; a 10 is reported as type 4 and becomes the new base, so 11 is in order
        // again and one gap gives one report.
        const bool inOrder = !haveMarkSequence_ || direction_ != 0 || sequence == markSequence_ + 1;
        if (integrity == Streamformat::FrameIntegrity::kHeaderAltered) {
            // Its sequence cannot be trusted: the frame is taken to stand in its own place.
            type = 2;
            // After 7 the altered frame is counted as 8, so a following 9 is not reported as a
            // skip as well.
            markSequence_ = haveMarkSequence_ ? markSequence_ + 1 : sequence;
        } else {
            const bool dataAltered = integrity == Streamformat::FrameIntegrity::kDataAltered || !decoded;
            // Damaged data goes before a skipped number: a frame with both faults is reported as
            // 3.
            type = dataAltered ? 3 : (inOrder ? 1 : 4);
            markSequence_ = sequence;
        }
        haveMarkSequence_ = true;
    }
    const std::string mark = "WLF1 channel " + std::to_string(frame.header.channel);
    hooks.waterMark.function(number_, mark.c_str(), LocalSeconds(frame.header), 0, 0,
                             static_cast<int>(mark.size()), type, hooks.waterMark.user);
}

void PlayPort::AfterFileFrame(const Callbacks& hooks) {
    int percent = 0;
    bool atEnd = false;
    bool reportEnd = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t count = fileFrames_.size();
        // fileIndex_ is already one past the frame shown, so after 50 of 200 frames this gives 25
        // and after the last one 100.
        percent = count == 0 ? 100 : static_cast<int>(fileIndex_ * 100 / count);
        atEnd = fileIndex_ >= count;
        if (percent == lastPercent_) {
            // Marks a percentage that has not changed, so long files do not call the hook with the
            // same value for frame after frame.
            percent = -1;
        } else {
            lastPercent_ = percent;
        }
        // After the last frame the flag is not yet set and only the percentage is reported; the
        // end follows from ThreadMain once there is no further frame.
        reportEnd = atEnd && fileEndReported_;
    }
    // ShowFrame and ThreadMain call this with the gate already held on the same thread, so the
    // gate has to allow being entered again by its holder.
    const CallbackGate::Callbacks gate(callbackGate_);
    if (percent >= 0 && hooks.percent.function != nullptr) {
        hooks.percent.function(number_, percent, hooks.percent.user);
    }
    if (reportEnd && hooks.fileEnd.function != nullptr) {
        hooks.fileEnd.function(number_, hooks.fileEnd.user);
    }
}

bool PlayPort::HasFrame() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_ != nullptr;
}

// Collects the answer as 32-bit values first and copies it only when it fits, so on failure
// neither the buffer nor returned is changed. returned may be null.
bool PlayPort::QueryInfo(int kind, char* buffer, int size, int* returned) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shown_ || buffer == nullptr) {
        return false;
    }
    const auto& header = shown_->header;
    int32_t values[6] = {};
    int count = 0;
    switch (kind) {
        case ReelcastApi::kQueryFrameTime:
            values[0] = header.year;
            values[1] = header.month;
            values[2] = header.day;
            values[3] = header.hour;
            values[4] = header.minute;
            values[5] = header.second;
            count = 6;
            break;
        case ReelcastApi::kQueryStampInterval:
            values[0] = static_cast<int32_t>(stampInterval_);
            count = 1;
            break;
        case ReelcastApi::kQueryPictureSize:
            values[0] = shown_->picture.Width();
            values[1] = shown_->picture.Height();
            values[2] = header.frameRate;
            // The count follows the size of PictureInfo, so the caller gets the whole structure;
            // values has room for six.
            count = sizeof(ReelcastApi::PictureInfo) / sizeof(int32_t);
            break;
        case ReelcastApi::kQueryFrameStamp:
            values[0] = static_cast<int32_t>(header.timestampMs);
            count = 1;
            break;
        default:
            return false;
    }
    const int bytes = count * static_cast<int>(sizeof(int32_t));
    // The frame time, for example, needs 6 * 4 = 24 bytes; a shorter buffer is refused rather than
    // filled in part.
    if (size < bytes) {
        return false;
    }
    std::memcpy(buffer, values, static_cast<size_t>(bytes));
    if (returned != nullptr) {
        *returned = bytes;
    }
    return true;
}

bool PlayPort::PictureSize(int* width, int* height) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shown_ || width == nullptr || height == nullptr) {
        return false;
    }
    *width = shown_->picture.Width();
    *height = shown_->picture.Height();
    return true;
}

int PlayPort::FrameRate() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_ ? shown_->header.frameRate : 0;
}

bool PlayPort::CurrentPicture(Streamformat::Picture& picture) {
    std::shared_ptr<const Shown> shown;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the pointer is copied under the lock. The picture is copied afterwards, which is
        // sound because a published frame does not change.
        shown = shown_;
    }
    if (!shown) {
        return false;
    }
    picture = shown->picture;
    return true;
}

bool PlayPort::LastYuvFrame(ReelcastApi::DecodedFrame& frame) {
    std::shared_ptr<const Shown> shown;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shown = shown_;
    }
    if (!shown) {
        return false;
    }
    I420Picture yuv = RgbToI420(shown->picture);
    std::lock_guard<std::mutex> lock(mutex_);
    // The port keeps the converted picture because the frame handed out points into it. Those
    // pointers hold until the next call replaces yuvCopy_ or the port goes, so a caller that needs
    // the picture longer must copy it.
    yuvCopy_ = std::move(yuv);
    FillDecodedFrame(yuvCopy_, shown->header, frame);
    return true;
}

bool PlayPort::SetScale(int width, int height) {
    if (width < 0 || height < 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // One size alone cannot scale, so 640 x 0 switches scaling off just as 0 x 0 does.
    const bool both = width > 0 && height > 0;
    scaleWidth_ = both ? width : 0;
    scaleHeight_ = both ? height : 0;
    return true;
}

// A file port records what it plays: the frame as it is, or encoded anew from its scaled picture
// (then sealed as a new frame) when there is one.
void PlayPort::RecordPlayedFrame(const Streamformat::Frame& frame, const Streamformat::Picture* scaled) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stream ports leave here because InputData has already recorded the frame. The lock is
        // given up again for the JPEG encoding, and WriteRecordLocked checks once more in case the
        // recording was stopped meanwhile.
        if (!fileOpen_ || record_ == nullptr) {
            return;
        }
    }
    std::vector<uint8_t> bytes;
    if (scaled != nullptr) {
        Streamformat::FrameHeader header = frame.header;
        // The header has to name the new size, because DecodeFramePicture drops a frame whose
        // header and JPEG disagree when the recording is played.
        header.width = static_cast<uint16_t>(scaled->Width());
        header.height = static_cast<uint16_t>(scaled->Height());
        bytes = Streamformat::FrameWriter::Write(header,
                                                 Streamformat::JpegCodec::Encode(*scaled, kRecordQuality));
    } else {
        bytes = FrameBytes(frame);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    WriteRecordLocked(bytes);
}

// The new file is opened before the earlier recording is ended, so when the path cannot be opened
// that recording goes on untouched.
bool PlayPort::StartRecord(const std::string& path, int container) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // Each frame goes to the disk as it comes, so that the frames it took are known when it refuses one.
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::lock_guard<std::mutex> lock(mutex_);
    CloseRecordLocked();  // a new recording ends the earlier one as a stop would
    record_ = file;
    recordPath_ = path;
    recordContainer_ = container;
    recordedFrames_ = 0;
    recordedBytes_ = 0;
    return true;
}

ReelcastApi::ErrorCode PlayPort::StopRecord() {
    std::lock_guard<std::mutex> lock(mutex_);
    return CloseRecordLocked();
}

// Keys other than these two are ignored without a report.
void PlayPort::SetInt32(int key, int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (key == ReelcastApi::kInt32RecordFrameRate) {
        recordFrameRate_ = value;
    } else if (key == ReelcastApi::kInt32RecordAudioRate) {
        recordAudioRate_ = value;
    }
}

void PlayPort::SetSoundShared(bool shared) {
    std::lock_guard<std::mutex> lock(mutex_);
    soundShared_ = shared;
}

bool PlayPort::SoundShared() {
    std::lock_guard<std::mutex> lock(mutex_);
    return soundShared_;
}

void PlayPort::ChooseAudio(int channel, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Channel 0 is the first flag and every other number the second; State gives them out as left
    // and right.
    channels_[channel == 0 ? 0 : 1] = on;
}

void PlayPort::SetVolume(int volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    volume_ = volume;
}

void PlayPort::SetSplitMode(int mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    splitMode_ = mode;
    // The length of a record depends on the mode, so one set for the earlier mode cannot be kept.
    splitRecord_.clear();
}

// Reads as many values as the present mode calls for, so the mode must be set first and record
// must point to at least SplitRecordLength values.
void PlayPort::SetSplitRecord(const int* record) {
    std::lock_guard<std::mutex> lock(mutex_);
    splitRecord_.assign(record, record + RecordLengthOf(splitMode_));
}

// The length the present mode calls for, also when no record has been set yet.
int PlayPort::SplitRecordLength() {
    std::lock_guard<std::mutex> lock(mutex_);
    return RecordLengthOf(splitMode_);
}

void PlayPort::SetFisheye(bool started, int mode, int kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    fisheyeStarted_ = started;
    fisheyeMode_ = mode;
    fisheyeKind_ = kind;
}

void PlayPort::SetFisheyeInstall(int installMode, int displayCode) {
    std::lock_guard<std::mutex> lock(mutex_);
    fisheyeInstall_ = installMode;
    fisheyeDisplay_ = displayCode;
}

// One lock for the whole copy, so the values belong to the same moment. The size and the last
// stamp are 0 until a frame has been shown.
ReelcastSim::PortState PlayPort::State() {
    std::lock_guard<std::mutex> lock(mutex_);
    ReelcastSim::PortState state{};
    state.exists = 1;
    state.streamMode = streamMode_;
    state.streamOpen = streamOpen_;
    state.fileOpen = fileOpen_;
    state.playing = playing_;
    state.paused = paused_;
    state.speed = speed_;
    state.direction = direction_;
    state.window = window_;
    // A recording that failed still counts as one until a stop has collected its error.
    state.recording = record_ != nullptr || recordFailed_;
    state.recordedFrames = recordedFrames_;
    state.framesShown = framesShown_;
    state.framesDecoded = framesDecoded_;
    state.decodeFailures = decodeFailures_;
    state.queuedBytes = QueuedBytesLocked();
    state.width = shown_ ? shown_->picture.Width() : 0;
    state.height = shown_ ? shown_->picture.Height() : 0;
    state.lastSequence = lastSequence_;
    state.lastStampMs = shown_ ? shown_->header.timestampMs : 0;
    state.soundShared = soundShared_;
    state.leftChannel = channels_[0];
    state.rightChannel = channels_[1];
    state.volume = volume_;
    state.splitMode = splitMode_;
    std::copy(splitRecord_.begin(), splitRecord_.end(), state.splitRecord);
    state.splitRecordLength = static_cast<int32_t>(splitRecord_.size());
    state.fisheyeStarted = fisheyeStarted_;
    state.fisheyeMode = fisheyeMode_;
    state.fisheyeInstall = fisheyeInstall_;
    std::copy(std::begin(region0_), std::end(region0_), state.displayRegion);
    state.secondWindow = secondWindow_;
    state.recordFrameRate = recordFrameRate_;
    state.recordAudioRate = recordAudioRate_;
    state.waitingClears = callbackGate_.WaitingChanges();
    return state;
}

// Takes effect when the next frame is taken; a frame already taken is still shown. The wake-up
// resumes play after a hold, and also releases a Stop waiting for checks that a held decoder would
// not finish.
void PlayPort::HoldDecoding(bool hold) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = hold;
    changed_.notify_all();
}

std::vector<uint32_t> PlayPort::ShownSequences() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shownSequences_;
}

}  // namespace Reelcast
