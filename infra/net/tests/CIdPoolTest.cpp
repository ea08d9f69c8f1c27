/*
 * Checks how CIdPool hands out ids and takes them back. An id is negative and packs a serial, six
 * bits of pool number and four bits of generation. Released ids queue in a ring and come back
 * oldest first, once more than 1024 of them wait.
 */
#include <gtest/gtest.h>

#include "infra/base/PrintLog.h"
#include "infra/net/CIdPool.h"
#include "infra/net/EventBits.h"

using namespace General::NetFramework;

TEST(CIdPoolTest, FreshIdsCarryThePoolNumber) {
    CIdPool pool(3);
    // Pool 3 adds 3 * 16 = 48 to -100 * 1024, which gives -102352; each further fresh id lies 1024
    // lower.
    const int64_t expected[] = {-102352, -103376, -104400, -105424};
    for (int64_t id : expected) {
        int64_t got = pool.GetId();
        EXPECT_EQ(got, id);
        EXPECT_EQ(poolOfId(got), 3);
    }
    CIdPool first(0);
    EXPECT_EQ(first.GetId(), -102400);
    EXPECT_EQ(first.GetId(), -103424);
}

TEST(CIdPoolTest, ReleasedIdsComeBackOnlyBehindMoreThan1024WithANewGeneration) {
    CIdPool pool(0);
    int64_t released = pool.GetId();
    pool.PutId(released);
    for (int i = 0; i < 1023; ++i) {
        pool.PutId(pool.GetId());
    }
    // 1024 ids wait: still fresh ones.
    int64_t fresh = pool.GetId();
    EXPECT_NE(fresh & ~int64_t{15}, released & ~int64_t{15});
    pool.PutId(fresh);
    // 1025 wait: the oldest comes back with its generation raised.
    int64_t reused = pool.GetId();
    EXPECT_EQ(reused, released + 1);
    EXPECT_EQ(poolOfId(reused), 0);
}

TEST(CIdPoolTest, GenerationWrapsWithinItsFourBits) {
    CIdPool pool(5);
    int64_t id = (int64_t{-100} * 64 + 5) * 16 + 15;  // generation 15
    pool.PutId(id);
    for (int i = 0; i < 1024; ++i) {
        pool.PutId(pool.GetId());
    }
    // Generation 15 goes to 0 without a carry into the pool bits above it: -102305 comes back as
    // -102320, still pool 5.
    EXPECT_EQ(pool.GetId(), id - 15);
}

TEST(CIdPoolTest, RingGrowsByDoublingAndDropsPastItsCap) {
    CIdPool pool(1);
    EXPECT_EQ(pool.capacity(), 2048u);
    for (unsigned i = 0; i < CIdPool::kMaxCapacity; ++i) {
        pool.PutId(-(int64_t{i} + 200) * 1024);
    }
    EXPECT_EQ(pool.capacity(), CIdPool::kMaxCapacity);
    EXPECT_EQ(pool.waitingCount(), CIdPool::kMaxCapacity);
    pool.PutId(-5000 * 1024);
    EXPECT_EQ(pool.waitingCount(), CIdPool::kMaxCapacity);
    // The order is kept across the growth: the first released comes back first.
    EXPECT_EQ(pool.GetId(), -200 * 1024 + 1);
}
