#include "infra/net/CMultiplexer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "infra/net/BTree.h"
#include "infra/net/CNetThread.h"
#include "infra/net/CSockManager.h"
#include "infra/net/CSockTimer.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/CWINPipe.h"
#include "infra/net/EventBits.h"
#include "infra/net/NetLog.h"
#include "infra/net/SEvent.h"
#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

CMultiplexer::CMultiplexer(int poolNumber) : m_pool(poolNumber) {}

CMultiplexer::~CMultiplexer() {
    for (int& fd : m_pipe) {
        if (fd >= 0) {
            CSockManager::instance().eraseValueByFD(fd);
            ::close(fd);
            fd = -1;
        }
    }
}

int CMultiplexer::Init() {
    if (!CWINPipe::CreatePipe(m_pipe, false)) {
        NET_LOG(2, "this:%p %s :CreatePipe failed!\n", static_cast<void*>(this),
                "General::NetFramework::CMultiplexer::Init");
        return -1;
    }
    m_setMutex.enter();
    addNoLock(m_pipe[0], Read);
    m_setMutex.leave();
    return 0;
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
    m_setMutex.enter();
    addNoLock(static_cast<int>(record->key), record->eventMask());
    m_setMutex.leave();
    Wake();
}

void CMultiplexer::Modify(SEvent* record) {
    m_setMutex.enter();
    removeNoLock(static_cast<int>(record->key));
    addNoLock(static_cast<int>(record->key), record->eventMask());
    m_setMutex.leave();
    Wake();
}

void CMultiplexer::Remove(SEvent* record) {
    m_setMutex.enter();
    removeNoLock(static_cast<int>(record->key));
    m_setMutex.leave();
    Wake();
}

void CMultiplexer::Wake() {
    m_wakeMutex.enter();
    if (m_pendingWake == 0 && m_pipe[1] >= 0) {
        int written = CWINPipe::Write(m_pipe[1], "M", 1);
        if (written > 0) {
            m_pendingWake += written;
        }
    }
    m_wakeMutex.leave();
}

void CMultiplexer::drain() {
    m_wakeMutex.enter();
    if (m_pendingWake > 0) {
        char buffer[256];
        int read = CWINPipe::Read(m_pipe[0], buffer, sizeof(buffer));
        if (read > 0) {
            m_pendingWake -= read;
            if (m_pendingWake < 0) {
                m_pendingWake = 0;
            }
        }
    }
    m_wakeMutex.leave();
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

void CMultiplexer::Wait() {
    std::vector<pollfd> working;
    m_setMutex.enter();
    working.reserve(m_master.size());
    for (const auto& [fd, sets] : m_master) {
        short events = 0;
        if (sets & kReadSet) {
            events |= POLLIN;
        }
        if (sets & kWriteSet) {
            events |= POLLOUT;
        }
        if (sets & kExceptSet) {
            events |= POLLPRI;
        }
        working.push_back(pollfd{fd, events, 0});
    }
    m_setMutex.leave();

    int ready = ::poll(working.data(), working.size(), -1);
    if (ready < 0) {
        int error = netTakeErrno();
        if (error != NET_EINTR) {
            NET_LOG(2, "this:%p select failed!%d,%s\n", static_cast<void*>(this), error,
                    netErrorText(error).c_str());
        }
        return;
    }
    CThreadPool* pool = CNetThread::GetPool(m_pool);
    BTree* sockMap = pool ? &pool->GetSockMap() : nullptr;
    if (sockMap != nullptr) {
        sockMap->LockRead();
    }
    for (const pollfd& entry : working) {
        if (ready <= 0) {
            break;
        }
        if (entry.revents == 0) {
            continue;
        }
        if (entry.fd == m_pipe[0]) {
            drain();
            --ready;
            continue;
        }
        const short readable = POLLIN | POLLHUP | POLLERR | POLLNVAL;
        const short writable = POLLOUT | POLLHUP | POLLERR | POLLNVAL;
        bool inRead = (entry.events & POLLIN) && (entry.revents & readable);
        bool inWrite = (entry.events & POLLOUT) && (entry.revents & writable);
        bool inExcept = (entry.events & POLLPRI) && (entry.revents & (POLLPRI | POLLERR));
        if (!inRead && !inWrite && !inExcept) {
            continue;
        }
        --ready;
        if (sockMap == nullptr) {
            continue;
        }
        auto* record = static_cast<SEvent*>(sockMap->FindNoLock(entry.fd));
        if (record == nullptr) {
            continue;
        }
        if (record->revents() == 0) {
            uint16_t bits = 0;
            if (inExcept) {
                bits = QV_POLLERR;
            } else {
                bits = static_cast<uint16_t>((inRead ? QV_POLLIN : 0) | (inWrite ? QV_POLLOUT : 0));
            }
            record->revents() = bits;
            record->timeOut() = 0;  // a ready socket is not also timed out
            Remove(record);
            pool->GetEventQueue().Push(record);
        }
        record->lock.leave();
    }
    if (sockMap != nullptr) {
        sockMap->Unlock();
    }
}

}  // namespace NetFramework
}  // namespace General
