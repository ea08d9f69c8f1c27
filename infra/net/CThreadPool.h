#pragma once
// One reactor pool: worker threads that take records off the event queue, the daemon that watches
// them, the pool's id allocator, its object and socket maps and its multiplexer.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "infra/base/CAtomicCount.h"
#include "infra/base/CMutex.h"
#include "infra/base/CSemaphore.h"
#include "infra/base/CThreadLite.h"
#include "infra/net/BTree.h"
#include "infra/net/CEventQueue.h"
#include "infra/net/CIdPool.h"
#include "infra/net/CMultiplexer.h"

namespace General {
namespace NetFramework {

struct SEvent;
struct SNetHandlerRecord;
class CNetHandler;

class CThreadPool {
  public:
    // The processor count that sizes the pools; tests replace it.
    using ProcessorCountSource = unsigned (*)();
    static void SetProcessorCountSource(ProcessorCountSource source);
    static unsigned ProcessorCount();

    CThreadPool(int poolNumber, int threadCount, int priority, int policy, int stackSize);
    ~CThreadPool();
    CThreadPool(const CThreadPool&) = delete;
    CThreadPool& operator=(const CThreadPool&) = delete;

    bool IsStarted() const { return m_started; }
    // Ends the workers and the daemon; the destructor does it when nobody did before.
    void Shutdown();
    // After Shutdown: the close messages that no worker reached still release their handlers, so
    // that an object closed just before its pool ends is deleted instead of lost. Other records stay
    // for the queue's destructor.
    void ReleaseClosedHandlers();
    unsigned adjustThreadNumber(unsigned n);
    static unsigned adjustThreadNumber(unsigned n, unsigned processors, const void* owner);
    int WorkerCount() const { return static_cast<int>(m_workers.size()); }

    void ThreadProc(Infra::CThreadLite* thread);
    void DaemonThreadProc(Infra::CThreadLite* thread);

    void AddObject(SNetHandlerRecord* record);
    void RemoveObject(SNetHandlerRecord* record);

    int GetPoolNumber() const { return m_pool; }
    BTree& GetObjectMap() { return m_objectMap; }
    BTree& GetSockMap() { return m_sockMap; }
    CIdPool& GetIdPool() { return m_idPool; }
    CMultiplexer& GetMultiplexer() { return m_multiplexer; }
    CEventQueue& GetEventQueue() { return m_eventQueue; }

    // The thread-module map: which handler each reactor thread runs now.
    static void EnterThreadModule();
    static void SetThreadModule(CNetHandler* handler);
    static void LeaveThreadModule();
    // Thread id and the handler id it runs (0 for none), for the dumps.
    static std::vector<std::pair<int, int64_t>> ThreadModules();
    struct ThreadModuleInfo {
        int thread;
        bool hasModule;
        int64_t objectId;
        std::string className;
    };
    // The same with the class name of each handler, read while the map still holds it.
    static std::vector<ThreadModuleInfo> ThreadModuleInfos();
    // The map's mutex; it also guards the descriptor list of the socket flow dump.
    static Infra::CMutex& ThreadModuleMutex();

    // Dumps of the debug console (defined with it, in infra/tools/CThreadPoolDump.cpp).
    void DumpSockEventALL();
    void DumpSockEventArray(const int* fds, int count);
    void DumpSockEventByFD(int fd);
    void DumpNethandlerEventALL();
    void DumpNethandlerEventByID(int64_t objectId);
    static void DumpEventConnInfo(int fd);

  private:
    void serialDrain(Infra::CThreadLite* thread, SEvent* token);
    void dispatch(Infra::CThreadLite* thread, SEvent* record);
    // An idle worker's wait: a queued record, or a ready socket; null when woken for neither.
    SEvent* waitForWork();

    int m_pool;
    std::vector<std::unique_ptr<Infra::CThreadLite>> m_workers;
    std::unique_ptr<Infra::CThreadLite> m_daemon;
    Infra::CAtomicCount m_progress;
    std::atomic<int> m_nextWorker{0};  // the wait set each starting worker takes
    Infra::CSemaphore m_daemonSemaphore{0};
    Infra::CMutex m_mutex;
    bool m_serialIdle = false;
    bool m_started = false;
    CIdPool m_idPool;
    BTree m_objectMap;
    BTree m_sockMap;
    CMultiplexer m_multiplexer;
    CEventQueue m_eventQueue;
    CEventQueue m_serialQueue;
};

}  // namespace NetFramework
}  // namespace General
