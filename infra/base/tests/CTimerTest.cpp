/*
 * Tests CTimer against the real clock and real worker threads. A callback stores what it saw and
 * then posts a semaphore; the test thread waits on that semaphore with a timeout, where pend gives
 * 0 for a post and -1 when the time runs out. A short wait that ends in -1 therefore proves that
 * no further callback came. Two tests hold the mutex of the shared TimerManagerInternal across
 * several calls, so that no tick falls between them.
 */
#include "infra/base/CTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "infra/base/CSemaphore.h"
#include "infra/base/CThread.h"
#include "infra/base/CTime.h"
#include "infra/base/TimerManagerInternal.h"

using namespace General::Infra;

namespace {

// Waits are generous: a loaded CI machine may run a callback late, never early.
constexpr unsigned kPatienceMs = 3000;

// Callback target that keeps the argument and thread id of each call. Workers write while the test
// thread reads, so the accessors hand out copies made under the mutex.
class Recorder {
  public:
    void onTimer(int argument) {
        {
            std::lock_guard lock(m_mutex);
            m_arguments.push_back(argument);
            m_threads.push_back(CThread::currentThreadId());
        }
        // Posted after the entry is stored, so a test that got through pend finds it in
        // arguments(). The lock is already released here, so the woken thread does not have to
        // wait for it.
        fired.post();
    }
    std::vector<int> arguments() {
        std::lock_guard lock(m_mutex);
        return m_arguments;
    }
    std::vector<int> threads() {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

    CSemaphore fired{0};

  private:
    std::mutex m_mutex;
    std::vector<int> m_arguments;
    std::vector<int> m_threads;
};

// The proc carries the recorder's address. The tests declare the recorder before the timer, so the
// timer is destroyed first.
CTimer::TimerProc recordInto(Recorder& recorder) {
    return CTimer::TimerProc(&recorder, &Recorder::onTimer);
}

}  // namespace

TEST(CTimerTest, DelayZeroRunsAtOnceOnAWorker) {
    Recorder recorder;
    CTimer timer("now");
    // The numbers are the delay, the period and the argument for the callback; period 0 makes a
    // one-shot.
    ASSERT_TRUE(timer.start(recordInto(recorder), 0, 0, 7));
    ASSERT_EQ(recorder.fired.pend(kPatienceMs), 0);
    EXPECT_EQ(recorder.arguments(), std::vector<int>{7});
    EXPECT_NE(recorder.threads()[0], CThread::currentThreadId());
    EXPECT_FALSE(timer.stop());  // one-shot, already launched
}

TEST(CTimerTest, StopOnIdleTimerFails) {
    CTimer timer("idle");
    EXPECT_FALSE(timer.stop());
    EXPECT_FALSE(timer.stop(true));
    EXPECT_FALSE(timer.isRunning());
}

TEST(CTimerTest, DelayedOneShotFiresOnce) {
    Recorder recorder;
    CTimer timer("later");
    const uint64_t started = CTime::getCurrentMilliSecond();
    ASSERT_TRUE(timer.start(recordInto(recorder), 20, 0, 1));
    ASSERT_EQ(recorder.fired.pend(kPatienceMs), 0);
    EXPECT_GE(CTime::getCurrentMilliSecond() - started, 10u);  // counted from the manager's last tick
    // 40 ms is twice the delay, long enough for a wrongly repeated call to show up.
    EXPECT_EQ(recorder.fired.pend(40u), -1);
    EXPECT_EQ(recorder.arguments().size(), 1u);
}

TEST(CTimerTest, StopTrueRunsTheCallbackNowStopFalseDoesNot) {
    Recorder now;
    Recorder never;
    CTimer first("first");
    CTimer second("second");
    // With a delay of 60 s, a post within kPatienceMs can only come from stop(true).
    ASSERT_TRUE(first.start(recordInto(now), 60000, 0, 1));
    EXPECT_TRUE(first.stop(true));
    EXPECT_EQ(now.fired.pend(kPatienceMs), 0);
    TimerManagerInternal* manager = TimerManagerInternal::instance();
    manager->mutex().enter();  // no tick can launch it between start and stop
    ASSERT_TRUE(second.start(recordInto(never), 20, 0, 2));
    EXPECT_TRUE(second.stop(false));
    manager->mutex().leave();
    // Waits three times the 20 ms delay, so a timer that had survived the stop would have fired by
    // now.
    EXPECT_EQ(never.fired.pend(60u), -1);
    EXPECT_FALSE(second.stop(false));
}

TEST(CTimerTest, SameDueTimeTheLaterStartedFiresFirst) {
    TimerManagerInternal* manager = TimerManagerInternal::instance();
    // One callback at a time, so the launch order is the order of the callbacks.
    manager->setWorkerLimits(-1, 1);
    Recorder recorder;
    CTimer a("a");
    CTimer b("b");
    CTimer c("c");
    manager->mutex().enter();  // no tick between the starts: one due time
    a.start(recordInto(recorder), 20, 0, 1);
    b.start(recordInto(recorder), 20, 0, 2);
    c.start(recordInto(recorder), 20, 0, 3);
    manager->mutex().leave();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(recorder.fired.pend(kPatienceMs), 0);
    }
    // The manager is shared by the whole process, so the limit of one worker must not stay in
    // force for later tests.
    manager->setWorkerLimits(-1, 0);
    EXPECT_EQ(recorder.arguments(), (std::vector<int>{3, 2, 1}));
}

TEST(CTimerTest, StopAndWaitFromItsOwnCallbackReturnsAtOnce) {
    struct SelfStopper {
        CTimer timer{"self"};
        CSemaphore returned{0};
        std::atomic<uint64_t> took{0};
        void onTimer(int) {
            // Timed inside the callback, because waiting for its own end would block this very
            // thread. The result is stored before the post, so the test reads a finished value.
            const uint64_t before = CTime::getCurrentMilliSecond();
            timer.stopAndWait();
            took = CTime::getCurrentMilliSecond() - before;
            returned.post();
        }
    } stopper;
    ASSERT_TRUE(stopper.timer.start(CTimer::TimerProc(&stopper, &SelfStopper::onTimer), 0, 10));
    ASSERT_EQ(stopper.returned.pend(kPatienceMs), 0);
    EXPECT_LT(stopper.took.load(), 1000u);
    EXPECT_EQ(stopper.returned.pend(50u), -1);  // stopped: the period does not come again
}

TEST(CTimerTest, TimerDestroyedFromItsOwnCallback) {
    struct Owner {
        // A raw pointer, since the callback itself deletes the timer. The period of 10 ms means
        // the timer is still due to repeat when it is destroyed.
        CTimer* timer = new CTimer("doomed");
        CSemaphore done{0};
        void onTimer(int) {
            delete timer;
            timer = nullptr;
            done.post();
        }
    } owner;
    ASSERT_TRUE(owner.timer->start(CTimer::TimerProc(&owner, &Owner::onTimer), 0, 10));
    ASSERT_EQ(owner.done.pend(kPatienceMs), 0);
    // The worker goes back to the pool and serves the next timer.
    Recorder recorder;
    CTimer next("next");
    ASSERT_TRUE(next.start(recordInto(recorder), 0));
    EXPECT_EQ(recorder.fired.pend(kPatienceMs), 0);
}

TEST(CTimerTest, StopAndWaitWaitsForARunningCallback) {
    struct Slow {
        CSemaphore entered{0};
        std::atomic<bool> finished{false};
        void onTimer(int) {
            // Tells the test that the callback is running; the sleep then leaves time to call
            // stopAndWait in the middle of it. Because finished is set last, seeing true
            // afterwards shows that the call really waited.
            entered.post();
            CThread::sleep(30);
            finished = true;
        }
    } slow;
    CTimer timer("slow");
    ASSERT_TRUE(timer.start(CTimer::TimerProc(&slow, &Slow::onTimer), 0));
    ASSERT_EQ(slow.entered.pend(kPatienceMs), 0);
    EXPECT_TRUE(timer.isRunning());
    EXPECT_TRUE(timer.stopAndWait());
    EXPECT_TRUE(slow.finished.load());
    EXPECT_FALSE(timer.isRunning());
}

TEST(CTimerTest, PeriodicTimerKeepsItsPeriodAndNeverOverlaps) {
    struct Busy {
        std::atomic<int> inside{0};
        std::atomic<int> mostInside{0};
        std::atomic<int> calls{0};
        void onTimer(int) {
            const int now = ++inside;
            int most = mostInside.load();
            // Raises the maximum without a lock. A failed exchange reloads most, so the loop ends
            // when this thread's value is stored or a value at least as high is already there.
            while (now > most && !mostInside.compare_exchange_weak(most, now)) {
            }
            ++calls;
            CThread::sleep(35);  // longer than the period
            --inside;
        }
    } busy;
    CTimer timer("periodic");
    const uint64_t started = CTime::getCurrentMilliSecond();
    ASSERT_TRUE(timer.start(CTimer::TimerProc(&busy, &Busy::onTimer), 20, 20));
    // Ends at four calls or when the patience runs out, so a dead timer fails the checks below
    // instead of hanging the test.
    while (busy.calls.load() < 4 && CTime::getCurrentMilliSecond() - started < kPatienceMs) {
        CThread::sleep(5);
    }
    timer.stopAndWait();
    // Read after stopAndWait so that it covers the last callback too. For 160 ms the upper bound
    // below is 160 / 35 + 1 = 5 calls.
    const uint64_t elapsed = CTime::getCurrentMilliSecond() - started;
    EXPECT_EQ(busy.mostInside.load(), 1);
    EXPECT_GE(busy.calls.load(), 4);
    // Missed periods are skipped, not caught up: at most one call per 35 ms of callback.
    EXPECT_LE(static_cast<uint64_t>(busy.calls.load()), elapsed / 35 + 1);
}

TEST(CTimerTest, PeriodicTimerRepeatsUntilStopped) {
    Recorder recorder;
    CTimer timer("repeat");
    ASSERT_TRUE(timer.start(recordInto(recorder), 10, 10, 4));
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(recorder.fired.pend(kPatienceMs), 0);
    }
    EXPECT_TRUE(timer.stopAndWait());
    // Counted only after stopAndWait, when no callback is left running; the 40 ms that follow
    // would hold four more periods.
    const size_t calls = recorder.arguments().size();
    CThread::sleep(40);
    EXPECT_EQ(recorder.arguments().size(), calls);
}
