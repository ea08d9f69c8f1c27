#pragma once
// The later calls of a holder that wait for the device client's answer, by the call's id: each answers
// once, through its answered(result), and leaves; those still waiting when the holder goes answer
// nobody, and what comes for them is stopped by the device client.
#include <functional>
#include <map>
#include <memory>

#include "media/core/PendingStart.h"

namespace Avcore {

class PendingAnswers {
  public:
    using Answered = std::function<void(int result)>;

    // What the device client's later slot is handed for the call id (one waiting with the same id
    // is let go).
    const Partsdeck::LaterAnswer* Add(int id, Answered answered) {
        std::unique_ptr<PendingStart>& pending = pending_[id];
        pending = std::make_unique<PendingStart>(
            [this, id, answered = std::move(answered)](int result, const char*) {
                // The pending start itself goes once its answer is done.
                auto found = pending_.find(id);
                std::unique_ptr<PendingStart> done;
                if (found != pending_.end()) {
                    done = std::move(found->second);
                    pending_.erase(found);
                }
                answered(result);
            });
        return pending->Answer();
    }
    // The call answers failure now (its slot queued nothing).
    void Cancel(int id, int failure) {
        auto found = pending_.find(id);
        if (found != pending_.end()) {
            found->second->Cancel(failure);
        }
    }

  private:
    std::map<int, std::unique_ptr<PendingStart>> pending_;
};

}  // namespace Avcore
