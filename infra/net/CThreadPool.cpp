/*
 * Runs a pool of worker threads that take event records and dispatch them by key to socket, timer
 * or message handling, while a daemon thread watches their progress. A worker looks in the event
 * queue first and then waits on the multiplexer; pushing to the queue wakes that wait, so one wait
 * covers both sources. A process-wide map, shared by the pools, tells which handler a thread runs.
 * Shutdown ends the workers before the daemon, and ReleaseClosedHandlers does its work only after
 * that.
 */
#include "infra/net/CThreadPool.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <vector>

#include "infra/base/CThread.h"
#include "infra/base/CustomAbort.h"
#include "infra/net/CMessage.h"
#include "infra/net/CNetHandler.h"
#include "infra/net/CNetSock.h"
#include "infra/net/CNetTimer.h"
#include "infra/net/EventBits.h"
#include "infra/net/NetLog.h"
#include "infra/net/SEvent.h"
#include "infra/net/SEventPool.h"
#include "infra/net/ThreadBlockCache.h"
#include "infra/tools/CDebugControl.h"
#include "infra/tools/DebugConsole.h"
#include "platform/Processors.h"
#include "platform/ShortTimeSlices.h"

namespace General {
namespace NetFramework {

namespace {

// Must stay well above one daemon round, which is about 5.2 s (200 ms of sleep plus
// kDaemonWaitMs): at these values some 11 heartbeats go untaken before the daemon reports a
// deadlock.
constexpr int kDaemonWatchdogMs = 60000;
constexpr int kConsoleAttempts = 5;
constexpr int kDaemonWaitMs = 5000;

// The processors the process may run on: more workers than those only take turns on them.
unsigned systemProcessorCount() {
    return platform::ProcessorsToRunOn();
}

std::atomic<CThreadPool::ProcessorCountSource> g_processorSource{&systemProcessorCount};

struct ThreadModuleMap {
    Infra::CMutex mutex;
    std::map<int, CNetHandler*> entries;
};

// Made on first use and never deleted, so a thread that still runs while the process exits finds
// the map and its mutex alive.
ThreadModuleMap& threadModules() {
    static ThreadModuleMap* map = new ThreadModuleMap();
    return *map;
}

}  // namespace

// A null source restores the system count, so the pointer that ProcessorCount calls is never null.
void CThreadPool::SetProcessorCountSource(ProcessorCountSource source) {
    g_processorSource = source ? source : &systemProcessorCount;
}

unsigned CThreadPool::ProcessorCount() {
    return g_processorSource.load()();
}

// Enters the calling thread with a null handler, meaning that it runs none. ThreadProc pairs this
// with LeaveThreadModule, so a worker that has ended drops out of the dumps.
void CThreadPool::EnterThreadModule() {
    ThreadModuleMap& map = threadModules();
    map.mutex.enter();
    map.entries[Infra::CThread::currentThreadId()] = nullptr;
    map.mutex.leave();
}

// The map keeps a bare pointer, which the dumps dereference under the mutex. The entry must
// therefore be replaced or set to null before the handler is destroyed.
void CThreadPool::SetThreadModule(CNetHandler* handler) {
    ThreadModuleMap& map = threadModules();
    map.mutex.enter();
    map.entries[Infra::CThread::currentThreadId()] = handler;
    map.mutex.leave();
}

void CThreadPool::LeaveThreadModule() {
    ThreadModuleMap& map = threadModules();
    map.mutex.enter();
    map.entries.erase(Infra::CThread::currentThreadId());
    map.mutex.leave();
}

std::vector<std::pair<int, int64_t>> CThreadPool::ThreadModules() {
    std::vector<std::pair<int, int64_t>> result;
    ThreadModuleMap& map = threadModules();
    map.mutex.enter();
    for (const auto& [thread, handler] : map.entries) {
        result.emplace_back(thread, handler ? handler->GetObjectId() : 0);
    }
    map.mutex.leave();
    return result;
}

// hasModule tells a thread without a handler from one whose handler has the id 0; ThreadModules
// gives 0 for both.
std::vector<CThreadPool::ThreadModuleInfo> CThreadPool::ThreadModuleInfos() {
    std::vector<ThreadModuleInfo> result;
    ThreadModuleMap& map = threadModules();
    map.mutex.enter();
    for (const auto& [thread, handler] : map.entries) {
        if (handler == nullptr) {
            result.push_back(ThreadModuleInfo{thread, false, 0, std::string()});
            continue;
        }
        result.push_back(ThreadModuleInfo{thread, true, handler->GetObjectId(), handler->ClassName()});
    }
    map.mutex.leave();
    return result;
}

Infra::CMutex& CThreadPool::ThreadModuleMutex() {
    return threadModules().mutex;
}

CThreadPool::CThreadPool(int poolNumber, int threadCount, int priority, int policy, int stackSize)
    : m_pool(poolNumber), m_idPool(poolNumber), m_objectMap(8), m_sockMap(8), m_multiplexer(poolNumber) {
    Version();
    // Idle workers wait for sockets; a record queued meanwhile wakes one of them. Set before the
    // daemon queues its first heartbeat.
    m_eventQueue.SetWakeup([](void* pool) { static_cast<CThreadPool*>(pool)->m_multiplexer.Wake(); }, this);
    if (threadCount == 0) {
        NET_LOG(2, "this:%p Invalid thread num 0, Please check it!\n", static_cast<void*>(this));
    }
    // Cleared again when the multiplexer or a worker fails to start. A daemon that fails is only
    // logged.
    m_started = true;
    if (m_multiplexer.Init() == -1) {
        NET_LOG(2, "this:%p socket mutiplexer init fail, Please check it!\n", static_cast<void*>(this));
        m_started = false;
    }
    char name[32];
    std::snprintf(name, sizeof(name), "NetFramework%d daemon", poolNumber);
    m_daemon = std::make_unique<Infra::CThreadLite>(
        Infra::CThreadLite::ThreadProc(this, &CThreadPool::DaemonThreadProc), name, priority, policy,
        stackSize);
    if (!m_daemon->createThread()) {
        NET_LOG(3, "this:%p daemon thread create failed\n", static_cast<void*>(this));
    }
    unsigned count = adjustThreadNumber(static_cast<unsigned>(threadCount));
    m_multiplexer.SetWorkers(static_cast<int>(count));
    // One token stands for the right to drain m_serialQueue. The single worker that takes it
    // handles the serial messages, so no two of them run at once in this pool.
    SEvent* serialToken = SEventPool::instance().Get();
    serialToken->key = kKeySerialToken;
    serialToken->next = nullptr;
    m_eventQueue.Push(serialToken);
    // No worker runs yet and the daemon does not use this flag, so it is written without m_mutex,
    // which serialDrain takes for it.
    m_serialIdle = false;
    std::snprintf(name, sizeof(name), "NetFramework%d", poolNumber);
    for (unsigned i = 0; i < count; ++i) {
        auto worker = std::make_unique<Infra::CThreadLite>(
            Infra::CThreadLite::ThreadProc(this, &CThreadPool::ThreadProc), name, priority, policy,
            stackSize);
        if (!worker->createThread()) {
            NET_LOG(2, "this:%p createThread failed, threadnum:%d, seq:%d\n", static_cast<void*>(this),
                    static_cast<int>(count), static_cast<int>(i));
            m_started = false;
            // The pool goes on with the workers that did start; a failed one is dropped here, so
            // WorkerCount leaves it out.
            continue;
        }
        m_workers.push_back(std::move(worker));
    }
}

CThreadPool::~CThreadPool() {
    Shutdown();
}

// m_daemon doubles as the mark of a pool not yet shut down: it is reset last, and a second call,
// such as the destructor's, returns at once.
void CThreadPool::Shutdown() {
    if (!m_daemon) {
        return;
    }
    // The main thread reads no more of this pool's connections; its workers take them again.
    m_multiplexer.StopIdleReader();
    // All workers are told to stop before the first one is waited for. One wake is enough to begin
    // with, because a leaving worker wakes the multiplexer again for the others.
    for (auto& worker : m_workers) {
        worker->cancelThread();
    }
    m_multiplexer.Wake();
    for (auto& worker : m_workers) {
        worker->destroyThread();
        worker.reset();
    }
    m_workers.clear();
    m_daemon->cancelThread();
    // The posts cut short the daemon's wait of up to 5 s, so that it sees the cancel soon.
    m_daemonSemaphore.post();
    m_daemonSemaphore.post();
    m_daemon->destroyThread();
    m_daemon.reset();
}

void CThreadPool::ReleaseClosedHandlers() {
    if (m_daemon) {
        return;  // workers still run: they take the messages themselves
    }
    std::vector<SEvent*> kept;
    // The queue is emptied completely before anything goes back; pushing a kept record inside this
    // loop would pop it again without end.
    while (SEvent* record = m_eventQueue.TryPop()) {
        if (record->key == kKeyMessage && record->messageType() == kMessageClose &&
            record->obj_id == record->receiverId()) {
            CMessage::handle_message(record);
            continue;
        }
        kept.push_back(record);
    }
    for (SEvent* record : kept) {
        m_eventQueue.Push(record);
    }
}

// Rounds the wanted count up to a multiple of the processors: with 4 processors, 3 becomes 4 and 5
// becomes 4 * ((5 + 3) / 4) = 8. With the top bit set the rest is taken as an exact count, so
// 0x80000003 gives 3. The result is at least 2 in either case.
unsigned CThreadPool::adjustThreadNumber(unsigned n, unsigned processors, const void* owner) {
    unsigned result = 0;
    if (n & 0x80000000u) {
        result = n & 0x7fffffffu;
    } else if (processors > 1) {
        result = n < processors ? processors : processors * ((n + processors - 1) / processors);
    } else {
        result = n;
    }
    if (result <= 1) {
        result = 2;
        NET_LOG(3, "this:%p  Too few threads to be created,It have been adjusted to: %u \n", owner, result);
    }
    return result;
}

unsigned CThreadPool::adjustThreadNumber(unsigned n) {
    return adjustThreadNumber(n, ProcessorCount(), this);
}

// The map's entry holds a reference to the owner, taken before the entry can be found and given
// back in RemoveObject.
void CThreadPool::AddObject(SNetHandlerRecord* record) {
    record->entry.owner->AddRef();
    record->entry.id = m_idPool.GetId();
    m_objectMap.Insert(record->entry.id, &record->entry);
}

// The entry leaves the map before its id returns to the allocator, or a new object could get an id
// that still leads to the old one. Release comes last because it may destroy the owner, and the
// record is not touched after it.
void CThreadPool::RemoveObject(SNetHandlerRecord* record) {
    m_objectMap.Remove(record->entry.id);
    m_idPool.PutId(record->entry.id);
    record->entry.owner->Release();
}

void CThreadPool::ThreadProc(Infra::CThreadLite* thread) {
    ThreadBlockCache::Create();
    // A socket event is handled in a short burst: on a busy machine the worker woken for it runs at
    // once.
    platform::AskForShortTimeSlices();
    EnterThreadModule();
    // The counter hands each worker a number of its own, starting at 0, whatever order the threads
    // come up in.
    m_multiplexer.JoinAsWorker(m_nextWorker.fetch_add(1));
    while (thread->looping()) {
        SEvent* record = m_eventQueue.TryPop();
        if (record == nullptr) {
            record = waitForWork();
        }
        // A wake without work, as Shutdown causes, leads back to the looping() test.
        if (record == nullptr) {
            continue;
        }
        // Counted before the dispatch and for heartbeats too, so an otherwise idle pool still
        // shows progress, while a pool whose workers are all stuck shows none.
        m_progress.increment();
        m_multiplexer.BeginWork();
        dispatch(thread, record);
        m_multiplexer.EndWork();
    }
    // Passes the wake on, so that another worker still waiting also notices that it was cancelled.
    m_multiplexer.Wake();
    LeaveThreadModule();
    ThreadBlockCache::Release();
}

// Ownership of the record goes to the branch that takes it, which hands it on or returns it to the
// pool; it must not be used here afterwards. The tests depend on their order: the reserved keys
// are negative and must lie between kKeyLastReserved and 0, since keys from 0 up are sockets and
// keys below kKeyLastReserved are timers.
void CThreadPool::dispatch(Infra::CThreadLite* thread, SEvent* record) {
    int64_t key = record->key;
    if (key == kKeyHeartbeat) {
        // A heartbeat has no work of its own: being taken has already raised m_progress.
        SEventPool::instance().Put(record);
        return;
    }
    if (key >= 0) {
        CNetSock::handle_netevent(record);
        thread->setTimeout(0);
        return;
    }
    if (key < kKeyLastReserved) {
        CNetTimer::Dispatch(record);
        thread->setTimeout(0);
        return;
    }
    if (key == kKeyMessage) {
        CMessage::handle_message(record);
        thread->setTimeout(0);
        return;
    }
    if (key == kKeySerialToken) {
        serialDrain(thread, record);
        return;
    }
    NET_LOG(1, "this:%p Exist unexpected event, Please check it, key : [%lld]!\n", static_cast<void*>(this),
            static_cast<long long>(key));
    SEventPool::instance().Put(record);
    custom_abort("unexpected event key", __PRETTY_FUNCTION__, __FILE__, __LINE__);
}

SEvent* CThreadPool::waitForWork() {
    // Every idle worker waits for the sockets of its own wait set, so a ready socket runs on the
    // worker the kernel wakes for it, with no hand-over. The queue is looked at once more after
    // counting this worker in: a record pushed before that would wake nobody.
    // A socket that is ready already goes to this worker, which runs now, rather than waking another.
    if (SEvent* ready = m_multiplexer.Wait(0)) {
        return ready;
    }
    m_multiplexer.BeginWait();
    m_eventQueue.BeginWaitElsewhere();
    SEvent* record = m_eventQueue.TryPop();
    if (record == nullptr) {
        record = m_multiplexer.Wait();
    }
    // Reached whether the record came from the queue or from the wait, so both counts taken above
    // are always given back.
    m_eventQueue.EndWaitElsewhere();
    m_multiplexer.EndWait();
    return record;
}

// Holds its worker until the serial queue is empty or the thread is told to stop; the other
// workers go on with the event queue meanwhile.
void CThreadPool::serialDrain(Infra::CThreadLite* thread, SEvent* token) {
    while (thread->looping()) {
        SEvent* record = m_serialQueue.TryPop();
        if (record == nullptr) {
            m_mutex.enter();
            m_serialIdle = true;
            m_mutex.leave();
            SEventPool::instance().Put(token);
            return;
        }
        if (record->key == kKeySerialMessage) {
            CMessage::handle_message(record);
            continue;
        }
        NET_LOG(1, "this:%p Exist unexpected event_serial, Please check it, key : [%lld]!\n",
                static_cast<void*>(this), static_cast<long long>(record->key));
        custom_abort("unexpected serial event key", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    }
    // Leaving: the token goes back so that the queue's destructor frees it.
    m_eventQueue.Push(token);
}

// Each round queues a heartbeat and compares m_progress with the round before. One free worker is
// enough to keep the count moving, so the watchdog reports only when no worker takes records any
// more, not when a single handler hangs.
void CThreadPool::DaemonThreadProc(Infra::CThreadLite* thread) {
    int lastProgress = m_progress.value();
    int consoleAttempts = 0;
    bool consoleDone = false;
    while (thread->looping()) {
        int progress = m_progress.value();
        if (progress != lastProgress) {
            // The limit is set anew only after progress; without any, the last one set keeps
            // running towards the report.
            thread->setTimeout(kDaemonWatchdogMs);
        }
        lastProgress = progress;
        SEvent* heartbeat = SEventPool::instance().Get();
        heartbeat->key = kKeyHeartbeat;
        heartbeat->next = nullptr;
        m_eventQueue.Push(heartbeat);
        if (!consoleDone) {
            // Rounds 1 to 4 may fail and be tried again; a failure in round 5 ends the attempts
            // for good.
            ++consoleAttempts;
            if (InitConsoleDebug()) {
                NET_LOG(3, "InitConsoleDebug ok! run happy.\n");
                consoleDone = true;
            } else if (consoleAttempts >= kConsoleAttempts) {
                NET_LOG(3, "InitConsoleDebug Failed! Will not to able use console commands.\n");
                consoleDone = true;
            } else {
                NET_LOG(3, "InitConsoleDebug Failed! try again.\n");
            }
        }
        if (thread->isTimeout()) {
            NET_LOG(2, "All NetFramework Thread deadlock !!!!!!\n");
            CDebugControl::DumpThreadModALL();
        }
        if (!thread->looping()) {
            break;
        }
        // This fixed pause spaces the rounds even when the semaphore has already been posted.
        Infra::CThread::sleep(200);
        // Page connections the main thread watches need no heartbeat: while it works, a worker
        // watches them (CMultiplexer::Wait).
        m_daemonSemaphore.pend(kDaemonWaitMs);
    }
}

}  // namespace NetFramework
}  // namespace General
