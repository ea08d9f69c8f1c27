#include "infra/net/CMultiplexer.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "infra/net/BTree.h"
#include "infra/net/CNetSock.h"
#include "infra/net/CNetThread.h"
#include "infra/net/CSockTimer.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/EventBits.h"
#include "infra/net/NetLog.h"
#include "infra/net/SEvent.h"
#include "infra/net/WinsockCompat.h"
#include "platform/StaticTls.h"
#include "platform/WatchForChange.h"

namespace General {
namespace NetFramework {
namespace {

// The wait set the calling thread waits on, and whose multiplexer gave it.
struct WorkerSlot {
    const void* multiplexer = nullptr;
    int index = 0;
};
PP_THREAD_LOCAL WorkerSlot t_slot;

int64_t NowNs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

}  // namespace

CMultiplexer::EntryTable::EntryTable() {
    for (auto& page : m_pages) {
        page.store(nullptr, std::memory_order_relaxed);
    }
}

CMultiplexer::EntryTable::~EntryTable() {
    for (auto& page : m_pages) {
        delete[] page.load(std::memory_order_relaxed);
    }
}

CMultiplexer::Entry* CMultiplexer::EntryTable::find(int fd) const {
    const size_t page = static_cast<size_t>(fd) >> kPageBits;
    if (fd < 0 || page >= m_pages.size()) {
        return nullptr;
    }
    Entry* entries = m_pages[page].load(std::memory_order_acquire);
    return entries == nullptr ? nullptr : &entries[fd & ((1 << kPageBits) - 1)];
}

CMultiplexer::Entry* CMultiplexer::EntryTable::at(int fd) {
    if (Entry* entry = find(fd)) {
        return entry;
    }
    // Descriptors beyond the table cannot be watched; the kernel gives out the lowest free ones.
    if (fd < 0 || (static_cast<size_t>(fd) >> kPageBits) >= m_pages.size()) {
        return nullptr;
    }
    std::lock_guard<std::mutex> grow(m_grow);
    std::atomic<Entry*>& page = m_pages[static_cast<size_t>(fd) >> kPageBits];
    if (page.load(std::memory_order_relaxed) == nullptr) {
        page.store(new Entry[1 << kPageBits], std::memory_order_release);
    }
    return find(fd);
}

CMultiplexer::CMultiplexer(int poolNumber) : m_pool(poolNumber) {}

CMultiplexer::~CMultiplexer() {
    StopIdleReader();
    for (WaitSet& set : m_waitSets) {
        if (set.epoll >= 0) {
            ::close(set.epoll);
        }
        if (set.wakeFd >= 0) {
            ::close(set.wakeFd);
        }
    }
}

int CMultiplexer::openWaitSet(WaitSet& set) {
    set.epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (set.epoll < 0) {
        NET_LOG(2, "this:%p %s :epoll_create1 failed!\n", static_cast<void*>(this),
                "General::NetFramework::CMultiplexer::Init");
        return -1;
    }
    set.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (set.wakeFd < 0) {
        NET_LOG(2, "this:%p %s :eventfd failed!\n", static_cast<void*>(this),
                "General::NetFramework::CMultiplexer::Init");
        return -1;
    }
    // Edge-triggered and never one-shot: every write is reported once.
    epoll_event wake{};
    wake.events = EPOLLIN | EPOLLET;
    wake.data.fd = set.wakeFd;
    return ::epoll_ctl(set.epoll, EPOLL_CTL_ADD, set.wakeFd, &wake) == 0 ? 0 : -1;
}

int CMultiplexer::Init() {
    if (openWaitSet(m_waitSets[0]) != 0) {
        return -1;
    }
    // The wake-up counts as the read set's first member, as the pipe's read end did.
    m_counts[0].fetch_add(1, std::memory_order_relaxed);
    m_waitSetCount.store(1, std::memory_order_release);
    return 0;
}

int CMultiplexer::SetWorkers(int workers) {
    const int wanted = workers < 1 ? 1 : (workers > kMaxWaitSets ? kMaxWaitSets : workers);
    int count = m_waitSetCount.load(std::memory_order_acquire);
    for (; count < wanted; ++count) {
        if (openWaitSet(m_waitSets[count]) != 0) {
            break;
        }
    }
    m_waitSetCount.store(count, std::memory_order_release);
    return count;
}

void CMultiplexer::JoinAsWorker(int index) {
    const int count = m_waitSetCount.load(std::memory_order_acquire);
    t_slot.multiplexer = this;
    t_slot.index = count > 0 ? index % count : 0;
}

CMultiplexer::WaitSet& CMultiplexer::ownSet() {
    return m_waitSets[t_slot.multiplexer == this ? t_slot.index : 0];
}

void CMultiplexer::BeginWork() {
    ownSet().busySince.store(NowNs(), std::memory_order_relaxed);
}

void CMultiplexer::EndWork() {
    ownSet().busySince.store(0, std::memory_order_relaxed);
}

void CMultiplexer::BeginWait() {
    // Pairs with Wake's claim: either this set is seen waiting or its waiter sees the queue.
    ownSet().waiting.store(true, std::memory_order_seq_cst);
}

void CMultiplexer::EndWait() {
    ownSet().waiting.store(false, std::memory_order_relaxed);
}

int CMultiplexer::leastLoadedSet() const {
    const int count = m_waitSetCount.load(std::memory_order_acquire);
    int best = 0;
    for (int i = 1; i < count; ++i) {
        if (m_waitSets[i].sockets.load(std::memory_order_relaxed) <
            m_waitSets[best].sockets.load(std::memory_order_relaxed)) {
            best = i;
        }
    }
    return best;
}

void CMultiplexer::armNoLock(int fd) {
    Entry* entry = m_entries.find(fd);
    const short sets = entry == nullptr ? 0 : entry->sets.load(std::memory_order_relaxed);
    if (sets == 0) {
        unregisterNoLock(fd);  // an empty registration would still report hang-ups
        return;
    }
    epoll_event event{};
    event.events = EPOLLONESHOT;
    if (sets & kReadSet) {
        event.events |= EPOLLIN | EPOLLRDHUP;
    }
    if (sets & kWriteSet) {
        event.events |= EPOLLOUT;
    }
    if (sets & kExceptSet) {
        event.events |= EPOLLPRI;
    }
    event.data.fd = fd;
    // A page connection with nothing to write waits for the main thread while it reads them.
    const bool idle = entry->idleReader.load(std::memory_order_relaxed) && !(sets & kWriteSet) && IdleReaderLive();
    if (entry->registered && (entry->home == kIdleSet) != idle) {
        unregisterNoLock(fd);  // moves to the other kind of set
    }
    if (!entry->registered) {
        entry->home = idle ? kIdleSet : leastLoadedSet();
        m_waitSets[entry->home].sockets.fetch_add(1, std::memory_order_relaxed);
    }
    const int epoll = m_waitSets[entry->home].epoll;
    // A descriptor closed while registered left epoll by itself, and its number may be in use again.
    if (::epoll_ctl(epoll, entry->registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) != 0) {
        const int error = errno;
        const bool retried = (error == ENOENT || error == EEXIST) &&
                             ::epoll_ctl(epoll, error == ENOENT ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &event) == 0;
        if (!retried) {
            entry->registered = false;
            m_waitSets[entry->home].sockets.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
    }
    entry->registered = true;
}

void CMultiplexer::unregisterNoLock(int fd) {
    Entry* entry = m_entries.find(fd);
    if (entry == nullptr || !entry->registered) {
        return;
    }
    entry->registered = false;
    WaitSet& home = m_waitSets[entry->home];
    home.sockets.fetch_sub(1, std::memory_order_relaxed);
    ::epoll_ctl(home.epoll, EPOLL_CTL_DEL, fd, nullptr);
}

void CMultiplexer::Forget(SEvent* record) {
    const int fd = static_cast<int>(record->key);
    removeNoLock(fd);
    Entry* entry = m_entries.find(fd);
    if (entry == nullptr) {
        return;
    }
    entry->idleReader.store(false, std::memory_order_relaxed);
    if (entry->registered) {
        // Disarmed since its report, it stays silent in epoll until its number is closed or armed.
        entry->registered = false;
        m_waitSets[entry->home].sockets.fetch_sub(1, std::memory_order_relaxed);
    }
}

void CMultiplexer::addNoLock(int fd, unsigned mask) {
    Entry* entry = m_entries.at(fd);
    if (entry == nullptr) {
        return;
    }
    const short bits[3] = {kReadSet, kWriteSet, kExceptSet};
    const unsigned wanted[3] = {Read, Write, Except};
    for (int i = 0; i < 3; ++i) {
        if (!(mask & wanted[i]) || (entry->sets.load(std::memory_order_relaxed) & bits[i])) {
            continue;
        }
        // A full set takes no more: the count is raised first and lowered again when it overflowed.
        if (m_counts[i].fetch_add(1, std::memory_order_relaxed) < kMaxSetSize) {
            entry->sets.fetch_or(bits[i], std::memory_order_relaxed);
        } else {
            m_counts[i].fetch_sub(1, std::memory_order_relaxed);
        }
    }
}

void CMultiplexer::removeNoLock(int fd) {
    Entry* entry = m_entries.find(fd);
    if (entry == nullptr) {
        return;
    }
    const short bits[3] = {kReadSet, kWriteSet, kExceptSet};
    const short sets = entry->sets.exchange(0, std::memory_order_relaxed);
    for (int i = 0; i < 3; ++i) {
        if (sets & bits[i]) {
            m_counts[i].fetch_sub(1, std::memory_order_relaxed);
        }
    }
}

void CMultiplexer::Add(SEvent* record) {
    const int fd = static_cast<int>(record->key);
    addNoLock(fd, record->eventMask());
    armNoLock(fd);
}

void CMultiplexer::Modify(SEvent* record) {
    const int fd = static_cast<int>(record->key);
    removeNoLock(fd);
    addNoLock(fd, record->eventMask());
    armNoLock(fd);
}

void CMultiplexer::Remove(SEvent* record) {
    const int fd = static_cast<int>(record->key);
    removeNoLock(fd);
    unregisterNoLock(fd);
    if (Entry* entry = m_entries.find(fd)) {
        entry->idleReader.store(false, std::memory_order_relaxed);  // the number may come back as another socket
    }
}

void CMultiplexer::PreferIdleReader(int fd) {
    Entry* entry = m_entries.at(fd);
    if (entry == nullptr) {
        return;
    }
    if (!m_idleOpen.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(m_idleMutex);
        if (!m_idleOpen.load(std::memory_order_relaxed) && !m_idleRefused) {
            WaitSet& set = m_waitSets[kIdleSet];
            if ((set.epoll >= 0 || openWaitSet(set) == 0) && platform::MainThreadIdleWait::Install(&m_idleReader)) {
                // Counted as working until the main thread first waits there.
                set.busySince.store(NowNs(), std::memory_order_relaxed);
                m_idleOpen.store(true, std::memory_order_release);
            } else {
                m_idleRefused = true;
            }
        }
    }
    entry->idleReader.store(true, std::memory_order_relaxed);
}

void CMultiplexer::ClearIdleReader(int fd) {
    if (Entry* entry = m_entries.find(fd)) {
        entry->idleReader.store(false, std::memory_order_relaxed);
    }
}

void CMultiplexer::StopIdleReader() {
    std::lock_guard<std::mutex> lock(m_idleMutex);
    if (!m_idleOpen.load(std::memory_order_relaxed)) {
        return;
    }
    m_idleOpen.store(false, std::memory_order_release);
    platform::MainThreadIdleWait::Remove(&m_idleReader);
}

bool CMultiplexer::IdleReaderLive() const {
    if (!m_idleOpen.load(std::memory_order_acquire)) {
        return false;
    }
    // On a busy machine every wake-up waits for a processor anyway, and the reactor's workers
    // share the reading with the main thread's work: they read, as they do for other connections.
    if (!platform::WatchingNow()) {
        return false;
    }
    const WaitSet& set = m_waitSets[kIdleSet];
    return set.busySince.load(std::memory_order_relaxed) == 0 ||
           NowNs() - m_idleSeenNs.load(std::memory_order_relaxed) < kIdleLiveNs;
}

bool CMultiplexer::IdleReader::Wait(int wakeFd, int timeoutMs) {
    CMultiplexer& owner = m_owner;
    WaitSet& set = owner.m_waitSets[kIdleSet];
    const int registered = owner.m_idleWakeFd.load(std::memory_order_relaxed);
    if (wakeFd != registered) {
        if (registered >= 0) {
            ::epoll_ctl(set.epoll, EPOLL_CTL_DEL, registered, nullptr);
        }
        // Edge-triggered like the set's own wake-up: each write is reported once.
        epoll_event wake{};
        wake.events = EPOLLIN | EPOLLET;
        wake.data.fd = wakeFd;
        if (::epoll_ctl(set.epoll, EPOLL_CTL_ADD, wakeFd, &wake) != 0 && errno != EEXIST) {
            // Without its wake-up in the set the queue would sleep through its messages: this
            // wait is the queue's own, and the connections wait for the workers.
            owner.m_idleWakeFd.store(-1, std::memory_order_relaxed);
            pollfd readable{wakeFd, POLLIN, 0};
            ::poll(&readable, 1, timeoutMs);
            return true;
        }
        owner.m_idleWakeFd.store(wakeFd, std::memory_order_relaxed);
    }
    set.busySince.store(0, std::memory_order_seq_cst);
    epoll_event events[kIdleBatch];
    int ready = 0;
    if (m_watchNext && timeoutMs != 0) {
        // A page that was just answered usually calls again within microseconds: watching for it
        // a little while saves the wake-up of a sleeping processor. Off on a busy machine.
        m_watchNext = false;
        const auto watched = platform::WatchFor(
            [&] { return (ready = ::epoll_wait(set.epoll, events, kIdleBatch, 0)) > 0; }, kIdleWatch);
        // Watching nearly all the time, this thread meets other threads passing by; a machine
        // that keeps taking its processor is busy.
        m_lostWatches = watched == platform::WatchResult::LostProcessor ? m_lostWatches + 1 : 0;
        if (m_lostWatches >= kLostWatchesWhenBusy) {
            m_lostWatches = 0;
            platform::NoteMachineBusy();
        }
    }
    if (ready <= 0) {
        ready = ::epoll_wait(set.epoll, events, kIdleBatch, timeoutMs);
    }
    const int64_t now = NowNs();
    owner.m_idleSeenNs.store(now, std::memory_order_relaxed);
    set.busySince.store(now, std::memory_order_seq_cst);
    owner.askForIdleSetWatch();
    // Every write of the queue's wake-up is reported (edge-triggered), here or, given back, as
    // the set's own wake-up: when neither came, the queue need not empty its wake-up.
    bool queueWoke = ready < 0;
    for (int i = 0; i < ready; ++i) {
        const int fd = events[i].data.fd;
        if (fd == wakeFd) {
            queueWoke = true;  // the queue takes its own wake-up
            continue;
        }
        if (fd == set.wakeFd) {
            queueWoke = true;
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(set.wakeFd, &count, sizeof(count));
            continue;
        }
        if (SEvent* record = owner.takeReady(fd, events[i].events)) {
            m_found.push_back(record);
        }
    }
    return queueWoke;
}

void CMultiplexer::IdleReader::Serve() {
    if (m_found.empty()) {
        return;
    }
    m_watchNext = true;
    // The main thread shows in the thread-module map from its first reading on, as a worker does.
    for (SEvent* record : m_found) {
        CNetSock::handle_netevent(record);
    }
    m_found.clear();
}

void CMultiplexer::IdleReader::Interrupt() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_owner.m_waitSets[kIdleSet].wakeFd, &one, sizeof(one));
}

bool CMultiplexer::wakeOneWaiting() {
    const int count = m_waitSetCount.load(std::memory_order_acquire);
    const unsigned start = m_nextWake.fetch_add(1, std::memory_order_relaxed);
    const uint64_t one = 1;
    // A write fails only when the counter is near its limit, with wake-ups pending anyway.
    for (int i = 0; i < count; ++i) {
        WaitSet& set = m_waitSets[(start + static_cast<unsigned>(i)) % static_cast<unsigned>(count)];
        if (set.waiting.exchange(false, std::memory_order_seq_cst)) {
            [[maybe_unused]] const ssize_t written = ::write(set.wakeFd, &one, sizeof(one));
            return true;
        }
    }
    return false;
}

void CMultiplexer::Wake() {
    if (wakeOneWaiting()) {
        return;
    }
    // Nobody waits: the wake-up waits in every set, for whichever thread waits next.
    const int count = m_waitSetCount.load(std::memory_order_acquire);
    const uint64_t one = 1;
    for (int i = 0; i < count; ++i) {
        [[maybe_unused]] const ssize_t written = ::write(m_waitSets[i].wakeFd, &one, sizeof(one));
    }
}

int CMultiplexer::setCount(int which) {
    return which >= 0 && which < 3 ? m_counts[which].load() : 0;
}

bool CMultiplexer::inSets(int fd) {
    const Entry* entry = m_entries.find(fd);
    return entry != nullptr && entry->sets.load() != 0;
}

bool CMultiplexer::Report(SEvent* record, int fd, uint32_t revents) {
    const Entry* entry = m_entries.find(fd);
    const short wanted = entry == nullptr ? 0 : entry->sets.load(std::memory_order_relaxed);
    const uint32_t hangUp = EPOLLHUP | EPOLLERR | EPOLLRDHUP;
    const bool inRead = (wanted & kReadSet) && (revents & (EPOLLIN | hangUp));
    const bool inWrite = (wanted & kWriteSet) && (revents & (EPOLLOUT | EPOLLHUP | EPOLLERR));
    const bool inExcept = (wanted & kExceptSet) && (revents & (EPOLLPRI | EPOLLERR));
    if (!inRead && !inWrite && !inExcept) {
        // Reported for a set it has just left: armed again for the sets it is in now, unless only a
        // hang-up was reported, which would be reported again at once.
        if (wanted != 0 && (revents & ~hangUp) != 0) {
            armNoLock(fd);
        }
        return false;
    }
    record->revents() = inExcept ? static_cast<uint16_t>(QV_POLLERR)
                                 : static_cast<uint16_t>((inRead ? static_cast<int>(QV_POLLIN) : 0) |
                                                         (inWrite ? static_cast<int>(QV_POLLOUT) : 0));
    record->timeOut() = 0;  // a ready socket is not also timed out
    // Out of the sets while its handler runs; the kernel has disarmed it already.
    removeNoLock(fd);
    return true;
}

SEvent* CMultiplexer::waitOn(WaitSet& set, int timeoutMs) {
    // One event per wait: the other workers take the rest.
    epoll_event event{};
    const int ready = ::epoll_wait(set.epoll, &event, 1, timeoutMs);
    if (ready < 0) {
        int error = netTakeErrno();
        if (error != NET_EINTR) {
            NET_LOG(2, "this:%p select failed!%d,%s\n", static_cast<void*>(this), error,
                    netErrorText(error).c_str());
        }
        return nullptr;
    }
    if (ready == 0) {
        return nullptr;
    }
    const int fd = event.data.fd;
    if (fd == set.wakeFd) {
        // Keeps the counter low; the edges already reported are not reported again.
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(set.wakeFd, &count, sizeof(count));
        return nullptr;
    }
    return takeReady(fd, event.events);
}

SEvent* CMultiplexer::takeReady(int fd, uint32_t events) {
    CThreadPool* pool = CNetThread::GetPool(m_pool);
    BTree* sockMap = pool ? &pool->GetSockMap() : nullptr;
    if (sockMap == nullptr) {
        return nullptr;
    }
    SEvent* found = nullptr;
    sockMap->LockRead();
    auto* record = static_cast<SEvent*>(sockMap->FindNoLock(fd));
    if (record != nullptr) {
        if (record->revents() == 0 && Report(record, fd, events)) {
            record->next = nullptr;
            found = record;
        }
        record->lock.leave();
    }
    sockMap->Unlock();
    return found;
}

SEvent* CMultiplexer::takeFromIdleSet() {
    WaitSet& set = m_waitSets[kIdleSet];
    epoll_event event{};
    if (::epoll_wait(set.epoll, &event, 1, 0) != 1) {
        return nullptr;
    }
    const int fd = event.data.fd;
    if (fd == set.wakeFd || fd == m_idleWakeFd.load(std::memory_order_relaxed)) {
        // The main thread's wake-up: reported once, so it is made again for the main thread.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(set.wakeFd, &one, sizeof(one));
        return nullptr;
    }
    return takeReady(fd, event.events);
}

SEvent* CMultiplexer::takeFromBusySet(const WaitSet& own, bool& othersBusy) {
    othersBusy = false;
    const int count = m_waitSetCount.load(std::memory_order_acquire);
    const int64_t now = NowNs();
    constexpr int64_t kBusyNs = int64_t{kBusyMs} * 1000000;
    for (int i = 0; i < count; ++i) {
        WaitSet& set = m_waitSets[i];
        const int64_t since = set.busySince.load(std::memory_order_relaxed);
        if (&set == &own || since == 0) {
            continue;
        }
        othersBusy = true;
        if (now - since >= kBusyNs) {
            if (SEvent* ready = waitOn(set, 0)) {
                return ready;
            }
        }
    }
    // The main thread's connections, while it has been working for a while; one worker watches
    // them meanwhile (claimIdleSetWatch).
    if (m_idleOpen.load(std::memory_order_acquire)) {
        const int64_t since = m_waitSets[kIdleSet].busySince.load(std::memory_order_relaxed);
        if (since != 0 && now - since >= kBusyNs) {
            return takeFromIdleSet();
        }
    }
    return nullptr;
}

SEvent* CMultiplexer::Wait(int timeoutMs) {
    WaitSet& own = ownSet();
    if (timeoutMs == 0 || (m_waitSetCount.load(std::memory_order_acquire) == 1 &&
                           !m_idleOpen.load(std::memory_order_acquire))) {
        return waitOn(own, timeoutMs);
    }
    bool othersBusy = false;
    if (SEvent* taken = takeFromBusySet(own, othersBusy)) {
        return taken;
    }
    // While another worker or the main thread is busy, this one looks again after kBusyMs.
    const bool watchesIdleSet = claimIdleSetWatch();
    if ((othersBusy || watchesIdleSet) && (timeoutMs < 0 || timeoutMs > kBusyMs)) {
        timeoutMs = kBusyMs;
    }
    SEvent* ready = waitOn(own, timeoutMs);
    if (watchesIdleSet) {
        m_idleWatched.store(false, std::memory_order_seq_cst);
    }
    return ready;
}

bool CMultiplexer::claimIdleSetWatch() {
    if (!m_idleOpen.load(std::memory_order_acquire) ||
        m_waitSets[kIdleSet].busySince.load(std::memory_order_seq_cst) == 0) {
        return false;
    }
    return !m_idleWatched.exchange(true, std::memory_order_seq_cst);
}

void CMultiplexer::askForIdleSetWatch() {
    // Pairs with claimIdleSetWatch and BeginWait: a worker that gave the watch back or is about
    // to wait sees the main thread working, or is woken here. The woken worker finds the main
    // thread working and takes the watch.
    if (!m_idleWatched.load(std::memory_order_seq_cst)) {
        wakeOneWaiting();
    }
}

}  // namespace NetFramework
}  // namespace General
