#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Message.h"
#include "platform/Types.h"

namespace platform {

class MessageQueue;

enum class PeekMode { NoRemove, Remove };

// Thread ids and per-thread message queues. A thread gets its queue on its first get/peek, on
// ensureQueue, or when it creates a window; posting to a thread without a queue fails.
class ThreadMessages {
  public:
    static ThreadId currentThreadId();
    static ProcessId currentProcessId();

    static void ensureQueue();
    static bool hasQueue(ThreadId thread);
    // Whether messages posted to the calling thread wait to be taken (false without a queue).
    static bool currentThreadHasPostedWaiting();

    static bool post(ThreadId thread, std::uint32_t number, std::intptr_t wParam, std::intptr_t lParam);
    // Runs `work` on `thread` inside its next get/peek; false when the thread has no queue.
    static bool postWork(ThreadId thread, std::function<void()> work, std::function<void()> abandon = {});
    // A quit message for the calling thread, returned after everything already posted.
    static void postQuit(int exitCode);

    // Blocking; false when the message taken is the quit message (its wParam is the exit code).
    static bool get(Message& out);
    static bool peek(Message& out, PeekMode mode);
    // Hands a window message to its window's procedure; 0 for thread messages and dead windows.
    static std::intptr_t dispatch(const Message& message);

    // The process's main thread: the thread whose id is the process id, unless a test chose another.
    static ThreadId mainThreadId();
    static void overrideMainThreadId(ThreadId thread);
    static void clearMainThreadOverride();

    static std::shared_ptr<MessageQueue> queueOf(ThreadId thread);
    static std::shared_ptr<MessageQueue> currentQueue();

    // Window procedures reach dispatch through this hook, which the window layer installs.
    using Dispatcher = std::intptr_t (*)(const Message&);
    static void setDispatcher(Dispatcher dispatcher);
    // Makes a taken input's screen point its window's own; the window layer installs it.
    using InputPlacer = void (*)(Message& message);
    static void setInputPlacer(InputPlacer placer);
    // Runs on a thread that had a queue, as it ends: its windows go with it.
    using ThreadEndHandler = void (*)(ThreadId thread);
    static void setThreadEndHandler(ThreadEndHandler handler);
};

}  // namespace platform
