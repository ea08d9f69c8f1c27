/*
 * Tests that CEventQueue hands out chains record by record, lets a front push overtake, and wakes
 * a thread that waits in Pop or elsewhere, and that SEventPool recycles and trims its records. The
 * queue tests borrow records from the shared pool and return them after the last Pop. The trimming
 * test has its own pool, so that its exact counts do not depend on other tests.
 */
#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

#include <gtest/gtest.h>

#include "infra/net/CEventQueue.h"
#include "infra/net/SEventPool.h"

using namespace General::NetFramework;

TEST(CEventQueueTest, ChainsArriveWholeAndInOrder) {
    CEventQueue queue;
    SEvent* a = SEventPool::instance().Get();
    SEvent* b = SEventPool::instance().Get();
    SEvent* c = SEventPool::instance().Get();
    a->key = -50;
    b->key = -51;
    c->key = -80;
    a->next = b;
    b->next = c;
    // Only the head is pushed; b and c travel by their next links, which must be set before this
    // call.
    queue.Push(a);
    EXPECT_EQ(queue.Pop(), a);
    EXPECT_EQ(queue.Pop(), b);
    EXPECT_EQ(queue.Pop(), c);
    EXPECT_EQ(queue.TryPop(), nullptr);
    for (SEvent* record : {a, b, c}) {
        SEventPool::instance().Put(record);
    }
}

TEST(CEventQueueTest, PushFrontOvertakesAndPopWaitsForAPush) {
    CEventQueue queue;
    SEvent* first = SEventPool::instance().Get();
    SEvent* urgent = SEventPool::instance().Get();
    first->key = -50;
    urgent->key = -50;
    queue.Push(first);
    queue.PushFront(urgent);
    EXPECT_EQ(queue.Pop(), urgent);
    EXPECT_EQ(queue.Pop(), first);
    SEvent* late = nullptr;
    // The waiter may reach Pop before or after the push below; either order has to deliver the
    // record. late is read only after the join.
    std::thread waiter([&] { late = queue.Pop(); });
    queue.Push(first);
    waiter.join();
    EXPECT_EQ(late, first);
    SEventPool::instance().Put(first);
    SEventPool::instance().Put(urgent);
}

TEST(SEventPoolTest, RecyclesAndTrimsPastTenThousand) {
    SEventPool pool;
    std::vector<SEvent*> records;
    // One record more than ten thousand, so that the pool is past its trimming limit.
    for (int i = 0; i < 10001; ++i) {
        records.push_back(pool.Get());
    }
    EXPECT_EQ(pool.allocatedCount(), 10001);
    for (int i = 0; i < 1001; ++i) {
        pool.Put(records[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(pool.freeCount(), 1001);
    // More than 10,000 ever allocated and 1,001 free: 1,000 go before the returned one is kept.
    pool.Put(records[1001]);
    // 1,001 free less 1,000 trimmed plus the returned one makes 2; 10,001 allocated less 1,000
    // makes 9,001.
    EXPECT_EQ(pool.freeCount(), 2);
    EXPECT_EQ(pool.allocatedCount(), 9001);
    SEvent* again = pool.Get();
    EXPECT_EQ(again, records[1001]);
    EXPECT_EQ(again->key, -1);
    pool.Put(again);
    // Records 0 to 1001 have been returned already, and some of those are freed, so the loop must
    // start at 1002.
    for (size_t i = 1002; i < records.size(); ++i) {
        pool.Put(records[i]);
    }
}

// A thread that waits elsewhere between its looks at the queue, one record at a time: every push
// after its count either lands in its look or wakes it. A lost wake-up would leave a record in the
// queue and the waiter asleep until its hang guard.
TEST(CEventQueueTest, AThreadWaitingElsewhereMissesNoRecord) {
    constexpr int kRounds = 5000;
    CEventQueue queue;
    std::counting_semaphore<> wakeups(0);
    queue.SetWakeup([](void* context) { static_cast<std::counting_semaphore<>*>(context)->release(); },
                    &wakeups);
    std::atomic<int> taken{0};
    int lost = 0;
    std::thread waiter([&] {
        while (taken.load() < kRounds) {
            // The wait is announced before the look. In the opposite order a push between the two
            // would be missed by the look and would wake nobody.
            queue.BeginWaitElsewhere();
            SEvent* record = queue.TryPop();
            // A timeout counts as lost but the loop looks again, so the test ends with a failed
            // count instead of hanging. A leftover permit only costs one more empty look.
            if (record == nullptr && !wakeups.try_acquire_for(std::chrono::seconds(2))) {
                ++lost;
            }
            queue.EndWaitElsewhere();
            if (record != nullptr) {
                SEventPool::instance().Put(record);
                taken.fetch_add(1);
            }
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        // Holds round 3, for example, until three records are taken, so at most one is under way
        // and the waiter keeps meeting an empty queue.
        while (taken.load() < round) {
            std::this_thread::yield();
        }
        SEvent* record = SEventPool::instance().Get();
        record->key = -50;
        queue.Push(record);
    }
    waiter.join();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(taken.load(), kRounds);
}
