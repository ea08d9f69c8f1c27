#pragma once
// A thread whose body is a delegate; the delegate gets the thread object as its only argument.
#include <memory>

#include "infra/base/CThread.h"
#include "infra/base/Delegate.h"

namespace General::Infra {

class CThreadLite : public CThread {
  public:
    using ThreadProc = TDelegate<void(CThreadLite*)>;

    CThreadLite(const ThreadProc& proc, const char* name, int priority = kNormalPriority,
                int policy = kPolicyNormal, int stackSize = 0);
    ~CThreadLite() override;

    void threadProc() override;

  private:
    std::unique_ptr<ThreadProc> m_proc;
};

}  // namespace General::Infra
