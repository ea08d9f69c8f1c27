/*
 * Polls a card reader on its own thread and queues new card numbers until TakeNumbers collects
 * them. ReaderLock() serializes use of the reader, while mutex_ guards the flags and the queue.
 * Where both are needed, ReaderLock() is taken first.
 */
#include "cardreader/CCardReadThread.h"

#include <utility>

namespace CardIssuer {

CCardReadThread::CCardReadThread(ICardReaderOP& reader, std::chrono::milliseconds interval)
    : reader_(reader), interval_(interval), thread_([this] { Run(); }) {}

CCardReadThread::~CCardReadThread() {
    Stop(false);
    thread_.join();
}

std::mutex& CCardReadThread::ReaderLock() {
    static std::mutex lock;
    return lock;
}

bool CCardReadThread::Stop(bool closeReader) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
        if (!polling_) {
            return false;
        }
        closeReader_ = closeReader_ || closeReader;
    }
    wake_.notify_all();
    return true;
}

std::vector<std::string> CCardReadThread::TakeNumbers() {
    std::lock_guard<std::mutex> hold(mutex_);
    return std::exchange(numbers_, {});
}

bool CCardReadThread::Finished() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return finished_;
}

// As the component's poll timer did: the first poll an interval after the start.
void CCardReadThread::Run() {
    for (;;) {
        std::unique_lock<std::mutex> hold(mutex_);
        // The predicate is tested before waiting, so a stop set during a poll ends the loop
        // without another interval.
        if (wake_.wait_for(hold, interval_, [this] { return stop_; })) {
            break;
        }
        polling_ = true;
        hold.unlock();
        PollOnce();
        hold.lock();
        polling_ = false;
    }
    bool close = false;
    {
        // This block releases mutex_ before ReaderLock() is taken; holding both in that order
        // could deadlock with PollOnce.
        std::lock_guard<std::mutex> hold(mutex_);
        close = closeReader_;
    }
    if (close) {
        std::lock_guard<std::mutex> reader(ReaderLock());
        reader_.Close();
    }
    std::lock_guard<std::mutex> hold(mutex_);
    finished_ = true;
}

// A card is announced once while the reader keeps giving it, and again after a poll without one.
void CCardReadThread::PollOnce() {
    std::string number;
    std::lock_guard<std::mutex> reader(ReaderLock());
    if (!reader_.ReadNumber(&number) || !reader_.IsIdle()) {
        return;
    }
    if (!number.empty() && number != lastReported_) {
        reader_.Signal();
        std::lock_guard<std::mutex> hold(mutex_);
        numbers_.push_back(number);
    }
    // An empty number is stored too: polls giving A, A, empty, A queue A twice. A failed or
    // half-gathered read returns earlier and leaves this unchanged.
    lastReported_ = number;
}

}  // namespace CardIssuer
