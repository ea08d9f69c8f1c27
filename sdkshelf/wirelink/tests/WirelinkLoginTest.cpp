#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "sdkshelf/wirelink/tests/SimFixture.h"

namespace {

using WirelinkTesting::SimFixture;

struct LoginCase {
    const char* ip;
    int32_t port;
    const char* user;
    const char* password;
    int32_t expected;
};

class WirelinkLoginTest : public SimFixture {};

// Each row makes one login. Only one row gives admin a wrong password, which stays below the three
// failures that lock the account; more such rows would change what later admin rows get. A wrong
// port and an unknown address both count as a device that does not answer.
TEST_F(WirelinkLoginTest, LoginCodesFollowTheCredentials) {
    const LoginCase cases[] = {
        {"10.0.0.5", 37777, "admin", "secret1", WirelinkApi::kLoginOk},
        {"10.0.0.5", 37777, "admin", "wrong", WirelinkApi::kLoginBadPassword},
        {"10.0.0.5", 37777, "nobody", "secret1", WirelinkApi::kLoginNoSuchUser},
        {"10.0.0.5", 37777, "frozen", "secret2", WirelinkApi::kLoginLocked},
        {"10.0.0.5", 4000, "admin", "secret1", WirelinkApi::kLoginTimeout},
        {"10.9.9.9", 37777, "admin", "secret1", WirelinkApi::kLoginTimeout},
    };
    for (const LoginCase& c : cases) {
        WirelinkApi::DeviceInfo info{};
        // Starts at -1 so that a successful login has to write its code for the comparison to
        // hold.
        int32_t error = -1;
        const int32_t handle = WIRELINK_LoginEx(c.ip, c.port, c.user, c.password, 0, nullptr, &info, &error);
        EXPECT_EQ(error, c.expected) << c.ip << " " << c.user << " " << c.password;
        if (c.expected == WirelinkApi::kLoginOk) {
            EXPECT_GT(handle, 0);
            EXPECT_EQ(info.channels, 2);
            continue;
        }
        EXPECT_EQ(handle, 0);
        // The same reason is reported twice: as the plain login code in the out value, and added
        // to kErrorLoginBase as the last error.
        EXPECT_EQ(static_cast<uint32_t>(WIRELINK_GetLastError()), WirelinkApi::kErrorLoginBase + c.expected);
    }
}

// The third failure still reports a bad password. The lock shows only on the fourth try, which
// fails although its password is right.
TEST_F(WirelinkLoginTest, RepeatedBadPasswordsLockTheAccount) {
    int32_t error = 0;
    for (int i = 0; i < 3; ++i) {
        WIRELINK_LoginEx("10.0.0.5", 37777, "admin", "bad", 0, nullptr, nullptr, &error);
        EXPECT_EQ(error, WirelinkApi::kLoginBadPassword);
    }
    EXPECT_EQ(WIRELINK_LoginEx("10.0.0.5", 37777, "admin", "secret1", 0, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, WirelinkApi::kLoginLocked);
}

TEST_F(WirelinkLoginTest, InjectedFaultAndConnectionLimitAreLoginCodes) {
    int32_t error = 0;
    // The queued fault is spent by the next login. That failed login takes no connection, since
    // three more still fit before the limit is reached.
    WIRELINK_Sim_FailNextCall("WIRELINK_LoginEx", WirelinkApi::kLoginNoResources);
    EXPECT_EQ(WIRELINK_LoginEx("10.0.0.5", 37777, "admin", "secret1", 0, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, WirelinkApi::kLoginNoResources);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(LoginAdmin(), 0);
    }
    EXPECT_EQ(WIRELINK_LoginEx("10.0.0.5", 37777, "admin", "secret1", 0, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, WirelinkApi::kLoginTooManyConnections);
}

// Here the code travels in out.error rather than in a separate argument. The second call reuses
// both records, so it must also set the error left by the first back to 0.
TEST_F(WirelinkLoginTest, HighSecurityLoginReportsItsCodeInTheOutRecord) {
    WirelinkApi::LoginSecurityIn in{};
    in.size = sizeof(in);
    std::strcpy(in.ip, "10.0.0.5");
    in.port = 37777;
    std::strcpy(in.user, "admin");
    std::strcpy(in.password, "wrong");
    // The input record holds only a pointer to this value, so it has to live until the last call
    // that uses the record.
    const int32_t capability = 22;
    in.specCap = 40;
    in.capability = &capability;
    in.tlsType = 3;
    WirelinkApi::LoginSecurityOut out{};
    out.size = sizeof(out);
    EXPECT_EQ(WIRELINK_LoginWithHighLevelSecurity(&in, &out), 0);
    EXPECT_EQ(out.error, WirelinkApi::kLoginBadPassword);
    std::strcpy(in.password, "secret1");
    EXPECT_GT(WIRELINK_LoginWithHighLevelSecurity(&in, &out), 0);
    EXPECT_EQ(out.error, 0);
    EXPECT_EQ(CallLog().find("secret1"), std::string::npos) << "passwords never reach the log";
}

// Both calls give the same user and password and differ only in the text argument. The refusal is
// a timeout, not a bad password.
TEST_F(WirelinkLoginTest, RegisteredLoginNeedsTheDevicesText) {
    int32_t error = 0;
    EXPECT_EQ(WIRELINK_LoginEx2("10.0.0.6", 37777, "admin", "other", 2, "", nullptr, &error), 0);
    EXPECT_EQ(error, WirelinkApi::kLoginTimeout);
    EXPECT_GT(WIRELINK_LoginEx2("10.0.0.6", 37777, "admin", "other", 2, "REG-6", nullptr, &error), 0);
    EXPECT_EQ(error, 0);
}

TEST_F(WirelinkLoginTest, RightsBlockListsTheRightsAndTheUsersHoldings) {
    const int32_t handle = LoginAdmin();
    ASSERT_GT(handle, 0);
    auto block = std::make_unique<WirelinkApi::UserRightsBlock>();
    std::memset(block.get(), 0, sizeof(*block));
    // Must follow the memset, which would wipe whatever this call prepares in the block.
    WirelinkApi::PrepareRightsBlock(*block);
    ASSERT_EQ(WIRELINK_QueryUserInfoNew(handle, block.get(), nullptr, 1000), 1);
    ASSERT_EQ(block->rightCount, 4);
    EXPECT_STREQ(block->rights[2].name, "Open");
    // A right can be listed with the id -1. Users refer to rights by id, not by position: admin
    // holds 1 and 4, and id 4 belongs to the entry at index 3.
    EXPECT_EQ(block->rights[2].id, -1);
    EXPECT_EQ(block->rights[3].id, 4);
    ASSERT_EQ(block->userCount, 2);
    EXPECT_STREQ(block->users[0].name, "admin");
    ASSERT_EQ(block->users[0].rightCount, 2);
    EXPECT_EQ(block->users[0].rightIds[0], 1);
    EXPECT_EQ(block->users[0].rightIds[1], 4);
    EXPECT_EQ(WIRELINK_QueryUserInfoNew(0, block.get(), nullptr, 1000), 0);
    EXPECT_EQ(static_cast<uint32_t>(WIRELINK_GetLastError()), WirelinkApi::kErrorInvalidHandle);
}

// A handle ends once. The second logout and a later call on the same number both return 0.
TEST_F(WirelinkLoginTest, LogoutEndsTheHandle) {
    const int32_t handle = LoginAdmin();
    EXPECT_EQ(WIRELINK_Logout(handle), 1);
    EXPECT_EQ(WIRELINK_Logout(handle), 0);
    int32_t mode = 1;
    EXPECT_EQ(WIRELINK_SetDeviceMode(handle, WirelinkApi::kModeRecordStreamType, &mode), 0);
}

TEST_F(WirelinkLoginTest, DeviceConfigBytesAndTheirSize) {
    const int32_t handle = LoginAdmin();
    uint8_t buffer[8] = {};
    int32_t returned = 0;
    // A buffer of exactly the stored four bytes is enough. One byte less fails instead of giving a
    // cut value, and so does config 8, even with room for eight bytes.
    EXPECT_EQ(WIRELINK_GetDevConfig(handle, 7, 0, buffer, 4, &returned, 500), 1);
    EXPECT_EQ(returned, 4);
    EXPECT_EQ(buffer[3], 4);
    EXPECT_EQ(WIRELINK_GetDevConfig(handle, 7, 0, buffer, 3, &returned, 500), 0);
    EXPECT_EQ(WIRELINK_GetDevConfig(handle, 8, 0, buffer, 8, &returned, 500), 0);
}

// Dropping the device does not end the login: after the restore the same handle works again
// without a new login. While the device is away, calls on the handle fail with a network error and
// new logins time out.
TEST_F(WirelinkLoginTest, DroppedDeviceFailsItsCallsUntilRestored) {
    const int32_t handle = LoginAdmin();
    ASSERT_EQ(WIRELINK_Sim_DropDevice("10.0.0.5", 0), 1);
    char reply[256];
    const char* request = R"({"method":"magicBox.getSerialNo"})";
    EXPECT_EQ(
        WIRELINK_TransmitInfoForWeb(handle, request, std::strlen(request), reply, sizeof(reply), 0, 100), 0);
    EXPECT_EQ(static_cast<uint32_t>(WIRELINK_GetLastError()), WirelinkApi::kErrorNetwork);
    int32_t error = 0;
    EXPECT_EQ(WIRELINK_LoginEx("10.0.0.5", 37777, "admin", "secret1", 0, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, WirelinkApi::kLoginTimeout);
    ASSERT_EQ(WIRELINK_Sim_RestoreDevice("10.0.0.5", 0), 1);
    EXPECT_EQ(
        WIRELINK_TransmitInfoForWeb(handle, request, std::strlen(request), reply, sizeof(reply), 0, 100), 1);
}

}  // namespace

namespace {

// The sample devices installed beside the library load and answer a login.
TEST(WirelinkSampleDevicesTest, InstalledSampleLoadsAndAnswers) {
    const char* out = std::getenv("PP_OUT_DIR");
    // Has to stop the test here, because building a std::string from a null pointer is undefined.
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(WIRELINK_Sim_SetDevicesFile((std::string(out) + "/Sdkshelf/devices.json").c_str()), 1);
    WirelinkApi::InitParam init{};
    init.size = sizeof(init);
    ASSERT_EQ(WIRELINK_InitEx(nullptr, nullptr, &init), 1);
    WirelinkApi::DeviceInfo info{};
    int32_t error = -1;
    const int32_t handle =
        WIRELINK_LoginEx("192.168.1.108", 37777, "admin", "admin123", 0, nullptr, &info, &error);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(info.channels, 4);
    // A path that cannot be read and a devices value that is not a list both make the load return
    // 0.
    EXPECT_EQ(WIRELINK_Sim_SetDevicesFile("/nonexistent/devices.json"), 0);
    EXPECT_EQ(WIRELINK_Sim_SetDevicesText("{\"devices\": 5}"), 0);
    WIRELINK_Sim_Reset();
}

}  // namespace

namespace {

// Damaged devices files are refused (or their damaged parts skipped), never a crash.
TEST(WirelinkDevicesFileTest, DamagedFilesAreRefusedOrSkipped) {
    // The rows draw the line between refusing and skipping. Text that is not an object with a
    // devices list, an entry without an address, a port that is not a number and streams that are
    // not a list refuse the whole load. Damaged records, rights, users or config values are passed
    // over and the load still returns 1, as it does for an empty list.
    struct Case {
        const char* text;
        int32_t loaded;
    };
    const Case cases[] = {
        {"", 0},
        {"not json", 0},
        {"[1,2]", 0},
        {R"({"devices": {"a": 1}})", 0},
        {R"({"devices": [{"port": 1}]})", 0},
        {R"({"devices": [{"address": "1.2.3.4", "port": "x"}]})", 0},
        {R"({"devices": [{"address": "1.2.3.4", "streams": 5}]})", 0},
        {R"({"devices": [{"address": "1.2.3.4", "records": "x", "rights": 3, "users": [7]}]})", 1},
        {R"({"devices": [{"address": "1.2.3.4", "records": [{"start": "bad"}], "devConfig": {"1": "zz"}}]})",
         1},
        {R"({"devices": []})", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WIRELINK_Sim_SetDevicesText(c.text), c.loaded) << c.text;
    }
    EXPECT_EQ(WIRELINK_Sim_SetDevicesText(nullptr), 0);
    WIRELINK_Sim_Reset();
}

}  // namespace
