/*
 * Runs one thread that sleeps on a condition variable and ends its waits once a stop flag, guarded
 * by the same mutex, is set.
 */
#include "sdkshelf/wirelink/SimWorker.h"
#include "sdkshelf/wirelink/StopThread.h"

namespace Wirelink {

SimWorker::~SimWorker() {
    if (thread_.joinable()) {
        thread_.detach();  // only when the thread itself released its owner
    }
}

void SimWorker::Start(std::function<void()> body) {
    // Held until id_ is stored, so a body that asks OnWorkerThread at once waits for its own id.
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
    StopThread(mutex_, stopping_, thread_, wake_);
}

}  // namespace Wirelink
