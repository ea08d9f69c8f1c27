#pragma once
// Socket time-outs: one thread ticks a clock of its own in 500 ms steps and hands every socket
// whose deadline passed to its pool as an input or output time-out.
#include <atomic>
#include <cstdint>
#include <memory>

#include "infra/base/CMutex.h"
#include "infra/base/CSemaphore.h"
#include "infra/base/CThreadLite.h"

namespace General {
namespace NetFramework {

struct SEvent;

class CSockTimer {
  public:
    static constexpr int kTickMs = 500;

    static int Init();
    static void Stop();
    static void Add(SEvent* record, int timeoutMs);
    static void Reset(SEvent* record, int timeoutMs);
    static void Delete(SEvent* record);
    static bool IsArmed(SEvent* record);
    static void Disarm(SEvent* record);
    static int64_t Clock();

  private:
    void threadProc(Infra::CThreadLite* thread);
    void tick();
    static bool isArmedNoLock(SEvent* record);
    static void unlinkNoLock(SEvent* record);
    static CSockTimer& self();

    Infra::CMutex m_mutex;
    std::unique_ptr<Infra::CThreadLite> m_thread;
    Infra::CSemaphore m_stop{0};
    SEvent* m_head = nullptr;
    std::atomic<int64_t> m_clock{0};
};

}  // namespace NetFramework
}  // namespace General
