/*
 * Plays the device's side of a talk. Send queues copies of the caller's blocks, and the worker set
 * going by Start takes one per tick in Run and gives it back through the callback. echoMutex_
 * guards that queue between the two threads.
 */
#include "sdkshelf/wirelink/TalkSession.h"

#include <chrono>
#include <vector>

namespace Wirelink {

namespace {

constexpr int kBlockBytes = 320;  // 40 ms of 8 kHz A-law
constexpr uint8_t kAlawSilence = 0xD5;
constexpr size_t kEchoBlocks = 16;  // what the device holds back; older blocks are dropped

}  // namespace

TalkSession::TalkSession(int32_t talkHandle, int32_t loginHandle, WirelinkApi::TalkCallback callback,
                         void* user, const std::atomic<bool>& capturing)
    : talkHandle_(talkHandle),
      loginHandle_(loginHandle),
      callback_(callback),
      user_(user),
      capturing_(capturing) {}

void TalkSession::Start() {
    // The thread's own reference keeps the session alive while Run uses it; a shared_ptr must
    // already own the session.
    auto self = shared_from_this();
    worker_.Start([self] { self->Run(); });
}

void TalkSession::Send(const uint8_t* data, int32_t length) {
    sent_ += length;
    if (data == nullptr || length <= 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(echoMutex_);
    echo_.emplace_back(data, data + length);
    // One block leaves per 40 ms tick, so 16 blocks are 640 ms of backlog; a 17th pushes out the
    // oldest.
    if (echo_.size() > kEchoBlocks) {
        echo_.pop_front();
    }
}

std::vector<uint8_t> TalkSession::NextDeviceBlock() {
    std::lock_guard<std::mutex> lock(echoMutex_);
    if (echo_.empty()) {
        return std::vector<uint8_t>(kBlockBytes, kAlawSilence);
    }
    std::vector<uint8_t> block = std::move(echo_.front());
    echo_.pop_front();
    return block;
}

void TalkSession::Run() {
    std::vector<uint8_t> captured(WirelinkApi::kMicrophoneBlockBytes);
    for (size_t i = 0; i < captured.size(); ++i) {
        captured[i] = WirelinkApi::MicrophoneByte(i);
    }
    while (!worker_.WaitFor(std::chrono::milliseconds(40))) {
        if (callback_ == nullptr) {
            continue;
        }
        // The queue's lock is released before the callback runs, so the callback may call Send.
        const std::vector<uint8_t> fromDevice = NextDeviceBlock();
        callback_(talkHandle_, fromDevice.data(), static_cast<int32_t>(fromDevice.size()), 1, user_);
        if (capturing_) {
            callback_(talkHandle_, captured.data(), static_cast<int32_t>(captured.size()), 0, user_);
        }
    }
}

}  // namespace Wirelink
