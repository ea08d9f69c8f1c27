#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/CClosureTask.h"
#include "framework/ComponentContext.h"

namespace Avcore {

// A player raises its session number at every open and close. Work that the play library's or the
// device SDK's threads hand to the component thread runs only while the session it saw still lasts,
// so nothing of a closed stream reaches the page after its close.
using SessionCounter = std::shared_ptr<std::atomic<uint64_t>>;

inline SessionCounter MakeSessionCounter() {
    return std::make_shared<std::atomic<uint64_t>>(0);
}

// Runs work(session) on the component thread when the context can hand tasks over, else at once.
template <class Work>
void RunInSession(const ComponentContext* context, const SessionCounter& counter, Work work) {
    const uint64_t session = counter->load();
    auto task = [counter, session, work] {
        if (counter->load() == session) {
            work(session);
        }
    };
    if (context != nullptr && !context->RunAndReleaseTask.empty()) {
        context->RunAndReleaseTask(Foundation::MakeClosureTask(task));
        return;
    }
    task();
}

}  // namespace Avcore
