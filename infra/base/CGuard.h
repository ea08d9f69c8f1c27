#pragma once
// Scoped lock of a CMutex: entered at construction, left when it goes out of scope.
#include "infra/base/CMutex.h"

namespace General::Infra {

class CGuard {
  public:
    explicit CGuard(CMutex& mutex) : m_mutex(&mutex) { m_mutex->enter(); }
    ~CGuard() { m_mutex->leave(); }
    CGuard(const CGuard&) = delete;
    CGuard& operator=(const CGuard&) = delete;

  private:
    CMutex* m_mutex;
};

}  // namespace General::Infra
