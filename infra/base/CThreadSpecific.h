#pragma once
// One thread-local slot: each thread sees its own pointer-sized value (null until set).
#include <pthread.h>

namespace General::Infra {

class CThreadSpecific {
  public:
    CThreadSpecific();
    ~CThreadSpecific();
    CThreadSpecific(const CThreadSpecific&) = delete;
    CThreadSpecific& operator=(const CThreadSpecific&) = delete;

    // False when the slot could not be allocated.
    bool setValue(const void* value);
    bool getValue(void** value) const;

  private:
    pthread_key_t m_key{};
    bool m_allocated = false;
};

}  // namespace General::Infra
