/*
 * Builds a re-entrant lock from a briefly held std::mutex, an owner thread id and a depth; other
 * threads sleep until the owner is 0.
 */
#include "media/core/utils/CMutex.h"
#include "platform/StaticTls.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace Foundation {

namespace {
int currentThreadId() {
    PP_THREAD_LOCAL const int id = static_cast<int>(syscall(SYS_gettid));
    return id;
}
}  // namespace

void CMutex::Lock() {
    const int self = currentThreadId();
    std::unique_lock lock(m_mutex);
    if (m_owner == self) {
        ++m_depth;
        return;
    }
    m_free.wait(lock, [this] { return m_owner == 0; });
    m_owner = self;
    m_depth = 1;
}

bool CMutex::Unlock() {
    std::lock_guard lock(m_mutex);
    if (m_owner != currentThreadId()) {
        return false;
    }
    // After two Locks the first Unlock leaves depth 1, and the second frees the lock.
    if (--m_depth == 0) {
        m_owner = 0;
        m_free.notify_one();
    }
    return true;
}

}  // namespace Foundation
