/*
 * Gives a thread its message queue on first need and holds it twice: in a thread-local owner and
 * in a shared table keyed by thread id. Posts look the target up in the table, while get and peek
 * use the caller's own queue. At thread exit the owner runs the end handler, drops the table entry
 * and closes the queue. Thread and process ids are cached until a fork, and the hooks sit in
 * atomics so that they can be set from any thread.
 */
#include "platform/ThreadMessages.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>

#include "platform/MessageQueue.h"
#include "platform/StaticTls.h"

namespace platform {
namespace {

struct QueueTable {
    std::mutex mutex;
    std::map<ThreadId, std::shared_ptr<MessageQueue>> queues;
};

QueueTable& queueTable() {
    static auto* table = new QueueTable;  // outlives every thread's exit handler
    return *table;
}

std::atomic<ThreadId> mainOverride{0};
std::atomic<ThreadMessages::Dispatcher> dispatcher{nullptr};
std::atomic<ThreadMessages::ThreadEndHandler> threadEndHandler{nullptr};

// Owns the calling thread's queue; its destructor runs at thread exit and closes the queue.
struct OwnQueue {
    std::shared_ptr<MessageQueue> queue;
    ~OwnQueue() {
        if (!queue) {
            return;
        }
        // Runs while the queue is still in the table and without the table's mutex, so the handler
        // may itself call queueOf or post, which lock it.
        if (auto handler = threadEndHandler.load()) {
            handler(queue->owner());
        }
        {
            auto& table = queueTable();
            std::lock_guard<std::mutex> guard(table.mutex);
            // Removed before the close, so new lookups miss the queue; a caller that fetched it
            // earlier still holds it through its shared pointer.
            table.queues.erase(queue->owner());
        }
        queue->close();
    }
};

PP_THREAD_LOCAL OwnQueue ownQueue;

// The process's and each thread's id are asked of the kernel once: every page call asks for
// them, and each question is a system call. A forked child has ids of its own and asks again.
std::atomic<unsigned> forkGeneration{0};
std::atomic<ProcessId> knownProcessId{0};  // 0 until asked

void ForgetIdsInChild() {
    knownProcessId.store(0, std::memory_order_relaxed);
    // Thread ids are cached per thread, so they cannot be cleared from here like the process id; a
    // new generation makes the cached one stale instead.
    forkGeneration.fetch_add(1, std::memory_order_relaxed);
}

void ForgetIdsAtFork() {
    // The static's initialiser runs once, so the fork handler is registered a single time however
    // often ids are asked for.
    static const int registered = ::pthread_atfork(nullptr, nullptr, &ForgetIdsInChild);
    (void)registered;
}

struct KnownThreadId {
    // Differs from the starting generation 0, so a thread's first call asks the kernel.
    unsigned generation = ~0u;
    ThreadId id = 0;
};
PP_THREAD_LOCAL KnownThreadId knownThreadId;

}  // namespace

ThreadId ThreadMessages::currentThreadId() {
    ForgetIdsAtFork();
    const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
    // After a fork the child's generation goes from 0 to 1, while the copied cache still says 0,
    // so the id is asked again.
    if (knownThreadId.generation != generation) {
        knownThreadId.id = static_cast<ThreadId>(::syscall(SYS_gettid));
        knownThreadId.generation = generation;
    }
    return knownThreadId.id;
}

ProcessId ThreadMessages::currentProcessId() {
    ForgetIdsAtFork();
    ProcessId known = knownProcessId.load(std::memory_order_relaxed);
    if (known == 0) {
        known = static_cast<ProcessId>(::getpid());
        knownProcessId.store(known, std::memory_order_relaxed);
    }
    return known;
}

std::shared_ptr<MessageQueue> ThreadMessages::currentQueue() {
    if (ownQueue.queue) {
        return ownQueue.queue;
    }
    auto queue = std::make_shared<MessageQueue>(currentThreadId());
    {
        auto& table = queueTable();
        std::lock_guard<std::mutex> guard(table.mutex);
        // Assigns rather than inserts, so an entry already under this id would be replaced.
        table.queues[queue->owner()] = queue;
    }
    ownQueue.queue = queue;
    return queue;
}

std::shared_ptr<MessageQueue> ThreadMessages::queueOf(ThreadId thread) {
    auto& table = queueTable();
    std::lock_guard<std::mutex> guard(table.mutex);
    auto found = table.queues.find(thread);
    if (found == table.queues.end()) {
        return nullptr;
    }
    // The copied shared pointer keeps the queue alive after the mutex is released, even if its
    // thread ends meanwhile.
    return found->second;
}

void ThreadMessages::ensureQueue() {
    currentQueue();
}

bool ThreadMessages::currentThreadHasPostedWaiting() {
    // Reads the thread-local directly, since currentQueue would make a queue just to answer the
    // question.
    return ownQueue.queue && ownQueue.queue->hasPostedWaiting();
}

bool ThreadMessages::hasQueue(ThreadId thread) {
    return queueOf(thread) != nullptr;
}

bool ThreadMessages::post(ThreadId thread, std::uint32_t number, std::intptr_t wParam, std::intptr_t lParam) {
    auto queue = queueOf(thread);
    if (!queue) {
        return false;
    }
    return queue->post(Message{nullptr, number, wParam, lParam});
}

bool ThreadMessages::postWork(ThreadId thread, std::function<void()> work, std::function<void()> abandon) {
    auto queue = queueOf(thread);
    // On this path neither work nor abandon is called; the caller has to clean up itself.
    if (!queue) {
        return false;
    }
    return queue->postWork(std::move(work), std::move(abandon));
}

void ThreadMessages::postQuit(int exitCode) {
    // Makes the queue if the thread has none yet, unlike post, which fails then.
    currentQueue()->postQuit(exitCode);
}

namespace {

std::atomic<ThreadMessages::InputPlacer> inputPlacer{nullptr};

// Lets the placer adjust a message that was really taken and carries a screen point. For a false
// result, such as the quit message from get, out is left as the queue filled it.
bool placeTaken(bool taken, Message& out) {
    if (taken && out.pointOnScreen) {
        if (auto placer = inputPlacer.load()) {
            placer(out);
        }
    }
    return taken;
}

}  // namespace

bool ThreadMessages::get(Message& out) {
    return placeTaken(currentQueue()->get(out), out);
}

bool ThreadMessages::peek(Message& out, PeekMode mode) {
    // With NoRemove the placer still runs, on the caller's out.
    return placeTaken(currentQueue()->peek(out, mode == PeekMode::Remove), out);
}

void ThreadMessages::setInputPlacer(InputPlacer placer) {
    inputPlacer.store(placer);
}

std::intptr_t ThreadMessages::dispatch(const Message& message) {
    if (message.window == nullptr) {
        return 0;
    }
    auto hook = dispatcher.load();
    if (hook == nullptr) {
        return 0;
    }
    return hook(message);
}

void ThreadMessages::setDispatcher(Dispatcher hook) {
    dispatcher.store(hook);
}

void ThreadMessages::setThreadEndHandler(ThreadEndHandler handler) {
    threadEndHandler.store(handler);
}

ThreadId ThreadMessages::mainThreadId() {
    // 0 means no override; the process id then serves, as on Linux the first thread's id equals
    // it.
    const ThreadId chosen = mainOverride.load();
    if (chosen != 0) {
        return chosen;
    }
    return static_cast<ThreadId>(currentProcessId());
}

void ThreadMessages::overrideMainThreadId(ThreadId thread) {
    mainOverride.store(thread);
}

void ThreadMessages::clearMainThreadOverride() {
    mainOverride.store(0);
}

}  // namespace platform
