#include "sdkshelf/wirelink/TalkSession.h"

#include <chrono>
#include <vector>

namespace Wirelink {

namespace {

constexpr int kBlockBytes = 320;  // 40 ms of 8 kHz A-law
constexpr uint8_t kAlawSilence = 0xD5;

}  // namespace

TalkSession::TalkSession(int32_t talkHandle, int32_t loginHandle, WirelinkApi::TalkCallback callback,
                         void* user, const std::atomic<bool>& capturing)
    : talkHandle_(talkHandle),
      loginHandle_(loginHandle),
      callback_(callback),
      user_(user),
      capturing_(capturing) {}

void TalkSession::Start() {
    auto self = shared_from_this();
    worker_.Start([self] { self->Run(); });
}

void TalkSession::Run() {
    std::vector<uint8_t> fromDevice(kBlockBytes, kAlawSilence);
    std::vector<uint8_t> captured(kBlockBytes * 2, 0);  // 16-bit PCM silence
    while (!worker_.WaitFor(std::chrono::milliseconds(40))) {
        if (callback_ == nullptr) {
            continue;
        }
        callback_(talkHandle_, fromDevice.data(), kBlockBytes, 1, user_);
        if (capturing_) {
            callback_(talkHandle_, captured.data(), static_cast<int32_t>(captured.size()), 0, user_);
        }
    }
}

}  // namespace Wirelink
