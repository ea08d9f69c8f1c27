/*
 * Creates the one desktop state the window methods share and connects it to the thread queues,
 * which call back here to dispatch a message, place mouse input and clean up after a thread. It
 * also spreads changes: a counter for the screen, paint marks for windows, and posted calls for
 * event hooks. The spreading functions gather what they need under the desktop mutex and reach the
 * queues after releasing it, so callers must not hold that mutex.
 */
#include "platform/WindowState.h"

#include <atomic>
#include <chrono>

#include "platform/ForeignWindows.h"
#include "platform/MessageQueue.h"
#include "platform/ThreadMessages.h"

namespace platform {
namespace detail {
namespace {

// The procedure is looked up when the message is dispatched, so a replaced one takes effect for
// messages already queued.
std::intptr_t dispatchToWindow(const Message& message) {
    WindowProcedure procedure = Windows::procedure(message.window);
    if (procedure == nullptr) {
        return 0;
    }
    return procedure(message.window, message.number, message.wParam, message.lParam);
}

// A window gone meanwhile keeps the screen point: its message reaches no procedure.
void placeInput(Message& message) {
    // For a window at (100, 50), a packed screen point of (130, 75) is unpacked, moved to (30, 25)
    // and packed again.
    Point local{lowWord(message.lParam), highWord(message.lParam)};
    if (Windows::screenToClient(message.window, local)) {
        message.lParam = packWords(local.x, local.y);
    }
    // Cleared so that the point is not converted twice, which would subtract the window's corner
    // again.
    message.pointOnScreen = false;
}

std::uint32_t nowMs() {
    using namespace std::chrono;
    // Cut to 32 bits, the count wraps to 0 about every 49.7 days, so times should be compared by
    // unsigned difference.
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A thread that ends takes its windows along, without messages: no one is left to hear them,
// and its id may be given to a new thread.
void forgetThreadWindows(ThreadId thread) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    // Handles are collected first because erasing from the map during the loop over it would break
    // the loop. Foreign windows and the desktop stay.
    std::vector<HWND> gone;
    for (const auto& [key, window] : d.windows) {
        if (!window->foreign && window->thread == thread && window->handle != d.desktop) {
            gone.push_back(window->handle);
        }
    }
    for (HWND each : gone) {
        if (WindowData* w = d.find(each)) {
            // Must come before the erase below, which ends the map's hold on the window's data.
            d.detach(*w);
        }
        if (d.focus == each) {
            d.focus = nullptr;
        }
        if (d.capture == each) {
            d.capture = nullptr;
        }
        d.windows.erase(Desktop::key(each));
    }
    if (!gone.empty()) {
        d.changes.fetch_add(1, std::memory_order_acq_rel);
    }
    // Hooks go by the thread that installed them, not the one they watch: their calls could no
    // longer run there, and a new thread with the same id must not receive them.
    std::erase_if(d.hooks, [&](const auto& entry) { return entry.second.installer == thread; });
}

}  // namespace

// Call this before locking the desktop mutex, never while holding it, as the first use also loads
// the foreign windows.
Desktop& desktopState() {
    static Desktop* instance = [] {
        auto* made = new Desktop;  // lives until the process ends: threads may still use it
        ThreadMessages::setDispatcher(&dispatchToWindow);
        ThreadMessages::setInputPlacer(&placeInput);
        ThreadMessages::setThreadEndHandler(&forgetThreadWindows);
        return made;
    }();
    // Foreign windows named by the environment join on first use; loading them uses the desktop.
    static std::atomic<int> foreign{0};
    int expected = 0;
    // Goes from 0 to 1 while loading and to 2 when done. Only one thread wins the exchange, and
    // calls made by the loading itself see 1 and go straight on instead of loading again. This
    // stays outside the initializer above, since entering a static's initializer again while it
    // runs is undefined.
    if (foreign.load(std::memory_order_acquire) == 0 && foreign.compare_exchange_strong(expected, 1)) {
        ForeignWindows::loadFromEnvironment();
        foreign.store(2, std::memory_order_release);
    }
    return *instance;
}

void screenChanged() {
    desktopState().changes.fetch_add(1, std::memory_order_acq_rel);
}

void markInvalid(HWND window, bool withChildren) {
    std::vector<std::pair<ThreadId, HWND>> marks;
    {
        auto& d = desktopState();
        std::lock_guard<std::mutex> guard(d.mutex);
        // A list of windows still to visit takes the place of recursion. A foreign window is
        // skipped together with everything below it, and marking the desktop itself marks nothing,
        // not even its children.
        std::vector<HWND> pending{window};
        while (!pending.empty()) {
            WindowData* w = d.find(pending.back());
            pending.pop_back();
            if (w == nullptr || w->foreign || w->handle == d.desktop) {
                continue;
            }
            w->invalid = true;
            marks.emplace_back(w->thread, w->handle);
            if (withChildren) {
                pending.insert(pending.end(), w->children.begin(), w->children.end());
            }
        }
    }
    for (const auto& [thread, handle] : marks) {
        // A thread that ended after the marks were gathered has no queue left, and its mark is
        // dropped.
        if (auto queue = ThreadMessages::queueOf(thread)) {
            queue->markPaint(handle);
        }
    }
}

void queueEvent(std::uint32_t event, HWND window) {
    auto& d = desktopState();
    // Hooks are copied out so that posting happens without the mutex and cannot be upset by a hook
    // being added or removed meanwhile.
    std::vector<std::pair<std::uintptr_t, Hook>> matching;
    ThreadId eventThread = 0;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* w = d.find(window);
        // The window must still exist when its event is queued, since the filters below need its
        // thread and process.
        if (w == nullptr) {
            return;
        }
        eventThread = w->thread;
        const ProcessId own = ThreadMessages::currentProcessId();
        for (const auto& [id, hook] : d.hooks) {
            // Both ends of the range count, and a process or thread of 0 matches any. A hook for
            // thread 7 with WINEVENT_SKIPOWNTHREAD, installed by thread 7, therefore never fires.
            const bool inRange = event >= hook.eventMin && event <= hook.eventMax;
            const bool process = hook.process == 0 || hook.process == w->process;
            const bool thread = hook.thread == 0 || hook.thread == w->thread;
            const bool skipOwnProcess = (hook.flags & WINEVENT_SKIPOWNPROCESS) != 0 && w->process == own;
            const bool skipOwnThread =
                (hook.flags & WINEVENT_SKIPOWNTHREAD) != 0 && w->thread == hook.installer;
            if (inRange && process && thread && !skipOwnProcess && !skipOwnThread) {
                matching.emplace_back(id, hook);
            }
        }
    }
    // Taken once, so every hook gets the same time, that of the event and not of its delivery.
    const std::uint32_t time = nowMs();
    for (const auto& [id, hook] : matching) {
        const auto hookId = id;
        const auto procedure = hook.procedure;
        // The work runs later on the installing thread, so it holds copies and no references to
        // the local list.
        ThreadMessages::postWork(hook.installer, [=] {
            {
                auto& state = desktopState();
                std::lock_guard<std::mutex> guard(state.mutex);
                // The hook may have been removed between posting and running. The lock ends before
                // the call below, which leaves the procedure free to use the window methods.
                if (state.hooks.count(hookId) == 0) {
                    return;
                }
            }
            procedure(reinterpret_cast<EventHook>(hookId), event, window, OBJID_WINDOW, CHILDID_SELF,
                      eventThread, time);
        });
    }
}

}  // namespace detail
}  // namespace platform
