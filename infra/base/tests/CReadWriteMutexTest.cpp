/*
 * Checks that readers share the lock, that a writer waits for the last of them, and that leave
 * reports a call without a lock.
 */
#include "infra/base/CReadWriteMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "infra/base/CThread.h"

using General::Infra::CReadWriteMutex;
using General::Infra::CThread;

TEST(CReadWriteMutexTest, WriterEntersOnlyAfterTheLastReaderLeaves) {
    CReadWriteMutex mutex;
    std::atomic<int> readersIn{0};
    // One flag per reader lets the test release them one at a time, in a known order.
    std::atomic<bool> releaseReaders[3] = {false, false, false};
    std::atomic<bool> writerIn{false};
    std::thread readers[3];
    for (int i = 0; i < 3; ++i) {
        readers[i] = std::thread([&, i] {
            mutex.enterReading();
            ++readersIn;
            while (!releaseReaders[i]) {
                CThread::sleep(1);
            }
            EXPECT_TRUE(mutex.leave());
        });
    }
    // The writer starts only when all three readers are inside together, which also proves that
    // reading is shared.
    while (readersIn < 3) {
        CThread::sleep(1);
    }
    std::thread writer([&] {
        mutex.enterWriting();
        writerIn = true;
        EXPECT_TRUE(mutex.leave());
    });
    for (int i = 0; i < 2; ++i) {
        releaseReaders[i] = true;
        readers[i].join();
        // The pause gives a writer let in too early time to set its flag.
        CThread::sleep(5);
        EXPECT_FALSE(writerIn.load());
    }
    releaseReaders[2] = true;
    readers[2].join();
    writer.join();
    EXPECT_TRUE(writerIn.load());
}

TEST(CReadWriteMutexTest, LeaveWithoutLockFails) {
    CReadWriteMutex mutex;
    EXPECT_FALSE(mutex.leave());
    mutex.enterWriting();
    EXPECT_TRUE(mutex.leave());
    EXPECT_FALSE(mutex.leave());
}
