/*
 * Sends one page's texts in the order they were accepted, on the calling thread or on a worker
 * started on demand. Send chooses under mutex_; a text that has to wait goes into waiting_, which
 * Run empties one by one. Both paths take sending_ before they let mutex_ go, and that hand-over
 * keeps the order.
 */
#include "bus/PageTextSender.h"

#include <climits>
#include <cstring>
#include <utility>

PageTextSender::PageTextSender(std::function<void(const char*, int)> send) : send_(std::move(send)) {}

PageTextSender::~PageTextSender() {
    Stop();
}

bool PageTextSender::SentHereLocked(std::size_t length) const {
    return length < kSentBehindBytes && waiting_.empty() && !sendingBehind_;
}

void PageTextSender::Send(const char* text) {
    if (text == nullptr) {
        return;
    }
    const std::size_t length = std::strlen(text);
    // send_ takes the length as an int, so a longer text is dropped.
    if (length > static_cast<std::size_t>(INT_MAX)) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopped_) {
        return;
    }
    if (SentHereLocked(length)) {
        // Taken before the queue's lock is let go: a text queued after this one cannot go first.
        std::lock_guard<std::mutex> sending(sending_);
        lock.unlock();
        send_(text, static_cast<int>(length));
        return;
    }
    waiting_.emplace_back(text, length);
    if (!thread_.joinable()) {
        thread_ = std::thread(&PageTextSender::Run, this);
    }
    wake_.notify_one();
}

void PageTextSender::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopped_ || !waiting_.empty(); });
        if (stopped_) {
            return;
        }
        const std::string text = std::move(waiting_.front());
        waiting_.pop_front();
        // waiting_ may be empty again by now; without this mark a small text's caller would choose
        // to send itself and block until the large send is over.
        sendingBehind_ = true;
        {
            std::lock_guard<std::mutex> sending(sending_);
            lock.unlock();
            send_(text.data(), static_cast<int>(text.size()));
        }
        lock.lock();
        sendingBehind_ = false;
    }
}

void PageTextSender::Stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        waiting_.clear();
        // Moved out so that the join happens without mutex_, which Run takes again after its send.
        thread = std::move(thread_);
    }
    wake_.notify_all();
    // A send in progress on any thread ends first.
    std::lock_guard<std::mutex> sending(sending_);
    if (thread.joinable()) {
        thread.join();
    }
}
