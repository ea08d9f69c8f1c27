#include "infra/net/CMultiplexer.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "infra/base/CGuard.h"
#include "infra/net/BTree.h"
#include "infra/net/CNetThread.h"
#include "infra/net/CSockTimer.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/EventBits.h"
#include "infra/net/NetLog.h"
#include "infra/net/SEvent.h"
#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

CMultiplexer::CMultiplexer(int poolNumber) : m_pool(poolNumber) {}

CMultiplexer::~CMultiplexer() {
    if (m_epoll >= 0) {
        ::close(m_epoll);
        m_epoll = -1;
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
}

int CMultiplexer::Init() {
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) {
        NET_LOG(2, "this:%p %s :epoll_create1 failed!\n", static_cast<void*>(this),
                "General::NetFramework::CMultiplexer::Init");
        return -1;
    }
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        NET_LOG(2, "this:%p %s :eventfd failed!\n", static_cast<void*>(this),
                "General::NetFramework::CMultiplexer::Init");
        return -1;
    }
    m_setMutex.enter();
    addNoLock(m_wakeFd, Read);
    m_setMutex.leave();
    // Edge-triggered and never one-shot: every write is reported once, to one waiter.
    epoll_event wake{};
    wake.events = EPOLLIN | EPOLLET;
    wake.data.fd = m_wakeFd;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeFd, &wake) != 0) {
        return -1;
    }
    return 0;
}

void CMultiplexer::armNoLock(int fd) {
    if (fd < 0 || fd == m_wakeFd) {
        return;
    }
    auto it = m_master.find(fd);
    const short sets = it == m_master.end() ? 0 : it->second;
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
    if (static_cast<size_t>(fd) >= m_registered.size()) {
        m_registered.resize(static_cast<size_t>(fd) + 1, false);
    }
    // A descriptor closed while registered left epoll by itself, and its number may be in use again.
    const bool registered = m_registered[static_cast<size_t>(fd)];
    if (::epoll_ctl(m_epoll, registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) != 0) {
        const int error = errno;
        const bool retried =
            (error == ENOENT || error == EEXIST) &&
            ::epoll_ctl(m_epoll, error == ENOENT ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &event) == 0;
        if (!retried) {
            m_registered[static_cast<size_t>(fd)] = false;
            return;
        }
    }
    m_registered[static_cast<size_t>(fd)] = true;
}

void CMultiplexer::unregisterNoLock(int fd) {
    if (fd < 0 || static_cast<size_t>(fd) >= m_registered.size() || !m_registered[static_cast<size_t>(fd)]) {
        return;
    }
    m_registered[static_cast<size_t>(fd)] = false;
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
}

void CMultiplexer::addNoLock(int fd, unsigned mask) {
    short& sets = m_master[fd];
    const short bits[3] = {kReadSet, kWriteSet, kExceptSet};
    const unsigned wanted[3] = {Read, Write, Except};
    for (int i = 0; i < 3; ++i) {
        if ((mask & wanted[i]) && !(sets & bits[i]) && m_counts[i] < kMaxSetSize) {
            sets = static_cast<short>(sets | bits[i]);
            ++m_counts[i];
        }
    }
    if (sets == 0) {
        m_master.erase(fd);
    }
}

void CMultiplexer::removeNoLock(int fd) {
    auto it = m_master.find(fd);
    if (it == m_master.end()) {
        return;
    }
    const short bits[3] = {kReadSet, kWriteSet, kExceptSet};
    for (int i = 0; i < 3; ++i) {
        if (it->second & bits[i]) {
            --m_counts[i];
        }
    }
    m_master.erase(it);
}

void CMultiplexer::Add(SEvent* record) {
    const int fd = static_cast<int>(record->key);
    m_setMutex.enter();
    addNoLock(fd, record->eventMask());
    armNoLock(fd);
    m_setMutex.leave();
}

void CMultiplexer::Modify(SEvent* record) {
    const int fd = static_cast<int>(record->key);
    m_setMutex.enter();
    removeNoLock(fd);
    addNoLock(fd, record->eventMask());
    armNoLock(fd);
    m_setMutex.leave();
}

void CMultiplexer::Remove(SEvent* record) {
    const int fd = static_cast<int>(record->key);
    m_setMutex.enter();
    removeNoLock(fd);
    unregisterNoLock(fd);
    m_setMutex.leave();
}

void CMultiplexer::Wake() {
    const uint64_t one = 1;
    // Fails only when the counter is near its limit, with wake-ups pending anyway.
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof(one));
}

void CMultiplexer::drainWakeups() {
    // Keeps the counter low; the edges already reported are not reported again.
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &count, sizeof(count));
}

int CMultiplexer::setCount(int which) {
    m_setMutex.enter();
    int count = which >= 0 && which < 3 ? m_counts[which] : 0;
    m_setMutex.leave();
    return count;
}

bool CMultiplexer::inSets(int fd) {
    m_setMutex.enter();
    bool present = m_master.count(fd) != 0;
    m_setMutex.leave();
    return present;
}

bool CMultiplexer::Report(SEvent* record, int fd, uint32_t revents) {
    Infra::CGuard hold(m_setMutex);
    auto sets = m_master.find(fd);
    const short wanted = sets == m_master.end() ? 0 : sets->second;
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
    record->revents() = inExcept ? QV_POLLERR
                                 : static_cast<uint16_t>((inRead ? QV_POLLIN : 0) | (inWrite ? QV_POLLOUT : 0));
    record->timeOut() = 0;  // a ready socket is not also timed out
    // Out of the sets while its handler runs; the kernel has disarmed it already.
    removeNoLock(fd);
    return true;
}

SEvent* CMultiplexer::Wait(int timeoutMs) {
    // One event per wait: the other waiting workers take the rest, each woken by the kernel for one.
    epoll_event event{};
    const int ready = ::epoll_wait(m_epoll, &event, 1, timeoutMs);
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
    if (fd == m_wakeFd) {
        drainWakeups();
        return nullptr;
    }
    CThreadPool* pool = CNetThread::GetPool(m_pool);
    BTree* sockMap = pool ? &pool->GetSockMap() : nullptr;
    if (sockMap == nullptr) {
        return nullptr;
    }
    SEvent* found = nullptr;
    sockMap->LockRead();
    auto* record = static_cast<SEvent*>(sockMap->FindNoLock(fd));
    if (record != nullptr) {
        if (record->revents() == 0 && Report(record, fd, event.events)) {
            record->next = nullptr;
            found = record;
        }
        record->lock.leave();
    }
    sockMap->Unlock();
    return found;
}

}  // namespace NetFramework
}  // namespace General
