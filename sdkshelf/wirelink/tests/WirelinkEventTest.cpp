/*
 * Checks how events travel from simulated devices to callbacks. A test logs in, attaches a
 * Received with a JSON request, makes the device send by injection, script or data request, and
 * then inspects what arrived. Delivery runs on another thread, so tests wait for the event queue
 * to go idle, or poll against a deadline, before they judge the result. Detaching or dropping the
 * device must stop the flow. The video statistics tests add plain request and reply calls and
 * decode the binary blocks that come as attachments.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

#include "platform/RunFolder.h"
#include "sdkshelf/wirelink/tests/SimFixture.h"

namespace {

// Collects notifications under its mutex, because the callback writes from the event thread while
// the test thread reads. The three vectors grow together, so one index describes the same
// notification in each.
struct Received {
    std::mutex mutex;
    std::vector<std::string> texts;
    std::vector<std::string> attachments;
    std::vector<int32_t> handles;
    std::thread::id thread;

    // The attachment follows the text directly in data, and textLength is the split: with 50 bytes
    // of text and 2 of attachment, the attachment is bytes 50 and 51. Building the strings with
    // explicit lengths keeps zero bytes in binary attachments.
    static int32_t OnNotification(int32_t handle, const WirelinkApi::Notification* note, void* user) {
        auto* self = static_cast<Received*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->texts.emplace_back(note->data, note->textLength);
        self->attachments.emplace_back(note->data + note->textLength, note->attachmentLength);
        self->handles.push_back(handle);
        // Overwritten each time, so it tells the thread of the latest notification only.
        self->thread = std::this_thread::get_id();
        return 0;
    }
    // Takes the lock itself, so it can be polled during delivery but must not be called while the
    // same thread holds the mutex.
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return texts.size();
    }
};

class WirelinkEventTest : public WirelinkTesting::SimFixture {
  protected:
    // Registers the given Received as the callback's user pointer and returns the subscription
    // handle, or 0 when the device refuses. The reply is copied out in both cases, so a test can
    // read the error of a refused request.
    int32_t Attach(int32_t login, const std::string& request, Received& received,
                   std::string* reply = nullptr) {
        char buffer[256] = {};
        WirelinkApi::AttachIn in{};
        in.size = sizeof(in);
        in.callback = &Received::OnNotification;
        in.user = &received;
        in.request = request.c_str();
        in.requestLength = static_cast<int32_t>(request.size());
        WirelinkApi::AttachOut out{};
        out.size = sizeof(out);
        out.reply = buffer;
        // The buffer is zero-filled and one byte is held back, so the reply stays terminated even
        // when it fills all 255 bytes offered.
        out.replySize = sizeof(buffer) - 1;
        const int32_t handle = WIRELINK_AttachTransmitInfo(login, &in, &out, 1000);
        if (reply != nullptr) {
            *reply = buffer;
        }
        return handle;
    }
    // Takes no handle: the proc or SID inside the JSON names the subscription to end. The tests
    // expect 1 when one was ended and 0 when none matched.
    int32_t Detach(int32_t login, const std::string& request) {
        WirelinkApi::DetachIn in{};
        in.size = sizeof(in);
        in.request = request.c_str();
        in.requestLength = static_cast<int32_t>(request.size());
        char buffer[128] = {};
        WirelinkApi::DetachOut out{};
        out.size = sizeof(out);
        out.reply = buffer;
        out.replySize = sizeof(buffer) - 1;
        return WIRELINK_DetachTransmitInfo(login, &in, &out, 1000);
    }
};

TEST_F(WirelinkEventTest, InjectedEventsReachSubscriptionsOnTheEventThread) {
    const int32_t login = LoginAdmin();
    Received received;
    std::string reply;
    const int32_t handle =
        Attach(login, R"({"method":"eventManager.attach","params":{"proc":123}})", received, &reply);
    ASSERT_GT(handle, 0);
    EXPECT_NE(reply.find("\"proc\":123"), std::string::npos);

    const uint8_t bytes[2] = {9, 8};
    // The device listens on 37777, yet port 0 is expected to reach it as well. The result 1 says
    // that a subscription took the event, not that its callback has run.
    EXPECT_EQ(WIRELINK_Sim_InjectEvent("10.0.0.5", 0,
                                       R"({"method":"client.notify","params":{"code":"Motion"}})", bytes, 2),
              1);
    // Once the queue is idle no callback is writing, so the fields below are read without the
    // lock.
    ASSERT_EQ(WIRELINK_Sim_WaitEventsIdle(2000), 1);
    ASSERT_EQ(received.Count(), 1u);
    EXPECT_NE(received.texts[0].find("Motion"), std::string::npos);
    EXPECT_EQ(received.attachments[0], std::string("\x09\x08", 2));
    EXPECT_EQ(received.handles[0], handle);
    EXPECT_NE(received.thread, std::this_thread::get_id());

    // This device is in the loaded set but has no subscription, hence 0.
    EXPECT_EQ(WIRELINK_Sim_InjectEvent("10.0.0.6", 0, "{}", nullptr, 0), 0) << "another device";
    EXPECT_EQ(Detach(login, R"({"method":"eventManager.detach","params":{"proc":123}})"), 1);
    // With the subscription gone the event finds no taker, and repeating the same detach is
    // refused.
    EXPECT_EQ(WIRELINK_Sim_InjectEvent("10.0.0.5", 0, "{}", nullptr, 0), 0);
    EXPECT_EQ(Detach(login, R"({"method":"eventManager.detach","params":{"proc":123}})"), 0);
}

// The two subscriptions name their key differently, one as SID 7 and the other as proc 8. The
// event carries SID 8 and must reach the second, so the value is compared across both names.
TEST_F(WirelinkEventTest, KeyedEventsGoOnlyToTheirSubscription) {
    const int32_t login = LoginAdmin();
    Received first;
    Received second;
    ASSERT_GT(Attach(login, R"({"method":"a.attach","params":{"SID":7}})", first), 0);
    ASSERT_GT(Attach(login, R"({"method":"b.attach","params":{"proc":8}})", second), 0);
    EXPECT_EQ(WIRELINK_Sim_InjectEvent("10.0.0.5", 37777, R"({"params":{"SID":8}})", nullptr, 0), 1);
    ASSERT_EQ(WIRELINK_Sim_WaitEventsIdle(2000), 1);
    EXPECT_EQ(first.Count(), 0u);
    EXPECT_EQ(second.Count(), 1u);
}

TEST_F(WirelinkEventTest, ListenServerReportsRegisteringDevices) {
    // The callback is a plain function pointer, so OnEvent is static and gets its instance back
    // through user.
    struct Listener {
        std::mutex mutex;
        std::vector<std::string> events;
        static int32_t OnEvent(int32_t, const char* ip, int32_t port, int32_t command, const char* text,
                               int32_t length, void* user) {
            auto* self = static_cast<Listener*>(user);
            std::lock_guard<std::mutex> lock(self->mutex);
            // Joins the fields as "ip:port command text", which lets one comparison check all of
            // them. Unregistering brings an empty text, so that line ends in a space after -1.
            self->events.push_back(std::string(ip) + ":" + std::to_string(port) + " " +
                                   std::to_string(command) + " " + std::string(text, length));
            return 0;
        }
    };
    Listener listener;
    const int32_t handle = WIRELINK_ListenServer("127.0.0.1", 9500, 1000, &Listener::OnEvent, &listener);
    ASSERT_GT(handle, 0);
    // An address and port that already have a listener are refused with 0, and the first listener
    // keeps working.
    EXPECT_EQ(WIRELINK_ListenServer("127.0.0.1", 9500, 1000, &Listener::OnEvent, &listener), 0);
    EXPECT_EQ(WIRELINK_Sim_RegisterDevice("127.0.0.1", 9500, "10.0.0.6", 37777, "REG-6"), 1);
    EXPECT_EQ(WIRELINK_Sim_UnregisterDevice("127.0.0.1", 9500, "10.0.0.6", 37777), 1);
    // Nobody listens on 9501, so this registration returns 0 and adds no event to the two expected
    // below.
    EXPECT_EQ(WIRELINK_Sim_RegisterDevice("127.0.0.1", 9501, "10.0.0.6", 37777, "REG-6"), 0);
    ASSERT_EQ(WIRELINK_Sim_WaitEventsIdle(2000), 1);
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[0], "10.0.0.6:37777 1 REG-6");
    EXPECT_EQ(listener.events[1], "10.0.0.6:37777 -1 ");
    EXPECT_EQ(WIRELINK_StopListen(handle), 1);
    // The same registration succeeded earlier; it fails now only because the listener has stopped.
    EXPECT_EQ(WIRELINK_Sim_RegisterDevice("127.0.0.1", 9500, "10.0.0.6", 37777, "REG-6"), 0);
}

TEST_F(WirelinkEventTest, DroppingADeviceEndsItsSubscriptionsAndTellsTheConnectionCallback) {
    // A static member of a local struct cannot reach the test's ordinary locals, so the results
    // are static, and atomic because the callback may run on another thread.
    static std::atomic<int> lost{0};
    static std::atomic<intptr_t> lostUser{0};
    struct Connection {
        static void OnEvent(int32_t, int32_t event, int32_t, intptr_t user) {
            if (event == WirelinkApi::kConnectionLost) {
                // The user value is stored before the count rises, so a reader that sees the count
                // also sees the value.
                lostUser = user;
                ++lost;
            }
        }
    };
    int marker = 0;
    WirelinkApi::InitParam init{};
    init.size = sizeof(init);
    // SetUp initialised with no callback; this second call is expected to succeed and install one.
    // The address of marker serves only as a recognisable user value, which comes back as an
    // integer.
    ASSERT_EQ(WIRELINK_InitEx(&Connection::OnEvent, &marker, &init), 1);
    const int32_t login = LoginAdmin();
    Received received;
    ASSERT_GT(Attach(login, R"({"method":"a.attach","params":{"proc":1}})", received), 0);
    EXPECT_EQ(WIRELINK_Sim_DropDevice("10.0.0.5", 37777), 1);
    ASSERT_EQ(WIRELINK_Sim_WaitEventsIdle(2000), 1);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(lostUser, reinterpret_cast<intptr_t>(&marker));
    // The drop must also have removed the subscription, so an event for it finds no taker although
    // nothing was detached.
    EXPECT_EQ(WIRELINK_Sim_InjectEvent("10.0.0.5", 0, "{}", nullptr, 0), 0);
}

}  // namespace

namespace {

TEST_F(WirelinkEventTest, DeviceShowsItsScriptedEventsToEveryNewEventSubscription) {
    const platform::RunFolder own("wirelink-picture");
    const std::string picture = own.File("picture.jpg");
    const std::string bytes = "not a painted picture";
    // The temporary stream closes at the end of this statement, so the picture is completely on
    // disk before the device needs it.
    std::ofstream(picture, std::ios::binary) << bytes;
    // The path is spliced into the JSON unescaped, so it must not contain quotes or backslashes.
    // Of the two scripted events, the filter used below lets only the one on channel 0 through.
    const std::string devices = std::string(R"({"devices": [{"address": "10.0.0.5", "port": 37777,
        "user": "admin", "password": "secret1", "snapEventsOnAttach": true, "snapEvents": [
        {"Channel": 0, "Events": [{"Code": "FaceDetection", "Data": {"Image": {"Picture": {"file": ")") +
                                picture + R"("}}}}]},
        {"Channel": 1, "Events": [{"Code": "FaceDetection"}]}]}]})";
    // Replaces the fixture's device set. The address, port and user stay those that LoginAdmin
    // sends, otherwise the login would fail.
    ASSERT_EQ(WIRELINK_Sim_SetDevicesText(devices.c_str()), 1);
    Received received;
    ASSERT_GT(Attach(LoginAdmin(),
                     R"({"method":"snapManager.attachFileProc","params":{"proc":1,
                         "filter":{"Channels":[0],"Events":["FaceDetection"]}}})",
                     received),
              0);
    ASSERT_EQ(WIRELINK_Sim_WaitEventsIdle(5000), 1);
    ASSERT_EQ(received.Count(), 1u) << "channel 1 is not in the filter";
    EXPECT_EQ(received.attachments[0], bytes);
    // The text must state the size of the attached picture: "not a painted picture" has 21 bytes.
    EXPECT_NE(received.texts[0].find(R"("Length":21)"), std::string::npos) << received.texts[0];
    Received other;
    ASSERT_GT(Attach(LoginAdmin(), R"({"method":"eventManager.attach","params":{"proc":2}})", other), 0);
    // Waiting first gives a wrongly sent event time to arrive; without it the zero count would
    // prove little.
    ASSERT_EQ(WIRELINK_Sim_WaitEventsIdle(5000), 1);
    EXPECT_EQ(other.Count(), 0u) << "only event subscriptions";
}

// A device that repeats some of its scripted events: each round goes to the subscription again,
// timed now and on the channel it watches, until the subscription ends.
TEST_F(WirelinkEventTest, RepeatedEventsComeAgainWhileTheSubscriptionLasts) {
    // The scripts list counts from 0, so [1] repeats the second entry only. FaceDetection
    // therefore never arrives although the filter admits it. The repeated entry has channel 5 and
    // an old time, which lets the test see both being replaced.
    ASSERT_EQ(WIRELINK_Sim_SetDevicesText(R"({"devices": [{"address": "10.0.0.5", "port": 37777,
        "user": "admin", "password": "secret1", "snapEventsEvery": {"seconds": 1, "scripts": [1]},
        "snapEvents": [{"Channel": 0, "Events": [{"Code": "FaceDetection"}]},
                       {"Channel": 5, "Time": "2020-01-01 00:00:00", "Events": [{"Code": "TrafficJunction"}]}]}]})"),
              1);
    Received received;
    const int32_t login = LoginAdmin();
    const std::string attach = R"({"method":"snapManager.attachFileProc","params":{"proc":1,
        "filter":{"Channels":[2],"Events":["FaceDetection","TrafficJunction"]}}})";
    ASSERT_GT(Attach(login, attach, received), 0);
    EXPECT_EQ(received.Count(), 0u) << "nothing at once without snapEventsOnAttach";
    // Two rounds take about two seconds, so 30 seconds only bounds a failing run. The steady clock
    // keeps the limit independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (received.Count() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(received.Count(), 2u);
    // Rounds may still be arriving, so the lock covers the whole loop. The count is checked before
    // it, because Count takes the same mutex.
    std::lock_guard<std::mutex> lock(received.mutex);
    for (const std::string& text : received.texts) {
        EXPECT_NE(text.find(R"("Code":"TrafficJunction")"), std::string::npos) << text;
        EXPECT_NE(text.find(R"("Channel":2)"), std::string::npos) << "the watched channel: " << text;
        EXPECT_EQ(text.find("2020-01-01"), std::string::npos) << "timed now: " << text;
    }
    EXPECT_NE(received.texts[0].find(R"("PicID")"), std::string::npos);
}

// A radar device: its map configuration joins the configuration tables, and an alarm-point
// subscription plays its target script, each track at its own pace, until the script runs out.
TEST_F(WirelinkEventTest, ARadarPlaysItsTargetScriptToAnAlarmPointSubscription) {
    // A track with pace 1 moves at each step and one with pace 2 at every second step. Three steps
    // thus give track 1 alone, then both tracks, then track 1's last point. The third number of a
    // point becomes its PointType, so the final one is 1.
    ASSERT_EQ(WIRELINK_Sim_SetDevicesText(R"({"devices": [{"address": "10.0.0.5", "port": 37777,
        "user": "admin", "password": "secret1", "radar": {"MapPara": {"MapSize": {"Distance": 100}},
        "radarAdaptor.getCapsEx": {"DetectionRange": 5000},
        "targets": {"paceMs": 10, "tracks": [
            {"TrackID": 1, "pace": 1, "points": [[100, 200, 4], [110, 210, 4], [120, 220, 1]]},
            {"TrackID": 2, "pace": 2, "points": [[4096, 4096, 0]]}]}}}]})"),
              1);
    Received received;
    const int32_t login = LoginAdmin();
    ASSERT_GT(Attach(login, R"({"method":"radarAdaptor.attachAlarmPointInfo","params":{"Channel":0,"proc":123}})",
                     received),
              0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (received.Count() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The loop stops at the third notification; draining the queue before the exact count would
    // expose a fourth one, such as a script that starts over.
    ASSERT_EQ(WIRELINK_Sim_WaitEventsIdle(5000), 1);
    {
        // The inner block releases the mutex before the detach, so a callback is not kept waiting
        // on it.
        std::lock_guard<std::mutex> lock(received.mutex);
        ASSERT_EQ(received.texts.size(), 3u);
        // Compares exact text with sorted keys and no spaces, so a change in how the simulator
        // writes JSON fails here even if the values are right.
        EXPECT_NE(received.texts[0].find(R"({"CoordinatesPosX":100,"CoordinatesPosY":200,"PointType":4,"TrackID":1})"),
                  std::string::npos) << received.texts[0];
        EXPECT_EQ(received.texts[0].find(R"("TrackID":2)"), std::string::npos) << "track 2 moves every second step";
        EXPECT_NE(received.texts[1].find(R"("TrackID":2)"), std::string::npos) << received.texts[1];
        EXPECT_NE(received.texts[2].find(R"("PointType":1)"), std::string::npos) << received.texts[2];
    }
    // The subscription outlives its script, so the detach still succeeds. It is found by proc 123,
    // as SID is 0 here.
    EXPECT_EQ(Detach(login, R"({"method":"radarAdaptor.detachAlarmPointInfo","params":{"SID":0,"Channel":0,"proc":123}})"),
              1);
    const std::string log = CallLog();
    EXPECT_NE(log.find("method=radarAdaptor.attachAlarmPointInfo Channel=0 proc=123"), std::string::npos) << log;
    // The log has its own field order: the request gives SID before Channel, the logged line gives
    // Channel first.
    EXPECT_NE(log.find("method=radarAdaptor.detachAlarmPointInfo Channel=0 SID=0 proc=123"), std::string::npos) << log;
}

TEST_F(WirelinkEventTest, ARadarSendsItsCalibrationOutlineUntilTheDetach) {
    ASSERT_EQ(WIRELINK_Sim_SetDevicesText(R"({"devices": [{"address": "10.0.0.5", "port": 37777,
        "user": "admin", "password": "secret1", "radar": {"calibrateResult": {"paceMs": 10,
        "Width": 1920, "Height": 1080, "Points": [[0, 0], [8191, 0], [8191, 8191]]}}}]})"),
              1);
    Received received;
    const int32_t login = LoginAdmin();
    // This request has no params and so no proc. The returned handle is the only key, and both the
    // notifications and the later detach carry it as SID.
    const int32_t handle = Attach(login, R"({"method":"radarAdaptor.attachCalibrateResult"})", received);
    ASSERT_GT(handle, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (received.Count() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(received.Count(), 2u);
    // Declared outside the block so that the parsed copy can be examined after the lock is
    // released.
    Json::Value first;
    {
        std::lock_guard<std::mutex> lock(received.mutex);
        ASSERT_TRUE(Json::Reader().parse(received.texts[0], first));
    }
    const Json::Value& params = first["params"];
    EXPECT_EQ(params["SID"].asInt(), handle);
    EXPECT_EQ(params["Info"]["Width"], 1920);
    // The device script has no count: 3 follows from its three points. Points[1][0] is the first
    // coordinate of the second point, [8191, 0].
    EXPECT_EQ(params["Info"]["RadarVideoPoints"]["Point_num"], 3);
    EXPECT_EQ(params["Info"]["RadarVideoPoints"]["Points"][1][0], 8191);
    EXPECT_EQ(Detach(login, R"({"method":"radarAdaptor.detachCalibrateResult","params":{"SID":)" +
                                std::to_string(handle) + "}}"),
              1);
    // Empties the queue before the count is taken. Otherwise a notification queued before the
    // detach could raise the count later and look like continued sending.
    ASSERT_EQ(WIRELINK_Sim_WaitEventsIdle(5000), 1);
    const size_t after = received.Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // several periods: nothing more may come
    EXPECT_EQ(received.Count(), after);
}

}  // namespace

namespace {

// Adds helpers for requests about the statistics record that the fixture's first device holds for
// channel 1.
class WirelinkVideoStatTest : public WirelinkEventTest {
  protected:
    // Sends one request and returns the parsed reply. A failed call gives a null value, whose
    // missing "result" reads as 0 or false, so callers can chain without a separate check.
    static Json::Value Send(int32_t login, const std::string& request) {
        std::string reply(1024, '\0');
        if (WIRELINK_TransmitInfoForWeb(login, request.c_str(), static_cast<int32_t>(request.size()), reply.data(),
                                        1023, 0, 1000) == 0) {
            return Json::Value();
        }
        Json::Value parsed;
        Json::Reader().parse(reply.c_str(), parsed);
        return parsed;
    }
    // Creates a statistics object on the device and returns its number as text, ready to be
    // spliced into later requests. A refused creation yields "0".
    static std::string Object(int32_t login) {
        return std::to_string(Send(login, R"({"method":"videoStatServer.factory.instance","params":{"channel":1}})")
                                  ["result"].asInt());
    }
    // Builds the value for a request's "condition" field. On the default day the hour equals the
    // record's own span, 10:00 to 11:00; another day falls outside it.
    static std::string Condition(const std::string& type, const std::string& day = "2023-05-01") {
        return R"({"PlanID":0,"StartTime":")" + day + R"( 10:00:00","EndTime":")" + day + R"( 11:00:00","HeatMapType":")" +
               type + R"("})";
    }
    // Copies four bytes in the host's byte order, which works at unaligned offsets too. There is
    // no bounds check: at + 4 must not exceed the size.
    static std::uint32_t U32(const std::string& bytes, std::size_t at) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    }
};

TEST_F(WirelinkVideoStatTest, AHeatMapRequestStreamsTheCountsLineBlocksThenAnEndToTheAttachedProc) {
    const int32_t login = LoginAdmin();
    const std::string object = Object(login);
    EXPECT_EQ(WIRELINK_Sim_LiveObjects("10.0.0.5", 37777, "videoStatServer"), 1);
    Received received;
    std::string reply;
    // Two keys are in play from here: the callback reports this handle, while later requests must
    // quote the SID found in the reply.
    const int32_t proc = Attach(login, R"({"object":)" + object + R"(,"method":"videoStatServer.attachHeatMapProc","params":{"proc":55}})",
                                received, &reply);
    ASSERT_GT(proc, 0);
    Json::Value attached;
    Json::Reader().parse(reply, attached);
    const std::uint32_t sid = attached["params"]["SID"].asUInt();
    ASSERT_GT(sid, 0u) << reply;
    const std::string sidText = std::to_string(sid);
    // The data request also goes through Attach and gets its own result, but the blocks arrive
    // under the handle of the earlier attach, as the handle check below shows.
    ASSERT_GT(Attach(login, R"({"object":)" + object + R"(,"method":"videoStatServer.getHeatMap","params":{"SID":)" + sidText +
                                R"(,"condition":)" + Condition("HumanStatistics") + "}}",
                     received, &reply),
              0)
        << reply;
    ASSERT_EQ(WIRELINK_Sim_WaitEventsIdle(2000), 1);
    ASSERT_EQ(received.Count(), 2u) << "two lines in one block, then the end";
    EXPECT_EQ(received.handles[0], proc);
    EXPECT_NE(received.texts[0].find("\"HeatMapType\":\"HumanStatistics\""), std::string::npos) << received.texts[0];
    const std::string& block = received.attachments[0];
    // A 32-byte head, then two lines of 8 bytes plus two 4-byte values: 32 + 2 * 16 = 64.
    ASSERT_EQ(block.size(), 32u + 2 * (8 + 4 * 2));
    EXPECT_EQ(U32(block, 8), 2u);
    EXPECT_EQ(U32(block, 12), 2u);
    // Two 16-bit halves, both 2, packed into one number: 2 + 131072 = 131074.
    EXPECT_EQ(U32(block, 16), 2u | (2u << 16));
    EXPECT_EQ(U32(block, 32 + 8), 12u);
    // The counts are 12, 0 and 0, 3. The second line starts at 32 + 16 = 48, its values at 56, and
    // its second value, 3, at 60.
    EXPECT_EQ(U32(block, 32 + 16 + 8 + 4), 3u);
    // The end notification has the same head with 0 at offset 12, where the data block had its 2
    // lines.
    EXPECT_EQ(U32(received.attachments[1], 12), 0u);
    // Tracks of the same span; outside it none, and the total says so.
    Attach(login, R"({"object":)" + object + R"(,"method":"videoStatServer.getHeatMap","params":{"SID":)" + sidText +
                      R"(,"condition":)" + Condition("HumanTrack") + "}}",
           received);
    Attach(login, R"({"object":)" + object + R"(,"method":"videoStatServer.getHeatMap","params":{"SID":)" + sidText +
                      R"(,"condition":)" + Condition("HumanTrack", "2023-06-01") + "}}",
           received);
    ASSERT_EQ(WIRELINK_Sim_WaitEventsIdle(2000), 1);
    // Two from the first request, a track block and its end from the second, and only an end from
    // the third, which lies outside the record's span.
    ASSERT_EQ(received.Count(), 5u);
    const std::string& tracks = received.attachments[2];
    // One track takes 8 bytes, with its id 5 first, plus 4 for each of its two points: 32 + 8 + 8
    // = 48.
    ASSERT_EQ(tracks.size(), 32u + 8 + 2 * 4);
    EXPECT_EQ(U32(tracks, 8), 1u);
    EXPECT_EQ(U32(tracks, 32), 5u);
    // A point packs x into the high half and y into the low half: [100, 200] becomes 100 * 65536 +
    // 200 = 6553800.
    EXPECT_EQ(U32(tracks, 40), (100u << 16) | 200u);
    EXPECT_EQ(U32(received.attachments[4], 8), 0u);
    // A request with a SID the device never gave is refused.
    EXPECT_EQ(Attach(login, R"({"object":)" + object + R"(,"method":"videoStatServer.getHeatMap","params":{"SID":1,"condition":)" +
                                Condition("HumanStatistics") + "}}",
                     received, &reply),
              0);
    EXPECT_NE(reply.find("\"error\""), std::string::npos);
    // Leaving ends the proc's subscription too: nothing reaches it afterwards.
    EXPECT_EQ(Detach(login, R"({"object":)" + object + R"(,"method":"videoStatServer.detachHeatMapProc","params":{"SID":)" + sidText + "}}"),
              1);
    // The detach named only the SID, yet an event for proc 55 must find no taker either.
    EXPECT_EQ(WIRELINK_Sim_InjectEvent("10.0.0.5", 0, R"({"method":"client.notify","params":{"proc":55}})", nullptr, 0), 0);
    EXPECT_TRUE(Send(login, R"({"method":"videoStatServer.destroy","params":null,"object":)" + object + "}")["result"].asBool());
    EXPECT_EQ(WIRELINK_Sim_LiveObjects("10.0.0.5", 37777, "videoStatServer"), 0);
    // An unknown device gives -1, which keeps it apart from a known device with no live objects,
    // which gives 0.
    EXPECT_EQ(WIRELINK_Sim_LiveObjects("10.0.0.99", 37777, "videoStatServer"), -1);
}

TEST_F(WirelinkVideoStatTest, ARecordsErrorRefusesTheDataRequestWithItsCode) {
    std::string devices = WirelinkTesting::kDevices;
    const std::string groups = R"("groups": [3, 0, 7],)";
    // Inserts the error entry into the statistics record, right after its groups. The searched
    // text must match the fixture's exactly; if it were not found, replace would throw
    // std::out_of_range.
    devices.replace(devices.find(groups), groups.size(), groups + R"( "errors": {"getHeatMap": 318963713},)");
    ASSERT_EQ(WIRELINK_Sim_SetDevicesText(devices.c_str()), 1);
    const int32_t login = LoginAdmin();
    const std::string object = Object(login);
    Received received;
    std::string reply;
    // The configured error names getHeatMap only, so creating the object and attaching still
    // succeed.
    ASSERT_GT(Attach(login, R"({"object":)" + object + R"(,"method":"videoStatServer.attachHeatMapProc","params":{"proc":56}})",
                     received, &reply),
              0);
    Json::Value attached;
    Json::Reader().parse(reply, attached);
    EXPECT_EQ(Attach(login, R"({"object":)" + object + R"(,"method":"videoStatServer.getHeatMap","params":{"SID":)" +
                                std::to_string(attached["params"]["SID"].asUInt()) + R"(,"condition":)" +
                                Condition("HumanStatistics") + "}}",
                     received, &reply),
              0);
    Json::Value refused;
    Json::Reader().parse(reply, refused);
    EXPECT_EQ(refused["error"]["code"].asInt(), 318963713) << reply;
    ASSERT_EQ(WIRELINK_Sim_WaitEventsIdle(2000), 1);
    // A refusal sends nothing to the subscription, not even the end notification that an empty
    // result would bring.
    EXPECT_EQ(received.Count(), 0u);
}

}  // namespace

namespace {

TEST_F(WirelinkVideoStatTest, HeatMapObjectsAreCountedUntilDestroyed) {
    const int32_t login = LoginAdmin();
    const std::string first = std::to_string(Send(login, R"({"method":"HeatMap.factory.instance","params":{"channel":1}})")["result"].asInt());
    Send(login, R"({"method":"HeatMap.factory.instance","params":{"channel":0}})");
    // The count covers the whole device: the objects were created on channels 1 and 0 and both are
    // included.
    EXPECT_EQ(WIRELINK_Sim_LiveObjects("10.0.0.5", 37777, "HeatMap"), 2);
    EXPECT_TRUE(Send(login, R"({"method":"HeatMap.destroy","params":null,"object":)" + first + "}")["result"].asBool());
    EXPECT_EQ(WIRELINK_Sim_LiveObjects("10.0.0.5", 37777, "HeatMap"), 1);
    // Destroyed once is gone: a second destroy is refused and counts nothing.
    EXPECT_FALSE(Send(login, R"({"method":"HeatMap.destroy","params":null,"object":)" + first + "}")["result"].asBool());
    EXPECT_EQ(WIRELINK_Sim_LiveObjects("10.0.0.5", 37777, "HeatMap"), 1);
}

}  // namespace
