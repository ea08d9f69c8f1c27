/*
 * Runs threadProc on a POSIX thread and keeps the run's state in a record shared by the thread
 * object and the running thread. Two locks guard that record: mutex covers the flags, name and
 * handle, while exitMutex covers stillActive, which is cleared as the thread's last step. A stop
 * is a request: cancelThread and destroyThread clear looping, and threadProc has to notice it and
 * return. createThread can start a new run once the former one has ended, and it joins the old
 * handle first.
 */
#include "infra/base/CThread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "infra/base/CGuard.h"
#include "infra/base/CTime.h"
#include "infra/base/PrintLog.h"
#include "infra/base/ThreadInternal.h"
#include "infra/base/ThreadManagerInternal.h"
#include "platform/StaticTls.h"

namespace General::Infra {

namespace {

// target needs room for kMaxNameLength + 1 characters. Longer names are cut at 31, and strncpy
// adds no terminator then, so it is written separately.
void copyName(char* target, const char* name) {
    if (name == nullptr) {
        name = "Nonamed";
    }
    std::strncpy(target, name, CThread::kMaxNameLength);
    target[CThread::kMaxNameLength] = '\0';
}

// The system thread name holds at most 15 characters.
void applySystemName(const char* name) {
    // The buffer starts zeroed and at most 15 characters are copied, so the name stays terminated.
    // pthread_setname_np refuses longer names instead of cutting them. The name is applied to the
    // calling thread, so this has to run on the new thread itself.
    char shortName[16] = {};
    std::memcpy(shortName, name, strnlen(name, sizeof(shortName) - 1));
    pthread_setname_np(pthread_self(), shortName);
}

}  // namespace

CThread::CThread(const char* name, int priority, int policy, int stackSize)
    : m_internal(new ThreadInternal()) {
    copyName(m_internal->name, name);
    m_internal->priority = priority;
    m_internal->policy = policy;
    m_internal->stackSize = stackSize;
    m_internal->owner = this;
    m_internal->registry = ThreadManagerInternal::instance();
}

CThread::~CThread() {
    if (looping()) {
        destroyThread();
    }
    const bool onOwnThread = [this] {
        CGuard guard(m_internal->mutex);
        return m_internal->hasHandle && pthread_equal(m_internal->handle, pthread_self());
    }();
    if (!onOwnThread) {
        uint64_t tries = 0;
        std::unique_lock lock(m_internal->exitMutex);
        // This also covers a run that was only cancelled: looping is false then and destroyThread
        // was skipped above, yet the thread may still be using the record that is deleted below.
        while (m_internal->stillActive) {
            m_internal->exitChanged.wait_for(lock, std::chrono::milliseconds(1));
            if (++tries % 100 == 0) {
                INFRA_DEBUG("this:%p CThread::~CThread:%s wait for thread over, times:%llu\n",
                            static_cast<void*>(this), m_internal->name,
                            static_cast<unsigned long long>(tries));
            }
        }
    }
    if (m_internal->hasHandle) {
        if (onOwnThread) {
            pthread_detach(m_internal->handle);
        } else {
            pthread_join(m_internal->handle, nullptr);
        }
    }
    delete m_internal;
}

int CThread::mapPriority(int priority, int policy) {
    // Realtime gives 15 whatever the priority is. Otherwise the first matching upper bound
    // decides: 5 gives 15, 6 gives 2, 64 gives 0, 73 gives -2 and 127 gives -15.
    if (policy == kPolicyRealtime || priority <= 5) {
        return 15;
    }
    if (priority <= 59) {
        return 2;
    }
    if (priority <= 63) {
        return 1;
    }
    if (priority <= 68) {
        return 0;
    }
    if (priority <= 72) {
        return -1;
    }
    if (priority <= 126) {
        return -2;
    }
    return -15;
}

int CThread::currentThreadId() {
    // Kept for each thread, so the system call is made only on a thread's first use.
    PP_THREAD_LOCAL const int id = static_cast<int>(syscall(SYS_gettid));
    return id;
}

bool CThread::createThread() {
    // Held until the start is fully recorded. The new thread takes the same mutex as its first
    // step, so it cannot reach threadProc before handle, hasHandle and running are set.
    CGuard guard(m_internal->mutex);
    if (m_internal->looping) {
        INFRA_WARN("this:%p CThread::CreateThread() thread:%s is still running!\n", static_cast<void*>(this),
                   m_internal->name);
        return false;
    }
    // A run that was asked to end is waited for.
    while (m_internal->running != 0 && !m_internal->looping) {
        // The ending thread needs this mutex to set running to 0; holding it while sleeping would
        // make the loop endless.
        m_internal->mutex.leave();
        sleep(1);
        m_internal->mutex.enter();
    }
    // Checked again because another caller may have started a run while the mutex was released.
    if (m_internal->looping) {
        INFRA_WARN("this:%p CThread::CreateThread() thread:%s is still running!\n", static_cast<void*>(this),
                   m_internal->name);
        return false;
    }
    if (m_internal->hasHandle) {
        // Frees the ended thread's system resources before its handle is overwritten. Joining
        // under the mutex cannot block that thread, since after setting running to 0 it takes
        // exitMutex only.
        pthread_join(m_internal->handle, nullptr);
        m_internal->hasHandle = false;
    }
    m_internal->looping = true;
    m_internal->destroyed = false;
    m_internal->threadId = -1;
    // Each start clears the deadline, so a setTimeout made before createThread has no effect on
    // the run.
    m_internal->deadline = 0;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (m_internal->stackSize > 0) {
        // A size below the system minimum is raised to it, because pthread_attr_setstacksize would
        // reject the smaller value.
        pthread_attr_setstacksize(&attributes, std::max<size_t>(m_internal->stackSize, PTHREAD_STACK_MIN));
    }
    {
        std::lock_guard lock(m_internal->exitMutex);
        m_internal->stillActive = true;
    }
    const int result = pthread_create(&m_internal->handle, &attributes, &CThread::threadBody, m_internal);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        {
            std::lock_guard lock(m_internal->exitMutex);
            m_internal->stillActive = false;
        }
        m_internal->looping = false;
        INFRA_ERROR("this:%p create thread failed, errno:%d\n", static_cast<void*>(this), result);
        return false;
    }
    m_internal->hasHandle = true;
    // Linux gives unprivileged processes no such levels: the level is recorded for the running thread.
    m_internal->systemPriority = mapPriority(m_internal->priority, m_internal->policy);
    m_internal->running = 1;
    return true;
}

void* CThread::threadBody(void* argument) {
    auto* record = static_cast<ThreadInternal*>(argument);
    {
        CGuard guard(record->mutex);
        record->running = 1;
        record->threadId = currentThreadId();
        applySystemName(record->name);
    }
    // Registered only after the thread id is stored, and removed below before the run is marked as
    // ended, so the registry holds the record just for the time around threadProc.
    record->registry->insert(record);
    int stackMarker = 0;
    INFRA_TRACE("ThreadBody Enter name:%s, id:%d, prior:%s%d, stack:%p\n",
                record->owner->getThreadName().c_str(), record->owner->getThreadID(),
                record->policy == kPolicyRealtime ? "R" : "N", record->priority,
                static_cast<void*>(&stackMarker));
    record->owner->threadProc();
    INFRA_TRACE("ThreadBody leave name:%s, id:%d \n", record->owner->getThreadName().c_str(),
                record->owner->getThreadID());
    record->registry->remove(record);
    {
        CGuard guard(record->mutex);
        // Also cleared when threadProc returns without a stop request; otherwise createThread
        // would report the thread as still running.
        record->looping = false;
        record->running = 0;
    }
    std::lock_guard lock(record->exitMutex);
    // Last use of the record's state: the destructor waits for this flag before it joins the
    // thread and deletes the record.
    record->stillActive = false;
    record->exitChanged.notify_all();
    return nullptr;
}

bool CThread::cancelThread() {
    CGuard guard(m_internal->mutex);
    if (!m_internal->looping) {
        INFRA_WARN("this:%p CThread::cancelThread() thread:%s not exist!\n", static_cast<void*>(this),
                   m_internal->name);
        return false;
    }
    // Neither waits nor sets destroyed, so a later destroyThread still waits for the body to
    // return.
    m_internal->looping = false;
    return true;
}

bool CThread::destroyThread() {
    {
        CGuard guard(m_internal->mutex);
        if (m_internal->destroyed) {
            INFRA_WARN("this:%p CThread::DestroyThread() thread:%s has been destroyed!\n",
                       static_cast<void*>(this), m_internal->name);
            return false;
        }
        if (m_internal->running == 0 && !m_internal->looping) {
            INFRA_WARN("this:%p CThread::DestroyThread() thread:%s has exited!\n", static_cast<void*>(this),
                       m_internal->name);
            return false;
        }
        m_internal->looping = false;
        m_internal->destroyed = true;
        if (!m_internal->hasHandle) {
            INFRA_WARN("this:%p CThread::DestroyThread() thread handle has been invalid!\n",
                       static_cast<void*>(this));
            return false;
        }
        // Called from its own threadProc, the request is left standing and the call returns at
        // once; waiting here would never end.
        if (pthread_equal(m_internal->handle, pthread_self())) {
            return true;
        }
    }
    for (;;) {
        {
            CGuard guard(m_internal->mutex);
            // createThread sets destroyed back to false, so a waiter also stops when a new run has
            // begun in the meantime.
            if (m_internal->running == 0 || !m_internal->destroyed) {
                return true;
            }
        }
        std::unique_lock lock(m_internal->exitMutex);
        // The mutex is free during this wait, so the body can finish. The 50 ms limit makes the
        // loop look at running again even without a notification.
        m_internal->exitChanged.wait_for(lock, std::chrono::milliseconds(50),
                                         [this] { return !m_internal->stillActive; });
    }
}

void CThread::waitForExit() {
    for (;;) {
        {
            CGuard guard(m_internal->mutex);
            // Unlike destroyThread, this only waits: looping stays as it is, so without a stop
            // request it lasts until threadProc returns by itself.
            if (m_internal->running == 0 ||
                (m_internal->hasHandle && pthread_equal(m_internal->handle, pthread_self()))) {
                return;
            }
        }
        std::unique_lock lock(m_internal->exitMutex);
        m_internal->exitChanged.wait_for(lock, std::chrono::milliseconds(50),
                                         [this] { return !m_internal->stillActive; });
    }
}

bool CThread::looping() const {
    CGuard guard(m_internal->mutex);
    return m_internal->looping;
}

bool CThread::isThreadOver() const {
    CGuard guard(m_internal->mutex);
    return m_internal->running == 0 && !m_internal->looping;
}

int CThread::getThreadID() const {
    CGuard guard(m_internal->mutex);
    return m_internal->threadId;
}

void CThread::setThreadName(const char* name) {
    CGuard guard(m_internal->mutex);
    // Changes the recorded name only; the system thread name is set when a run starts.
    copyName(m_internal->name, name);
}

std::string CThread::getThreadName() const {
    CGuard guard(m_internal->mutex);
    return m_internal->name;
}

void CThread::setTimeout(int milliseconds) {
    setTimeout(milliseconds, CTime::getCurrentMilliSecond());
}

void CThread::setTimeout(int milliseconds, uint64_t now) {
    CGuard guard(m_internal->mutex);
    // 0 stands for no deadline. With now 5000 and 200 ms the deadline is 5200, and isTimeout turns
    // true at 5201. now must come from the clock of CTime::getCurrentMilliSecond, which isTimeout
    // compares against.
    m_internal->deadline = milliseconds == 0 ? 0 : now + static_cast<uint64_t>(milliseconds);
}

bool CThread::isTimeout() const {
    CGuard guard(m_internal->mutex);
    return m_internal->deadline != 0 && CTime::getCurrentMilliSecond() > m_internal->deadline;
}

int CThread::getPriority() const {
    CGuard guard(m_internal->mutex);
    return m_internal->priority;
}

int CThread::getPolicy() const {
    CGuard guard(m_internal->mutex);
    return m_internal->policy;
}

int CThread::getSystemPriority() const {
    CGuard guard(m_internal->mutex);
    return m_internal->systemPriority;
}

void CThread::sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace General::Infra
