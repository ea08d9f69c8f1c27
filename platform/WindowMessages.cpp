/*
 * Carries messages to windows, either sent, where the caller waits for the answer, or posted to
 * the queue of the window's thread. A send within that thread calls the procedure directly; from
 * another thread it becomes work for the target, and the sender waits on its own queue. Timers and
 * paint marks are also kept in the window's thread's queue. Foreign windows take neither sends nor
 * posts.
 */
#include <atomic>
#include <memory>

#include "platform/MessageNumbers.h"
#include "platform/MessageQueue.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowState.h"
#include "platform/Windows.h"

namespace platform {

using namespace detail;

namespace {

// Result of a send that another thread runs.
struct PendingSend {
    // Set after the result with release order and read with acquire order, so a sender that sees
    // it true also sees the result.
    std::atomic<bool> done{false};
    std::intptr_t result = 0;
};

// Both threads share the pending record, so it stays valid whichever lets go of it last. The wait
// runs the sender's own incoming work: if two threads send to each other at once, each can answer
// the other instead of both standing still.
std::intptr_t sendAcrossThreads(ThreadId target, HWND window, std::uint32_t message, std::intptr_t wParam,
                                std::intptr_t lParam) {
    auto senderQueue = ThreadMessages::currentQueue();
    auto pending = std::make_shared<PendingSend>();
    auto finish = [pending, senderQueue](std::intptr_t result) {
        pending->result = result;
        pending->done.store(true, std::memory_order_release);
        // Must come after done is set: a sender woken earlier would find its condition still false
        // and might go back to sleep.
        senderQueue->wake();
    };
    const bool posted = ThreadMessages::postWork(
        target,
        [=] {
            // The procedure may have been replaced since: take the current one.
            WindowProcedure current = Windows::procedure(window);
            finish(current != nullptr ? current(window, message, wParam, lParam) : 0);
        },
        [=] { finish(0); });
    if (!posted) {
        return 0;
    }
    // While waiting, answer sends that other threads make to this one.
    senderQueue->runWorkUntil([&] { return pending->done.load(std::memory_order_acquire); });
    return pending->result;
}

}  // namespace

// Answers 0 for a window that is unknown, foreign or without a procedure, which a caller cannot
// tell from a procedure that answers 0.
std::intptr_t Windows::send(HWND window, std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    ThreadId thread = 0;
    WindowProcedure procedure = nullptr;
    {
        auto& d = desktopState();
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* w = d.find(window);
        if (w == nullptr || w->foreign) {
            return 0;
        }
        thread = w->thread;
        procedure = w->procedure;
    }
    if (procedure == nullptr) {
        return 0;
    }
    if (thread == ThreadMessages::currentThreadId()) {
        // Called after the mutex is released; the procedure may use any of these methods, and the
        // mutex cannot be locked twice by one thread.
        return procedure(window, message, wParam, lParam);
    }
    return sendAcrossThreads(thread, window, message, wParam, lParam);
}

bool detail::postToWindow(const Message& message) {
    ThreadId thread = 0;
    {
        auto& d = desktopState();
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* w = d.find(message.window);
        if (w == nullptr || w->foreign) {
            return false;
        }
        thread = w->thread;
    }
    // The thread may have ended since the lookup, so the queue can be missing; the message is then
    // refused.
    auto queue = ThreadMessages::queueOf(thread);
    return queue != nullptr && queue->post(message);
}

bool Windows::post(HWND window, std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    return postToWindow(Message{window, message, wParam, lParam});
}

std::intptr_t Windows::defaultProcedure(HWND window, std::uint32_t message, std::intptr_t wParam,
                                        std::intptr_t lParam) {
    switch (message) {
        case WM_CLOSE:
            destroy(window);
            return 0;
        case WM_PAINT:
            // A window that does no painting of its own still has its paint mark cleared, so it no
            // longer counts as needing paint.
            validate(window);
            return 0;
        case WM_ERASEBKGND: {
            ColorRef background = 0;
            {
                auto& d = desktopState();
                std::lock_guard<std::mutex> guard(d.mutex);
                WindowData* w = d.find(window);
                if (w == nullptr) {
                    return 0;
                }
                background = w->background;
            }
            // The colour was copied out first because withRaster locks the desktop mutex itself.
            withRaster(window, [&](Raster& raster) { raster.fill(background); });
            return 1;
        }
        default:
            return 0;
    }
}

bool Windows::setTimer(HWND window, std::uintptr_t id, std::uint32_t intervalMs) {
    ProcessId process = 0;
    const ThreadId thread = threadOf(window, &process);
    auto queue = ThreadMessages::queueOf(thread);
    if (thread == 0 || queue == nullptr) {
        return false;
    }
    // The timer belongs to the queue of the window's thread, whichever thread asks for it.
    queue->setTimer(window, id, intervalMs);
    return true;
}

bool Windows::killTimer(HWND window, std::uintptr_t id) {
    auto queue = ThreadMessages::queueOf(threadOf(window));
    return queue != nullptr && queue->killTimer(window, id);
}

bool Windows::invalidate(HWND window, bool erase, bool withChildren) {
    if (!isWindow(window)) {
        return false;
    }
    if (erase) {
        // Sent before the mark is set, so the background is filled by the time the window is asked
        // to paint. Only this window is erased, even when its children are marked too.
        send(window, WM_ERASEBKGND, 0, 0);
    }
    markInvalid(window, withChildren);
    return true;
}

bool Windows::validate(HWND window) {
    ThreadId thread = 0;
    {
        auto& d = desktopState();
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* w = d.find(window);
        if (w == nullptr) {
            return false;
        }
        // The mark is kept twice, as this flag for needsPaint and as an entry in the queue.
        // markInvalid sets both, so both must be cleared.
        w->invalid = false;
        thread = w->thread;
    }
    if (auto queue = ThreadMessages::queueOf(thread)) {
        queue->clearPaint(window);
    }
    return true;
}

bool Windows::needsPaint(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    return w != nullptr && w->invalid;
}

}  // namespace platform
