#include "webservice/CWriteBehind.h"

#include <thread>

#include "platform/KeptForTheProcess.h"
#include "platform/Processors.h"
#include "platform/ShortTimeSlices.h"
#include "platform/WatchForChange.h"
#include "webservice/COutboundQueue.h"

namespace HttpServer {

CWriteBehind& CWriteBehind::Shared() {
    // Never destroyed: a queue may hand a write over while the process ends.
    static CWriteBehind* shared = platform::KeptForTheProcess(new CWriteBehind());
    return *shared;
}

int CWriteBehind::WriterCount() {
    return platform::ProcessorsToRunOn() >= 4 ? 2 : 1;
}

CWriteBehind::CWriteBehind() {
    for (int i = WriterCount(); i > 0; --i) {
        std::thread([this] { Run(); }).detach();
    }
}

void CWriteBehind::Hand(COutboundQueue* queue) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queues_.push_back(queue);
        handed_.fetch_add(1, std::memory_order_release);
        // A watching writer takes it, or looks again under the lock before it sleeps.
        wake = sleeping_ > 0 && watching_.load() == 0;
    }
    if (wake) {
        ready_.notify_one();
    }
}

COutboundQueue* CWriteBehind::Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (queues_.empty()) {
        const std::uint64_t seen = handed_.load(std::memory_order_acquire);
        watching_.fetch_add(1);
        lock.unlock();
        platform::WatchForChange(handed_, seen, kWatchBeforeSleeping);
        watching_.fetch_sub(1);
        lock.lock();
    }
    // Whatever the watch saw, the queue is looked at again under the lock.
    while (queues_.empty()) {
        ++sleeping_;
        ready_.wait(lock);
        --sleeping_;
    }
    COutboundQueue* queue = queues_.front();
    queues_.pop_front();
    return queue;
}

void CWriteBehind::Run() {
    platform::AskForShortTimeSlices();
    for (;;) {
        // The queue stays while its write is claimed: closing it waits for the write to end.
        Take()->WriteBehind();
    }
}

}  // namespace HttpServer
