#include "infra/base/CSemaphore.h"

#include <semaphore.h>

#include <cerrno>
#include <climits>
#include <ctime>

#include "infra/base/CustomAbort.h"

#if defined(__SANITIZE_THREAD__)
#define INFRA_THREAD_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define INFRA_THREAD_CHECKER 1
#endif
#endif

#ifdef INFRA_THREAD_CHECKER
extern "C" void __tsan_acquire(void* address);
#endif

namespace General::Infra {
namespace {

// The thread checker sees the ordering of sem_post and the waits it intercepts, but not of
// sem_clockwait: a wait that took a count tells it here, on the same address, what the
// intercepted waits tell it themselves. Nothing in other builds.
void TookCountOf(sem_t* semaphore) {
#ifdef INFRA_THREAD_CHECKER
    __tsan_acquire(semaphore);
#else
    (void)semaphore;
#endif
}

}  // namespace

// The process-local POSIX semaphore: a post wakes the kernel only when a thread waits, and a
// woken waiter takes its count without contending for a lock.
struct CSemaphore::Internal {
    sem_t semaphore;
};

CSemaphore::CSemaphore(int initialCount) : m_internal(std::make_unique<Internal>()) {
    INFRA_ASSERT(initialCount >= 0);
    sem_init(&m_internal->semaphore, 0, static_cast<unsigned>(initialCount));
}

CSemaphore::~CSemaphore() {
    sem_destroy(&m_internal->semaphore);
}

int CSemaphore::pend() {
    while (sem_wait(&m_internal->semaphore) != 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return 0;
}

int CSemaphore::pend(unsigned milliseconds) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (sem_clockwait(&m_internal->semaphore, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    TookCountOf(&m_internal->semaphore);
    return 0;
}

int CSemaphore::tryPend() {
    while (sem_trywait(&m_internal->semaphore) != 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return 0;
}

int CSemaphore::post() {
    // The count stops at 0x7FFFFFFF (SEM_VALUE_MAX here): sem_post refuses to pass it.
    static_assert(SEM_VALUE_MAX == INT_MAX);
    return sem_post(&m_internal->semaphore) == 0 ? 0 : -1;
}

}  // namespace General::Infra
