#pragma once
// The device client's worker as the calibration tests have it when a device answers slowly: a posted
// call runs on a thread of its own through the set's synchronous slots (the test's fakes, which may
// hold it), and its completion waits on the test's component queue, as the client's gate hands it to
// the component thread. A completion the queue never runs releases its call unanswered.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "framework/CClosureTask.h"
#include "framework/SharedPtr.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/SetDeviceLine.h"
#include "media/calibration/tests/ComponentQueue.h"

namespace CalibrationTesting {

class DeviceCallsOnAThread {
  public:
    // The set is kept: a call still running when the host lets its sets go reaches it.
    DeviceCallsOnAThread(Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> set, ComponentQueue& queue)
        : set_(std::move(set)), queue_(queue) {
        set_->PostDeviceCall.bind(this, &DeviceCallsOnAThread::Post);
        thread_ = std::thread([this] { Loop(); });
    }
    DeviceCallsOnAThread(const DeviceCallsOnAThread&) = delete;
    DeviceCallsOnAThread& operator=(const DeviceCallsOnAThread&) = delete;
    // Waits for a call inside a fake: the test lets its fake go first.
    ~DeviceCallsOnAThread() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
        for (auto& [deviceID, call] : jobs_) {
            call->Release();
        }
    }

  private:
    struct Handed {
        explicit Handed(Partsdeck::IDeviceCall* c) : call(c) {}
        ~Handed() { call->Release(); }
        Partsdeck::IDeviceCall* call;
    };

    bool Post(int deviceID, Partsdeck::IDeviceCall* call) {
        if (call == nullptr) {
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.emplace_back(deviceID, call);
        }
        changed_.notify_all();
        return true;
    }
    void Loop() {
        for (;;) {
            std::pair<int, Partsdeck::IDeviceCall*> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) {
                    return;
                }
                job = jobs_.front();
                jobs_.pop_front();
            }
            Partsdeck::SetDeviceLine line(set_.get(), job.first);
            job.second->Run(line);
            auto handed = std::make_shared<Handed>(job.second);
            queue_.Post(Foundation::MakeClosureTask([handed] { handed->call->Done(true); }));
        }
    }

    const Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> set_;
    ComponentQueue& queue_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<int, Partsdeck::IDeviceCall*>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace CalibrationTesting
