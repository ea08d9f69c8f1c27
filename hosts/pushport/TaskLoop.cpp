#include "hosts/pushport/TaskLoop.h"

#include "framework/ITask.h"
#include "platform/ComponentThread.h"
#include "platform/MessageNumbers.h"
#include "platform/ShortTimeSlices.h"
#include "platform/ThreadMessages.h"

namespace {

// True when the message was a task message (handled, not dispatched).
bool RunIfTask(const platform::Message& message) {
    if (message.number != kRunTaskMessage) {
        return false;
    }
    auto* task = reinterpret_cast<Foundation::ITask*>(message.lParam);
    if (task != nullptr) {
        platform::ComponentThreadActivity::Begin("a task");
        task->Run();
        task->Release();
        platform::ComponentThreadActivity::End();
    }
    return true;
}

const char* MessageName(std::uint32_t number) {
    switch (number) {
        case platform::WM_PAINT:
            return "a window's paint";
        case platform::WM_TIMER:
            return "a timer";
        default:
            return "a window message";
    }
}

}  // namespace

int RunTaskLoop() {
    // Page calls come one after another and each is short: a call that arrives on a busy machine
    // gets the processor at once.
    platform::AskForShortTimeSlices();
    platform::Message message;
    while (platform::ThreadMessages::get(message)) {
        if (RunIfTask(message)) {
            continue;
        }
        platform::ComponentThreadActivity::Begin(MessageName(message.number));
        platform::ThreadMessages::dispatch(message);
        platform::ComponentThreadActivity::End();
    }
    return static_cast<int>(message.wParam);
}

int DrainPendingTasks() {
    int ran = 0;
    platform::Message message;
    while (platform::ThreadMessages::peek(message, platform::PeekMode::Remove)) {
        if (message.number == platform::WM_QUIT) {
            continue;
        }
        // Timers and paints come only once nothing posted is left.
        if (message.number == platform::WM_TIMER || message.number == platform::WM_PAINT) {
            break;
        }
        if (RunIfTask(message)) {
            ++ran;
        }
    }
    return ran;
}
