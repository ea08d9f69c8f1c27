// A slow device: its network calls wait before they answer, its stops do not, nothing else waits
// for it, and a logout, a drop or the cleanup lets a waiting call go at once with its failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ComponentThread.h"
#include "platform/RunFolder.h"
#include "sdkshelf/wirelink/tests/HttpProbe.h"
#include "sdkshelf/wirelink/tests/SimFixture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// LoginAdmin's logins belong to this device, so slowing this address is what makes their calls
// wait.
constexpr const char* kIp = "10.0.0.5";
constexpr int32_t kPort = 37777;
// Elapsed time is compared with this only as a lower bound, so a busy machine that takes longer
// still passes.
constexpr int32_t kSlowMs = 250;
// A wait no test waits out: a call still waiting it is held, one that answers was let go.
constexpr int32_t kHeldMs = 20000;

// Uses the steady clock, so a change of the system time cannot distort a measurement. The cast
// drops the fraction: 249.9 ms reads as 249, so a check for at least 250 needs the full 250 ms to
// have passed.
int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Kept at namespace scope because several calls hand its bytes over as a bare pointer and length,
// some of them from other threads.
const std::string kVersionRequest = R"({"method":"magicBox.getSoftwareVersion","id":1})";

// Sends the version request and returns the library's own result: 1 when the device answered, 0
// when the call was let go with a failure. The reply text is dropped. One byte of the zeroed
// buffer is held back from the given size, so the text stays terminated.
int32_t Transmit(int32_t login) {
    char reply[512] = {};
    return WIRELINK_TransmitInfoForWeb(login, kVersionRequest.c_str(),
                                       static_cast<int32_t>(kVersionRequest.size()), reply, sizeof(reply) - 1,
                                       0, 1000);
}

// Counts through the user pointer, which must be the atomic counter given to Attach. It has to be
// atomic because the test thread reads it while notifications may be counted elsewhere.
int32_t NotificationCount(int32_t, const WirelinkApi::Notification*, void* user) {
    ++*static_cast<std::atomic<int>*>(user);
    return 0;
}

// Subscribes the login and returns the subscription's handle, above 0 on success and 0 on failure.
// A null count is fine only as long as no notification is delivered to it, since NotificationCount
// dereferences the pointer. The counter must outlive the subscription, while the request and reply
// buffers live just for this call.
int32_t Attach(int32_t login, std::atomic<int>* count) {
    const std::string request = R"({"method":"eventManager.attach","params":{"proc":5}})";
    char reply[256] = {};
    WirelinkApi::AttachIn in{};
    in.size = sizeof(in);
    in.callback = &NotificationCount;
    in.user = count;
    in.request = request.c_str();
    in.requestLength = static_cast<int32_t>(request.size());
    WirelinkApi::AttachOut out{};
    out.size = sizeof(out);
    out.reply = reply;
    out.replySize = sizeof(reply) - 1;
    return WIRELINK_AttachTransmitInfo(login, &in, &out, 1000);
}

// Names the subscription by its request, not by the handle Attach returned, so the "proc" value
// here must stay the same as the one in Attach.
int32_t Detach(int32_t login) {
    const std::string request = R"({"method":"eventManager.detach","params":{"proc":5}})";
    WirelinkApi::DetachIn in{};
    in.size = sizeof(in);
    in.request = request.c_str();
    in.requestLength = static_cast<int32_t>(request.size());
    WirelinkApi::DetachOut out{};
    out.size = sizeof(out);
    return WIRELINK_DetachTransmitInfo(login, &in, &out, 1000);
}

// These callbacks do nothing: the tests that pass them look at when a call answers, not at what it
// delivers.
void NoTalk(int32_t, const uint8_t*, int32_t, int32_t, void*) {}
void NoSerial(int32_t, int32_t, const uint8_t*, int32_t, void*) {}
int32_t NoListen(int32_t, const char*, int32_t, int32_t, const char*, int32_t, void*) {
    return 0;
}

// The span covers December 2026 up to the start of January 2027. The simulated device has three
// recordings in it, which is the count the two file queries below expect.
const WirelinkApi::RecordTime kFrom{2026, 12, 1, 0, 0, 0};
const WirelinkApi::RecordTime kTo{2027, 1, 1, 0, 0, 0};

WirelinkApi::FindRecordCondition FindCondition() {
    WirelinkApi::FindRecordCondition condition{};
    condition.size = sizeof(condition);
    condition.startTime = kFrom;
    condition.endTime = kTo;
    return condition;
}

// What a call needs, made before its device is slowed.
struct Made {
    // A login of 0 means there is none to log out at the end of the round; the Logout row relies
    // on this.
    int32_t login = 0;
    int32_t handle = 0;  // what the call opened, for its stop
    int32_t secondLogin = 0;
    WirelinkApi::RecordFileInfo record{};
    std::string folder;
};

// One row of the table below. The call may use what Made holds and must leave in it whatever it
// opened: a handle for the stop, or a second login, which the loop logs out. The name is more than
// a label, as the loop picks out the detach row by it.
struct SlowCall {
    const char* name;
    std::function<bool(Made&)> call;              // true: its usual answer
    std::function<int32_t(int32_t handle)> stop;  // its stop, which does not wait; null: none
};

class WirelinkSlowTest : public WirelinkTesting::SimFixture {
  protected:
    // Runs even after a failed ASSERT has cut a test short. The slowness goes first, so that the
    // fixture's own clean-up does not meet a device still held for 20 seconds.
    void TearDown() override {
        WIRELINK_Sim_SetSlow(kIp, 0, 0);
        SimFixture::TearDown();
    }

    // Searches the whole log gathered so far, so a line left by an earlier call matches as well.
    // Clear the log first, or include the login number, when that matters.
    static bool LogHas(const std::string& text) { return CallLog().find(text) != std::string::npos; }
    // Until the call log shows the text (a call is logged before it waits).
    static bool WaitForLog(const std::string& text) {
        // Gives up after 10 seconds, half of kHeldMs, so a missing line is reported before a held
        // call could answer by itself.
        const auto start = Clock::now();
        while (!LogHas(text)) {
            if (Clock::now() - start > 10s) {
                return false;
            }
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
};

// Every network call of a slowed device answers as usual, and no sooner than the slow time; each
// stream's stop does not wait.
TEST_F(WirelinkSlowTest, EveryNetworkCallWaitsAndTheStopsDoNot) {
    // Each row makes one network call and returns whether it gave its usual answer. The loop after
    // the table does the timing, so a row must not add waits of its own. To cover a further call,
    // add a row, and a stop if the call leaves something open.
    const std::vector<SlowCall> calls = {
        {"LoginEx",
         [](Made& m) {
             WirelinkApi::DeviceInfo info{};
             int32_t error = -1;
             m.secondLogin = WIRELINK_LoginEx(kIp, kPort, "admin", "secret1", 0, nullptr, &info, &error);
             return m.secondLogin > 0;
         },
         nullptr},
        {"LoginEx2",
         [](Made& m) {
             WirelinkApi::DeviceInfo info{};
             int32_t error = -1;
             m.secondLogin = WIRELINK_LoginEx2(kIp, kPort, "admin", "secret1", 0, "", &info, &error);
             return m.secondLogin > 0;
         },
         nullptr},
        {"LoginWithHighLevelSecurity",
         [](Made& m) {
             WirelinkApi::LoginSecurityIn in{};
             in.size = sizeof(in);
             std::strcpy(in.ip, kIp);
             in.port = kPort;
             std::strcpy(in.user, "admin");
             std::strcpy(in.password, "secret1");
             WirelinkApi::LoginSecurityOut out{};
             out.size = sizeof(out);
             m.secondLogin = WIRELINK_LoginWithHighLevelSecurity(&in, &out);
             return m.secondLogin > 0;
         },
         nullptr},
        {"Logout",
         [](Made& m) {
             const bool ended = WIRELINK_Logout(m.login) == 1;
             // The login is gone, so it is zeroed to keep the loop from logging it out a second
             // time.
             m.login = 0;
             return ended;
         },
         nullptr},
        {"QueryUserInfoNew",
         [](Made& m) {
             auto block = std::make_unique<WirelinkApi::UserRightsBlock>();
             std::memset(block.get(), 0, sizeof(*block));
             // Has to follow the memset, which would otherwise wipe whatever is prepared here.
             WirelinkApi::PrepareRightsBlock(*block);
             return WIRELINK_QueryUserInfoNew(m.login, block.get(), nullptr, 1000) == 1;
         },
         nullptr},
        {"GetDevConfig",
         [](Made& m) {
             uint8_t buffer[4];
             int32_t returned = 0;
             return WIRELINK_GetDevConfig(m.login, 7, 0, buffer, 4, &returned, 1000) == 1;
         },
         nullptr},
        {"TransmitInfoForWeb", [](Made& m) { return Transmit(m.login) == 1; }, nullptr},
        {"TransmitInfoForWebEx",
         [](Made& m) {
             uint8_t buffer[512];
             WirelinkApi::TransmitExIn in{};
             in.size = sizeof(in);
             in.request = kVersionRequest.c_str();
             in.requestLength = static_cast<int32_t>(kVersionRequest.size());
             WirelinkApi::TransmitExOut out{};
             out.size = sizeof(out);
             out.buffer = buffer;
             out.bufferSize = sizeof(buffer);
             return WIRELINK_TransmitInfoForWebEx(m.login, &in, &out, 1000) == 1;
         },
         nullptr},
        {"AttachTransmitInfo", [](Made& m) { return Attach(m.login, nullptr) > 0; }, nullptr},
        {"DetachTransmitInfo", [](Made& m) { return Detach(m.login) == 1; }, nullptr},
        {"QueryRecordStatus",
         [](Made& m) {
             uint8_t days[31];
             return WIRELINK_QueryRecordStatus(m.login, 0, 0, &kFrom, "", days, 1000) == 1;
         },
         nullptr},
        {"QuickQueryRecordFile",
         [](Made& m) {
             // Room for four while three are expected, so the count shows what was found and not
             // merely where the buffer ended.
             WirelinkApi::RecordFileInfo found[4];
             int32_t count = 0;
             return WIRELINK_QuickQueryRecordFile(m.login, 0, 0, &kFrom, &kTo, "", found, sizeof(found),
                                                  &count, 1000, 0) == 1 &&
                    count == 3;
         },
         nullptr},
        {"FindFileEx",
         [](Made& m) {
             const auto condition = FindCondition();
             m.handle =
                 WIRELINK_FindFileEx(m.login, WirelinkApi::kFindRecordFiles, &condition, nullptr, 1000);
             return m.handle > 0;
         },
         [](int32_t find) { return WIRELINK_FindCloseEx(find); }},
        {"FindNextFileEx",
         [](Made& m) {
             const auto condition = FindCondition();
             // Opening the search is a network call that waits too. Left slow, it would use up the
             // 250 ms by itself, and the check would pass even if FindNextFileEx never waited. The
             // slowness is therefore lifted for the opening and put back just before the call
             // under test.
             WIRELINK_Sim_SetSlow(kIp, kPort, 0);
             m.handle =
                 WIRELINK_FindFileEx(m.login, WirelinkApi::kFindRecordFiles, &condition, nullptr, 1000);
             WIRELINK_Sim_SetSlow(kIp, kPort, kSlowMs);
             WirelinkApi::RecordFileInfo found[4];
             return WIRELINK_FindNextFileEx(m.handle, 4, found, sizeof(found), nullptr, 1000) == 3;
         },
         [](int32_t find) { return WIRELINK_FindCloseEx(find); }},
        {"RealPlayEx",
         [](Made& m) {
             m.handle = WIRELINK_RealPlayEx(m.login, 0, 0, WirelinkApi::kStreamMain);
             return m.handle > 0;
         },
         [](int32_t play) { return WIRELINK_StopRealPlay(play); }},
        {"PlayBackByTimeEx",
         [](Made& m) {
             m.handle =
                 WIRELINK_PlayBackByTimeEx(m.login, 0, &kFrom, &kTo, 0, nullptr, nullptr, nullptr, nullptr);
             return m.handle > 0;
         },
         [](int32_t play) { return WIRELINK_StopPlayBack(play); }},
        {"PlayBackByRecordFileEx",
         [](Made& m) {
             // The record was fetched by the loop while the device was still quick, so no query
             // adds to the measured time.
             m.handle =
                 WIRELINK_PlayBackByRecordFileEx(m.login, &m.record, 0, nullptr, nullptr, nullptr, nullptr);
             return m.handle > 0;
         },
         [](int32_t play) { return WIRELINK_StopPlayBack(play); }},
        {"DownloadByRecordFile",
         [](Made& m) {
             m.handle = WIRELINK_DownloadByRecordFile(m.login, &m.record, (m.folder + "/slow-a.dav").c_str(),
                                                      nullptr, nullptr);
             return m.handle > 0;
         },
         [](int32_t job) { return WIRELINK_StopDownload(job); }},
        {"DownloadByTime",
         [](Made& m) {
             m.handle = WIRELINK_DownloadByTime(m.login, 0, 0, &kFrom, &kTo,
                                                (m.folder + "/slow-b.dav").c_str(), nullptr, nullptr);
             return m.handle > 0;
         },
         [](int32_t job) { return WIRELINK_StopDownload(job); }},
        {"DownLoadMultiFile",
         [](Made& m) {
             WirelinkApi::MultiFileEntry entry{};
             entry.size = sizeof(entry);
             std::strcpy(entry.remoteName, "/pic/1.jpg");
             std::snprintf(entry.localPath, sizeof(entry.localPath), "%s/slow-1.jpg", m.folder.c_str());
             WirelinkApi::MultiFileRequest request{};
             request.size = sizeof(request);
             request.count = 1;
             request.entries = &entry;
             // The handle comes back in this structure and not as the return value, which only
             // says whether the job started. It begins at 0, so the check for a positive handle
             // fails if none is written.
             WirelinkApi::MultiFileResult result{sizeof(WirelinkApi::MultiFileResult), 0};
             const bool started = WIRELINK_DownLoadMultiFile(m.login, &request, &result, 6000) == 1;
             m.handle = result.handle;
             return started && m.handle > 0;
         },
         [](int32_t job) { return WIRELINK_StopLoadMultiFile(job); }},
        {"StartTalkEx",
         [](Made& m) {
             m.handle = WIRELINK_StartTalkEx(m.login, &NoTalk, nullptr);
             return m.handle > 0;
         },
         [](int32_t talk) { return WIRELINK_StopTalkEx(talk); }},
        {"CreateTransComChannel",
         [](Made& m) {
             m.handle = WIRELINK_CreateTransComChannel(m.login, 1, 9600, 8, 1, 0, &NoSerial, nullptr);
             return m.handle > 0;
         },
         [](int32_t channel) { return WIRELINK_DestroyTransComChannel(channel); }},
    };
    // One folder serves every row, so the rows that write files each use a different name in it.
    const platform::RunFolder folder("wirelink-slow");
    // Each round prepares everything at full speed, slows the device, times the call, times its
    // stop under a far longer slowness, then ends the slowness and logs out. A fresh login per
    // round keeps one row's leftovers away from the next.
    for (const SlowCall& c : calls) {
        SCOPED_TRACE(c.name);
        Made made;
        made.login = LoginAdmin();
        ASSERT_GT(made.login, 0);
        made.folder = folder.Path().string();
        // Room for a single record is enough, as the rows that need one just use the first.
        WirelinkApi::RecordFileInfo found[1];
        int32_t count = 0;
        ASSERT_EQ(WIRELINK_QuickQueryRecordFile(made.login, 0, 0, &kFrom, &kTo, "", found, sizeof(found),
                                                &count, 1000, 0),
                  1);
        made.record = found[0];
        // A detach needs a subscription to end. It is made here, before the device is slowed,
        // because an attach waits as well and would hide a detach that did not.
        if (std::strcmp(c.name, "DetachTransmitInfo") == 0) {
            ASSERT_GT(Attach(made.login, nullptr), 0);
        }
        ASSERT_EQ(WIRELINK_Sim_SetSlow(kIp, kPort, kSlowMs), 1);
        // The clock starts after the slowness is set, so the time measured is that of the row's
        // call.
        const auto start = Clock::now();
        EXPECT_TRUE(c.call(made));
        EXPECT_GE(MsSince(start), kSlowMs);
        if (c.stop) {
            // A stop that waited would take the whole hold.
            WIRELINK_Sim_SetSlow(kIp, kPort, kHeldMs);
            const auto stopped = Clock::now();
            EXPECT_EQ(c.stop(made.handle), 1);
            // With the hold at 20000 ms the limit is 10000: a stop that waited would go far past
            // it, while a slow machine has ample room.
            EXPECT_LT(MsSince(stopped), kHeldMs / 2);
        }
        // Logout is itself a call that waits, so the slowness must end before the logins are
        // closed, or each would take up to 20 seconds.
        WIRELINK_Sim_SetSlow(kIp, kPort, 0);
        for (int32_t login : {made.login, made.secondLogin}) {
            if (login != 0) {
                EXPECT_EQ(WIRELINK_Logout(login), 1);
            }
        }
    }
}

// While one device's call waits, another device's calls answer, the slow device's notifications are
// delivered, and "0" lets the waiting call answer as usual.
TEST_F(WirelinkSlowTest, OnlyTheSlowDevicesCallWaitsUntilTheSlownessEnds) {
    const int32_t login = LoginAdmin();
    ASSERT_GT(login, 0);
    std::atomic<int> notified{0};
    // Attached while the device is still quick, since an attach would be held as well.
    ASSERT_GT(Attach(login, &notified), 0);
    // Port 0 stands for the whole address; the setting still reaches the login made on port 37777.
    ASSERT_EQ(WIRELINK_Sim_SetSlow(kIp, 0, kHeldMs), 1);
    std::atomic<bool> answered{false};
    std::atomic<int32_t> result{-1};
    std::thread waiting([&] {
        // The result is stored before the flag, so whoever sees the flag set also finds the final
        // result.
        result = Transmit(login);
        answered = true;
    });
    // Makes sure the call has really been made before the other device is tried; otherwise the
    // checks below could run with nothing waiting.
    ASSERT_TRUE(WaitForLog("WIRELINK_TransmitInfoForWeb login=" + std::to_string(login)));

    WirelinkApi::DeviceInfo info{};
    int32_t error = -1;
    const int32_t other = WIRELINK_LoginEx("10.0.0.6", kPort, "admin", "other", 0, nullptr, &info, &error);
    ASSERT_GT(other, 0);
    EXPECT_EQ(Transmit(other), 1);
    EXPECT_EQ(WIRELINK_Logout(other), 1);
    // The return value is 1 because one subscription takes the event; the later test expects 0
    // from the same function when none is left.
    EXPECT_EQ(WIRELINK_Sim_InjectEvent(kIp, 0, R"({"params":{"proc":5}})", nullptr, 0), 1);
    // Delivery may still be under way when the injection returns, so the count is read only after
    // the events have drained.
    EXPECT_EQ(WIRELINK_Sim_WaitEventsIdle(5000), 1);
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(answered) << "the slow device's call still waits";

    WIRELINK_Sim_SetSlow(kIp, 0, 0);
    waiting.join();
    // Ending the slowness gives the normal success value, unlike a logout, drop or cleanup, which
    // make the waiting call fail.
    EXPECT_EQ(result, 1);

    // A port's own "0" ends what a line of the whole address said, for that port.
    WIRELINK_Sim_SetSlow(kIp, 0, kHeldMs);
    WIRELINK_Sim_SetSlow(kIp, kPort, 0);
    const auto start = Clock::now();
    EXPECT_EQ(Transmit(login), 1);
    EXPECT_LT(MsSince(start), kHeldMs / 2);
}

// A listen server's address and a device's HTTP file service answer after the slow time too.
TEST_F(WirelinkSlowTest, AListenAddressAndTheHttpFileServiceWait) {
    // The 0 only reports that no device has this address. The slowness is kept all the same, and
    // the listen below proves it by taking at least 250 ms.
    ASSERT_EQ(WIRELINK_Sim_SetSlow("127.0.0.1", 9500, kSlowMs), 0) << "no device there";
    auto start = Clock::now();
    const int32_t listen = WIRELINK_ListenServer("127.0.0.1", 9500, 1000, &NoListen, nullptr);
    EXPECT_GT(listen, 0);
    EXPECT_GE(MsSince(start), kSlowMs);
    EXPECT_EQ(WIRELINK_StopListen(listen), 1);
    WIRELINK_Sim_SetSlow("127.0.0.1", 9500, 0);

    const int port = WirelinkTesting::FreeLoopbackPort();
    // Replaces the fixture's devices with one on a free loopback port, so that a real HTTP request
    // can reach its file service. The single record names the one file it will serve.
    const std::string devices = R"({"devices": [{"address": "127.0.0.1", "port": )" + std::to_string(port) +
                                R"(, "httpFiles": true, "user": "admin", "password": "p",
        "records": [{"channel": 0, "start": "2026-12-01 08:00:00", "end": "2026-12-01 08:00:01",
                     "file": "/mnt/sd/a.dav"}]}]})";
    ASSERT_EQ(WIRELINK_Sim_SetDevicesText(devices.c_str()), 1);
    ASSERT_EQ(WIRELINK_Sim_SetSlow("127.0.0.1", port, kSlowMs), 1);
    start = Clock::now();
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(WirelinkTesting::HttpGet(port, "/mnt/sd/a.dav").rfind("HTTP/1.0 200 OK", 0), 0u);
    EXPECT_GE(MsSince(start), kSlowMs);
    EXPECT_EQ(WirelinkTesting::HttpGet(port, "/mnt/sd/b.dav").rfind("HTTP/1.0 404", 0), 0u);
    // The start was not reset after the first request, so the two answers together must take at
    // least 2 * 250 = 500 ms. A 404 that came back at once would fall short.
    EXPECT_GE(MsSince(start), 2 * kSlowMs) << "every answer waits";
    WIRELINK_Sim_SetSlow("127.0.0.1", port, 0);
    // The devices were replaced above, so the simulation is reset and the fixture's own list put
    // back.
    WIRELINK_Sim_Reset();
    ASSERT_EQ(WIRELINK_Sim_SetDevicesText(WirelinkTesting::kDevices), 1);
}

// A logout, the device's drop and the cleanup let a waiting call go at once: it fails with the
// network error (a login with the time-out code), and none outlives its login.
TEST_F(WirelinkSlowTest, AnEndOfTheLoginLetsAWaitingCallFailAtOnce) {
    // A call to be held, with its own way of holding it: the attach row uses the delay in the
    // attach behaviour, the others the slowness of the device. Every call returns 0 when it fails.
    struct Waiting {
        const char* name;
        std::function<void()> slow;  // makes the call wait
        std::function<int32_t(int32_t login)> call;
        const char* logged;  // its line in the call log
        uint32_t error;
    };
    // A way to end the wait. endsLogins says the login itself is gone, so the loop must not log it
    // out again. endsLoginsUnderWay says a login still waiting for its answer is let go too. A
    // drop leaves the login in place, whereas a logout ends one login and cannot touch another
    // that has no number yet.
    struct End {
        const char* name;
        std::function<void(int32_t login)> end;
        std::function<void()> after;  // puts the simulation back
        bool endsLogins;
        bool endsLoginsUnderWay;
    };
    const std::vector<Waiting> calls = {
        {"a JSON-RPC call", [] { WIRELINK_Sim_SetSlow(kIp, 0, kHeldMs); }, &Transmit,
         "WIRELINK_TransmitInfoForWeb", WirelinkApi::kErrorNetwork},
        {"a slow attach", [] { WIRELINK_Sim_SetAttachBehaviour(kIp, 0, kHeldMs, nullptr); },
         [](int32_t login) { return Attach(login, nullptr); }, "WIRELINK_AttachTransmitInfo",
         WirelinkApi::kErrorNetwork},
        {"a live start", [] { WIRELINK_Sim_SetSlow(kIp, 0, kHeldMs); },
         [](int32_t login) { return WIRELINK_RealPlayEx(login, 0, 0, WirelinkApi::kStreamMain); },
         "WIRELINK_RealPlayEx", WirelinkApi::kErrorNetwork},
        {"a login", [] { WIRELINK_Sim_SetSlow(kIp, 0, kHeldMs); }, [](int32_t) { return LoginAdmin(); },
         "WIRELINK_LoginEx", WirelinkApi::kErrorLoginBase + WirelinkApi::kLoginTimeout},
    };
    // The cleanup row's lambda refers to this object, so it must stay alive for as long as the
    // table is used.
    WirelinkApi::InitParam init{};
    init.size = sizeof(init);
    const std::vector<End> ends = {
        {"logout", [](int32_t login) { EXPECT_EQ(WIRELINK_Logout(login), 1); }, nullptr, true, false},
        {"drop", [](int32_t) { EXPECT_EQ(WIRELINK_Sim_DropDevice(kIp, 0), 1); },
         [] { WIRELINK_Sim_RestoreDevice(kIp, 0); }, false, true},
        {"cleanup", [](int32_t) { WIRELINK_Cleanup(); },
         [&init] { WIRELINK_InitEx(nullptr, nullptr, &init); }, true, true},
    };
    // Three ends times four calls, less the skipped pair of logout and login, makes 11 rounds.
    for (const End& end : ends) {
        for (const Waiting& c : calls) {
            if (std::strcmp(c.name, "a login") == 0 && !end.endsLoginsUnderWay) {
                continue;  // a logout ends no login still under way
            }
            SCOPED_TRACE(std::string(c.name) + " ended by " + end.name);
            // Without this, WaitForLog would find the same call's line from an earlier round and
            // return too soon.
            WIRELINK_Sim_ClearCallLog();
            const int32_t login = LoginAdmin();
            ASSERT_GT(login, 0);
            c.slow();
            std::atomic<int32_t> result{-1};
            std::atomic<uint32_t> error{0};
            // Not atomic: it is written on the waiting thread and read only after the join, which
            // puts the two in order.
            Clock::time_point answered;
            std::thread waiting([&] {
                result = c.call(login);
                // Asked on the thread that made the call and straight after it, before that thread
                // calls anything else.
                error = static_cast<uint32_t>(WIRELINK_GetLastError());
                answered = Clock::now();
            });
            ASSERT_TRUE(WaitForLog(c.logged));
            std::this_thread::sleep_for(50ms);  // into its wait
            const auto ended = Clock::now();
            // On a thread of its own: a logout of a slow device waits for its answer too.
            std::thread ending([&] { end.end(login); });
            waiting.join();
            // The hold lasts 20000 ms, so an answer within 1000 ms of the end can only mean that
            // the call was let go.
            EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(answered - ended).count(), 1000);
            EXPECT_EQ(result, 0);
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(WIRELINK_Sim_ActiveStreams(), 0) << "nothing it would have opened stays";
            EXPECT_EQ(WIRELINK_Sim_InjectEvent(kIp, 0, "{}", nullptr, 0), 0) << "no subscription stays";
            // Both kinds of waiting are switched off before the ending thread is joined. A logout
            // is held by the same slowness, and the join would otherwise last until the hold ran
            // out.
            WIRELINK_Sim_SetSlow(kIp, 0, 0);
            WIRELINK_Sim_SetAttachBehaviour(kIp, 0, 0, nullptr);
            ending.join();
            if (end.after) {
                end.after();
            }
            // After a drop the login is still open. The device has been restored and is quick
            // again by now, so this logout succeeds without waiting.
            if (!end.endsLogins) {
                EXPECT_EQ(WIRELINK_Logout(login), 1);
            }
        }
    }
}

// A network call made on the marked component thread is told on standard error, naming the call;
// one inside a road allowed to wait there, a stop, and a call on another thread are not.
TEST_F(WirelinkSlowTest, ACallOnTheComponentThreadIsTold) {
    // Each part captures standard error separately, so a message is tied to the call that caused
    // it. The comparisons come last, once the captures are over.
    const int32_t login = LoginAdmin();
    ASSERT_GT(login, 0);
    const std::string told = "Wirelink: WIRELINK_TransmitInfoForWeb was made on the component thread\n";
    std::string onComponent;
    std::string allowed;
    std::string stopped;
    std::string elsewhere;
    std::thread component([&] {
        // The mark is put on a thread made for this purpose, which leaves the test's own thread
        // unmarked for the last part.
        platform::MarkComponentThread();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Transmit(login), 1);
        onComponent = ::testing::internal::GetCapturedStderr();
        int32_t play = 0;
        ::testing::internal::CaptureStderr();
        {
            // The permission lasts as long as this object. The braces end it before the stop, so
            // the stop's silence is its own and not owed to the permission.
            platform::ComponentThreadWaitAllowed road("a synchronous sibling");
            EXPECT_EQ(Transmit(login), 1);
            play = WIRELINK_RealPlayEx(login, 0, 0, WirelinkApi::kStreamMain);
        }
        allowed = ::testing::internal::GetCapturedStderr();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(WIRELINK_StopRealPlay(play), 1);
        stopped = ::testing::internal::GetCapturedStderr();
    });
    // Joined before the next capture begins, because GoogleTest allows just one capture of
    // standard error at a time.
    component.join();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Transmit(login), 1);
    elsewhere = ::testing::internal::GetCapturedStderr();
    // Compares the whole captured text, so a repeated message or any extra output fails as well.
    EXPECT_EQ(onComponent, told);
    EXPECT_EQ(allowed, "");
    EXPECT_EQ(stopped, "");
    EXPECT_EQ(elsewhere, "");
}

// The control file's "slow" lines slow a device and end it; a line of another shape is ignored.
TEST_F(WirelinkSlowTest, TheControlFileSlowsADevice) {
    const platform::RunFolder folder("wirelink-slow-control");
    const std::string path = folder.File("control.txt");
    // Creates the file empty, so it is there before the library is set up with its path.
    std::ofstream(path, std::ios::trunc).flush();
    ::setenv("WIRELINK_CONTROL", path.c_str(), 1);
    WIRELINK_Cleanup();  // the watch starts with the next set-up
    WirelinkApi::InitParam init{};
    init.size = sizeof(init);
    ASSERT_EQ(WIRELINK_InitEx(nullptr, nullptr, &init), 1);
    // Opens and closes the file for each line, so the line is written out by the time this
    // returns, ready for the watch to read.
    const auto append = [&path](const std::string& line) {
        std::ofstream(path, std::ios::app) << line << "\n";
    };

    const int32_t login = LoginAdmin();
    ASSERT_GT(login, 0);
    // The shapes refused are a missing time, one number too many, a negative time and a time with
    // a unit. Each must appear in the log word for word, which also shows that the watch goes on
    // reading after a bad line.
    for (const char* line :
         {"slow 10.0.0.5", "slow 10.0.0.5 1 2 3", "slow 10.0.0.5 -5", "slow 10.0.0.5 1s"}) {
        append(line);
        EXPECT_TRUE(WaitForLog(std::string("control line ignored: ") + line));
    }
    // With two numbers the first is the port and the second the milliseconds. With a single
    // number, as further down, it is the time for the whole address, logged as port 0.
    append("slow 10.0.0.5 37777 300");
    ASSERT_TRUE(WaitForLog("control slow ip=10.0.0.5 port=37777 ms=300"));
    auto start = Clock::now();
    EXPECT_EQ(Transmit(login), 1);
    EXPECT_GE(MsSince(start), 300);

    append("slow 10.0.0.5 " + std::to_string(kHeldMs));
    ASSERT_TRUE(WaitForLog("control slow ip=10.0.0.5 port=0 ms=" + std::to_string(kHeldMs)));
    std::atomic<int32_t> result{-1};
    std::thread waiting([&] { result = Transmit(login); });
    append("slow 10.0.0.5 0");
    start = Clock::now();
    waiting.join();
    // The time includes the watch noticing the new line, hence the wide limit of 10000 ms, still
    // only half of the hold.
    EXPECT_LT(MsSince(start), kHeldMs / 2) << "\"0\" ends it";
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(LogHas("control slow ip=10.0.0.5 port=0 ms=0"));

    ::unsetenv("WIRELINK_CONTROL");
    // The variable is already unset, so setting the library up again leaves it without the control
    // file, and the fixture finds it initialised as before.
    WIRELINK_Cleanup();
    ASSERT_EQ(WIRELINK_InitEx(nullptr, nullptr, &init), 1);
}

}  // namespace
