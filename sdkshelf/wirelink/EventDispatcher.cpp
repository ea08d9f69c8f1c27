/*
 * Runs posted callbacks one at a time on a single thread, which the first Post starts. Post and
 * Run meet at queue_ under mutex_: wake_ tells Run of work or of stopping, and progress_ tells
 * waiters that a callback has ended. The callback itself runs with the mutex released, so it may
 * post further work. Destruction drops what is still queued and joins the thread.
 */
#include "sdkshelf/wirelink/EventDispatcher.h"

#include <chrono>

namespace Wirelink {

EventDispatcher::~EventDispatcher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void EventDispatcher::Post(int64_t key, std::function<void()> delivery) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
        return;
    }
    queue_.emplace_back(key, std::move(delivery));
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Run(); });
        threadId_ = thread_.get_id();
    }
    wake_.notify_one();
}

void EventDispatcher::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            return;
        }
        auto [key, delivery] = std::move(queue_.front());
        queue_.pop_front();
        runningKey_ = key;
        running_ = true;
        lock.unlock();
        delivery();
        // Frees the captures while the mutex is released and the key still counts as running, so a
        // waiter in WaitForKey wakes only after they are gone.
        delivery = nullptr;
        lock.lock();
        running_ = false;
        runningKey_ = 0;
        progress_.notify_all();
    }
}

void EventDispatcher::WaitForKey(int64_t key) {
    if (OnEventThread()) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    progress_.wait(lock, [&] { return !running_ || runningKey_ != key; });
}

bool EventDispatcher::WaitIdle(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return progress_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return queue_.empty() && !running_; });
}

bool EventDispatcher::OnEventThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return thread_.joinable() && std::this_thread::get_id() == threadId_;
}

}  // namespace Wirelink
