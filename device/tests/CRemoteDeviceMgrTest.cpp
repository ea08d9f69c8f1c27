/*
 * Runs the device set's slots and signals against a simulated SDK and checks device IDs, logins,
 * rights, connection reports, JSON requests and event subscriptions. The tests steer the simulator
 * through functions looked up by name with Sim, then judge the outcome by return values, the call
 * log and what their handlers heard. Two delivery paths matter: connection reports are queued and
 * reach their handlers when the test pumps tasks_, while notifications arrive directly on an SDK
 * thread. Notification handlers therefore write into a locked Consumer. A handler points at its
 * consumer, so the consumer has to outlive any callback, which is why several tests detach or wait
 * for idle events before they end.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

#include "device/tests/DevlinkHost.h"
#include "framework/tests/PollUntil.h"

namespace {

class CRemoteDeviceMgrTest : public DevlinkTesting::DevlinkHost {
  protected:
    // The base fixture has to be set up before StartUp loads the protocol. The fatal assert keeps
    // a test body from running at all when the slots were not bound, instead of letting each call
    // fail in its own way.
    void SetUp() override {
        DevlinkHost::SetUp();
        StartUp("Protocol2");
        ASSERT_FALSE(deviceSet_->AddDevice.empty());
    }
};

// The ID depends on address, first port and user. New combinations count up from 1, and 0 means
// that there is no such device or that the input was refused.
TEST_F(CRemoteDeviceMgrTest, SameAddressUserAndPortGiveTheSameID) {
    const int first = deviceSet_->AddDevice("10.1.0.5", 37777, 37777, "admin", "x");
    EXPECT_EQ(first, 1);
    // The second port (554) and the password differ from the first call, yet the answer is still
    // 1, so neither is part of the identity. The next two calls change the first port and then the
    // user, and each gets a new ID.
    EXPECT_EQ(deviceSet_->AddDevice("10.1.0.5", 37777, 554, "admin", "y"), first);
    EXPECT_EQ(deviceSet_->AddDevice("10.1.0.5", 37778, 37778, "admin", "x"), 2);
    EXPECT_EQ(deviceSet_->AddDevice("10.1.0.5", 37777, 37777, "guest", "x"), 3);
    // Lookups ignore the same two values: 0 for the second port and a null password still find the
    // device.
    EXPECT_TRUE(deviceSet_->IsDeviceExist("10.1.0.5", 37777, 0, "admin", nullptr));
    EXPECT_EQ(deviceSet_->GetDeviceID("10.1.0.5", 37778, 0, "admin", nullptr), 2);
    EXPECT_EQ(deviceSet_->GetDeviceID("10.1.0.9", 37777, 0, "admin", nullptr), 0);

    // The length limit from both sides: 127 characters are accepted and get the next ID, 4, while
    // 128 are refused with 0, for the address as well as for the user name.
    const std::string longest(127, 'a');
    EXPECT_EQ(deviceSet_->AddDevice(longest.c_str(), 1, 1, "admin", ""), 4);
    EXPECT_EQ(deviceSet_->AddDevice((longest + "a").c_str(), 1, 1, "admin", ""), 0);
    EXPECT_EQ(deviceSet_->AddDevice("10.1.0.5", 1, 1, (longest + "a").c_str(), ""), 0);
    EXPECT_EQ(deviceSet_->AddDevice(nullptr, 1, 1, "admin", ""), 0);
}

// A right is refused when the device's table denies it or when the device ID is unknown. A name
// the table does not hold is granted, as "NotInTable" shows, so a misspelt right name would pass
// unnoticed.
TEST_F(CRemoteDeviceMgrTest, LoginGivesZeroAndRightsAnswerFromTheTable) {
    const int id = LoginFirstDevice();
    EXPECT_EQ(deviceSet_->GetDeviceByte(id), 1) << "the secure login writes no device information";
    struct RightCase {
        const char* name;
        bool granted;
    };
    for (const RightCase& c :
         {RightCase{"Monitor_01", true}, RightCase{"Replay_01", true}, RightCase{"Monitor_02", false},
          RightCase{"Open", true}, RightCase{"NotInTable", true}}) {
        EXPECT_EQ(deviceSet_->HasRightOf(id, c.name), c.granted) << c.name;
    }
    EXPECT_FALSE(deviceSet_->HasRightOf(99, "Monitor_01"));
    // The log line proves that login type 0 went through the secure call, and that the password is
    // masked before it is logged.
    EXPECT_NE(
        CallLog().find("WIRELINK_LoginWithHighLevelSecurity ip=10.1.0.5 port=37777 user=admin password=*** "
                       "specCap=40 capability=22 tls=3"),
        std::string::npos);
}

// A failed login returns the SDK's code unchanged and takes away the rights of the login before
// it. Even names outside the table are refused then, although a logged-in device is granted them.
TEST_F(CRemoteDeviceMgrTest, FailedLoginPassesTheCodeAndGrantsNoRight) {
    const int id = LoginFirstDevice();
    EXPECT_TRUE(deviceSet_->HasRightOf(id, "Monitor_01"));
    EXPECT_EQ(deviceSet_->LoginDevice(id, "wrong", 0, 10), WirelinkApi::kLoginBadPassword);
    for (const char* name : {"Monitor_01", "Open", "NotInTable"}) {
        EXPECT_FALSE(deviceSet_->HasRightOf(id, name)) << name;
    }
    auto fail = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_FailNextCall)>("WIRELINK_Sim_FailNextCall");
    // The injected failure is used up by one call: the first login of type 1 returns the code, the
    // second succeeds. That it hits at all shows that type 1 logs in through WIRELINK_LoginEx.
    fail("WIRELINK_LoginEx", WirelinkApi::kLoginTooManyConnections);
    EXPECT_EQ(deviceSet_->LoginDevice(id, "secret1", 1, 10), WirelinkApi::kLoginTooManyConnections);
    EXPECT_EQ(deviceSet_->LoginDevice(id, "secret1", 1, 10), 0) << "plain login with type 1";
    // The plain login does fill in the device information, so the byte is 2 here, against 1 after
    // the secure login.
    EXPECT_EQ(deviceSet_->GetDeviceByte(id), 2);
    EXPECT_TRUE(deviceSet_->HasRightOf(id, "Monitor_01"));
    EXPECT_EQ(deviceSet_->LoginDevice(77, "secret1", 0, 10), 15);
    const int unknown = deviceSet_->AddDevice("10.1.9.9", 37777, 37777, "admin", "");
    EXPECT_EQ(deviceSet_->LoginDevice(unknown, "secret1", 0, 10), WirelinkApi::kLoginTimeout);
}

TEST_F(CRemoteDeviceMgrTest, LoginAgainLogsTheOldHandleOut) {
    const int id = LoginFirstDevice();
    // Without clearing the log, entries from the first login could satisfy the searches below and
    // the order check would prove nothing.
    DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ClearCallLog)>("WIRELINK_Sim_ClearCallLog")();
    EXPECT_EQ(deviceSet_->LoginDevice(id, "secret1", 0, 5), 0);
    const std::string log = CallLog();
    const size_t logout = log.find("WIRELINK_Logout");
    const size_t network =
        log.find("WIRELINK_SetNetworkParam values=5000,5000,2,5000,30000,0,60000,60000,0,0,5242880,0");
    ASSERT_NE(logout, std::string::npos);
    ASSERT_NE(network, std::string::npos);
    // The old handle is logged out before the network parameters of the new login are set, so the
    // two logins of one device do not overlap.
    EXPECT_LT(logout, network);
    EXPECT_TRUE(deviceSet_->LogoutDevice(id));
    // Logging out is idempotent: a device already logged out and an ID that was never added both
    // answer true.
    EXPECT_TRUE(deviceSet_->LogoutDevice(id));
    EXPECT_TRUE(deviceSet_->LogoutDevice(1234));
}

// What the set's connection signals said, in order: "lost <id>" and "back <id>".
struct ConnectionHeard {
    // Needs no lock, unlike Consumer: the handlers run inside Pump, on the test's own thread.
    std::vector<std::string> lines;
    void Lost(unsigned int id) { lines.push_back("lost " + std::to_string(id)); }
    void Back(unsigned int id) { lines.push_back("back " + std::to_string(id)); }
};

TEST_F(CRemoteDeviceMgrTest, ADroppedDeviceIsReportedLostAndBackOnTheComponentThread) {
    const int id = LoginFirstDevice();
    ConnectionHeard heard;
    const Partsdeck::IRemoteDeviceMgrSet::StateHandler lost(&heard, &ConnectionHeard::Lost);
    const Partsdeck::IRemoteDeviceMgrSet::StateHandler back(&heard, &ConnectionHeard::Back);
    ASSERT_FALSE(deviceSet_->ConnectLostSignal.empty());
    EXPECT_TRUE(deviceSet_->ConnectLostSignal(&lost));
    EXPECT_TRUE(deviceSet_->ConnectStateSignal(&back));
    auto drop = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_DropDevice)>("WIRELINK_Sim_DropDevice");
    auto restore = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_RestoreDevice)>("WIRELINK_Sim_RestoreDevice");
    auto idle = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_WaitEventsIdle)>("WIRELINK_Sim_WaitEventsIdle");

    ASSERT_EQ(drop("10.1.0.5", 0), 1);
    // Waiting for the SDK's events to finish gives the next check its meaning. Without it, the
    // list could be empty just because the drop had not been handled yet.
    ASSERT_TRUE(idle(5000));
    EXPECT_TRUE(heard.lines.empty()) << "nothing on the SDK's thread";
    tasks_.Pump();
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"lost " + std::to_string(id)}));
    ASSERT_EQ(restore("10.1.0.5", 37777), 1);
    ASSERT_TRUE(idle(5000));
    tasks_.Pump();
    EXPECT_EQ(heard.lines,
              (std::vector<std::string>{"lost " + std::to_string(id), "back " + std::to_string(id)}));

    // A report whose login has ended by the time the component thread takes it is dropped, and a
    // device that is not logged in is not reported at all.
    ASSERT_EQ(drop("10.1.0.5", 0), 1);
    ASSERT_TRUE(idle(5000));
    EXPECT_TRUE(deviceSet_->LogoutDevice(id));
    tasks_.Pump();
    ASSERT_EQ(restore("10.1.0.5", 0), 1);
    ASSERT_TRUE(idle(5000));
    // Nothing was even queued for the restored device, because it was logged out by then. The
    // count of 2 below also covers the dropped report from before the logout.
    EXPECT_EQ(tasks_.Pending(), 0u);
    EXPECT_EQ(heard.lines.size(), 2u);
}

TEST_F(CRemoteDeviceMgrTest, JsonRpcRequestReturnsTheSimulatedReply) {
    const int id = LoginFirstDevice();
    char reply[1024];
    // The length passed is one less than the buffer, which leaves room for the terminating zero
    // that the parser below relies on.
    ASSERT_TRUE(deviceSet_->TransmitInfoOf(
        id, R"({"method":"configManager.getConfig","params":{"name":"General"}})", reply, 1023, 0));
    Json::Value parsed;
    ASSERT_TRUE(Json::Reader().parse(reply, parsed));
    EXPECT_EQ(parsed["params"]["table"]["MachineName"].asString(), "Gate");
    EXPECT_FALSE(deviceSet_->TransmitInfoOf(99, "{}", reply, 1023, 0));
    EXPECT_FALSE(deviceSet_->TransmitInfoOf(id, "{}", reply, 4, 0)) << "a reply that does not fit";

    char text[256] = {};
    char binary[16];
    Partsdeck::IRemoteDeviceMgrSet::TransmitBinary out{binary, sizeof(binary)};
    ASSERT_TRUE(deviceSet_->TransmitInfoExOf(id, R"({"method":"magicBox.getSerialNo"})", text,
                                             sizeof(text) - 1, nullptr, 0, &out, 1000));
    EXPECT_NE(std::string(text).find("\"sn\""), std::string::npos);
    // The size is read and written: it goes in as the capacity, 16, and comes back as the number
    // of binary bytes received, here 0 because the reply is text alone.
    EXPECT_EQ(out.size, 0);
    EXPECT_FALSE(deviceSet_->TransmitInfoExOf(id, nullptr, text, sizeof(text), nullptr, 0, &out, 1000));
}

// Receives notifications; notes the thread they came on.
struct Consumer {
    // Guards texts and thread, which the SDK's thread writes while the test waits or reads.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> texts;
    std::thread::id thread;

    // Told with the lock held: a test may end, and the consumer go, as soon as its wait sees the text.
    void OnNotification(const char* text, const char* attachment, int length) {
        std::lock_guard<std::mutex> lock(mutex);
        // The text's length is taken from the pointers, since the attachment starts where the text
        // ends. Both must therefore point into the same buffer, even for an event without an
        // attachment.
        texts.emplace_back(text, attachment - text);
        thread = std::this_thread::get_id();
        arrived.notify_all();
    }
    // Returns at once if the notifications came before the call, since the predicate is checked
    // first. It gives up with false after five seconds, so a lost event fails the test instead of
    // hanging it.
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(5), [&] { return texts.size() >= count; });
    }
};

TEST_F(CRemoteDeviceMgrTest, SubscriptionReceivesInjectedEventsOnAnSdkThreadUntilDetached) {
    const int id = LoginFirstDevice();
    Consumer consumer;
    const Partsdeck::IRemoteDeviceMgrSet::NotificationHandler handler(&consumer, &Consumer::OnNotification);
    char reply[256];
    ASSERT_TRUE(deviceSet_->AttachTransmitInfoOf(
        id, R"({"method":"eventManager.attach","params":{"codes":["All"],"proc":123}})", reply, 255, &handler,
        0));
    EXPECT_NE(std::string(reply).find("123"), std::string::npos);
    EXPECT_FALSE(deviceSet_->AttachTransmitInfoOf(id, "not json", reply, 255, &handler, 0));
    EXPECT_FALSE(deviceSet_->AttachTransmitInfoOf(id, nullptr, reply, 255, &handler, 0));

    auto inject = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_InjectEvent)>("WIRELINK_Sim_InjectEvent");
    const char* event = R"({"method":"client.notifyEventStream","params":{"code":"VideoMotion"}})";
    // The simulator answers 1 while the subscription stands and 0 for the same event after the
    // detach below, so the result tells whether the event found a receiver.
    ASSERT_EQ(inject("10.1.0.5", 37777, event, nullptr, 0), 1);
    ASSERT_TRUE(consumer.WaitFor(1));
    EXPECT_EQ(consumer.texts[0], event);
    EXPECT_NE(consumer.thread, std::this_thread::get_id());

    EXPECT_TRUE(deviceSet_->DetachTransmitInfoOf(
        id, R"({"method":"eventManager.detach","params":{"proc":123}})", reply, 255, 0));
    EXPECT_EQ(inject("10.1.0.5", 37777, event, nullptr, 0), 0);
    auto idle = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_WaitEventsIdle)>("WIRELINK_Sim_WaitEventsIdle");
    // An event still under way would be counted after this wait, so the size of 1 below shows that
    // nothing arrived late.
    ASSERT_EQ(idle(2000), 1);
    std::lock_guard<std::mutex> lock(consumer.mutex);
    EXPECT_EQ(consumer.texts.size(), 1u);
}

// Both subscriptions carry SID 5, so a detach cannot tell them apart by key. It ends the one
// attached first and leaves the other working, and a second detach with the same text then ends
// that one.
TEST_F(CRemoteDeviceMgrTest, DetachRemovesOnlyTheEarlierOfTwoEqualKeys) {
    const int id = LoginFirstDevice();
    Consumer first;
    Consumer second;
    const Partsdeck::IRemoteDeviceMgrSet::NotificationHandler one(&first, &Consumer::OnNotification);
    const Partsdeck::IRemoteDeviceMgrSet::NotificationHandler two(&second, &Consumer::OnNotification);
    char reply[256];
    const char* attach = R"({"method":"a.attach","params":{"SID":5}})";
    ASSERT_TRUE(deviceSet_->AttachTransmitInfoOf(id, attach, reply, 255, &one, 0));
    ASSERT_TRUE(deviceSet_->AttachTransmitInfoOf(id, attach, reply, 255, &two, 0));
    EXPECT_TRUE(
        deviceSet_->DetachTransmitInfoOf(id, R"({"method":"a.detach","params":{"SID":5}})", reply, 255, 0));
    auto inject = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_InjectEvent)>("WIRELINK_Sim_InjectEvent");
    ASSERT_EQ(inject("10.1.0.5", 0, R"({"params":{"SID":5}})", nullptr, 0), 1);
    ASSERT_TRUE(second.WaitFor(1));
    // The second subscription goes before its consumer: its callback may still be returning.
    EXPECT_TRUE(
        deviceSet_->DetachTransmitInfoOf(id, R"({"method":"a.detach","params":{"SID":5}})", reply, 255, 0));
    std::lock_guard<std::mutex> lock(first.mutex);
    EXPECT_TRUE(first.texts.empty());
}

// Two channels subscribed under one proc: a detach naming one channel's filter ends that channel's
// subscription here as on the device, and the other channel's notifications still reach theirs.
TEST_F(CRemoteDeviceMgrTest, ADetachNamingItsChannelsEndsThatChannelsSubscriptionOnly) {
    const int id = LoginFirstDevice();
    Consumer first;
    Consumer second;
    const Partsdeck::IRemoteDeviceMgrSet::NotificationHandler one(&first, &Consumer::OnNotification);
    const Partsdeck::IRemoteDeviceMgrSet::NotificationHandler two(&second, &Consumer::OnNotification);
    char reply[256];
    ASSERT_TRUE(deviceSet_->AttachTransmitInfoOf(
        id, R"({"method":"e.attach","params":{"proc":9,"filter":{"Channels":[0]}}})", reply, 255, &one, 0));
    ASSERT_TRUE(deviceSet_->AttachTransmitInfoOf(
        id, R"({"method":"e.attach","params":{"proc":9,"filter":{"Channels":[1]}}})", reply, 255, &two, 0));
    EXPECT_TRUE(deviceSet_->DetachTransmitInfoOf(
        id, R"({"method":"e.detach","params":{"proc":9,"filter":{"Channels":[1]}}})", reply, 255, 0));
    auto inject = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_InjectEvent)>("WIRELINK_Sim_InjectEvent");
    // The event names proc 9 but no channel, so it would fit either subscription. Who receives it
    // depends on which one the detach left in place.
    ASSERT_EQ(inject("10.1.0.5", 0, R"({"params":{"proc":9}})", nullptr, 0), 1);
    EXPECT_TRUE(first.WaitFor(1)) << "channel 0's subscription stays";
    std::lock_guard<std::mutex> lock(second.mutex);
    EXPECT_TRUE(second.texts.empty());
}

// An attach the device holds back (the SDK may wait 40 s for its answer), run on a thread of its own
// as the component thread would; the device lets it go when the test ends the behaviour.
class HeldAttach {
  public:
    // The thread starts in the body, after the members it uses are initialised. It owns the
    // request text but holds the set by reference, so the set, like the consumer, must outlive
    // this object.
    HeldAttach(Partsdeck::IRemoteDeviceMgrSet& set, int id, std::string request, Consumer& consumer)
        : handler_(&consumer, &Consumer::OnNotification) {
        thread_ = std::thread([this, &set, id, request = std::move(request)] {
            char reply[256];
            attached_ = set.AttachTransmitInfoOf(id, request.c_str(), reply, 255, &handler_, 0);
        });
    }
    // Destroying a thread that is still joinable would end the process, so a test that leaves
    // early on a failed assert still joins here.
    ~HeldAttach() { Release(); }
    // Lifts the delay first and joins second; the other way round, the join would sit out the
    // whole hold time. After the join the result is final, and a second call just returns it
    // again.
    bool Release() {
        if (thread_.joinable()) {
            SetBehaviour(0, nullptr);
            thread_.join();
        }
        return attached_;
    }
    static int SetBehaviour(int delayMs, const char* notification) {
        return DevlinkTesting::Sim<decltype(&WIRELINK_Sim_SetAttachBehaviour)>(
            "WIRELINK_Sim_SetAttachBehaviour")("10.1.0.5", 37777, delayMs, notification);
    }

  private:
    // A member and not a local of the constructor, because the thread passes its address to the
    // attach after the constructor has returned.
    Partsdeck::IRemoteDeviceMgrSet::NotificationHandler handler_;
    std::atomic<bool> attached_{false};
    std::thread thread_;
};

using HostTesting::PollUntil;

void WaitEventsIdle() {
    auto idle = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_WaitEventsIdle)>("WIRELINK_Sim_WaitEventsIdle");
    EXPECT_EQ(idle(60000), 1);
}

// Counts the attach calls logged so far, which tells a test that a call made on another thread has
// reached the SDK.
int AttachCalls(const std::string& log) {
    int count = 0;
    for (size_t at = log.find("WIRELINK_AttachTransmitInfo"); at != std::string::npos;
         at = log.find("WIRELINK_AttachTransmitInfo", at + 1)) {
        ++count;
    }
    return count;
}

// Far longer than the five seconds of Consumer::WaitFor. If a held attach blocked other
// deliveries, the wait would run out and fail long before the hold ended by itself.
constexpr int kHeldMs = 60000;

TEST_F(CRemoteDeviceMgrTest, ASlowAttachDoesNotHoldBackTheDevicesOtherNotifications) {
    const int id = LoginFirstDevice();
    Consumer first;
    const Partsdeck::IRemoteDeviceMgrSet::NotificationHandler handler(&first, &Consumer::OnNotification);
    char reply[256];
    // Attached before the delay is set, so this one is answered at once and only the second attach
    // is held.
    ASSERT_TRUE(deviceSet_->AttachTransmitInfoOf(id, R"({"method":"a.attach","params":{"proc":1}})", reply,
                                                 255, &handler, 0));
    ASSERT_EQ(HeldAttach::SetBehaviour(kHeldMs, nullptr), 1);
    Consumer second;
    HeldAttach held(*deviceSet_, id, R"({"method":"b.attach","params":{"proc":2}})", second);
    // One logged call belongs to the first attach, the second to the held one. Injecting before
    // that could deliver the event before the held attach had begun, and the test would prove
    // nothing.
    ASSERT_TRUE(PollUntil([] { return AttachCalls(CallLog()) == 2; }));

    auto inject = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_InjectEvent)>("WIRELINK_Sim_InjectEvent");
    ASSERT_EQ(inject("10.1.0.5", 37777, R"({"params":{"proc":1}})", nullptr, 0), 1);
    // Delivered while the second attach is still in the SDK.
    EXPECT_TRUE(first.WaitFor(1));
    EXPECT_TRUE(held.Release());
    ASSERT_EQ(inject("10.1.0.5", 37777, R"({"params":{"proc":2}})", nullptr, 0), 1);
    EXPECT_TRUE(second.WaitFor(1));
    WaitEventsIdle();  // no callback still running into the consumers as they go
}

TEST_F(CRemoteDeviceMgrTest, ANotificationBeforeTheAttachReturnsIsNotLost) {
    const int id = LoginFirstDevice();
    const char* early = R"({"method":"client.notifyEventStream","params":{"code":"first"}})";
    // The text given here is what the device sends while the attach is still held, before the
    // caller can know the subscription's handle.
    ASSERT_EQ(HeldAttach::SetBehaviour(kHeldMs, early), 1);
    Consumer consumer;
    HeldAttach held(*deviceSet_, id, R"({"method":"eventManager.attach","params":{"proc":7}})", consumer);
    // The device's first notification comes while its attach is still waiting for the answer.
    ASSERT_TRUE(consumer.WaitFor(1));
    EXPECT_TRUE(held.Release());
    // The subscription lives on under the handle the attach returned.
    auto inject = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_InjectEvent)>("WIRELINK_Sim_InjectEvent");
    ASSERT_EQ(inject("10.1.0.5", 37777, R"({"params":{"proc":7}})", nullptr, 0), 1);
    // The count includes the early notification, so 2 means that both arrived, and the check on
    // the front element shows that the early one came first.
    ASSERT_TRUE(consumer.WaitFor(2));
    WaitEventsIdle();  // no callback still running into the consumer as it goes
    std::lock_guard<std::mutex> lock(consumer.mutex);
    EXPECT_EQ(consumer.texts.front(), early);
}

}  // namespace
