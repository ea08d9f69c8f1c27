/*
 * Tests BTree with pooled event records as values: against an ordered map under random changes,
 * for the lock that a successful Find leaves held, and for the rounding of an odd order. A test
 * that removes a record hands it back to the pool itself.
 */
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "infra/net/BTree.h"
#include "infra/net/SEvent.h"
#include "infra/net/SEventPool.h"

using namespace General::NetFramework;

namespace {

// Socket-keyed records come from the event pool, as the reactor's do.
SEvent* socketRecord(int64_t key) {
    SEvent* record = SEventPool::instance().Get();
    record->key = key;
    return record;
}

}  // namespace

TEST(BTreeTest, AgreesWithAnOrderedMapThroughRandomInsertsAndRemovals) {
    BTree tree(8);
    std::map<int64_t, SEvent*> model;
    // The fixed seed repeats the same steps on each run with the same standard library, so a
    // failing step can be reproduced.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int64_t> keys(0, 3000);
    for (int step = 0; step < 20000; ++step) {
        int64_t key = keys(random);
        // About two steps in three insert and the rest remove, so the tree grows while removals
        // meet both present and absent keys.
        if (random() % 3 != 0) {
            // A key already present is skipped before a record is taken, so the tree never gets a
            // duplicate here and no record is left over.
            if (model.count(key) == 0) {
                SEvent* record = socketRecord(key);
                model[key] = record;
                tree.Insert(key, record);
            }
        } else {
            void* removed = tree.Remove(key);
            auto it = model.find(key);
            if (it == model.end()) {
                EXPECT_EQ(removed, nullptr);
            } else {
                EXPECT_EQ(removed, it->second);
                SEventPool::instance().Put(it->second);
                model.erase(it);
            }
        }
        // Checks at step 0, 997, 1994 and so on up to 19940, which narrows a break down to the
        // steps since the last check.
        if (step % 997 == 0) {
            ASSERT_TRUE(tree.checkInvariants()) << "step " << step;
        }
    }
    ASSERT_TRUE(tree.checkInvariants());
    EXPECT_EQ(tree.size(), static_cast<int>(model.size()));
    std::vector<int64_t> walked;
    tree.Walk([&](int64_t key, void*) {
        walked.push_back(key);
        return true;
    });
    std::vector<int64_t> expected;
    for (const auto& [key, record] : model) {
        expected.push_back(key);
    }
    EXPECT_EQ(walked, expected);
    // What stays in the tree is freed with it.
}

TEST(BTreeTest, FindHoldsTheSocketRecordAndMissesLockNothing) {
    BTree tree(8);
    SEvent* record = socketRecord(7);
    tree.Insert(7, record);
    EXPECT_EQ(tree.Find(8), nullptr);
    auto* found = static_cast<SEvent*>(tree.Find(7));
    ASSERT_EQ(found, record);
    // Held by this thread (re-enterable); another thread cannot take it.
    bool takenElsewhere = true;
    std::thread other([&] {
        takenElsewhere = record->lock.tryEnter();
        // If the lock is wrongly obtained, it is given back, so that a finished thread does not
        // remain its owner.
        if (takenElsewhere) {
            record->lock.leave();
        }
    });
    // The join makes the other thread's write visible, so takenElsewhere can be a plain bool.
    other.join();
    EXPECT_FALSE(takenElsewhere);
    // Ends the hold that Find took, before the tree goes away with its record.
    record->lock.leave();
}

TEST(BTreeTest, OddOrderBehavesAsTheNextEvenOrder) {
    BTree tree(7);
    EXPECT_EQ(tree.order(), 8);
    for (int64_t key = 0; key < 500; ++key) {
        tree.Insert(key, socketRecord(key));
    }
    EXPECT_TRUE(tree.checkInvariants());
    // Takes out the even keys 0 to 498, 250 of the 500, and leaves the 250 odd ones.
    for (int64_t key = 0; key < 500; key += 2) {
        SEventPool::instance().Put(static_cast<SEvent*>(tree.Remove(key)));
    }
    EXPECT_TRUE(tree.checkInvariants());
    EXPECT_EQ(tree.size(), 250);
}
