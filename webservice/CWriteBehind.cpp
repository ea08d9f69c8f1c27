#include "webservice/CWriteBehind.h"

#include <thread>

#include "webservice/COutboundQueue.h"

namespace HttpServer {

CWriteBehind& CWriteBehind::Shared() {
    // Never destroyed: a queue may hand a write over while the process ends.
    static CWriteBehind* shared = new CWriteBehind();
    return *shared;
}

CWriteBehind::CWriteBehind() {
    std::thread([this] { Run(); }).detach();
}

void CWriteBehind::Hand(COutboundQueue* queue) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queues_.push_back(queue);
    }
    ready_.notify_one();
}

void CWriteBehind::Run() {
    for (;;) {
        COutboundQueue* queue = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [this] { return !queues_.empty(); });
            queue = queues_.front();
            queues_.pop_front();
        }
        // The queue stays while its write is claimed: closing it waits for the write to end.
        queue->WriteBehind();
    }
}

}  // namespace HttpServer
