#pragma once
// Work that a library, device-SDK or client thread hands to the component thread runs there only
// while its owner lives: the owner lowers its shared flag when it goes, and a task still on its way
// finds it down and does nothing.
#include <json/json.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "framework/CClosureTask.h"
#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"

namespace Avcore {

using LivenessFlag = std::shared_ptr<std::atomic<bool>>;

inline LivenessFlag MakeLivenessFlag() {
    return std::make_shared<std::atomic<bool>>(true);
}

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

// Page events leave from the component thread. The task keeps its own copy of the context, so it
// needs nothing of its owner but the flag.
inline void FirePageEventWhileAlive(const ComponentContext& context, const LivenessFlag& alive,
                                    const char* name, const Json::Value& params) {
    RunOrPostWhileAlive(&context, alive, [context, event = std::string(name), params] {
        Foundation::FirePageEvent(&context, event.c_str(), params);
    });
}

}  // namespace Avcore
