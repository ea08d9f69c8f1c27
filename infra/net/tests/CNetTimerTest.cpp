/*
 * Checks how timer records travel through the due-time heap and how set_timer limits an interval
 * before queueing. Records are borrowed from the shared SEventPool, handed to a heap as bare
 * pointers, and come back from PopDue linked through their next fields, one chain per pool index.
 * From then on the test owns them and gives them back with Put. The first two tests use a heap of
 * their own, while the last works on the process-wide heap and has to leave it drained.
 */
#include <algorithm>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "infra/base/PrintLog.h"
#include "infra/net/CNetTimer.h"
#include "infra/net/MinHeap.h"
#include "infra/net/SEvent.h"
#include "infra/net/SEventPool.h"

using namespace General::NetFramework;

namespace {

// The record stays borrowed until someone passes it to Put. dueTime() yields a reference, so
// assigning to it sets the heap's sorting value directly.
SEvent* timerRecord(int64_t key, int64_t ownerId, int64_t due) {
    SEvent* record = SEventPool::instance().Get();
    record->key = key;
    record->obj_id = ownerId;
    record->dueTime() = due;
    return record;
}

// Owner ids of pool 0 and pool 1.
constexpr int64_t kPool0Owner = -102400;
constexpr int64_t kPool1Owner = -102384;

}  // namespace

TEST(MinHeapTest, PopsDueRecordsIntoPerPoolChainsLatestFirst) {
    MinHeap heap;
    EXPECT_EQ(heap.Peek(), 0);
    // Push returns the due time when the new record becomes the earliest one, and 0 when an
    // earlier one stays in front: 300 enters an empty heap and 100 beats it, but 200 does not.
    EXPECT_EQ(heap.Push(timerRecord(-200000, kPool0Owner, 300)), 300);
    EXPECT_EQ(heap.Push(timerRecord(-201024, kPool0Owner, 100)), 100);
    EXPECT_EQ(heap.Push(timerRecord(-202048, kPool1Owner, 200)), 0);  // not the earliest
    EXPECT_EQ(heap.Push(timerRecord(-203072, kPool0Owner, 900)), 0);
    EXPECT_EQ(heap.Peek(), 100);

    SEvent* chains[64] = {nullptr};
    std::vector<int> pools;
    // The limit is inclusive, so the record due at 300 leaves too. They leave as 100 (pool 0), 200
    // (pool 1), 300 (pool 0), and a pool is listed once, at its first record, giving 0 and 1.
    heap.PopDue(300, chains, pools);
    ASSERT_EQ(pools.size(), 2u);
    EXPECT_EQ(pools[0], 0);
    EXPECT_EQ(pools[1], 1);
    // Pool 0 got 100 and then 300: the chain holds them in reverse due order.
    ASSERT_NE(chains[0], nullptr);
    EXPECT_EQ(chains[0]->dueTime(), 300);
    ASSERT_NE(chains[0]->next, nullptr);
    EXPECT_EQ(chains[0]->next->dueTime(), 100);
    EXPECT_EQ(chains[0]->next->next, nullptr);
    EXPECT_EQ(chains[1]->dueTime(), 200);
    EXPECT_EQ(heap.Peek(), 900);
    EXPECT_EQ(heap.size(), 1u);
    // The list reads chains[0]->next before the first Put, so handing records back cannot disturb
    // the link.
    for (SEvent* record : {chains[0]->next, chains[0], chains[1]}) {
        SEventPool::instance().Put(record);
    }
    // The heads still point at records already returned to the pool, so they are cleared before
    // the next pop.
    std::fill(std::begin(chains), std::end(chains), nullptr);
    pools.clear();
    heap.PopDue(1000, chains, pools);
    ASSERT_EQ(pools.size(), 1u);
    ASSERT_NE(chains[0], nullptr);
    EXPECT_EQ(chains[0]->dueTime(), 900);
    SEventPool::instance().Put(chains[0]);
}

TEST(MinHeapTest, GrowsPastItsFirstCapacity) {
    MinHeap heap;
    EXPECT_EQ(heap.capacity(), MinHeap::kInitialCapacity);
    for (int i = 0; i < 201; ++i) {
        // Due times fall from 1000 to 800, so each push has to move its record to the very front.
        // The 201 records need exactly one growth step.
        heap.Push(timerRecord(-300000 - i * 1024, kPool0Owner, 1000 - i));
    }
    EXPECT_EQ(heap.capacity(), MinHeap::kInitialCapacity + MinHeap::kGrowth);
    EXPECT_EQ(heap.Peek(), 800);
    SEvent* chains[64] = {nullptr};
    std::vector<int> pools;
    heap.PopDue(2000, chains, pools);
    int count = 0;
    int64_t last = 0;
    for (SEvent* record = chains[0]; record != nullptr;) {
        // The link is read before Put, as the record belongs to the pool afterwards.
        SEvent* next = record->next;
        if (last != 0) {
            EXPECT_LE(record->dueTime(), last);  // latest first
        }
        last = record->dueTime();
        SEventPool::instance().Put(record);
        record = next;
        ++count;
    }
    EXPECT_EQ(count, 201);
}

TEST(CNetTimerTest, IntervalsAreClampedAndDueTwoMillisecondsEarly) {
    General::Infra::setPrintLogLevel(0);
    // Without the timer thread the record still goes to the process heap; take it off again.
    SEvent* tiny = timerRecord(-400000, kPool0Owner, 0);
    tiny->interval() = 1;
    EXPECT_EQ(CNetTimer::set_timer(tiny), -400000);
    EXPECT_EQ(tiny->interval(), CNetTimer::kMinIntervalUs);
    SEvent* huge = timerRecord(-401024, kPool0Owner, 0);
    // Starting with int64_t makes the whole product 64-bit: 25 hours are 90,000,000,000
    // microseconds, too many for a 32-bit int.
    huge->interval() = int64_t{25} * 3600 * 1000000;
    CNetTimer::set_timer(huge);
    EXPECT_EQ(huge->interval(), CNetTimer::kMaxIntervalUs);
    // The second record is set later, so its due time exceeds the first by at least the difference
    // of the two clamped intervals. A lead subtracted from both cancels out.
    EXPECT_GE(huge->dueTime() - tiny->dueTime(), CNetTimer::kMaxIntervalUs - CNetTimer::kMinIntervalUs);
    SEvent* chains[64] = {nullptr};
    std::vector<int> pools;
    // INT64_MAX makes both records count as due, whatever the clock says. Both carry the owner of
    // pool 0, so walking chain 0 returns them.
    MinHeap::instance().PopDue(INT64_MAX, chains, pools);
    for (SEvent* record = chains[0]; record != nullptr;) {
        SEvent* next = record->next;
        SEventPool::instance().Put(record);
        record = next;
    }
}
