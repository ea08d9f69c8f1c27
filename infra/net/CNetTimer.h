#pragma once
// Periodic handler timers: one thread takes due timers off the heap and queues them on the pools.
#include <cstdint>
#include <memory>

#include "infra/base/CMutex.h"
#include "infra/base/CSemaphore.h"
#include "infra/base/CThreadLite.h"

namespace General {
namespace NetFramework {

struct SEvent;
class MinHeap;
class CNetHandler;

class CNetTimer {
  public:
    static constexpr int64_t kMinIntervalUs = 3000;
    static constexpr int64_t kMaxIntervalUs = 86400000000LL;
    static constexpr int64_t kEarlyUs = 2000;

    static int Init(MinHeap* heap);
    static void Stop();
    static int64_t set_timer(SEvent* record);
    // Run by a pool worker for a record whose key is a timer id.
    static void Dispatch(SEvent* record);
    // Takes a timer id from the handler's pool and arms a timer for it.
    static int64_t StartTimer(CNetHandler* handler, int64_t intervalUs);

  private:
    void threadProc(Infra::CThreadLite* thread);
    static CNetTimer& self();

    std::unique_ptr<Infra::CThreadLite> m_thread;
    Infra::CSemaphore m_semaphore{0};
    Infra::CMutex m_mutex;
    int64_t m_earliest = 0;
    MinHeap* m_heap = nullptr;
};

}  // namespace NetFramework
}  // namespace General
