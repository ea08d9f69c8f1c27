#include "infra/base/CThreadLite.h"

namespace General::Infra {

CThreadLite::CThreadLite(const ThreadProc& proc, const char* name, int priority, int policy, int stackSize)
    : CThread(name, priority, policy, stackSize), m_proc(std::make_unique<ThreadProc>(proc)) {}

CThreadLite::~CThreadLite() {
    if (!isThreadOver()) {
        destroyThread();
    }
    // The body may still be on its way out of threadProc; the base waits for the system thread.
    waitForExit();
    m_proc.reset();
}

void CThreadLite::threadProc() {
    if (!m_proc->empty()) {
        (*m_proc)(this);
    }
}

}  // namespace General::Infra
