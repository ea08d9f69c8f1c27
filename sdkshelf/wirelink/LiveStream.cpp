/*
 * Plays one simulated stream on its own thread: Run waits for each frame's due time, has the
 * painter make it and hands it to the callback, with lens data before the picture and on-screen
 * text and analysis frames after it. mutex_ guards the callback, the stop flag and the claim
 * fields, through which other threads steer Run. wake_ serves both ways: it ends Run's wait on a
 * stop and tells SendClaimingFrame that its frame went out. Start needs the object to be owned by
 * a shared_ptr.
 */
#include "sdkshelf/wirelink/LiveStream.h"
#include "sdkshelf/wirelink/StopThread.h"
#include "sdkshelf/streamformat/FrameWriter.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace Wirelink {

LiveStream::LiveStream(int32_t playHandle, int32_t loginHandle, FramePainter painter, int frameRate,
                       std::shared_ptr<const AnalysisScript> analysis, int channel,
                       std::shared_ptr<const OsdScript> osd)
    : playHandle_(playHandle),
      loginHandle_(loginHandle),
      painter_(std::move(painter)),
      frameRate_(frameRate),
      analysis_(std::move(analysis)),
      channel_(channel),
      osd_(std::move(osd)) {}

// The on-screen texts every frame (display items, which are large, once a second); the rule text once
// a second (so a viewer that joins late gets it soon), the targets every frame.
std::vector<std::vector<uint8_t>> LiveStream::AnalysisFrames(uint32_t sequence, uint64_t elapsedMs) const {
    std::vector<std::vector<uint8_t>> frames;
    // At 25 frames a second this is true for sequences 0, 25, 50 and so on.
    const bool everySecond = sequence % static_cast<uint32_t>(std::max(1, frameRate_)) == 0;
    if (osd_ && (!osd_->SendsItems() || everySecond)) {
        Streamformat::FrameHeader header{};
        header.kind = Streamformat::kFrameOsd;
        header.sequence = sequence;
        header.channel = static_cast<uint16_t>(channel_);
        header.streamType = osd_->RecordType();
        header.timestampMs = elapsedMs;
        frames.push_back(Streamformat::FrameWriter::Write(header, osd_->Payload()));
    }
    if (analysis_) {
        for (auto& frame : analysis_->Frames(channel_, sequence, elapsedMs, everySecond)) {
            frames.push_back(std::move(frame));
        }
    }
    return frames;
}

LiveStream::~LiveStream() {
    // A std::thread that is still joinable when destroyed ends the program.
    if (thread_.joinable()) {
        thread_.detach();  // only reached when the thread itself dropped the last reference
    }
}

void LiveStream::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy in the thread keeps the object alive while Run works; holding mutex_ makes Run's
    // first lock wait until thread_ is assigned.
    auto self = shared_from_this();
    thread_ = std::thread([self] { self->Run(); });
}

void LiveStream::SetCallback(WirelinkApi::RealDataCallback callback, void* user) {
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = callback;
    user_ = user;
}

void LiveStream::Stop() {
    StopThread(mutex_, stopping_, thread_, wake_);
}

bool LiveStream::SendClaimingFrame(uint16_t width, uint16_t height) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait watches this counter because claimAsked_ is cleared before the frame is sent. After
    // 5 seconds the result is false, but a request not yet taken stays set and a later frame may
    // still carry it.
    const uint64_t before = claimsSent_;
    claimAsked_ = true;
    claimedWidth_ = width;
    claimedHeight_ = height;
    return wake_.wait_for(lock, std::chrono::seconds(5), [&] {
        return stopping_ || claimsSent_ != before;
    }) && claimsSent_ != before;
}

std::vector<uint8_t> LiveStream::NextFrame(uint32_t sequence, uint64_t elapsedMs, const std::tm& shown,
                                           bool& claiming) {
    uint16_t width = 0;
    uint16_t height = 0;
    {
        // Flag and size are read under one lock so they belong together; painting happens after
        // it, so other callers do not wait for the encoding.
        std::lock_guard<std::mutex> lock(mutex_);
        claiming = claimAsked_;
        claimAsked_ = false;
        width = claimedWidth_;
        height = claimedHeight_;
    }
    return claiming ? painter_.PaintClaiming(sequence, elapsedMs, shown, width, height)
                    : painter_.Paint(sequence, elapsedMs, shown);
}

void LiveStream::Run() {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    // 25 frames a second give 40000 microseconds; frameRate_ must be at least 1, as it divides
    // here.
    const auto period = std::chrono::microseconds(1000000 / frameRate_);
    auto due = started;
    for (uint32_t sequence = 0;; ++sequence) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // A due time already past returns at once, still with a look at stopping_.
            if (wake_.wait_until(lock, due, [this] { return stopping_; })) {
                return;
            }
        }
        // A frame carries the time it was due (its capture time), not the time it went out: frames
        // sent in a burst after a late wake-up still have times a period apart, never equal ones.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(due - started);
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        bool claiming = false;
        const auto frame = NextFrame(sequence, static_cast<uint64_t>(elapsed.count()), local, claiming);
        WirelinkApi::RealDataCallback callback = nullptr;
        void* user = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Checked again because a stop may have come while the frame was painted. The callback
            // is copied here and called without the lock, so it may call SetCallback itself; a
            // change made meanwhile counts from the next frame.
            if (stopping_) {
                return;
            }
            callback = callback_;
            user = user_;
        }
        bytesSent_ += static_cast<int64_t>(frame.size());
        if (callback != nullptr) {
            const auto lens = painter_.LensFrame(sequence, static_cast<uint64_t>(elapsed.count()));
            if (!lens.empty()) {
                bytesSent_ += static_cast<int64_t>(lens.size());
                callback(playHandle_, WirelinkApi::kDataStream, lens.data(), static_cast<int32_t>(lens.size()),
                         user);
            }
            callback(playHandle_, WirelinkApi::kDataStream, frame.data(), static_cast<int32_t>(frame.size()),
                     user);
            for (const auto& extra : AnalysisFrames(sequence, static_cast<uint64_t>(elapsed.count()))) {
                bytesSent_ += static_cast<int64_t>(extra.size());
                callback(playHandle_, WirelinkApi::kDataStream, extra.data(), static_cast<int32_t>(extra.size()),
                         user);
            }
        }
        if (claiming) {
            // A claim that found no callback waits for the next frame.
            std::lock_guard<std::mutex> lock(mutex_);
            if (callback == nullptr) {
                claimAsked_ = true;
            } else {
                ++claimsSent_;
                wake_.notify_all();
            }
        }
        due += period;
        // due is already the next frame's time. At a 40 ms period, a lag of up to 400 ms is made
        // up by frames sent without waiting; beyond that the schedule restarts from now.
        if (Clock::now() > due + 10 * period) {
            due = Clock::now();  // fell far behind (a slow consumer): do not burst to catch up
        }
    }
}

}  // namespace Wirelink
