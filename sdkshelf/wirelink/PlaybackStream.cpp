/*
 * Plays a span of recorded seconds on a worker thread by painting each frame, offering it to the
 * data callback and reporting the position. Run drives RunFrames and sends the broken position
 * when Break ended the stream early. Callers steer through atomics (speed step, pending seek,
 * stall flag) that the loop reads between frames, so no lock is needed.
 */
#include "sdkshelf/wirelink/PlaybackStream.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "sdkshelf/wirelink/RecordClock.h"

namespace Wirelink {

namespace {

// A stream the library shows in a window of its own goes at the record's pace. One that only feeds
// a data callback (a client's own player, or a download) is sent at the device's top rate, sixteen
// times that pace; the callback's refusals hold it back further.
constexpr double kUnrenderedPace = 16.0;

}  // namespace

PlaybackStream::PlaybackStream(int32_t playHandle, int32_t loginHandle, FramePainter painter, int frameRate,
                               int64_t start, int64_t end, int lengthKiB, PlaybackCallbacks callbacks)
    : playHandle_(playHandle),
      loginHandle_(loginHandle),
      painter_(std::move(painter)),
      frameRate_(std::max(frameRate, 1)),
      start_(start),
      end_(std::max(end, start + 1)),
      lengthKiB_(std::max(lengthKiB, 1)),
      callbacks_(callbacks) {}

void PlaybackStream::Start() {
    auto self = shared_from_this();
    worker_.Start([self] { self->Run(); });
}

bool PlaybackStream::Faster() {
    int step = speedStep_.load();
    while (step < 4) {
        // A failed exchange reloads step, so the limit is tested again against the value another
        // thread just stored.
        if (speedStep_.compare_exchange_weak(step, step + 1)) {
            return true;
        }
    }
    return false;
}

bool PlaybackStream::Slower() {
    int step = speedStep_.load();
    while (step > -4) {
        if (speedStep_.compare_exchange_weak(step, step - 1)) {
            return true;
        }
    }
    return false;
}

int64_t PlaybackStream::FrameCount() const {
    return (end_ - start_) * frameRate_;
}

void PlaybackStream::SeekKiB(uint32_t offsetKiB) {
    const uint32_t clamped = std::min<uint32_t>(offsetKiB, static_cast<uint32_t>(lengthKiB_));
    // With 1000 KiB and 100 frames, an offset of 250 gives frame 25. An offset of the full length
    // gives the frame count, which RunFrames cuts back to the last frame.
    seekFrame_ = static_cast<int64_t>(clamped) * FrameCount() / lengthKiB_;
}

void PlaybackStream::Break() {
    // Set before the stop, so that Run sees it when RunFrames returns false.
    broken_ = true;
    worker_.Stop();
}

void PlaybackStream::Run() {
    if (!RunFrames() && broken_ && callbacks_.position != nullptr) {
        callbacks_.position(playHandle_, lengthKiB_, WirelinkApi::kPlaybackBroken, callbacks_.positionUser);
    }
}

bool PlaybackStream::WaitWhileStalled() {
    while (stalled_) {
        if (worker_.WaitFor(std::chrono::milliseconds(10))) {
            return true;
        }
    }
    return false;
}

bool PlaybackStream::RunFrames() {
    const int64_t frames = FrameCount();
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now();
    int64_t index = 0;
    while (index < frames) {
        if (WaitWhileStalled()) {
            return false;
        }
        // The exchange takes a seek exactly once; -1 means none is pending, and a newer seek
        // replaces one not yet taken.
        if (const int64_t seek = seekFrame_.exchange(-1); seek >= 0) {
            index = std::min(seek, frames - 1);
        }
        const int64_t shownSecond = start_ + index / frameRate_;
        const auto frame =
            painter_.Paint(static_cast<uint32_t>(index), static_cast<uint64_t>(index * 1000 / frameRate_),
                           ToCalendar(shownSecond));
        // An answer of 0 repeats the same frame every 10 ms until it is accepted or a stop comes.
        while (callbacks_.data != nullptr &&
               callbacks_.data(playHandle_, WirelinkApi::kDataStream, frame.data(),
                               static_cast<int32_t>(frame.size()), callbacks_.dataUser) == 0) {
            if (worker_.WaitFor(std::chrono::milliseconds(10))) {
                return false;
            }
        }
        if (callbacks_.position != nullptr) {
            // Counting from index + 1 makes the last frame report exactly lengthKiB_.
            const int32_t received = static_cast<int32_t>((index + 1) * lengthKiB_ / frames);
            callbacks_.position(playHandle_, lengthKiB_, received, callbacks_.positionUser);
        }
        if (index + 1 >= frames) {
            return true;
        }
        // Faster skips frames at the stream's pace (every 2nd, 4th, ...); slower stretches the pace.
        const int step = speedStep_.load();
        const int64_t stride = step > 0 ? (int64_t{1} << step) : 1;
        const int64_t next = index + stride;
        // A stride past the end lands on the last frame, so the final position is still reported.
        index = next >= frames && index < frames - 1 ? frames - 1 : next;
        // Step -2 gives 0.25: at 25 frames a second a frame then lasts 160 ms in a window and 10
        // ms without one.
        const double pace = (step < 0 ? std::pow(2.0, step) : 1.0) * (callbacks_.window == 0 ? kUnrenderedPace : 1.0);
        due += std::chrono::microseconds(static_cast<int64_t>(1e6 / (frameRate_ * pace)));
        const auto now = Clock::now();
        // Time lost to refusals or a stall is dropped, not made up in a burst.
        if (due < now) {
            due = now;
        }
        if (worker_.WaitFor(std::chrono::duration_cast<std::chrono::microseconds>(due - now))) {
            return false;
        }
    }
    return true;
}

}  // namespace Wirelink
