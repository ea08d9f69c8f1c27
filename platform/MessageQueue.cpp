/*
 * Merges five sources into one thread's message stream: work items, posted messages, a quit flag,
 * windows to paint and timers, served in that order. Producers that add something change the
 * shared state under mutex_ and call signal(), which counts the change and wakes the owner. The
 * owner loops in get(): it looks at each source under the lock, may watch briefly for a change,
 * then sleeps in waitForChange() until a signal or the earliest timer. Work items and abandon
 * callbacks run with the lock released, so they can use the queue themselves.
 */
#include "platform/MessageQueue.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/MainThreadIdleWait.h"
#include "platform/MessageNumbers.h"
#include "platform/ThreadMessages.h"
#include "platform/WatchForChange.h"

namespace platform {

MessageQueue::~MessageQueue() {
    close();
    for (int& end : wakePipe_) {
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
    }
}

bool MessageQueue::post(const Message& message) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (closed_) {
            return false;
        }
        posted_.push_back(message);
        // Done under the same lock as the push, so the flag cannot be left wrong by a take that
        // happens at the same time.
        notePostedLocked();
    }
    signal();
    return true;
}

void MessageQueue::postQuit(int exitCode) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        quitPending_ = true;
        quitCode_ = exitCode;
    }
    signal();
}

bool MessageQueue::postWork(std::function<void()> run, std::function<void()> abandon) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // On false neither callback runs or is kept, so the caller has to settle the work itself.
        if (closed_) {
            return false;
        }
        work_.push_back(Work{std::move(run), std::move(abandon)});
    }
    signal();
    return true;
}

void MessageQueue::setTimer(HWND window, std::uintptr_t id, std::uint32_t intervalMs) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto due = Clock::now() + std::chrono::milliseconds(intervalMs);
        // Setting a timer again restarts it instead of adding a second one: set for 100 ms at time
        // 0 and for 500 ms at time 60, it is due at 560.
        for (auto& timer : timers_) {
            if (timer.window == window && timer.id == id) {
                timer.intervalMs = intervalMs;
                timer.due = due;
                signal();
                return;
            }
        }
        timers_.push_back(Timer{window, id, intervalMs, due});
    }
    signal();
}

// A WM_TIMER is made when it is taken, so removing the entry also stops a tick that is already
// due. No signal is needed: an owner that wakes for the old deadline finds nothing and waits
// again.
bool MessageQueue::killTimer(HWND window, std::uintptr_t id) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto before = timers_.size();
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
    return timers_.size() != before;
}

void MessageQueue::killTimersOf(HWND window) {
    std::lock_guard<std::mutex> guard(mutex_);
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
}

void MessageQueue::runWorkUntil(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        runPendingWork(lock);
        // done() runs with mutex_ held, so it must not call into this queue. The lock is kept from
        // this check to the wait, so a wake() in between cannot be lost.
        if (done()) {
            return;
        }
        wake_.wait(lock);
    }
}

void MessageQueue::wake() {
    std::lock_guard<std::mutex> guard(mutex_);
    signal();
}

void MessageQueue::markPaint(HWND window) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (closed_ || std::find(paint_.begin(), paint_.end(), window) != paint_.end()) {
            return;
        }
        paint_.push_back(window);
    }
    signal();
}

void MessageQueue::clearPaint(HWND window) {
    std::lock_guard<std::mutex> guard(mutex_);
    std::erase(paint_, window);
}

bool MessageQueue::takePaint(Message& out, bool remove) {
    if (paint_.empty()) {
        return false;
    }
    out = Message{paint_.front(), WM_PAINT, 0, 0};
    if (remove) {
        paint_.pop_front();
    }
    return true;
}

bool MessageQueue::runPendingWork(std::unique_lock<std::mutex>& lock) {
    bool ran = false;
    while (!work_.empty()) {
        // Taken off the list before it runs, since run() may itself call get() or peek() and would
        // otherwise start the same item again.
        Work work = std::move(work_.front());
        work_.pop_front();
        lock.unlock();
        if (work.run) {
            work.run();
        }
        lock.lock();
        ran = true;
    }
    return ran;
}

bool MessageQueue::takeMessage(Message& out, bool remove) {
    if (!posted_.empty()) {
        out = posted_.front();
        if (remove) {
            posted_.pop_front();
            notePostedLocked();
        }
        return true;
    }
    return false;
}

bool MessageQueue::takeDueTimer(Message& out, bool remove, Clock::time_point now) {
    auto due = std::min_element(timers_.begin(), timers_.end(),
                                [](const Timer& a, const Timer& b) { return a.due < b.due; });
    if (due == timers_.end() || due->due > now) {
        return false;
    }
    out = Message{due->window, WM_TIMER, static_cast<std::intptr_t>(due->id), 0};
    if (remove) {
        // Counted from now, not from the missed deadline: a 100 ms timer due at 1000 and taken at
        // 1250 is next due at 1350, so late ticks do not pile up.
        due->due = now + std::chrono::milliseconds(due->intervalMs);
    }
    return true;
}

MessageQueue::Clock::time_point MessageQueue::earliestTimer() const {
    auto earliest = Clock::time_point::max();
    for (const auto& timer : timers_) {
        earliest = std::min(earliest, timer.due);
    }
    return earliest;
}

void MessageQueue::signal() {
    changes_.fetch_add(1, std::memory_order_release);
    wake_.notify_all();
    // Set under the lock before the owner lets go of it, so a change made after the owner looked
    // at the queue finds it set.
    if (ownerPolling_.load()) {
        const char byte = 1;
        // A full pipe ends the loop too: the bytes already in it wake the owner just as well.
        while (::write(wakePipe_[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
}

void MessageQueue::waitForChange(std::unique_lock<std::mutex>& lock, Clock::time_point until) {
    // Both ends are non-blocking: a write does not hold up a poster, and the draining read below
    // stops when the pipe is empty.
    if (wakePipe_[0] < 0 && ::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe_[0] = wakePipe_[1] = -1;
    }
    if (wakePipe_[0] < 0) {
        if (until == Clock::time_point::max()) {
            wake_.wait(lock);
        } else {
            wake_.wait_until(lock, until);
        }
        return;
    }
    int timeoutMs = -1;
    if (until != Clock::time_point::max()) {
        // Rounded up, since 0.4 ms cut to 0 would make the owner poll without sleeping until the
        // timer is due. A deadline already past gives 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
    }
    ownerPolling_.store(true);
    lock.unlock();
    // The main thread may wait on the page connections too, and read the one that is ready itself.
    bool written = true;
    const bool idleWait = owner_ == ThreadMessages::mainThreadId() &&
                          MainThreadIdleWait::WaitIfInstalled(wakePipe_[0], timeoutMs, written);
    if (!idleWait) {
        pollfd readable{wakePipe_[0], POLLIN, 0};
        ::poll(&readable, 1, timeoutMs);
    }
    // A poster that saw true just before this may still write after the bytes are drained; the
    // next wait then ends early and get() simply looks again.
    ownerPolling_.store(false);
    // Every byte written so far is taken: the queue is looked at again under the lock, and a
    // change made later writes again.
    char bytes[64];
    while (written && ::read(wakePipe_[0], bytes, sizeof bytes) > 0) {
    }
    if (idleWait) {
        // What it read posts to this queue, which this thread looks at next without a wake-up.
        MainThreadIdleWait::ServeWhatWasFound();
    }
    lock.lock();
}

bool MessageQueue::spinBeforeWaiting(std::unique_lock<std::mutex>& lock) {
    if (!spinNext_) {
        return false;
    }
    spinNext_ = false;
    if (owner_ == ThreadMessages::mainThreadId() && MainThreadIdleWait::Installed()) {
        // The next page call comes on a connection this thread waits on itself, not as a message
        // posted by another thread: watching the queue would only delay the wait that sees it.
        return false;
    }
    // Read before the lock is let go, so a change made from here on shows as a different count.
    const std::uint64_t seen = changes_.load(std::memory_order_acquire);
    lock.unlock();
    WatchForChange(changes_, seen, kSpinBeforeWaiting);
    lock.lock();
    return true;
}

bool MessageQueue::get(Message& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // A closed queue gets nothing more: waiting would never end.
        if (closed_) {
            out = Message{nullptr, WM_QUIT, quitCode_, 0};
            return false;
        }
        runPendingWork(lock);
        if (takeMessage(out, true)) {
            spinNext_ = true;
            return out.number != WM_QUIT;
        }
        // Quit comes after posted messages: with two posted and postQuit(3) called, get() gives
        // both, then false with 3 in wParam.
        if (quitPending_) {
            quitPending_ = false;
            out = Message{nullptr, WM_QUIT, quitCode_, 0};
            return false;
        }
        if (takePaint(out, true)) {
            return true;
        }
        if (takeDueTimer(out, true, Clock::now())) {
            return true;
        }
        if (spinBeforeWaiting(lock)) {
            continue;  // looks again under the lock, whatever the watch saw
        }
        waitForChange(lock, earliestTimer());
    }
}

bool MessageQueue::peek(Message& out, bool remove) {
    std::unique_lock<std::mutex> lock(mutex_);
    runPendingWork(lock);
    if (takeMessage(out, remove)) {
        return true;
    }
    // Unlike get(), this answers true for quit, since false means there is no message.
    if (quitPending_) {
        if (remove) {
            quitPending_ = false;
        }
        out = Message{nullptr, WM_QUIT, quitCode_, 0};
        return true;
    }
    if (takePaint(out, remove)) {
        return true;
    }
    return takeDueTimer(out, remove, Clock::now());
}

void MessageQueue::close() {
    std::deque<Work> abandoned;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (closed_) {
            return;
        }
        closed_ = true;
        abandoned.swap(work_);
        posted_.clear();
        notePostedLocked();
        timers_.clear();
        paint_.clear();
    }
    for (auto& work : abandoned) {
        if (work.abandon) {
            work.abandon();
        }
    }
}

}  // namespace platform
