/*
 * Checks the lock, semaphore, descriptor and byte-buffer helpers, using a second thread where
 * ownership or blocking matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "media/core/utils/CByteBuffer.h"
#include "media/core/utils/CMutex.h"
#include "media/core/utils/CSemaphore.h"
#include "media/core/utils/SyncUtils.h"

TEST(FoundationMutexTest, OwnerReentersOthersWait) {
    Foundation::CMutex mutex;
    mutex.Lock();
    // Raises the depth to 2, so the other thread can enter only after two Unlocks.
    mutex.Lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        EXPECT_FALSE(mutex.Unlock());  // not the owner
        mutex.Lock();
        entered = true;
        mutex.Unlock();
    });
    // Gives the other thread time to reach its Lock; a slow start cannot make the next check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(entered.load());
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(entered.load());
    EXPECT_TRUE(mutex.Unlock());
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(FoundationSemaphoreTest, MaximumOfOne) {
    Foundation::CSemaphore semaphore;
    EXPECT_FALSE(semaphore.Wait(5));
    EXPECT_TRUE(semaphore.Post());
    EXPECT_FALSE(semaphore.Post());
    EXPECT_TRUE(semaphore.Wait(5));
    EXPECT_FALSE(semaphore.Wait(5));
    // The count remembers a post that comes before the Wait, so either order ends.
    std::thread poster([&] { semaphore.Post(); });
    semaphore.Wait();
    poster.join();
}

TEST(SyncUtilsTest, ExchangeAndClose) {
    int value = 3;
    EXPECT_EQ(AtomicExchange(&value, 9), 3);
    EXPECT_EQ(value, 9);
    // A duplicate, so closing it leaves descriptor 1 open.
    int descriptor = dup(1);
    ASSERT_GE(descriptor, 0);
    HandleClose(descriptor);
    EXPECT_EQ(descriptor, -1);
    // With -1 the call must return without closing anything.
    HandleClose(descriptor);
}

TEST(CByteBufferTest, ZeroFilled) {
    CByteBuffer buffer(64);
    ASSERT_EQ(buffer.Size(), 64u);
    for (size_t i = 0; i < buffer.Size(); ++i) {
        EXPECT_EQ(buffer.Data()[i], 0);
    }
    CByteBuffer empty(0);
    EXPECT_EQ(empty.Data(), nullptr);
}
