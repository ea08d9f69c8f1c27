#pragma once
// The wait of one pool over every registered socket. The interface is that of three descriptor
// sets of up to 4096 entries each; underneath it is poll, which has no FD_SETSIZE limit.
#include <map>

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
    void Wake();
    void Wait();

    // For tests: how many descriptors the read, write and exception sets hold now.
    int setCount(int which);
    bool inSets(int fd);

  private:
    enum SetBit : short { kReadSet = 1, kWriteSet = 2, kExceptSet = 4 };

    void addNoLock(int fd, unsigned mask);
    void removeNoLock(int fd);
    void drain();

    int m_pool;
    // Master sets: descriptor to the sets it is in.
    std::map<int, short> m_master;
    int m_counts[3] = {0, 0, 0};
    int m_pipe[2] = {-1, -1};
    int m_pendingWake = 0;
    Infra::CMutex m_setMutex;
    Infra::CMutex m_wakeMutex;
};

}  // namespace NetFramework
}  // namespace General
