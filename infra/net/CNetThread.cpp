/*
 * Starts and stops the shared network library and hands event records to its thread pools.
 * CreateThreadPool and DestroyThreadPool hold creationLock around check_on_init and
 * check_on_destroy, which build and tear down the whole set. Set-up takes one reference for the
 * library itself and each successful create adds another, so the pool goes when a destroy brings
 * the count back to 1. Posting uses a separate lock per pool slot, so it does not wait for a
 * set-up in progress.
 */
#include "infra/net/CNetThread.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>

#include "infra/base/CMutex.h"
#include "infra/net/CEventQueue.h"
#include "infra/net/CGetHostByName.h"
#include "infra/net/CNetSock.h"
#include "infra/net/CNetTimer.h"
#include "infra/net/CSockTimer.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/MinHeap.h"
#include "infra/net/NetLog.h"
#include "infra/net/SEvent.h"
#include "infra/net/SEventPool.h"
#include "infra/net/ThreadBlockCache.h"
#include "infra/tools/CFileThread.h"
#include "infra/tools/CMediaStreamReceiver.h"
#include "infra/tools/CSslDgram.h"

namespace General {
namespace NetFramework {

namespace {

struct PoolThreadAttributes {
    int priority = 64;
    int policy = 0;
    int stackSize = 0;
};

struct LibraryState {
    // Atomic so that GetPool can read a slot without a lock; the code here fills slot 0 only.
    std::atomic<CThreadPool*> pools[CNetThread::kMaxPools] = {};
    // PostToPool holds the slot's lock across load and push, and check_on_destroy holds it while
    // clearing the slot.
    Infra::CMutex postLocks[CNetThread::kMaxPools];
    // -1 is not set up and 1 is running; 0 is passed through only during teardown.
    int state = -1;
    // Goes 0, 2, 3 over two creates, because the first one also counts the library's own
    // reference.
    int refCount = 0;
    Infra::CMutex creationLock;
    PoolThreadAttributes poolAttributes;
    PoolThreadAttributes receiverAttributes;
    unsigned processors = 1;
    bool fileThreadsStarted = false;
};

LibraryState& library() {
    // Allocated once and not deleted, so threads still running at process exit do not meet
    // destroyed locks.
    static LibraryState* state = new LibraryState();
    return *state;
}

// The flag is false while CNetTimer::Init has not been reached, so there is no timer thread to
// stop yet.
void stopTimersAndSockets(bool timerThreadToo) {
    CSockTimer::Stop();
    CNetSock::ClearEnvironment();
    if (timerThreadToo) {
        CNetTimer::Stop();
    }
}

}  // namespace

// An index outside 0 to 63 gives nullptr, and so does an empty slot. The pointer does not keep the
// pool alive.
CThreadPool* CNetThread::GetPool(int pool) {
    if (pool < 0 || pool >= kMaxPools) {
        return nullptr;
    }
    return library().pools[pool].load(std::memory_order_acquire);
}

// Unlike GetPool, an index out of range falls back to pool 0, so -1 and 64 both land there. The
// result is 0 whether the chain was queued or dropped, and the caller must not touch the records
// afterwards.
int CNetThread::PostToPool(int pool, SEvent* record) {
    if (record == nullptr) {
        return 0;
    }
    LibraryState& lib = library();
    if (pool < 0 || pool >= kMaxPools) {
        pool = 0;
    }
    // Load and push share one lock hold; otherwise check_on_destroy could delete the pool between
    // them.
    lib.postLocks[pool].enter();
    CThreadPool* target = lib.pools[pool].load(std::memory_order_acquire);
    if (target != nullptr) {
        target->GetEventQueue().Push(record);
        lib.postLocks[pool].leave();
        return 0;
    }
    lib.postLocks[pool].leave();
    while (record != nullptr) {
        // The link is read first, because a record given back to SEventPool may be reused at once
        // by another thread.
        SEvent* next = record->next;
        record->next = nullptr;
        // Socket registrations belong to their pool's map and are not freed here.
        if (record->key < 0) {
            SEventPool::instance().Put(record);
        }
        record = next;
    }
    return 0;
}

// Returns the reference count or -1 and takes no lock itself: CreateThreadPool already holds
// creationLock. When the library is running, the first block is skipped and only the file threads
// may still be started.
int CNetThread::check_on_init(int threadCount, bool withFileThreads) {
    LibraryState& lib = library();
    if (lib.state == -1) {
        for (auto& pool : lib.pools) {
            pool.store(nullptr);
        }
        ThreadBlockCache::Reset();
        lib.processors = CThreadPool::ProcessorCount();
        if (CNetSock::InitEnvironment() != 0) {
            NET_LOG(2, "CNetThread::check_on_init, CNetSock init environment failed!\n");
            stopTimersAndSockets(false);
            return -1;
        }
        if (CNetTimer::Init(&MinHeap::instance()) != 0) {
            NET_LOG(2, "CNetThread::check_on_init, CNetTimer init failed!\n");
            stopTimersAndSockets(true);
            return -1;
        }
        auto* pool = new CThreadPool(0, threadCount, lib.poolAttributes.priority, lib.poolAttributes.policy,
                                     lib.poolAttributes.stackSize);
        // Published before the start is checked, so pool threads that already run can find it. A
        // failed start therefore has to clear the slot before the delete.
        lib.pools[0].store(pool, std::memory_order_release);
        if (!pool->IsStarted()) {
            NET_LOG(2, "CNetThread::check_on_init, create thread %p failed!\n", static_cast<void*>(pool));
            stopTimersAndSockets(true);
            lib.pools[0].store(nullptr);
            delete pool;
            return -1;
        }
        ++lib.refCount;
        lib.state = 1;
        CMediaStreamReceiver::CreateReceivers(lib.processors);
        OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
        CSslDgram::Init();
    }
    if (lib.fileThreadsStarted || !withFileThreads) {
        return lib.refCount;
    }
    if (CFileThread::CreateFileThread(lib.processors) == 0) {
        lib.fileThreadsStarted = true;
        return lib.refCount;
    }
    // With a count of 1 this call built the pool and no create has succeeded yet. A higher count
    // means others use it, so only the file thread request fails and the pool stays.
    if (lib.state == 1 && lib.refCount == 1) {
        // Undo the whole set-up, so that a later create starts again from the beginning.
        check_on_destroy();
    }
    return -1;
}

int CNetThread::CreateThreadPool(int threadCount, bool withFileThreads) {
    LibraryState& lib = library();
    lib.creationLock.enter();
    if (check_on_init(threadCount, withFileThreads) == -1) {
        lib.creationLock.leave();
        return -1;
    }
    ++lib.refCount;
    // Thread attributes count for one successful creation; the next one starts from the defaults.
    lib.poolAttributes = PoolThreadAttributes();
    NET_LOG(4, "Create NetFramework thread pool success!\n");
    CGetHostByName::instance();
    lib.creationLock.leave();
    return 0;
}

// Does nothing and returns 0 unless only the library's own reference is left. The receivers and
// both timers stop before the pool, so they no longer feed it while it shuts down.
int CNetThread::check_on_destroy() {
    LibraryState& lib = library();
    if (lib.state != 1 || lib.refCount != 1) {
        return 0;
    }
    CMediaStreamReceiver::DestroyReceivers();
    CNetTimer::Stop();
    CSockTimer::Stop();
    CThreadPool* pool = lib.pools[0].load();
    // The threads end first; then the entry is cleared under the posting lock, so that a record
    // posted from now on finds no pool and is freed instead of reaching a queue being destroyed.
    pool->Shutdown();
    pool->ReleaseClosedHandlers();
    lib.postLocks[0].enter();
    lib.pools[0].store(nullptr, std::memory_order_release);
    lib.postLocks[0].leave();
    delete pool;
    lib.state = 0;
    lib.refCount = 0;
    if (lib.fileThreadsStarted) {
        CFileThread::Destroy();
        lib.fileThreadsStarted = false;
    }
    ThreadBlockCache::Reset();
    // The TLS library of this generation cleans itself up at process exit; only the calling
    // thread's error state is dropped here.
    ERR_clear_error();
    CNetSock::ClearEnvironment();
    lib.state = -1;
    NET_LOG(4, "check_on_destroy, deleted thread pool\n");
    return 0;
}

int CNetThread::DestroyThreadPool() {
    LibraryState& lib = library();
    lib.creationLock.enter();
    --lib.refCount;
    int result = 0;
    // After two creates the count is 3: the first destroy leaves 2 and keeps the pool, the second
    // leaves 1 and tears it down.
    if (lib.refCount <= 1) {
        if (lib.pools[0].load() == nullptr) {
            NET_LOG(2, "The private pool %d not exist! Can't close it!\n", 0);
            // A destroy without a pool takes no reference away: the count stays balanced for the
            // next create and destroy.
            ++lib.refCount;
            result = -1;
        } else {
            result = check_on_destroy();
        }
    }
    int refCount = lib.refCount;
    lib.creationLock.leave();
    CGetHostByName::destroy();
    NET_LOG(4, "Destroy NetFramework thread pool! ret:%d, ref:%d\n", result, refCount);
    return result;
}

void CNetThread::DumpSockEvent(int fd) {
    CThreadPool* pool = GetPool(0);
    if (pool == nullptr) {
        return;
    }
    // Zero or a negative descriptor selects the dump of all sockets.
    if (fd > 0) {
        pool->DumpSockEventByFD(fd);
        return;
    }
    pool->DumpSockEventALL();
}

void CNetThread::DumpSockEventArray(const std::vector<int>& fds) {
    CThreadPool* pool = GetPool(0);
    if (pool == nullptr) {
        return;
    }
    pool->DumpSockEventArray(fds.data(), static_cast<int>(fds.size()));
}

void CNetThread::DumpNethandlerEvent(long long objectId) {
    CThreadPool* pool = GetPool(0);
    if (pool == nullptr) {
        return;
    }
    if (objectId != 0) {
        pool->DumpNethandlerEventByID(objectId);
        return;
    }
    pool->DumpNethandlerEventALL();
}

// Includes the library's own reference, so one create reads as 2.
int CNetThread::RefCount() {
    LibraryState& lib = library();
    lib.creationLock.enter();
    int count = lib.refCount;
    lib.creationLock.leave();
    return count;
}

int CNetThread::State() {
    LibraryState& lib = library();
    lib.creationLock.enter();
    int state = lib.state;
    lib.creationLock.leave();
    return state;
}

unsigned CNetThread::ProcessorCount() {
    LibraryState& lib = library();
    lib.creationLock.enter();
    unsigned count = lib.processors;
    lib.creationLock.leave();
    return count;
}

}  // namespace NetFramework
}  // namespace General
