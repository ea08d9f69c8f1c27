/*
 * Loads one JSON set of simulated devices and initialises the SDK before each test, then resets
 * the simulator after it. Tests derive from the fixture, open a session with LoginAdmin and read
 * what the simulator logged with CallLog. The state sits behind the WIRELINK functions, not in the
 * fixture, so both helpers are static.
 */
#pragma once
// A fixture that loads a small set of simulated devices and initialises the SDK.
#include <gtest/gtest.h>

#include <string>

#include "sdkshelf/wirelink/WirelinkApi.h"

namespace WirelinkTesting {

// LoginAdmin depends on the first device's address, port and first user. One test also searches
// this text for its "groups" entry, spacing included, so reformatting can break it.
inline const char* kDevices = R"({
  "devices": [
    {
      "address": "10.0.0.5", "port": 37777, "channels": 2, "lockAfter": 3, "maxConnections": 3,
      "users": [
        {"name": "admin", "password": "secret1", "rights": ["Monitor_01", "Replay_01"]},
        {"name": "frozen", "password": "secret2", "locked": true}
      ],
      "rights": ["Monitor_01", "Monitor_02", {"name": "Open", "id": -1}, "Replay_01"],
      "streams": {"main": {"width": 96, "height": 64, "frameRate": 50}, "extra1": {"width": 64, "height": 48, "frameRate": 50}},
      "devConfig": {"7": "01020304"},
      "config": {"General": {"MachineName": "Gate"}, "Encode": [{"FPS": 25}, {"FPS": 12}]},
      "methods": {"magicBox.getSoftwareVersion": {"version": "1.0"}},
      "presets": [[{"Index": 1, "Name": "Door"}], []],
      "records": [
        {"channel": 0, "start": "2026-12-01 08:00:00", "end": "2026-12-01 08:00:02", "sizeKiB": 100},
        {"channel": 0, "start": "2026-12-01 09:00:00", "end": "2026-12-01 09:00:03"},
        {"channel": 0, "start": "2026-12-31 10:00:00", "end": "2026-12-31 10:00:01", "type": 2},
        {"channel": 1, "start": "2026-12-02 00:00:00", "end": "2026-12-02 00:00:01"}
      ],
      "files": {"/pic/1.jpg": "JPEGDATA", "/pic/empty.jpg": ""},
      "statistics": [{"channel": 1, "from": "2023-05-01 10:00:00", "to": "2023-05-01 11:00:00",
                      "width": 2, "height": 2, "values": [200, 0, 0, 9], "groups": [3, 0, 7],
                      "counts": [12, 0, 0, 3], "trackSpace": [640, 480],
                      "tracks": [{"id": 5, "points": [[100, 200], [300, 400]]}]}]
    },
    {"address": "10.0.0.6", "port": 37777, "user": "admin", "password": "other", "rights": ["Monitor_01"],
     "registration": "REG-6"}
  ]
})";

class SimFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(WIRELINK_Sim_SetDevicesText(kDevices), 1);
        WirelinkApi::InitParam init{};
        init.size = sizeof(init);
        init.version = 22;
        ASSERT_EQ(WIRELINK_InitEx(nullptr, nullptr, &init), 1);
    }
    // Runs even when an assertion in SetUp fails, so a half-made setup is reset too.
    void TearDown() override { WIRELINK_Sim_Reset(); }

    // Drops the error code and returns the handle unchecked, so a failed login shows only in the
    // calls that use it.
    static int32_t LoginAdmin() {
        WirelinkApi::DeviceInfo info{};
        int32_t error = -1;
        return WIRELINK_LoginEx("10.0.0.5", 37777, "admin", "secret1", 0, nullptr, &info, &error);
    }
    // The first call only measures. The second gets one byte more, which resize drops: length 5
    // means a buffer of 6.
    static std::string CallLog() {
        const int32_t length = WIRELINK_Sim_CallLog(nullptr, 0);
        std::string text(static_cast<size_t>(length) + 1, '\0');
        WIRELINK_Sim_CallLog(text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        return text;
    }
};

}  // namespace WirelinkTesting
