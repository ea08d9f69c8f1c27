#pragma once
// The registry of running threads: a doubly linked list of thread records under one mutex.
#include <string>

#include "infra/base/CMutex.h"
#include "infra/base/ThreadInternal.h"

namespace General::Infra {

class ThreadManagerInternal {
  public:
    static ThreadManagerInternal* instance();

    void insert(CThread::ThreadInternal* record);
    void remove(CThread::ThreadInternal* record);
    bool getThreadName(int threadId, std::string& name);

  private:
    CMutex m_mutex;
    CThread::ThreadInternal* m_head = nullptr;
};

}  // namespace General::Infra
