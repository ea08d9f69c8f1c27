/*
 * Runs one delegate on a pthread. Start puts the delegate and its flags into a shared Run, and the
 * new thread gets its own reference through a heap-allocated StartArgument, so the owner may be
 * destroyed while the body still runs. Join gives the handle back before it is used again; the
 * destructor detaches it instead.
 */
#include "media/core/utils/CDelegateThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

// State shared by the owner and the thread, so that neither outlives what it reads.
struct CDelegateThread::Run {
    Body body;
    std::atomic<bool> active{true};
    std::atomic<int> threadId{0};
};

namespace {

// The argument handed to the new thread: its own share of the run.
struct StartArgument {
    std::shared_ptr<CDelegateThread::Run> run;
};

}  // namespace

CDelegateThread::~CDelegateThread() {
    if (m_hasHandle) {
        pthread_detach(m_handle);
    }
}

void* CDelegateThread::threadBody(void* argument) {
    // Takes over the heap argument, which keeps the run alive until this function returns.
    std::unique_ptr<StartArgument> start(static_cast<StartArgument*>(argument));
    Run& run = *start->run;
    // GetThreadId answers 0 until the new thread has got this far.
    run.threadId = static_cast<int>(syscall(SYS_gettid));
    if (run.body.GetObject() != nullptr) {
        run.body();
    }
    run.active = false;
    return nullptr;
}

bool CDelegateThread::Start(const Body& body) {
    if (IsRunning()) {
        return true;
    }
    // The active flag clears before the thread function returns, so its handle still needs a join
    // before pthread_create overwrites it.
    Join();  // a finished earlier run
    m_body = body;
    m_run = std::make_shared<Run>();
    m_run->body = body;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (m_stackSize > 0) {
        pthread_attr_setstacksize(&attributes, std::max<size_t>(m_stackSize, PTHREAD_STACK_MIN));
    }
    auto* argument = new StartArgument{m_run};
    const int result = pthread_create(&m_handle, &attributes, &CDelegateThread::threadBody, argument);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        // No thread was created to take the argument over.
        delete argument;
        m_run.reset();
        return false;
    }
    m_hasHandle = true;
    return true;
}

void CDelegateThread::Join() {
    if (!m_hasHandle) {
        return;
    }
    pthread_join(m_handle, nullptr);
    m_hasHandle = false;
}

bool CDelegateThread::IsRunning() const {
    return m_hasHandle && m_run != nullptr && m_run->active.load();
}

int CDelegateThread::GetThreadId() const {
    return m_run != nullptr ? m_run->threadId.load() : 0;
}
