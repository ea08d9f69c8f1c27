/*
 * Routes a device's talk to one audio operator at a time, keeping those already made for reuse by
 * codec name. Start and StartLater both go through Choose, which stops the previous operator on a
 * switch. Their answers set running_, which Stop clears and reports.
 */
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

ITalkbackOP* CTalkbackSession::Choose(const std::string& codec) {
    // Indexing inserts an empty entry for a new codec, so a failed creation must erase it again.
    // current_ is untouched then, and an operator already talking carries on.
    std::unique_ptr<ITalkbackOP>& entry = operators_[codec];
    if (!entry) {
        entry.reset(CTalkbackOPFactory().Create(codec, context_));
        if (!entry) {
            operators_.erase(codec);
            return nullptr;
        }
    }
    ITalkbackOP* chosen = entry.get();
    // Choosing the same codec again does not stop its operator.
    if (current_ != nullptr && current_ != chosen) {
        current_->Stop();
    }
    current_ = chosen;
    return chosen;
}

void CTalkbackSession::StartLater(const std::string& codec, int port, int sampleRate, int bitsPerSample,
                                  const std::function<void(unsigned int)>& started) {
    ITalkbackOP* chosen = Choose(codec);
    if (chosen == nullptr) {
        // For an unknown codec the callback runs before StartLater returns.
        started(0);
        return;
    }
    // The operator answers while it lives, and this session outlives its operators.
    chosen->StartLater(static_cast<int>(deviceId_), port, sampleRate, bitsPerSample,
                       [this, started](intptr_t talk) {
                           running_ = talk != 0;
                           started(static_cast<unsigned int>(talk));
                       });
}

unsigned int CTalkbackSession::Start(const std::string& codec, int port, int sampleRate, int bitsPerSample) {
    ITalkbackOP* chosen = Choose(codec);
    if (chosen == nullptr) {
        return 0;
    }
    const auto talk = static_cast<unsigned int>(
        chosen->Start(static_cast<int>(deviceId_), port, sampleRate, bitsPerSample));
    running_ = talk != 0;
    return talk;
}

bool CTalkbackSession::Stop() {
    // Saved before clearing, because the result describes the state before this call.
    const bool wasRunning = running_;
    running_ = false;
    if (current_ != nullptr) {
        current_->Stop();
    }
    return wasRunning;
}

}  // namespace Avcore
