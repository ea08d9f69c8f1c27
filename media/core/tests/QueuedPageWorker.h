#pragma once
// A page worker registered as the component's, whose results go to the test's task queue (the test's
// component thread): the test pumps the queue to let them in.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "framework/tests/HostTestKit.h"
#include "media/core/CPageWorker.h"
#include "media/core/LivenessFlag.h"

namespace AvcoreTesting {

inline Avcore::CPageWorker* RegisterQueuedPageWorker(Foundation::CHostRegistries& registries,
                                                     const ComponentContext& context,
                                                     HostTesting::TaskQueue& tasks) {
    ComponentContext workerContext{};
    ComponentContext::CopyFrom(workerContext, context);
    workerContext.RunAndReleaseTask.bind(&tasks, &HostTesting::TaskQueue::RunAndRelease);
    return HostTesting::RegisterShared(registries, new Avcore::CPageWorker(&workerContext));
}

// The worker's jobs so far ran and their results came back: a job queued behind them came back.
inline void SettlePageWorker(Avcore::CPageWorker& worker, HostTesting::TaskQueue& tasks) {
    const auto alive = Avcore::MakeLivenessFlag();
    bool reached = false;
    ASSERT_TRUE(worker.Post(
        alive, [] { return 0; }, [&reached](int) { reached = true; }));
    for (int i = 0; i < 5000 && !reached; ++i) {
        tasks.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(reached);
}

}  // namespace AvcoreTesting
