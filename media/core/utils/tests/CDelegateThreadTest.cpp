/*
 * Runs a counting Worker through CDelegateThread to check single calls, repeated starts and an
 * empty delegate, with a short stopwatch check at the end. A worker can block on its semaphore,
 * which keeps the thread running until the test posts.
 */
#include "media/core/utils/CDelegateThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "media/core/utils/CSemaphore.h"
#include "media/core/utils/CStopwatch.h"

namespace {

struct Worker {
    std::atomic<int> calls{0};
    Foundation::CSemaphore release;
    // Not atomic, so the tests write it only while no thread runs.
    bool waitForRelease = false;
    void Run() {
        ++calls;
        if (waitForRelease) {
            release.Wait();
        }
    }
};

}  // namespace

TEST(CDelegateThreadTest, RunsTheDelegateOnceAndJoins) {
    Worker worker;
    CDelegateThread thread;
    ASSERT_TRUE(thread.Start(fastdelegate::MakeDelegate(&worker, &Worker::Run)));
    // The delegate points at worker and the thread's destructor does not wait, so the join must
    // come before worker leaves scope.
    thread.Join();
    EXPECT_EQ(worker.calls.load(), 1);
    EXPECT_FALSE(thread.IsRunning());
    thread.Join();  // nothing to wait for
}

TEST(CDelegateThreadTest, StartWhileRunningChangesNothing) {
    Worker worker;
    worker.waitForRelease = true;
    CDelegateThread thread(256 * 1024);
    ASSERT_TRUE(thread.Start(fastdelegate::MakeDelegate(&worker, &Worker::Run)));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_TRUE(thread.Start(fastdelegate::MakeDelegate(&worker, &Worker::Run)));
    worker.release.Post();
    thread.Join();
    EXPECT_EQ(worker.calls.load(), 1);
    // A finished thread can be started again.
    worker.waitForRelease = false;
    ASSERT_TRUE(thread.Start(fastdelegate::MakeDelegate(&worker, &Worker::Run)));
    thread.Join();
    EXPECT_EQ(worker.calls.load(), 2);
}

TEST(CDelegateThreadTest, EmptyDelegateEndsAtOnce) {
    CDelegateThread thread;
    // A thread is still created; threadBody skips the call and clears the active flag.
    ASSERT_TRUE(thread.Start(CDelegateThread::Body()));
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
}

TEST(CStopwatchTest, CountsForward) {
    CStopwatch watch;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Only a lower bound, since a sleep may last longer.
    EXPECT_GE(watch.ElapsedMicroseconds(), 2000);
}
