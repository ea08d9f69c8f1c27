/*
 * Checks threads and the tools around them: start and stop, names and registry, priorities,
 * deadlines, semaphores, locks, atomic counts and per-thread values. The thread tests use small
 * bodies that post a semaphore, so a test continues only when the body has reached a known point.
 * Waits on those bodies are limited to two seconds, so a thread that does not start fails the test
 * and does not hang it.
 */
#include "infra/base/CThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "infra/base/CAtomicCount.h"
#include "infra/base/CMutex.h"
#include "infra/base/CRecursiveMutex.h"
#include "infra/base/CSemaphore.h"
#include "infra/base/CThreadLite.h"
#include "infra/base/CThreadManager.h"
#include "infra/base/CThreadSpecific.h"
#include "infra/base/CTime.h"
#include "infra/base/CustomAbort.h"
#include "infra/base/LastError.h"

using namespace General::Infra;

namespace {

// A thread that loops until asked to stop, telling the test when it runs.
class LoopThread : public CThread {
  public:
    explicit LoopThread(const char* name = "Loop", int priority = kNormalPriority, int policy = kPolicyNormal)
        : CThread(name, priority, policy, 0) {}
    // The thread is stopped here, while the semaphore and the overridden body still exist; the
    // base class destructor would run too late for that.
    ~LoopThread() override { destroyThread(); }

    void threadProc() override {
        started.post();
        while (looping()) {
            sleep(1);
        }
    }

    CSemaphore started{0};
};

// A thread whose body asks for its own end and keeps going until it sees it.
class SelfStoppingThread : public CThread {
  public:
    SelfStoppingThread() : CThread("Self", kNormalPriority, kPolicyNormal, 0) {}
    // The body has already asked for its own end, so the destructor only waits until it no longer
    // uses the members.
    ~SelfStoppingThread() override { waitForExit(); }

    void threadProc() override {
        // A thread cannot wait for its own end, so this call returns while the body is still
        // running. The loop below then ends because the request is already recorded.
        selfDestroyResult = destroyThread();
        while (looping()) {
            sleep(1);
        }
        done.post();
    }

    std::atomic<bool> selfDestroyResult{false};
    CSemaphore done{0};
};

}  // namespace

TEST(CThreadTest, CreateWhileLoopingFailsAndRestartsAfterCancel) {
    LoopThread thread;
    ASSERT_TRUE(thread.createThread());
    // Waiting for the post makes sure that the body is running before the second createThread is
    // tried.
    ASSERT_EQ(thread.started.pend(2000), 0);
    EXPECT_FALSE(thread.createThread());
    EXPECT_TRUE(thread.cancelThread());
    // The first cancel already ended the looping state, so there is nothing left to cancel.
    EXPECT_FALSE(thread.cancelThread());
    // Waits for the earlier run to end, then starts a new one.
    EXPECT_TRUE(thread.createThread());
    EXPECT_EQ(thread.started.pend(2000), 0);
    EXPECT_TRUE(thread.destroyThread());
    EXPECT_TRUE(thread.isThreadOver());
}

TEST(CThreadTest, DestroyTwiceReportsTheSecond) {
    LoopThread thread;
    EXPECT_FALSE(thread.destroyThread());  // never started
    ASSERT_TRUE(thread.createThread());
    ASSERT_EQ(thread.started.pend(2000), 0);
    EXPECT_TRUE(thread.destroyThread());
    EXPECT_FALSE(thread.destroyThread());
}

TEST(CThreadTest, DestroyFromTheBodyReturnsAtOnce) {
    SelfStoppingThread thread;
    ASSERT_TRUE(thread.createThread());
    ASSERT_EQ(thread.done.pend(2000), 0);
    EXPECT_TRUE(thread.selfDestroyResult.load());
}

TEST(CThreadTest, NamesAndRegistry) {
    LoopThread unnamed(nullptr);
    EXPECT_EQ(unnamed.getThreadName(), "Nonamed");
    // The name has 40 characters, of which the first 31 are kept.
    const char* longName = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    LoopThread named(longName);
    EXPECT_EQ(named.getThreadName(), std::string(longName, 31));
    // There is no system thread yet, so the id is still -1.
    EXPECT_EQ(named.getThreadID(), -1);

    ASSERT_TRUE(named.createThread());
    ASSERT_EQ(named.started.pend(2000), 0);
    // The id is read after the body has posted, when the system thread exists.
    const int id = named.getThreadID();
    EXPECT_GT(id, 0);
    EXPECT_NE(id, CThread::currentThreadId());
    std::string found;
    EXPECT_TRUE(CThreadManager::instance()->getThreadName(id, found));
    EXPECT_EQ(found, std::string(longName, 31));
    named.setThreadName("Renamed");
    // A new name given to a running thread must show up in the registry under the same id.
    EXPECT_TRUE(CThreadManager::instance()->getThreadName(id, found));
    EXPECT_EQ(found, "Renamed");
    named.destroyThread();
    // By the time destroyThread returns, the thread can no longer be found in the registry.
    EXPECT_FALSE(CThreadManager::instance()->getThreadName(id, found));
}

TEST(CThreadTest, PriorityMapping) {
    // The values lie on both sides of each step: with policy 0, priority 5 gives 15 and 6 gives 2.
    // There a higher priority gives the same or a lower system level. With policy 1, both 64 and
    // 127 give 15.
    const int cases[][3] = {
        // priority, policy, system level
        {1, 0, 15},  {5, 0, 15},   {6, 0, 2},     {59, 0, 2},  {60, 0, 1},
        {63, 0, 1},  {64, 0, 0},   {68, 0, 0},    {69, 0, -1}, {72, 0, -1},
        {73, 0, -2}, {126, 0, -2}, {127, 0, -15}, {64, 1, 15}, {127, 1, 15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CThread::mapPriority(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
    }
    LoopThread thread("Prio", 1, CThread::kPolicyNormal);
    ASSERT_TRUE(thread.createThread());
    EXPECT_EQ(thread.getSystemPriority(), 15);
}

TEST(CThreadTest, TimeoutDeadline) {
    LoopThread thread;
    // Without a deadline a thread does not time out, however long it exists.
    EXPECT_FALSE(thread.isTimeout());
    thread.setTimeout(1);
    // Sleeping 5 milliseconds goes well past the deadline of 1.
    CThread::sleep(5);
    EXPECT_TRUE(thread.isTimeout());
    thread.setTimeout(1000, CTime::getCurrentMilliSecond() + 1000);
    EXPECT_FALSE(thread.isTimeout());
    thread.setTimeout(60000);
    EXPECT_FALSE(thread.isTimeout());
    // Zero turns the deadline off; it does not make it expire at once.
    thread.setTimeout(0);
    EXPECT_FALSE(thread.isTimeout());
}

TEST(CThreadTest, ThreadLiteCallsItsDelegateWithItself) {
    struct Body {
        std::atomic<CThreadLite*> seen{nullptr};
        CSemaphore ran{0};
        void run(CThreadLite* thread) {
            seen = thread;
            ran.post();
        }
    } body;
    // The body is declared before the thread and so is destroyed after it, which keeps the
    // delegate's target alive.
    CThreadLite thread(CThreadLite::ThreadProc(&body, &Body::run), "Lite");
    ASSERT_TRUE(thread.createThread());
    ASSERT_EQ(body.ran.pend(2000), 0);
    EXPECT_EQ(body.seen.load(), &thread);
}

TEST(CSemaphoreTest, TimedWaitTryAndPost) {
    CSemaphore semaphore(0);
    const uint64_t before = CTime::getCurrentMilliSecond();
    EXPECT_EQ(semaphore.pend(30u), -1);
    // One millisecond of slack is allowed on the 30 asked for.
    EXPECT_GE(CTime::getCurrentMilliSecond() - before, 29u);
    // The wait that timed out must not have changed the count, which is still zero.
    EXPECT_EQ(semaphore.tryPend(), -1);
    EXPECT_EQ(semaphore.post(), 0);
    EXPECT_EQ(semaphore.tryPend(), 0);
    CSemaphore counted(2);
    EXPECT_EQ(counted.pend(), 0);
    // A wait of zero milliseconds succeeds when a count is available, and it takes the second of
    // the two.
    EXPECT_EQ(counted.pend(0u), 0);
    EXPECT_EQ(counted.tryPend(), -1);
}

TEST(CSemaphoreTest, PostWakesAWaiter) {
    CSemaphore semaphore(0);
    // Either order works: a post that comes before the wait is kept in the count.
    std::thread waiter([&] { EXPECT_EQ(semaphore.pend(), 0); });
    semaphore.post();
    waiter.join();
}

// A timed wait orders what the poster wrote before its post ahead of what the waiter reads after:
// under the thread checker this reports a race unless the checker sees the timed wait.
TEST(CSemaphoreTest, ATimedWaitOrdersThePostersWrites) {
    CSemaphore semaphore(0);
    // A plain int on purpose, since only the semaphore may order the two threads' accesses.
    int written = 0;
    std::thread poster([&] {
        written = 42;
        semaphore.post();
    });
    ASSERT_EQ(semaphore.pend(5000u), 0);
    EXPECT_EQ(written, 42);
    poster.join();
}

TEST(CLocksTest, RecursiveMutexesLetTheOwnerIn) {
    CRecursiveMutex recursive;
    CMutex mutex;
    int shared = 0;
    std::atomic<bool> triedMutex{false};
    recursive.enter();
    recursive.enter();
    mutex.enter();
    // The owner's try counts as a second entry, so the mutex needs two leaves below.
    EXPECT_TRUE(mutex.tryEnter());
    std::thread other([&] {
        EXPECT_FALSE(mutex.tryEnter());
        triedMutex = true;
        recursive.enter();  // waits for both leaves of the owner
        shared = 2;
        recursive.leave();
    });
    // The owner keeps both locks until the other thread's try has failed; leaving earlier could
    // let that try succeed.
    while (!triedMutex) {
        CThread::sleep(1);
    }
    shared = 1;
    mutex.leave();
    mutex.leave();
    recursive.leave();
    recursive.leave();
    other.join();
    // The other thread writes 2 only after the owner has written 1 and left twice, so 2 must be
    // the last value.
    EXPECT_EQ(shared, 2);
}

TEST(CLocksTest, AtomicCountUnderContention) {
    CAtomicCount count;
    count.set(10);
    EXPECT_EQ(count.increment(), 11);
    EXPECT_EQ(count.decrement(), 10);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                count.increment();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // The count starts at 10 and four threads add 1000 each, giving 4010; a lost update would make
    // it smaller.
    EXPECT_EQ(count.value(), 4010);
}

TEST(CThreadSpecificTest, ValuesArePerThreadAndLastErrorStartsAtZero) {
    CThreadSpecific slot;
    int mine = 1;
    EXPECT_TRUE(slot.setValue(&mine));
    setLastError(0x1234);
    std::thread other([&] {
        // Starting from a non-null pointer shows that getValue itself stores null for a thread
        // that has set nothing.
        void* value = &mine;
        EXPECT_TRUE(slot.getValue(&value));
        EXPECT_EQ(value, nullptr);
        EXPECT_EQ(getLastError(), 0);
    });
    other.join();
    void* value = nullptr;
    EXPECT_TRUE(slot.getValue(&value));
    EXPECT_EQ(value, &mine);
    EXPECT_EQ(getLastError(), 0x1234);
    // The error code stays with this thread, so it is cleared for the tests that run after this
    // one.
    setLastError(0);
}

TEST(CustomAbortDeathTest, ReportsAndEndsTheProcess) {
    // This style starts the test program afresh for the child process, which avoids forking in a
    // process that may hold other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected text is a regular expression, so its parentheses are escaped.
    EXPECT_DEATH(custom_abort("pThread", "void f()", "Timer", 12),
                 "Internal Program Error - assertion \\(pThread\\) failed in void f\\(\\): Timer\\(12\\)");
}
