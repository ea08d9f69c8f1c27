// Device logins through the page methods of Avcore, over a fake device client.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "media/core/tests/MediaHost.h"

namespace {

using MediaTesting::MediaHost;

// The shared fixture. It starts the host, listens to three device signals and keeps the ids each
// one delivers, so a test can compare whole lists of them. Tests act as the page through Result
// and then look at the fake client in devices_, whose call log also receives the pre-logouts; that
// one log is what makes the order of signals and device calls checkable.
class DeviceLoginTest : public MediaHost {
  protected:
    void SetUp() override {
        MediaHost::SetUp();
        StartUp();
        // Connected after StartUp and before the test body makes its first login, so no signal of
        // that login is missed.
        ConnectDeviceSignal("RemoteDeviceReconnectSignal", &DeviceLoginTest::OnReconnect);
        ConnectDeviceSignal("RemoteDevicePreLogoutSignal", &DeviceLoginTest::OnPreLogout);
        ConnectDeviceSignal("RemoteDeviceDisconnectSignal", &DeviceLoginTest::OnDisconnect);
    }

    // Wraps a member function in a one-argument delegate and passes it on by signal name. A failed
    // ASSERT returns from this helper only, so SetUp goes on with the next signal, but the fatal
    // failure keeps the test body from running.
    void ConnectDeviceSignal(const char* name, void (DeviceLoginTest::*handler)(unsigned int)) {
        Foundation::Any any(fastdelegate::FastDelegate1<unsigned int>(this, handler));
        ASSERT_TRUE(context_.ConnectSignal(name, &any));
    }
    void OnReconnect(unsigned int id) { reconnects_.push_back(id); }
    // Written to the fake's log as well as to the list: when device 7 is logged out, the log reads
    // PreLogout:7 and then LogoutDeviceLater:7, which proves the signal came first.
    void OnPreLogout(unsigned int id) {
        preLogouts_.push_back(id);
        devices_.calls.push_back("PreLogout:" + std::to_string(id));
    }
    void OnDisconnect(unsigned int id) { disconnects_.push_back(id); }

    // Address and ports are fixed, so two calls with the same user mean the same device: the fake
    // keys its ids by address, port and user and ignores the password. The result is the id on
    // success and a negative code on failure. Neither a login type nor a time-out is sent, so the
    // call log shows the values filled in for them.
    Json::Value Login(const std::string& user, const std::string& password) {
        Json::Value params;
        params["ip"] = "10.1.0.5";
        params["svrPort"] = 37777;
        params["userName"] = user;
        params["password"] = password;
        params["rtspPort"] = 554;
        params["protocol"] = "Protocol2";
        return Result("LoginDevice", params);
    }
    // GetLastError answers with JSON as text, not as an object, so the text is parsed a second
    // time here. If that fails the test is marked as failed, but a record is still returned and
    // the caller goes on.
    Json::Value LastLoginError() {
        Json::Value params;
        params["svrName"] = "LoginDevice";
        const Json::Value text = Result("GetLastError", params);
        Json::Value record;
        EXPECT_TRUE(Foundation::ParseJson(text.asString(), record)) << text;
        return record;
    }

    // A login that works raises the reconnect signal, so the size of this list is the number of
    // successful logins; failed ones leave it as it is.
    std::vector<unsigned int> reconnects_;
    std::vector<unsigned int> preLogouts_;
    std::vector<unsigned int> disconnects_;
};

TEST_F(DeviceLoginTest, SuccessGivesIdSignalAndStyledErrorText) {
    const Json::Value id = Login("admin", "secret1");
    ASSERT_TRUE(id.isInt());
    // The sign alone tells the outcomes apart: ids are positive, failure codes negative.
    EXPECT_GT(id.asInt(), 0);
    EXPECT_EQ(reconnects_, std::vector<unsigned int>{id.asUInt()});
    Json::Value params;
    params["svrName"] = "LoginDevice";
    const std::string text = Result("GetLastError", params).asString();
    // Compared as a whole, with the three-space indent and the closing line break, so a change of
    // the JSON writer's layout shows here. Success is stored under "error" too.
    EXPECT_EQ(text, "{\n   \"error\" : \"login successd\",\n   \"method\" : \"LoginDevice\"\n}\n");
    // The -1 login type of the overload with a protocol text, and the default time-out.
    EXPECT_EQ(devices_.calls.back(), "LoginDevice:" + std::to_string(id.asInt()) + ":-1:10");
}

// Each failure comes back as the device's code with its sign turned, and the text is then read by
// method name. In the first case the fake compares the password itself and answers 1, which the
// page sees as -1. Code 22 has no text of its own, so it falls back to "internal error" while the
// number is still passed on as -22.
TEST_F(DeviceLoginTest, FailuresGiveMinusCodeAndText) {
    struct Case {
        const char* name;
        std::string user;
        std::string password;
        // The code the fake answers with whatever the password is; 0 lets it compare the password.
        int forced;
        int expected;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"wrong password", "admin", "bad", 0, -1, "account or password error"},
        {"over-long user", std::string(129, 'u'), "secret1", 0, -14, "parameter error"},
        {"code outside the table", "admin", "secret1", 22, -22, "internal error"},
        {"lockout", "admin", "secret1", 5, -5, "account lockout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew in each round, because one fake serves all cases and a code left over would
        // decide the next one.
        devices_.forcedCode = c.forced;
        const std::size_t callsBefore = devices_.calls.size();
        EXPECT_EQ(Login(c.user, c.password).asInt(), c.expected);
        EXPECT_EQ(LastLoginError()["error"].asString(), c.text);
        if (c.expected == -14) {
            // The log would also grow by an AddDevice call, so an equal size means the device was
            // not even added.
            EXPECT_EQ(devices_.calls.size(), callsBefore);  // no device call at all
        }
    }
    EXPECT_TRUE(reconnects_.empty());
}

TEST_F(DeviceLoginTest, WithoutTheDeviceClientsLoginTheLoginFailsWithInternalError) {
    struct Case {
        const char* name;
        // Takes something away from a set that has just been bound; a lambda without captures
        // converts to this plain function pointer.
        void (*unfill)(Partsdeck::IRemoteDeviceMgrSet&);
    };
    const std::vector<Case> cases = {
        {"set not filled", [](Partsdeck::IRemoteDeviceMgrSet& set) { set = {}; }},
        {"login slots empty",
         [](Partsdeck::IRemoteDeviceMgrSet& set) {
             // Both slots are emptied, the one that answers at once and the one that answers
             // later, so that neither can stand in for the other.
             set.LoginDevice.clear();
             set.LoginDeviceLater.clear();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *remoteDevices_ = {};
        // Each case starts from a fully bound set, so only what its own unfill removes is lacking
        // and nothing carries over from the case before.
        devices_.Bind(*remoteDevices_);
        c.unfill(*remoteDevices_);
        // A wrong password must not pass either.
        EXPECT_EQ(Login("admin", "wrong").asInt(), -15);
        EXPECT_EQ(LastLoginError()["error"].asString(), "internal error");
    }
    EXPECT_TRUE(reconnects_.empty());
}

// Address, port and user are the same in all three logins, so they concern one id and one record.
// The second login brings a new password that works, the third a wrong one that must leave the
// record alone.
TEST_F(DeviceLoginTest, SecondLoginLogsOutFirstAndKeepsTheFirstRecord) {
    const int id = Login("admin", "secret1").asInt();
    // From here the fake refuses the first password, as if it had been changed on the device.
    devices_.goodPassword = "secret2";
    EXPECT_EQ(Login("admin", "secret2").asInt(), id);
    // Looked at before the third login: one entry for two logins, since the repeat ends the first
    // login and the first one had nothing to end.
    EXPECT_EQ(preLogouts_, std::vector<unsigned int>{static_cast<unsigned int>(id)});
    // The device client checked the new password; the record takes it, as the latest that worked.
    EXPECT_EQ(devices_.calls.back(), "LoginDevice:" + std::to_string(id) + ":-1:10");
    EXPECT_EQ(deviceManager_->GetPassword(id), "secret2");
    EXPECT_EQ(Login("admin", "wrong").asInt(), -1);
    EXPECT_EQ(deviceManager_->GetPassword(id), "secret2") << "a failed login changes nothing";
    EXPECT_EQ(deviceManager_->GetDeviceAddress(id), std::string("10.1.0.5"));
    EXPECT_EQ(deviceManager_->GetDevicePort(id), 37777);
    // Still the id, although the login just before gave -1: a failure does not take the place of
    // the latest good result.
    EXPECT_EQ(deviceManager_->GetLastLoginResult(), id);
}

TEST_F(DeviceLoginTest, ADroppedDeviceIsAnnouncedAndItsReturnToldToThePage) {
    const int id = Login("admin", "secret1").asInt();
    ASSERT_GT(id, 0);
    // Repeated so that a handler connected once per login would show up: the fake would then hold
    // two and report each drop twice.
    Login("admin", "secret1");
    EXPECT_EQ(devices_.lostHandlers.size(), 1u) << "followed once per device-client set";
    devices_.Drop(id);
    // The fake passes on any id it is given, so leaving out device 99 is up to the code under
    // test.
    devices_.Drop(99);  // a device this page never logged in
    EXPECT_EQ(disconnects_, std::vector<unsigned int>{static_cast<unsigned int>(id)});
    devices_.Restore(id);
    EXPECT_EQ(disconnects_.size(), 1u);
    // Two logins gave these two entries. Restore adds none; the page learns of the return only
    // through the event checked below.
    EXPECT_EQ(reconnects_.size(), 2u) << "a return is no login";
    // One event for the drop and one for the return, in that order; device 99 has none.
    const std::vector<Json::Value> changes = texts_.EventParams("DeviceConnectionChanged");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0]["deviceID"].asInt(), id);
    EXPECT_EQ(changes[0]["connected"], false);
    EXPECT_EQ(changes[1]["deviceID"].asInt(), id);
    EXPECT_EQ(changes[1]["connected"], true);
}

// The fake's ids do not depend on the password, so both attempts concern the same device. The
// record has to take its password from the attempt that worked, not from the first one it was
// given.
TEST_F(DeviceLoginTest, AMistypedFirstPasswordIsNotKeptOnceTheRightOneWorks) {
    EXPECT_EQ(Login("admin", "secret").asInt(), -1);
    const int id = Login("admin", "secret1").asInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(deviceManager_->GetPassword(id), "secret1");
}

// Puts six ways of ending a login through the same checks: log in, empty the log, end the login,
// then read the log. Its first two entries must be the pre-logout and the logout of that id, and
// the pre-logout may appear only once, even where the road goes on with a new login.
TEST_F(DeviceLoginTest, EveryRoadThatEndsALoginRaisesThePreLogoutOnceBeforeIt) {
    struct Road {
        const char* name;
        // Gets the id of the fresh login; roads that end the latest login, or all of them, ignore
        // it.
        std::function<void(int)> end;
        const char* logout;  // the device client's slot it ends the login with
    };
    // Only the last road, the Logout slot, ends in the call that answers at once; the five before
    // it use the one that answers later.
    const std::vector<Road> roads = {
        {"LogoutDevice of the device",
         [this](int id) {
             Json::Value params;
             params["deviceID"] = id;
             Result("LogoutDevice", params);
         },
         "LogoutDeviceLater:"},
        {"LogoutDevice of the latest login", [this](int) { Result("LogoutDevice", {}); },
         "LogoutDeviceLater:"},
        {"a repeated login", [this](int) { Login("admin", "secret1"); }, "LogoutDeviceLater:"},
        {"the page's close", [this](int) { remoteDeviceExit_.Emit(); }, "LogoutDeviceLater:"},
        {"the component's release", [this](int) { implComPreRelease_.Emit(); }, "LogoutDeviceLater:"},
        {"the Logout slot", [this](int id) { deviceManager_->Logout(id); }, "LogoutDevice:"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const int id = Login("admin", "secret1").asInt();
        ASSERT_GT(id, 0);
        // Removes the entries of the login itself, so that index 0 is the first thing the road
        // does.
        devices_.calls.clear();
        road.end(id);
        const std::string pre = "PreLogout:" + std::to_string(id);
        const std::string logout = road.logout + std::to_string(id);
        // At least two and not exactly two, because a repeated login goes on to log in again and
        // adds entries of its own. The ASSERT also keeps the two index reads below within the
        // list.
        ASSERT_GE(devices_.calls.size(), 2u);
        EXPECT_EQ(devices_.calls[0], pre);
        EXPECT_EQ(devices_.calls[1], logout);
        EXPECT_EQ(std::count(devices_.calls.begin(), devices_.calls.end(), pre), 1);
        // Ended once: the next road finds nothing logged in.
        devices_.calls.clear();
        remoteDeviceExit_.Emit();
        implComPreRelease_.Emit();
        // A repeated login leaves a new login behind, which the page's close rightly ends with a
        // pre-logout of its own, so the check for none holds only for the other roads.
        if (std::string(road.name) != "a repeated login") {
            EXPECT_EQ(std::count(devices_.calls.begin(), devices_.calls.end(), pre), 0);
        }
        remoteDeviceExit_.Emit();
    }
}

// Two logins that differ only in the address are two devices, and the fake counts its ids upward.
// With ids 1 and 2, one exit signal must log PreLogout:1, LogoutDeviceLater:1, PreLogout:2,
// LogoutDeviceLater:2: each pre-logout stands right before its own logout, not all of them first.
TEST_F(DeviceLoginTest, DeviceExitEndsEveryLoginInTurn) {
    const int first = Login("admin", "secret1").asInt();
    const int second = Result("LoginDevice",
                              [] {
                                  Json::Value params;
                                  params["ip"] = "10.1.0.6";
                                  params["svrPort"] = 37777;
                                  params["userName"] = "admin";
                                  params["password"] = "secret1";
                                  params["specCap"] = 0;
                                  return params;
                              }())
                           .asInt();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    devices_.calls.clear();
    remoteDeviceExit_.Emit();
    EXPECT_EQ(devices_.calls,
              (std::vector<std::string>{
                  "PreLogout:" + std::to_string(first), "LogoutDeviceLater:" + std::to_string(first),
                  "PreLogout:" + std::to_string(second), "LogoutDeviceLater:" + std::to_string(second)}));
}

// Ending a login that does not exist counts as success but raises no signal. Questions about an
// unknown device get fixed answers instead of an error: -1 channels, port 80 and an empty user
// name.
TEST_F(DeviceLoginTest, LogoutsAndUnknownDevices) {
    Json::Value none;
    Json::Value zero;
    zero["deviceID"] = 0;
    EXPECT_TRUE(Result("LogoutDevice", zero).asBool());
    Json::Value unknown;
    unknown["deviceID"] = 77;
    EXPECT_TRUE(Result("LogoutDevice", unknown).asBool());
    EXPECT_TRUE(preLogouts_.empty()) << "no login of these devices to end";
    // The fake gives 4 for any id but 0, so the -1 shows that 77 does not reach it as it stands.
    EXPECT_EQ(Result("GetChannelTotal", unknown).asInt(), -1);
    EXPECT_EQ(deviceManager_->GetDevicePort(77), 80);
    EXPECT_EQ(deviceManager_->GetUserName(77), "");
    const int id = Login("admin", "secret1").asInt();
    Json::Value known;
    known["deviceID"] = id;
    EXPECT_EQ(Result("GetChannelTotal", known).asInt(), 4);
    // Without a deviceID the latest login is the one that ends.
    EXPECT_TRUE(Result("LogoutDevice", none).asBool());
    EXPECT_EQ(devices_.calls.back(), "LogoutDeviceLater:" + std::to_string(id));
}

TEST_F(DeviceLoginTest, ExtraInfoAndAddressLookup) {
    const int id = Login("admin", "secret1").asInt();
    Json::Value params;
    params["deviceID"] = id;
    // Channel 1 is listed twice, and the later text "b" is the one kept.
    params["info"] = R"({"ChannelsInfo": [{"Channel": 1, "IP": "a"}, {"Channel": 1, "IP": "b"}]})";
    EXPECT_TRUE(Result("SetExtraDeviceInfo", params).asBool());
    EXPECT_STREQ(deviceManager_->GetExtraInfo(id, 1), "b");
    EXPECT_STREQ(deviceManager_->GetExtraInfo(id, 2), "");
    // Channels beyond int are skipped like other bad elements; the rest are kept.
    params["info"] = R"({"ChannelsInfo": [{"Channel": 3e9, "IP": "c"}, {"Channel": -3e9, "IP": "d"},
                                          {"Channel": 1e10, "IP": "e"}, {"Channel": 2, "IP": "f"}]})";
    // True although three of the four elements are dropped: 3e9, -3e9 and 1e10 all lie outside the
    // int range, which ends near 2.147e9 on either side.
    EXPECT_TRUE(Result("SetExtraDeviceInfo", params).asBool());
    EXPECT_STREQ(deviceManager_->GetExtraInfo(id, 2), "f");
    // Channel 1 is absent from the second list and still has its text, so a call adds to what is
    // stored and does not replace it.
    EXPECT_STREQ(deviceManager_->GetExtraInfo(id, 1), "b");
    // Unlike a bad element, a list of the wrong type or a text that is not JSON fails the whole
    // call.
    params["info"] = R"({"ChannelsInfo": 3})";
    EXPECT_FALSE(Result("SetExtraDeviceInfo", params).asBool());
    params["info"] = "not json";
    EXPECT_FALSE(Result("SetExtraDeviceInfo", params).asBool());
    EXPECT_EQ(deviceManager_->FindLoginByAddress("10.1.0.5"), id);
    // The stored address is only the beginning of this one, so the match has to be on the full
    // text; 0 means no login was found.
    EXPECT_EQ(deviceManager_->FindLoginByAddress("10.1.0.50"), 0);
    devices_.grantedRight = "Monitor_01";
    EXPECT_TRUE(deviceManager_->HasDeviceRight(id, "Monitor_01"));
    EXPECT_FALSE(deviceManager_->HasDeviceRight(id, "Replay_01"));
}

// Values no device could be asked to log in with are the page's parameter error: no device call, and
// a refused repeat leaves the earlier login as it was.
TEST_F(DeviceLoginTest, OutOfRangeLoginValuesAreParameterErrors) {
    // Builds a complete set of login values around the ones under test. The password is the good
    // one, so a case that slipped through would succeed and not fail for some other reason.
    const auto full = [](const std::string& ip, int port, const std::string& user, int rtspPort,
                         int timeout) {
        Json::Value params;
        params["ip"] = ip;
        params["svrPort"] = port;
        params["userName"] = user;
        params["password"] = "secret1";
        params["rtspPort"] = rtspPort;
        params["specCap"] = 0;
        params["timeout"] = timeout;
        return params;
    };
    const int first = Login("admin", "secret1").asInt();
    ASSERT_GT(first, 0);
    preLogouts_.clear();
    const std::string ip = "10.1.0.5";
    struct Case {
        const char* name;
        Json::Value params;
    };
    // Mostly values just past a limit. Port 103313 is 37777 + 65536, so cut to 16 bits it would
    // turn into the good port. A time-out of 2147484 seconds is 2147484000 milliseconds, just
    // above the int maximum of 2147483647.
    const std::vector<Case> cases = {
        {"port 0", full(ip, 0, "admin", 554, 10)},
        {"port 65536", full(ip, 65536, "admin", 554, 10)},
        {"port 103313", full(ip, 103313, "admin", 554, 10)},
        {"RTSP port 70000", full(ip, 37777, "admin", 70000, 10)},
        {"RTSP port -1", full(ip, 37777, "admin", -1, 10)},
        {"time-out -5", full(ip, 37777, "admin", 554, -5)},
        {"time-out 0", full(ip, 37777, "admin", 554, 0)},
        {"time-out 2147484", full(ip, 37777, "admin", 554, 2147484)},
        {"address of 128 bytes", full(std::string(128, '1'), 37777, "admin", 554, 10)},
        {"user of 128 bytes", full(ip, 37777, std::string(128, 'u'), 554, 10)},
        {"user of 129 bytes", full(ip, 37777, std::string(129, 'u'), 554, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t callsBefore = devices_.calls.size();
        EXPECT_EQ(Result("LoginDevice", c.params).asInt(), -14);
        EXPECT_EQ(LastLoginError()["error"].asString(), "parameter error");
        EXPECT_EQ(devices_.calls.size(), callsBefore) << "no device call";
    }
    // The cases with a bad RTSP port or time-out name the very device that is logged in, so the
    // values must be checked before a repeat ends the earlier login.
    EXPECT_TRUE(preLogouts_.empty()) << "the first login stays";
    EXPECT_EQ(deviceManager_->GetLastLoginResult(), first);
    // The allowed side of the limits: 127 bytes pass where 128 were refused. The user name is new,
    // so this is a login of another device.
    const Json::Value longest = Result("LoginDevice", full(ip, 37777, std::string(127, 'u'), 554, 3600));
    EXPECT_GT(longest.asInt(), 0) << "127 bytes and an hour are allowed";
}

}  // namespace
