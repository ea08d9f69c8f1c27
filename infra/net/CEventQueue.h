#pragma once
// A queue of event records between threads: a mutex over the list, a semaphore counting records.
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

  private:
    SEvent* takeHead();

    SEvent* m_head = nullptr;
    SEvent* m_tail = nullptr;
    Infra::CMutex m_mutex;
    Infra::CSemaphore m_semaphore;
};

}  // namespace NetFramework
}  // namespace General
