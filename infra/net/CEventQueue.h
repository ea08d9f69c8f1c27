#pragma once
// A queue of event records between threads: a mutex over the list, a semaphore counting records.
// A thread may also wait for records elsewhere (a pool worker waiting for its sockets): while it
// says so, a push calls the queue's wake-up, which ends that other wait.
#include <atomic>

#include "infra/base/CMutex.h"
#include "infra/base/CSemaphore.h"
#include "infra/net/SEvent.h"

namespace General {
namespace NetFramework {

class CEventQueue {
  public:
    CEventQueue();
    ~CEventQueue();
    CEventQueue(const CEventQueue&) = delete;
    CEventQueue& operator=(const CEventQueue&) = delete;

    // Appends the record and every record chained behind it through next.
    void Push(SEvent* record);
    void PushFront(SEvent* record);
    SEvent* Pop();
    SEvent* TryPop();

    using Wakeup = void (*)(void* context);
    // Set before any thread waits elsewhere.
    void SetWakeup(Wakeup wakeup, void* context);
    // Bracket a wait elsewhere. Look at the queue once more after BeginWaitElsewhere: a record
    // pushed before it wakes nobody.
    void BeginWaitElsewhere();
    void EndWaitElsewhere();

  private:
    SEvent* takeHead();
    // One wake-up per record pushed, as long as threads wait elsewhere.
    void wakeWaiters(int records);

    SEvent* m_head = nullptr;
    SEvent* m_tail = nullptr;
    Infra::CMutex m_mutex;
    Infra::CSemaphore m_semaphore;
    std::atomic<int> m_waitingElsewhere{0};
    Wakeup m_wakeup = nullptr;
    void* m_wakeupContext = nullptr;
};

}  // namespace NetFramework
}  // namespace General
