// A job posted to a device worker counts as in flight from its post until it is done or dropped, so
// that an end of the process that waits for the calls in flight also waits for one still queued.
#include "device/DeviceWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/tests/PollUntil.h"
#include "platform/ComponentThread.h"

namespace {

using Devlink::DeviceWorker;

// A job that says it started and then holds its worker until released (at the latest when the
// test leaves, which waits for it to end).
struct HeldJob {
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> ended{false};

    ~HeldJob() {
        release = true;
        HostTesting::PollUntil([this] { return !started || ended; });
    }
    DeviceWorker::Job Job() {
        return [this] {
            started = true;
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ended = true;
        };
    }
};

TEST(DeviceWorkerTest, AQueuedJobIsInFlightUntilItIsDoneOrDropped) {
    ASSERT_EQ(platform::WorkersInFlight::Count(), 0);
    auto worker = DeviceWorker::Make();
    HeldJob held;
    std::atomic<bool> secondRan{false};
    ASSERT_TRUE(worker->Post(held.Job()));
    ASSERT_TRUE(worker->Post([&] { secondRan = true; }));
    ASSERT_TRUE(HostTesting::PollUntil([&] { return held.started.load(); }));
    EXPECT_EQ(platform::WorkersInFlight::Count(), 2) << "the queued job counts before it starts";
    EXPECT_FALSE(platform::WorkersInFlight::WaitIdle(20));
    held.release = true;
    EXPECT_TRUE(platform::WorkersInFlight::WaitIdle(5000));
    EXPECT_TRUE(secondRan);

    // Dropped by a close before it ran: no longer in flight.
    auto closing = DeviceWorker::Make();
    HeldJob running;
    ASSERT_TRUE(closing->Post(running.Job()));
    ASSERT_TRUE(closing->Post([] { ADD_FAILURE() << "a dropped job never runs"; }));
    ASSERT_TRUE(HostTesting::PollUntil([&] { return running.started.load(); }));
    closing->Close();
    EXPECT_EQ(platform::WorkersInFlight::Count(), 1) << "only the running job";
    running.release = true;
    EXPECT_TRUE(platform::WorkersInFlight::WaitIdle(5000));
    EXPECT_FALSE(closing->Post([] {})) << "a closed worker takes no job";
    EXPECT_EQ(platform::WorkersInFlight::Count(), 0);
}

}  // namespace
