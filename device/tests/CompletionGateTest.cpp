// A start that came back after its login ended lets go of what it got behind the logout queued on
// its device's worker: the logout may be ending that stream at that moment, and a stop made beside
// it returns before the stream's last callback.
#include "device/CompletionGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "device/DeviceRecord.h"
#include "device/DeviceStartCall.h"
#include "device/DeviceWorker.h"
#include "framework/tests/HostTestKit.h"
#include "framework/tests/PollUntil.h"
#include "interfaces/SetDeviceLine.h"

namespace {

using Devlink::CompletionGate;
using Devlink::DeviceRecord;
using Devlink::DeviceWorker;

// What the start's stop saw: when it ran, on which thread, and whether the logout had ended by then.
struct StopSeen {
    std::atomic<bool> stopped{false};
    std::atomic<bool> onComponentThread{false};
    std::atomic<bool> afterLogout{false};
};

class CompletionGateTest : public ::testing::Test {
  protected:
    CompletionGateTest() {
        context_.RunAndReleaseTask.bind(&tasks_, &HostTesting::TaskQueue::RunAndRelease);
        record_->worker = DeviceWorker::Make();
    }
    ~CompletionGateTest() override {
        logoutMayEnd_ = true;
        HostTesting::PollUntil([this] { return !logoutStarted_ || logoutEnded_; });
        record_->worker->Close();
    }

    // The logout queued on the worker, held there until the test lets it end.
    void QueueLogout() {
        ASSERT_TRUE(record_->worker->Post([this] {
            logoutStarted_ = true;
            while (!logoutMayEnd_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            logoutEnded_ = true;
        }));
        ASSERT_TRUE(HostTesting::PollUntil([this] { return logoutStarted_.load(); }));
    }
    // A start that ran and got stream 7 on login 5; it takes it only while the login holds.
    Partsdeck::IDeviceCall* StartThatGotAStream() {
        auto* seen = &seen_;
        const std::atomic<bool>* ended = &logoutEnded_;
        auto run = [](Partsdeck::IDeviceLine&) { return 7; };
        auto keep = [](int, bool loginHeld) { return loginHeld; };
        auto stop = [seen, ended, test = std::this_thread::get_id()](int) {
            seen->onComponentThread = std::this_thread::get_id() == test;
            seen->afterLogout = ended->load();
            seen->stopped = true;
        };
        Partsdeck::IDeviceCall* call = Devlink::MakeDeviceStart(run, keep, stop);
        Partsdeck::SetDeviceLine line(nullptr, 1, 5);  // asks the device nothing
        call->Run(line);
        return call;
    }

    HostTesting::TaskQueue tasks_{HostTesting::TaskQueue::Mode::QueueAll};
    ComponentContext context_{};
    std::shared_ptr<DeviceRecord> record_ = std::make_shared<DeviceRecord>();
    std::atomic<bool> logoutStarted_{false};
    std::atomic<bool> logoutMayEnd_{false};
    std::atomic<bool> logoutEnded_{false};
    StopSeen seen_;
};

TEST_F(CompletionGateTest, AStartWhoseLoginEndedIsStoppedOnTheWorkerOnceTheLogoutEnded) {
    CompletionGate gate(&context_);
    record_->loginHandle = 0;  // the page logged out while the start ran on login 5
    QueueLogout();
    gate.Hand(StartThatGotAStream(), record_, 5);
    tasks_.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(seen_.stopped) << "not stopped beside the logout";
    logoutMayEnd_ = true;
    ASSERT_TRUE(HostTesting::PollUntil([this] { return seen_.stopped.load(); }));
    EXPECT_TRUE(seen_.afterLogout);
    EXPECT_FALSE(seen_.onComponentThread);
}

TEST_F(CompletionGateTest, AStartWhoseWorkerClosedIsStoppedWhereItsReleaseIsDropped) {
    CompletionGate gate(&context_);
    record_->loginHandle = 0;
    record_->worker->Close();
    gate.Hand(StartThatGotAStream(), record_, 5);
    tasks_.Pump();
    EXPECT_TRUE(seen_.stopped) << "a worker that takes no job leaves nothing running";
    EXPECT_TRUE(seen_.onComponentThread);
}

}  // namespace
