#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/Message.h"
#include "platform/Types.h"

namespace platform {

// The message queue of one thread. Other threads post messages and work into it; only the owner
// takes them out. Work items (synchronous sends from other threads, event-hook deliveries) run
// inside get/peek on the owner before posted messages are returned, as the window system does.
class MessageQueue {
  public:
    using Clock = std::chrono::steady_clock;

    explicit MessageQueue(ThreadId owner) : owner_(owner) {}
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;
    ~MessageQueue();

    ThreadId owner() const { return owner_; }

    // False once the owner thread has ended.
    bool post(const Message& message);
    void postQuit(int exitCode);
    // `abandon` runs instead of `run` when the owner ends before taking the work.
    bool postWork(std::function<void()> run, std::function<void()> abandon = {});

    // Timers produce WM_TIMER when the queue has nothing else to give; a timer never has more
    // than one WM_TIMER pending.
    void setTimer(HWND window, std::uintptr_t id, std::uint32_t intervalMs);
    bool killTimer(HWND window, std::uintptr_t id);
    void killTimersOf(HWND window);

    // Runs work items (only) until `done` answers true; for a thread waiting on its own send.
    void runWorkUntil(const std::function<bool()>& done);
    // Makes a thread inside runWorkUntil look at `done` again.
    void wake();

    // A window that needs painting gets one WM_PAINT once nothing is posted.
    void markPaint(HWND window);
    void clearPaint(HWND window);

    // Blocks until a message is there; false when it is the quit message or the queue is closed.
    bool get(Message& out);
    bool peek(Message& out, bool remove);

    // Called when the owner thread ends: later posts fail, pending work is abandoned.
    void close();

    // Whether posted messages wait, without taking the lock: a hint for the owner thread, which
    // may hand slow work to others while messages queue up behind it.
    bool hasPostedWaiting() const { return postedWaiting_.load(std::memory_order_relaxed); }

  private:
    struct Work {
        std::function<void()> run;
        std::function<void()> abandon;
    };
    struct Timer {
        HWND window;
        std::uintptr_t id;
        std::uint32_t intervalMs;
        Clock::time_point due;
    };

    // Counts every change another thread makes, then wakes the owner.
    void signal();
    // The owner's wait in get(): on a pipe, whose write wakes the owner as the poster's hand-over
    // (on the poster's processor when the poster is about to wait itself), so a call that crosses
    // to the owner costs no wake-up of a sleeping processor. Until `until`, or forever with max.
    // Falls back to the condition variable when no pipe can be made.
    void waitForChange(std::unique_lock<std::mutex>& lock, Clock::time_point until);
    // Once after a posted message was taken: the next one often follows within microseconds (a
    // page's next call), so the owner watches for a change a little while before it sleeps,
    // which saves the wake-up. True when it watched: the caller looks at the queue again before
    // it waits, since a change can come between the watch and the lock.
    bool spinBeforeWaiting(std::unique_lock<std::mutex>& lock);
    bool runPendingWork(std::unique_lock<std::mutex>& lock);
    bool takeMessage(Message& out, bool remove);
    void notePostedLocked() { postedWaiting_.store(!posted_.empty(), std::memory_order_relaxed); }
    bool takePaint(Message& out, bool remove);
    bool takeDueTimer(Message& out, bool remove, Clock::time_point now);
    Clock::time_point earliestTimer() const;

    static constexpr std::chrono::microseconds kSpinBeforeWaiting{50};

    const ThreadId owner_;
    std::atomic<std::uint64_t> changes_{0};
    bool spinNext_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    int wakePipe_[2] = {-1, -1};           // made at the owner's first wait in get()
    std::atomic<bool> ownerPolling_{false};  // the owner waits on the pipe: a change writes it
    std::deque<Message> posted_;
    std::atomic<bool> postedWaiting_{false};
    std::deque<Work> work_;
    std::vector<Timer> timers_;
    std::deque<HWND> paint_;
    bool quitPending_ = false;
    int quitCode_ = 0;
    bool closed_ = false;
};

}  // namespace platform
