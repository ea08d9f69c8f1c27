#include "sdkshelf/wirelink/SimWorker.h"

namespace Wirelink {

SimWorker::~SimWorker() {
    if (thread_.joinable()) {
        thread_.detach();  // only when the thread itself released its owner
    }
}

void SimWorker::Start(std::function<void()> body) {
    std::lock_guard<std::mutex> lock(mutex_);
    thread_ = std::thread(std::move(body));
    id_ = thread_.get_id();
}

bool SimWorker::WaitFor(std::chrono::microseconds time) {
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, time, [this] { return stopping_; });
}

bool SimWorker::Stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
}

bool SimWorker::OnWorkerThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::this_thread::get_id() == id_;
}

void SimWorker::Stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        thread = std::move(thread_);
    }
    wake_.notify_all();
    if (!thread.joinable()) {
        return;
    }
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
        return;
    }
    thread.join();
}

}  // namespace Wirelink
