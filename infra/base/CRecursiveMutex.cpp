/*
 * Lets one thread nest enter calls over a plain mutex by remembering the owner's id and the depth.
 */
#include "infra/base/CRecursiveMutex.h"

#include <atomic>
#include <mutex>

#include "infra/base/CThread.h"

namespace General::Infra {

struct CRecursiveMutex::Internal {
    std::mutex section;
    int depth = 0;              // touched by the owner only
    std::atomic<int> owner{0};  // thread id of the owner, 0 when free
};

CRecursiveMutex::CRecursiveMutex() : m_internal(std::make_unique<Internal>()) {}

CRecursiveMutex::~CRecursiveMutex() = default;

bool CRecursiveMutex::enter() {
    const int self = CThread::currentThreadId();
    // A thread stores only its own id here, so a match proves that the caller already owns the
    // mutex.
    if (m_internal->owner.load() == self) {
        ++m_internal->depth;
        return true;
    }
    m_internal->section.lock();
    m_internal->owner.exchange(self);
    m_internal->depth = 1;
    return true;
}

bool CRecursiveMutex::leave() {
    if (--m_internal->depth == 0) {
        // The owner is cleared before the unlock; done afterwards, it could wipe out the id of the
        // next owner.
        m_internal->owner.exchange(0);
        m_internal->section.unlock();
    }
    return true;
}

}  // namespace General::Infra
