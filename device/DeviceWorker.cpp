#include "device/DeviceWorker.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "framework/ComponentContext.h"
#include "platform/ComponentThread.h"

namespace Devlink {
namespace {

// An idle thread waits this long for the next job before it ends.
constexpr auto kIdleLinger = std::chrono::seconds(10);

std::atomic<int> jobsRunning{0};
std::atomic<int> jobsPending{0};

// A job may still run when the launcher unloads its libraries at its stop: this library stays
// mapped until the process ends, so the thread never returns into unmapped code.
void KeepThisLibraryLoaded() {
    static const bool kept = [] {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(&KeepThisLibraryLoaded), &info) != 0 && info.dli_fname != nullptr) {
            ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return true;
    }();
    (void)kept;
}

}  // namespace

std::shared_ptr<DeviceWorker> DeviceWorker::Make() {
    return std::shared_ptr<DeviceWorker>(new DeviceWorker);
}

bool DeviceWorker::Post(Job job) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_ || !job) {
        return false;
    }
    jobs_.push_back(std::move(job));
    // Counted in flight from here: a job queued now enters the device library later, and an end of
    // the process that waits for the calls in flight must wait for it too.
    ++jobsPending;
    platform::WorkersInFlight::Begin();
    if (threadRunning_) {
        wake_.notify_one();
        return true;
    }
    if (StartThread()) {
        return true;
    }
    Job dropped = std::move(jobs_.back());
    jobs_.pop_back();
    --jobsPending;
    platform::WorkersInFlight::End();
    lock.unlock();
    return false;  // the job's state goes with it, outside the lock
}

bool DeviceWorker::StartThread() {
    KeepThisLibraryLoaded();
    try {
        std::thread(&DeviceWorker::RunJobs, shared_from_this()).detach();
    } catch (const std::system_error&) {
        return false;
    }
    threadRunning_ = true;
    return true;
}

void DeviceWorker::Close() {
    std::deque<Job> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        dropped.swap(jobs_);
        jobsPending -= static_cast<int>(dropped.size());
        for (std::size_t i = 0; i < dropped.size(); ++i) {
            platform::WorkersInFlight::End();
        }
    }
    wake_.notify_all();
}

bool DeviceWorker::Busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_;
}

int DeviceWorker::JobsRunning() {
    return jobsRunning.load();
}

int DeviceWorker::JobsPending() {
    return jobsPending.load();
}

void DeviceWorker::RunJobs() {
    // The thread holds the worker (it is the thread's argument) until it ends.
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!wake_.wait_for(lock, kIdleLinger, [this] { return closed_ || !jobs_.empty(); }) || closed_) {
            threadRunning_ = false;
            return;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        ++jobsRunning;
        job();
        job = nullptr;
        --jobsRunning;
        --jobsPending;
        platform::WorkersInFlight::End();
        lock.lock();
        busy_ = false;
    }
}

}  // namespace Devlink

// For tests outside the library: the device calls posted and not yet done.
PP_EXPORT int Devlink_DeviceCallsPending() {
    return Devlink::DeviceWorker::JobsPending();
}
