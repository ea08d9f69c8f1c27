/*
 * Runs the listen-server side of the device library against a simulated SDK. A test starts a
 * server on a local address, has the simulator connect or disconnect a device there, and compares
 * the listener's reports, the SDK call log and the plugin's log file with exact texts. Device
 * events come in apart from the test's own calls, so the report checks wait for the simulator to
 * go idle and then take the listener's mutex. The later starts are checked for where they run,
 * what they answer and what becomes of a server whose caller has gone.
 */
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "device/tests/DevlinkHost.h"

namespace {

struct Listener {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> reports;

    void OnDevice(int listenID, const char* ip, int port, int connected) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            reports.push_back(std::to_string(listenID) + " " + ip + ":" + std::to_string(port) + " " +
                              std::to_string(connected));
        }
        // Notified once the lock's scope has ended, so that a woken waiter does not run straight
        // into a held mutex.
        arrived.notify_all();
    }
};

class CDeviceDectorMgrTest : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        DevlinkHost::SetUp();
        StartUp("Protocol2");
        // Another protocol leaves these delegates empty; the assert ends the test here instead of
        // letting it call one.
        ASSERT_FALSE(detectorSet_->StartListen.empty());
    }
    // Reads the file as a whole. One that cannot be opened gives an empty text, so a missing log
    // shows up as a mismatch in the comparison.
    std::string PluginLog() const {
        std::ifstream file(tempDir_ + "/logs/plugin.log");
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static void WaitIdle() {
        DevlinkTesting::Sim<decltype(&WIRELINK_Sim_WaitEventsIdle)>("WIRELINK_Sim_WaitEventsIdle")(2000);
    }
    static int32_t Register(const char* ip, bool connect) {
        if (connect) {
            return DevlinkTesting::Sim<decltype(&WIRELINK_Sim_RegisterDevice)>("WIRELINK_Sim_RegisterDevice")(
                "127.0.0.1", 9700, ip, 37777, "REG-6");
        }
        return DevlinkTesting::Sim<decltype(&WIRELINK_Sim_UnregisterDevice)>("WIRELINK_Sim_UnregisterDevice")(
            "127.0.0.1", 9700, ip, 37777);
    }
};

TEST_F(CDeviceDectorMgrTest, RegisteringDeviceIsReportedOnceAndItsTextServesItsLogin) {
    Listener listener;
    const Partsdeck::IDeviceDetectorSet::Listener handler(&listener, &Listener::OnDevice);
    const int listenID = detectorSet_->StartListen("127.0.0.1", 9700, &handler);
    EXPECT_EQ(listenID, 1);
    ASSERT_EQ(Register("10.1.0.6", true), 1);
    // The second registration of the same device does reach the server, as the plugin log below
    // holds two connect commands, yet it adds no second report: the listener hears changes of
    // state.
    ASSERT_EQ(Register("10.1.0.6", true), 1);
    WaitIdle();
    {
        std::lock_guard<std::mutex> lock(listener.mutex);
        ASSERT_EQ(listener.reports.size(), 1u);
        EXPECT_EQ(listener.reports[0], "1 10.1.0.6:37777 1");
    }
    const int id = deviceSet_->AddDevice("10.1.0.6", 37777, 37777, "admin", "");
    // The caller passes no registration text. The login finds the one the device registered with
    // by itself, and the log shows it as registration=REG-6.
    EXPECT_EQ(deviceSet_->LoginDevice(id, "other", 2, 10), 0);
    EXPECT_NE(CallLog().find("WIRELINK_LoginEx2 ip=10.1.0.6 port=37777 user=admin password=*** type=2 "
                             "registration=REG-6"),
              std::string::npos);

    ASSERT_EQ(Register("10.1.0.6", false), 1);
    ASSERT_EQ(Register("10.1.0.7", false), 1);  // never connected: logged, not reported
    WaitIdle();
    {
        std::lock_guard<std::mutex> lock(listener.mutex);
        ASSERT_EQ(listener.reports.size(), 2u);
        EXPECT_EQ(listener.reports[1], "1 10.1.0.6:37777 0");
    }
    EXPECT_EQ(
        PluginLog(),
        "start ListenServer\nstart ListenServer success\nconnect command\n10.1.0.6connect command\n10.1.0.6"
        "disconnect command\n10.1.0.6disconnect command\n10.1.0.7");
    EXPECT_TRUE(detectorSet_->StopListen(listenID));
    // Stopping the same ID again answers true as well.
    EXPECT_TRUE(detectorSet_->StopListen(listenID));
}

TEST_F(CDeviceDectorMgrTest, FailedStartIsLoggedAndGivesZero) {
    // Port 0 makes this start fail, not the null handler: a later test gets a server with a null
    // handler too.
    EXPECT_EQ(detectorSet_->StartListen("127.0.0.1", 0, nullptr), 0);
    EXPECT_EQ(PluginLog(), "start ListenServer\nstart ListenServer failed\n");
}

// The later start listens on the detector's worker, not on the component thread, and answers the listen
// ID there; its server reports as the synchronous one's does. A failed one answers 0.
TEST_F(CDeviceDectorMgrTest, ALaterStartAnswersTheListenIDFromItsWorker) {
    Listener listener;
    const Partsdeck::IDeviceDetectorSet::Listener handler(&listener, &Listener::OnDevice);
    DevlinkTesting::LaterCatcher started;
    DevlinkTesting::LaterCatcher failed;
    EXPECT_EQ(CallsOnComponentThread([&] {
                  EXPECT_TRUE(detectorSet_->StartListenLater("127.0.0.1", 9700, &handler, &started.answer));
                  EXPECT_TRUE(detectorSet_->StartListenLater("127.0.0.1", 0, &handler, &failed.answer));
                  // Both starts were accepted, but no answer may be there yet. Settling then lets
                  // the worker finish and brings the answers in before the lambda ends.
                  EXPECT_TRUE(started.results.empty()) << "answered on the component thread once it ran";
                  EXPECT_TRUE(SettleDeviceCalls());
              }),
              "");
    EXPECT_EQ(started.results, std::vector<int>{1});
    // Accepting and succeeding are separate: the start on port 0 returned true because it was
    // queued, and its failure comes as the answer 0.
    EXPECT_EQ(failed.results, std::vector<int>{0});
    ASSERT_EQ(Register("10.1.0.6", true), 1);
    WaitIdle();
    {
        std::lock_guard<std::mutex> lock(listener.mutex);
        EXPECT_EQ(listener.reports, std::vector<std::string>{"1 10.1.0.6:37777 1"});
    }
    EXPECT_TRUE(detectorSet_->StopListen(1));
}

// A caller that went while its start waited on a slow listen address: nobody is answered and the
// server that started after all is stopped, so the address can be listened on again.
TEST_F(CDeviceDectorMgrTest, AServerStartedAfterItsCallerWentIsStopped) {
    SlowDevice(300, "127.0.0.1", 9700);
    DevlinkTesting::LaterCatcher gone;
    ASSERT_TRUE(detectorSet_->StartListenLater("127.0.0.1", 9700, nullptr, &gone.answer));
    // The caller has to leave while the start is under way. Waiting for the listen call in the log
    // rules out that it leaves before the worker got that far.
    ASSERT_TRUE(PumpUntil([] { return CallLog().find("WIRELINK_ListenServer") != std::string::npos; }));
    gone.Leave();
    SlowDevice(0, "127.0.0.1", 9700);
    ASSERT_TRUE(SettleDeviceCalls());
    EXPECT_TRUE(gone.results.empty());
    EXPECT_NE(CallLog().find("WIRELINK_StopListen"), std::string::npos) << CallLog();
    EXPECT_GT(detectorSet_->StartListen("127.0.0.1", 9700, nullptr), 0) << "the address is free again";
}

TEST_F(CDeviceDectorMgrTest, LoginOfAnUnregisteredDevicePassesAnEmptyText) {
    const int id = deviceSet_->AddDevice("10.1.0.6", 37777, 37777, "admin", "");
    EXPECT_EQ(deviceSet_->LoginDevice(id, "other", 2, 10), WirelinkApi::kLoginTimeout);
    // The line break in the searched text matters: it shows that nothing follows "registration=".
    EXPECT_NE(CallLog().find("type=2 registration=\n"), std::string::npos);
}

}  // namespace

namespace {

// Does not start a protocol in a SetUp of its own, so the test can choose one that the other
// fixture would refuse.
class CDeviceDectorMgrProtocolTest : public DevlinkTesting::DevlinkHost {};

TEST_F(CDeviceDectorMgrProtocolTest, OtherProtocolLeavesTheSetEmptyButMakesTheLogFolder) {
    StartUp("Protocol3");
    EXPECT_TRUE(AllEmpty(*detectorSet_));
    struct stat info {};
    EXPECT_EQ(stat((tempDir_ + "/logs").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

}  // namespace
