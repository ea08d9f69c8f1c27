#pragma once
// Work that a library, device-SDK or client thread hands to the component thread runs there only
// while its owner lives: the owner lowers its shared flag when it goes, and a task still on its way
// finds it down and does nothing.
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "framework/CClosureTask.h"
#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"
#include "media/core/LivenessFlag.h"

namespace Avcore {

// The work, run only while the flag is up.
template <class Work>
auto WhileAlive(const LivenessFlag& alive, Work work) {
    return [alive, work = std::move(work)] {
        if (alive->load()) {
            work();
        }
    };
}

// Posts work through one of the context's task slots (RunAndReleaseTask or RunTask); false, with
// nothing posted, when the slot is empty.
template <class Slot, class Work>
bool PostWhileAlive(const Slot& slot, const LivenessFlag& alive, Work work) {
    if (slot.empty()) {
        return false;
    }
    slot(Foundation::MakeClosureTask(WhileAlive(alive, std::move(work))));
    return true;
}

// Hands work to the component thread; runs it at once where the context hands no tasks over (a host
// without a component thread, as in tests).
template <class Work>
void RunOrPostWhileAlive(const ComponentContext* context, const LivenessFlag& alive, Work work) {
    if (context != nullptr && PostWhileAlive(context->RunAndReleaseTask, alive, work)) {
        return;
    }
    work();
}

// Runs work on the component thread for a worker thread that reaches objects living there, and
// waits until it ran; at once where the context hands no tasks over. False when the owner went (its
// flag down) or the host dropped the task before the work ran: the wait ends then too, so an owner
// joining its worker on the component thread never waits on a task queued behind it.
template <class Work>
bool RunOnComponentThreadAndWait(const ComponentContext& context, const LivenessFlag& alive, Work work) {
    if (context.RunAndReleaseTask.empty()) {
        work();
        return true;
    }
    auto ran = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    context.RunAndReleaseTask(Foundation::MakeClosureTask([alive, work = std::move(work), ran, done] {
        if (alive->load()) {
            work();
            ran->store(true);
        }
        done->set_value();
    }));
    while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (!alive->load()) {
            return false;
        }
    }
    return ran->load();
}

// Page events leave from the component thread. The task keeps its own copy of the context, so it
// needs nothing of its owner but the flag.
inline void FirePageEventWhileAlive(const ComponentContext& context, const LivenessFlag& alive,
                                    const char* name, const Json::Value& params) {
    RunOrPostWhileAlive(&context, alive, [context, event = std::string(name), params] {
        Foundation::FirePageEvent(&context, event.c_str(), params);
    });
}

}  // namespace Avcore
