/*
 * Keeps the table of event hooks that queueEvent goes through when something happens to a window.
 * A hook remembers the thread that installed it, and its procedure is run there as posted work.
 */
#include "platform/ThreadMessages.h"
#include "platform/WindowState.h"
#include "platform/Windows.h"

namespace platform {

using namespace detail;

EventHook Windows::setEventHook(std::uint32_t eventMin, std::uint32_t eventMax, WinEventProcedure procedure,
                                ProcessId processId, ThreadId threadId, std::uint32_t flags) {
    if (procedure == nullptr || eventMin > eventMax) {
        return nullptr;
    }
    // Events reach the hook through the installing thread's queue, so that queue must exist before
    // the hook can be found.
    ThreadMessages::ensureQueue();
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    const auto id = d.nextHook++;
    d.hooks[id] =
        Hook{eventMin, eventMax, procedure, processId, threadId, flags, ThreadMessages::currentThreadId()};
    return reinterpret_cast<EventHook>(id);
}

bool Windows::unhookEvent(EventHook hook) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    // Calls already posted look the id up again before they run, so removing it here drops them
    // too.
    return d.hooks.erase(reinterpret_cast<std::uintptr_t>(hook)) != 0;
}

void Windows::raiseEvent(std::uint32_t event, HWND window) {
    queueEvent(event, window);
}

}  // namespace platform
