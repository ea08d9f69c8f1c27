/*
 * Exercises the worker pool and its reference-counted owner: how many workers start, which ids
 * handlers get and what the pool's end releases. The pool is process-wide, so a test must balance
 * its creates and destroys or the next one starts from a wrong count. Handlers need an existing
 * pool when constructed. Their close normally runs on a worker, so a test waits for its flag
 * before deleting them.
 */
#include <atomic>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "infra/base/PrintLog.h"
#include "infra/net/CNetHandler.h"
#include "infra/net/CNetThread.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/EventBits.h"
#include "infra/tools/CFileThread.h"

using namespace General::NetFramework;

namespace {

// At namespace scope because the count source is a plain function pointer, which can't carry a
// captured value.
unsigned g_processors = 1;
unsigned injectedProcessors() {
    return g_processors;
}

class ProcessorCount {
  public:
    explicit ProcessorCount(unsigned count) {
        g_processors = count;
        CThreadPool::SetProcessorCountSource(&injectedProcessors);
    }
    // Clears the source at scope end, so a failed ASSERT, which returns early, can't leak the
    // injected count into later tests.
    ~ProcessorCount() { CThreadPool::SetProcessorCountSource(nullptr); }
};

class PlainHandler : public CNetHandler {
  public:
    int handle_close(CNetHandler*) override {
        m_closed = true;
        return 0;
    }
    // Atomic because a worker sets it while the test thread polls it.
    std::atomic<bool> m_closed{false};
};

}  // namespace

TEST(CThreadPoolTest, AdjustThreadNumberByProcessorCount) {
    General::Infra::setPrintLogLevel(0);
    struct Case {
        unsigned processors;
        unsigned requested;
        unsigned expected;
    };
    // A request is rounded up to a multiple of the processors and raised to at least 2: 4 on 3
    // gives 6, 9 on 8 gives 16, 1 on 1 gives 2. With the top bit set the remaining bits are taken
    // unrounded, so 0x80000003 on 8 stays 3.
    const Case cases[] = {
        {1, 4, 4},           {2, 4, 4},           {3, 4, 6},
        {8, 4, 8},           {4, 4, 4},           {5, 4, 5},  // the web service's four
        {3, 7, 9},           {2, 5, 6},           {8, 9, 16},
        {1, 1, 2},           {1, 0, 2},                                 // multiples and the floor of 2
        {8, 0x80000003u, 3}, {3, 0x80000001u, 2}, {8, 0x80000000u, 2},  // top bit: exactly n, at least 2
    };
    for (const Case& c : cases) {
        ProcessorCount count(c.processors);
        EXPECT_EQ(CThreadPool::adjustThreadNumber(c.requested, CThreadPool::ProcessorCount(), nullptr),
                  c.expected)
            << c.requested << " on " << c.processors;
    }
}

TEST(CThreadPoolTest, PoolStartsTheAdjustedNumberOfWorkers) {
    General::Infra::setPrintLogLevel(2);
    ProcessorCount count(3);
    ASSERT_EQ(CNetThread::CreateThreadPool(4, false), 0);
    CThreadPool* pool = CNetThread::GetPool(0);
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(pool->IsStarted());
    EXPECT_EQ(pool->WorkerCount(), 6);
    EXPECT_EQ(CNetThread::DestroyThreadPool(), 0);
}

TEST(CThreadPoolTest, HandlersOfAFreshPoolGetTheFirstIdsOfPoolZero) {
    General::Infra::setPrintLogLevel(2);
    ASSERT_EQ(CNetThread::CreateThreadPool(4, false), 0);
    auto* first = new PlainHandler();
    auto* second = new PlainHandler();
    // Ids step down by 1024 from one handler to the next: -102400 - 1024 = -103424.
    EXPECT_EQ(first->GetObjectId(), -102400);
    EXPECT_EQ(second->GetObjectId(), -103424);
    EXPECT_EQ(first->GetID(), -102400);
    EXPECT_EQ(poolOfId(second->GetObjectId()), 0);
    first->Close();
    second->Close();
    ASSERT_TRUE(NetTest::waitFor([&] { return first->m_closed && second->m_closed; }));
    delete first;
    delete second;
    EXPECT_EQ(CNetThread::DestroyThreadPool(), 0);
}

// A handler closed as its pool ends (its close message queued after the workers stopped, as on a
// busy machine when a test or the web service closes a client just before destroying the pool) is
// still released by the pool's end instead of being lost with the queue.
TEST(CThreadPoolTest, AHandlerWhoseCloseNoWorkerReachedIsReleasedWhenThePoolEnds) {
    General::Infra::setPrintLogLevel(2);
    ASSERT_EQ(CNetThread::CreateThreadPool(2, false), 0);
    auto* handler = new PlainHandler();
    // Stops the workers but keeps the pool object, so the close below can still be queued with
    // nobody to run it.
    CNetThread::GetPool(0)->Shutdown();
    handler->Close();
    EXPECT_FALSE(handler->m_closed) << "no worker left to take the close";
    EXPECT_EQ(CNetThread::DestroyThreadPool(), 0);
    EXPECT_TRUE(handler->m_closed);
    // handle_close only sets the flag, so the handler is still the test's to delete.
    delete handler;
}

TEST(CNetThreadTest, ReferenceCountedCreateAndDestroy) {
    General::Infra::setPrintLogLevel(0);
    ASSERT_EQ(CNetThread::CreateThreadPool(4, false), 0);
    // The first create brings the count to 2 and a further one adds 1. The last destroy takes it
    // from 2 straight to 0.
    EXPECT_EQ(CNetThread::RefCount(), 2);
    ASSERT_EQ(CNetThread::CreateThreadPool(4, false), 0);
    EXPECT_EQ(CNetThread::RefCount(), 3);
    EXPECT_EQ(CNetThread::DestroyThreadPool(), 0);
    EXPECT_EQ(CNetThread::RefCount(), 2);
    EXPECT_NE(CNetThread::GetPool(0), nullptr);
    EXPECT_EQ(CNetThread::State(), 1);
    EXPECT_EQ(CNetThread::DestroyThreadPool(), 0);
    EXPECT_EQ(CNetThread::GetPool(0), nullptr);
    EXPECT_EQ(CNetThread::State(), -1);
    EXPECT_EQ(CNetThread::RefCount(), 0);
    // After a full tear-down everything comes up again.
    ASSERT_EQ(CNetThread::CreateThreadPool(4, false), 0);
    EXPECT_NE(CNetThread::GetPool(0), nullptr);
    EXPECT_EQ(CNetThread::DestroyThreadPool(), 0);
}

TEST(CNetThreadTest, DestroyWithoutPoolFailsAndLeavesTheCountBalanced) {
    General::Infra::setPrintLogLevel(0);
    // The failed destroy must leave the count at 0, or the single create and destroy below would
    // not end with the pool gone.
    EXPECT_EQ(CNetThread::DestroyThreadPool(), -1);
    EXPECT_EQ(CNetThread::RefCount(), 0);
    ASSERT_EQ(CNetThread::CreateThreadPool(4, false), 0);
    EXPECT_EQ(CNetThread::DestroyThreadPool(), 0);
    EXPECT_EQ(CNetThread::GetPool(0), nullptr);
}

TEST(CNetThreadTest, FileThreadsStartWithThePoolWhenAskedAndEndWithIt) {
    General::Infra::setPrintLogLevel(0);
    ASSERT_EQ(CNetThread::CreateThreadPool(4, true), 0);
    EXPECT_TRUE(CFileThread::Running());
    EXPECT_EQ(CFileThread::ThreadCount(), static_cast<int>(2 * CNetThread::ProcessorCount()));
    ASSERT_EQ(CNetThread::CreateThreadPool(4, true), 0);
    EXPECT_EQ(CFileThread::ThreadCount(), static_cast<int>(2 * CNetThread::ProcessorCount()))
        << "started once";
    EXPECT_EQ(CNetThread::DestroyThreadPool(), 0);
    // One of two users is gone, so the file threads must survive until the second destroy.
    EXPECT_TRUE(CFileThread::Running());
    EXPECT_EQ(CNetThread::DestroyThreadPool(), 0);
    EXPECT_FALSE(CFileThread::Running());
    EXPECT_EQ(CNetThread::GetPool(0), nullptr);
    EXPECT_EQ(CNetThread::State(), -1);
}

TEST(CNetHandlerDeathTest, HandlerBeforeAnyPoolIsFatal) {
    // The threadsafe style executes the test binary anew for the child, so threads and pool state
    // from earlier tests can't affect the result.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH({ PlainHandler handler; }, "Internal Program Error");
}
