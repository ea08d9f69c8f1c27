#pragma once
// The wait of one pool over every registered socket. The interface is that of three descriptor
// sets of up to 4096 entries each; underneath it is epoll with one-shot registrations: a socket
// reported ready is disarmed by the kernel and armed again when its handler is done, so neither a
// registration nor a re-arm has to wake a waiting thread.
//
// Each worker waits on a wait set of its own, and a socket is watched in one of them, the least
// loaded when it is registered: workers re-arming and taking sockets never meet in one kernel
// set. A worker that is about to wait takes a ready socket from the set of a worker that has been
// busy for a while, and waits no longer than that while any worker is busy, so one long handler
// holds its sockets up for a few milliseconds at most.
//
// A page connection may instead be watched by the main thread, while that thread waits for its
// next message and has waited so lately (PreferIdleReader): its wait set holds the connections
// beside the queue's wake-up, and the main thread reads the ready ones itself, so a page's call
// wakes the thread that answers it and no other. While the main thread works, workers take from
// that set as from a busy worker's: leaving its wait, the main thread wakes a waiting worker unless
// one watches the set already, and that worker looks at the set every kBusyMs until the main thread
// waits again. A connection that has bytes to write waits in a worker's set.
//
// A descriptor's sets change only under its registration record's lock, which every caller holds
// (registering, removing, dispatching and reporting all lock the record), so a descriptor's entry
// needs no lock of the multiplexer's own.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/MainThreadIdleWait.h"

namespace General {
namespace NetFramework {

struct SEvent;

class CMultiplexer {
  public:
    static constexpr int kMaxSetSize = 4096;
    static constexpr int kMaxWaitSets = 64;
    // How long a worker may be busy before idle ones take the sockets of its wait set.
    static constexpr int kBusyMs = 2;

    explicit CMultiplexer(int poolNumber);
    ~CMultiplexer();
    CMultiplexer(const CMultiplexer&) = delete;
    CMultiplexer& operator=(const CMultiplexer&) = delete;

    // Makes the first wait set; -1 when the system refuses.
    int Init();
    // One wait set for each of `workers` workers (at most kMaxWaitSets), made before they start.
    int SetWorkers(int workers);
    // The calling worker waits on wait set `index` (modulo their number) from now on; any other
    // thread waits on the first.
    void JoinAsWorker(int index);
    // Bracket a worker's dispatch: while it runs, others may take what its wait set reports.
    void BeginWork();
    void EndWork();
    // Bracket a wait that may block: a Wake within reaches this thread.
    void BeginWait();
    void EndWait();

    void Add(SEvent* record);
    void Modify(SEvent* record);
    void Remove(SEvent* record);
    // A record removed while its handler ran: its descriptor is closed by its owner, which takes it
    // out of epoll, or registered again, which arms it anew. Forgotten here without a call to the
    // kernel, so the next socket of that number is added rather than modified.
    void Forget(SEvent* record);
    // Ends the wait of one waiting thread (of the next one to wait, when none waits now).
    void Wake();
    // Waits for one ready socket and hands it back for the calling worker to run; null when the
    // wait ended for a wake-up, found nothing wanted or, with a time limit, timed out.
    SEvent* Wait(int timeoutMs = -1);

    // The descriptor is a page connection: the main thread may watch it (from its next arming
    // on). The first call opens the main thread's wait set and installs its idle wait.
    void PreferIdleReader(int fd);
    // The descriptor is no page connection (yet): a new registration starts so, since its number
    // may have been a page connection's that ended before it was registered.
    void ClearIdleReader(int fd);
    // Takes the main thread's idle wait away again; returns once the main thread is out of it.
    void StopIdleReader();
    // Whether the main thread watches page connections now.
    bool IdleReaderLive() const;
    // Whether its wait set is open (connections may wait there).
    bool IdleReaderOpen() const { return m_idleOpen.load(std::memory_order_relaxed); }

    // For tests: how many descriptors the read, write and exception sets hold now.
    int setCount(int which);
    bool inSets(int fd);

  private:
    enum SetBit : short { kReadSet = 1, kWriteSet = 2, kExceptSet = 4 };

    // What the multiplexer keeps of one descriptor, changed under its record's lock.
    struct Entry {
        std::atomic<short> sets{0};  // the sets it is in (atomic for the tests' look from outside)
        bool registered = false;     // registered with epoll (armed, or disarmed by a report)
        int home = 0;                // the wait set that watches it, while registered
        std::atomic<bool> idleReader{false};  // a page connection the main thread may watch
    };
    // Entries by descriptor, in pages made at first use and kept: a reader never meets a move.
    class EntryTable {
      public:
        EntryTable();
        ~EntryTable();
        Entry* find(int fd) const;  // null when its page was never made
        Entry* at(int fd);          // makes the page when needed; null beyond the table

      private:
        static constexpr int kPageBits = 10;
        static constexpr int kPages = 1 << 11;  // descriptors below 2 Mi
        std::array<std::atomic<Entry*>, kPages> m_pages;
        std::mutex m_grow;
    };
    struct WaitSet {
        int epoll = -1;
        int wakeFd = -1;                      // an event counter, edge-triggered
        std::atomic<bool> waiting{false};     // its worker may block now: a Wake goes here
        std::atomic<int> sockets{0};          // descriptors it watches
        std::atomic<int64_t> busySince{0};    // when its worker's dispatch began; 0 while idle
    };

    // The main thread's side: its wait on the idle set, and the handlers of what it found.
    class IdleReader final : public platform::IMainThreadIdleWait {
      public:
        explicit IdleReader(CMultiplexer& owner) : m_owner(owner) {}
        bool Wait(int wakeFd, int timeoutMs) override;
        void Serve() override;
        void Interrupt() override;

      private:
        CMultiplexer& m_owner;
        std::vector<SEvent*> m_found;  // the main thread's only, as is the next:
        bool m_watchNext = false;      // it served connections: watch before the next wait
        int m_lostWatches = 0;         // watches in a row that lost the processor
    };
    static constexpr int kIdleSet = kMaxWaitSets;  // the main thread's wait set, after the workers'
    static constexpr int kIdleBatch = 32;          // ready connections the main thread takes per wait
    static constexpr int64_t kIdleLiveNs = 50'000'000;  // how lately it must have waited
    static constexpr std::chrono::microseconds kIdleWatch{50};
    static constexpr int kLostWatchesWhenBusy = 2;

    int openWaitSet(WaitSet& set);
    // The record of a descriptor reported ready, marked for what was reported; null when none or
    // nothing of it was wanted.
    SEvent* takeReady(int fd, uint32_t events);
    // One ready connection from the main thread's set while it works; a wake-up taken there is
    // given back, so that the main thread still sees one.
    SEvent* takeFromIdleSet();
    WaitSet& ownSet();
    int leastLoadedSet() const;
    void addNoLock(int fd, unsigned mask);
    void removeNoLock(int fd);
    // Arms the descriptor for the sets it is in now; disarmed when it is in none.
    void armNoLock(int fd);
    void unregisterNoLock(int fd);
    // Marks a record ready for what was reported and wanted; false when nothing of it was wanted.
    bool Report(SEvent* record, int fd, uint32_t revents);
    // One ready socket from the set of a worker busy for kBusyMs, or null; `othersBusy` tells
    // whether any other worker is busy at all.
    SEvent* takeFromBusySet(const WaitSet& own, bool& othersBusy);
    // Whether the calling worker now watches the main thread's set while the main thread works
    // (one worker at a time); it gives the watch back after its wait.
    bool claimIdleSetWatch();
    // The main thread leaves its wait: a worker watches its set meanwhile.
    void askForIdleSetWatch();
    // Ends the wait of one waiting worker; false when none waits.
    bool wakeOneWaiting();
    SEvent* waitOn(WaitSet& set, int timeoutMs);

    int m_pool;
    EntryTable m_entries;
    std::atomic<int> m_counts[3] = {0, 0, 0};
    std::array<WaitSet, kMaxWaitSets + 1> m_waitSets;
    IdleReader m_idleReader{*this};
    std::mutex m_idleMutex;                   // opening and stopping the idle wait
    std::atomic<bool> m_idleOpen{false};
    bool m_idleRefused = false;               // another pool's idle wait is installed
    std::atomic<int> m_idleWakeFd{-1};        // the main thread's queue wake-up, in the idle set
    std::atomic<int64_t> m_idleSeenNs{0};     // when the main thread last left its idle wait
    std::atomic<bool> m_idleWatched{false};   // a worker watches the main thread's set while it works
    std::atomic<int> m_waitSetCount{0};
    std::atomic<unsigned> m_nextWake{0};
};

}  // namespace NetFramework
}  // namespace General
