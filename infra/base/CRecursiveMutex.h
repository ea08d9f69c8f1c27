#pragma once
// A mutex that counts how deep its owner has entered it; the owner is tracked by thread id.
#include <memory>

namespace General::Infra {

class CRecursiveMutex {
  public:
    CRecursiveMutex();
    ~CRecursiveMutex();
    CRecursiveMutex(const CRecursiveMutex&) = delete;
    CRecursiveMutex& operator=(const CRecursiveMutex&) = delete;

    bool enter();
    bool leave();

  private:
    struct Internal;
    std::unique_ptr<Internal> m_internal;
};

}  // namespace General::Infra
