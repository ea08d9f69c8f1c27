/*
 * Checks the waiting objects used between threads of one process, namely events, mutexes and
 * semaphores, and the slots that hold one pointer per thread. The first three share the same wait
 * results: a wait of 0 asks without blocking, a short one proves a timeout, and kInfinite is used
 * where another thread is sure to let the waiter through. Results written by a helper thread are
 * read after its join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "platform/Mutex.h"
#include "platform/Semaphore.h"
#include "platform/ThreadLocalSlot.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(EventTest, TimesOutWhenNotSetAndPassesWhenSet) {
    Event event(false, false);
    EXPECT_EQ(event.wait(0), WaitResult::Timeout);
    EXPECT_EQ(event.wait(10), WaitResult::Timeout);
    // It does not matter whether the set comes before or after the wait begins, because the event
    // stays set until a wait takes it.
    std::thread setter([&] { event.set(); });
    EXPECT_EQ(event.wait(kInfinite), WaitResult::Signaled);
    setter.join();
}

TEST(EventTest, AutoResetLetsOneWaiterThroughManualResetAll) {
    Event automatic(false, true);
    // With automatic reset the successful wait itself clears the event, so the same question times
    // out right after.
    EXPECT_EQ(automatic.wait(0), WaitResult::Signaled);
    EXPECT_EQ(automatic.wait(0), WaitResult::Timeout);

    Event manual(true, true);
    EXPECT_EQ(manual.wait(0), WaitResult::Signaled);
    EXPECT_EQ(manual.wait(0), WaitResult::Signaled);
    manual.reset();
    EXPECT_EQ(manual.wait(0), WaitResult::Timeout);
}

TEST(EventTest, ManualResetReleasesEveryWaiter) {
    Event gate(true, false);
    std::atomic<int> through{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        // Nothing makes sure that all four are waiting before the set. A late one passes too,
        // since a manual event stays set.
        waiters.emplace_back([&] {
            if (gate.wait(kInfinite) == WaitResult::Signaled) {
                ++through;
            }
        });
    }
    gate.set();
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(through.load(), 4);
}

TEST(MutexTest, OwnerReentersAndOthersWaitUntilFullyReleased) {
    Mutex mutex;
    ASSERT_EQ(mutex.wait(), WaitResult::Signaled);
    ASSERT_EQ(mutex.wait(), WaitResult::Signaled);
    WaitResult other = WaitResult::Failed;
    // Starts as true, so only a real refusal of the release by a thread that does not own the
    // mutex passes.
    bool foreignRelease = true;
    std::thread([&] {
        other = mutex.wait(10);
        foreignRelease = mutex.release();
    }).join();
    EXPECT_EQ(other, WaitResult::Timeout);
    EXPECT_FALSE(foreignRelease);
    // Gives back one of two holds, so the next thread still times out. The second release frees
    // the mutex, and a third one fails.
    EXPECT_TRUE(mutex.release());
    std::thread([&] { other = mutex.wait(0); }).join();
    EXPECT_EQ(other, WaitResult::Timeout);
    EXPECT_TRUE(mutex.release());
    EXPECT_FALSE(mutex.release());
    std::thread([&] {
        other = mutex.wait(0);
        mutex.release();
    }).join();
    EXPECT_EQ(other, WaitResult::Signaled);
}

TEST(MutexTest, GuardsACounterAcrossThreads) {
    Mutex mutex;
    // A plain int on purpose: without the mutex, additions from the four threads could be lost and
    // the sum would fall short of 4 x 1000.
    int counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                mutex.wait();
                ++counter;
                mutex.release();
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(counter, 4000);
}

TEST(SemaphoreTest, CountsWaitsAndTimesOut) {
    Semaphore semaphore(0, 1);
    ASSERT_TRUE(semaphore.valid());
    EXPECT_EQ(semaphore.wait(10), WaitResult::Timeout);
    std::thread releaser([&] { semaphore.release(); });
    EXPECT_EQ(semaphore.wait(), WaitResult::Signaled);
    releaser.join();
    EXPECT_EQ(semaphore.wait(0), WaitResult::Timeout);
}

TEST(SemaphoreTest, ReleasePastTheMaximumFailsAndChangesNothing) {
    Semaphore semaphore(1, 2);
    std::int32_t previous = -1;
    // One plus two would pass the maximum of 2, so the whole release is refused, with no part of
    // it added and previous left at -1.
    EXPECT_FALSE(semaphore.release(2, &previous));
    EXPECT_EQ(previous, -1);
    EXPECT_TRUE(semaphore.release(1, &previous));
    // Reports the count before the release. The count is now 2, so one more is refused, two waits
    // pass and the third times out.
    EXPECT_EQ(previous, 1);
    EXPECT_FALSE(semaphore.release(1));
    EXPECT_EQ(semaphore.wait(0), WaitResult::Signaled);
    EXPECT_EQ(semaphore.wait(0), WaitResult::Signaled);
    EXPECT_EQ(semaphore.wait(0), WaitResult::Timeout);
    // The count is 0 and there is room, yet a release of nothing is refused as well.
    EXPECT_FALSE(semaphore.release(0));
}

TEST(SemaphoreTest, RefusesImpossibleCounts) {
    struct Case {
        std::int32_t initial;
        std::int32_t maximum;
        bool valid;
    };
    // The maximum must be at least 1 and the initial count from 0 up to the maximum, both ends
    // included.
    const Case cases[] = {{0, 1, true}, {5, 0x7FFFFFFF, true}, {0, 0, false}, {2, 1, false}, {-1, 3, false}};
    for (const auto& c : cases) {
        Semaphore semaphore(c.initial, c.maximum);
        EXPECT_EQ(semaphore.valid(), c.valid) << c.initial << "/" << c.maximum;
    }
    Semaphore broken(0, 0);
    // An invalid semaphore answers Failed and not Timeout, so a caller can tell it from one that
    // is merely empty.
    EXPECT_EQ(broken.wait(0), WaitResult::Failed);
    EXPECT_FALSE(broken.release());
}

TEST(ThreadLocalSlotTest, EachThreadSeesItsOwnValue) {
    const int slot = ThreadLocalSlot::allocate();
    ASSERT_NE(slot, ThreadLocalSlot::kInvalid);
    int mine = 1;
    int theirs = 2;
    EXPECT_EQ(ThreadLocalSlot::get(slot), nullptr);
    ASSERT_TRUE(ThreadLocalSlot::set(slot, &mine));
    // Starts as a real address, so the null checked later must have come from the slot.
    void* seenThere = &mine;
    void* setThere = nullptr;
    std::thread([&] {
        seenThere = ThreadLocalSlot::get(slot);
        ThreadLocalSlot::set(slot, &theirs);
        setThere = ThreadLocalSlot::get(slot);
    }).join();
    EXPECT_EQ(seenThere, nullptr);
    EXPECT_EQ(setThere, &theirs);
    // The other thread stored its own pointer in the same slot, and this thread's value is
    // unchanged.
    EXPECT_EQ(ThreadLocalSlot::get(slot), &mine);
    EXPECT_TRUE(ThreadLocalSlot::free(slot));
    // A slot can be freed once; the second attempt reports false.
    EXPECT_FALSE(ThreadLocalSlot::free(slot));
    EXPECT_FALSE(ThreadLocalSlot::set(ThreadLocalSlot::kInvalid, &mine));
}

}  // namespace
}  // namespace platform
