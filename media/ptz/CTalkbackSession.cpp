#include "media/ptz/CTalkbackSession.h"

#include "media/players/CTalkbackOPFactory.h"

namespace Avcore {

CTalkbackSession::CTalkbackSession(const ComponentContext* context, unsigned int deviceId)
    : context_(context), deviceId_(deviceId) {}

CTalkbackSession::~CTalkbackSession() {
    for (auto& entry : operators_) {
        entry.second->Stop();
    }
}

unsigned int CTalkbackSession::Start(const std::string& codec, int port, int sampleRate, int bitsPerSample) {
    std::unique_ptr<ITalkbackOP>& entry = operators_[codec];
    if (!entry) {
        entry.reset(CTalkbackOPFactory().Create(codec, context_));
        if (!entry) {
            operators_.erase(codec);
            return 0;
        }
    }
    ITalkbackOP* chosen = entry.get();
    if (current_ != nullptr && current_ != chosen) {
        current_->Stop();
    }
    current_ = chosen;
    const auto talk = static_cast<unsigned int>(
        chosen->Start(static_cast<int>(deviceId_), port, sampleRate, bitsPerSample));
    running_ = talk != 0;
    return talk;
}

bool CTalkbackSession::Stop() {
    const bool wasRunning = running_;
    running_ = false;
    if (current_ != nullptr) {
        current_->Stop();
    }
    return wasRunning;
}

}  // namespace Avcore
