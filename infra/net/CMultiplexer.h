#pragma once
// The wait of one pool over every registered socket. The interface is that of three descriptor
// sets of up to 4096 entries each; underneath it is epoll with one-shot registrations: a socket
// reported ready is disarmed by the kernel and armed again when its handler is done, so neither a
// registration nor a re-arm has to wake a waiting thread. Every idle worker of the pool waits here
// at once; the kernel hands each ready socket to one of them.
#include <cstdint>
#include <map>
#include <vector>

#include "infra/base/CMutex.h"

namespace General {
namespace NetFramework {

struct SEvent;

class CMultiplexer {
  public:
    static constexpr int kMaxSetSize = 4096;

    explicit CMultiplexer(int poolNumber);
    ~CMultiplexer();
    CMultiplexer(const CMultiplexer&) = delete;
    CMultiplexer& operator=(const CMultiplexer&) = delete;

    int Init();
    void Add(SEvent* record);
    void Modify(SEvent* record);
    void Remove(SEvent* record);
    // Ends the wait of one waiting thread (the next one to wait, when none waits now).
    void Wake();
    // Waits for one ready socket and hands it back for the calling worker to run; null when the
    // wait ended for a wake-up, found nothing wanted or, with a time limit, timed out.
    SEvent* Wait(int timeoutMs = -1);

    // For tests: how many descriptors the read, write and exception sets hold now.
    int setCount(int which);
    bool inSets(int fd);

  private:
    enum SetBit : short { kReadSet = 1, kWriteSet = 2, kExceptSet = 4 };

    void addNoLock(int fd, unsigned mask);
    void removeNoLock(int fd);
    // Arms the descriptor for the sets it is in now; disarmed when it is in none.
    void armNoLock(int fd);
    void unregisterNoLock(int fd);
    // Marks a record ready for what was reported and wanted; false when nothing of it was wanted.
    bool Report(SEvent* record, int fd, uint32_t revents);
    void drainWakeups();

    int m_pool;
    // Master sets: descriptor to the sets it is in.
    std::map<int, short> m_master;
    int m_counts[3] = {0, 0, 0};
    // Descriptors registered with epoll (armed or disarmed by a report).
    std::vector<bool> m_registered;
    int m_epoll = -1;
    // An event counter, edge-triggered: each Wake is one edge, which the kernel gives to one waiter.
    int m_wakeFd = -1;
    Infra::CMutex m_setMutex;
};

}  // namespace NetFramework
}  // namespace General
