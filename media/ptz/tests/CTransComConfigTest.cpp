// Serial pass-through through the device client to the simulated device, whose serial port echoes
// what it receives: channels by slot, text and hexadecimal sending, received bytes held back until a
// double-byte character is complete, and the page event on the component thread.
#include "media/ptz/CTransComConfig.h"
#include "media/ptz/tests/DeviceWindowHost.h"

namespace {

class CTransComConfigTest : public DeviceWindowTesting::DeviceWindowHost {
  protected:
    void MakeObjects() override { serial_ = std::make_unique<Avcore::CTransComConfig>(&context_); }
    void ReleaseObjects() override { serial_.reset(); }

    long Open(long comType = 1) { return serial_->CreateTransComChannel(comType, 9600, 8, 1, 0); }
    // What the device sends back, as the simulated device's serial input.
    static void DeviceSends(const std::string& bytes) {
        auto input = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_SerialInput)>("WIRELINK_Sim_SerialInput");
        ASSERT_EQ(input("10.1.0.5", 37777, reinterpret_cast<const uint8_t*>(bytes.data()),
                        static_cast<int32_t>(bytes.size())),
                  1);
    }
    // The "data" of the events sent so far, after the device's thread went idle.
    std::vector<std::string> Received(size_t expected) {
        EXPECT_TRUE(WaitDeviceIdle());
        std::vector<std::string> data;
        for (const Json::Value& params : WaitForEvents("TransComDataInfo", expected)) {
            data.push_back(params["data"].asString());
        }
        return data;
    }

    void OpenLater(int id, long comType = 1) {
        serial_->CreateTransComChannelLater(comType, 9600, 8, 1, 0, id);
    }
    // Until the device has the channel's creation in hand.
    bool CreationReachedTheDevice() {
        return PumpUntil(
            [] { return CallLog().find("WIRELINK_CreateTransComChannel") != std::string::npos; });
    }

    std::unique_ptr<Avcore::CTransComConfig> serial_;
};

// The later call opens on the device's worker (no device call on the component thread) and answers what the
// synchronous one answers; a second call for the slot while it opens answers the same channel, with one
// creation on the device.
TEST_F(CTransComConfigTest, TheLaterCallAnswersTheChannelOnceTheDeviceOpenedIt) {
    ClearCallLog();
    EXPECT_EQ(CallsOnComponentThread([&] {
                  OpenLater(41);
                  OpenLater(42, 2);
                  EXPECT_TRUE(serial_->Opening(0));
                  EXPECT_TRUE(Reply(41).isNull())
                      << "nothing before the worker's answer reached the component thread";
                  EXPECT_TRUE(SettleDeviceCalls());
              }),
              "");
    EXPECT_NE(CallsOnComponentThread([&] { Open(3L << 16); }), "")
        << "the synchronous sibling still waits there";
    const int handle = Reply(41)["result"].asInt();
    ASSERT_GT(handle, 0);
    EXPECT_EQ(Reply(42)["result"].asInt(), handle);
    EXPECT_EQ(serial_->HandleOfSlot(0), handle);
    EXPECT_FALSE(serial_->Opening(0));
    EXPECT_EQ(Count(CallLog(), "WIRELINK_CreateTransComChannel"), 2u) << CallLog();
    OpenLater(43);
    EXPECT_EQ(Reply(43)["result"].asInt(), handle) << "an open slot answers at once";
    OpenLater(44, 10L << 16);
    EXPECT_EQ(Reply(44)["result"].asInt(), 0) << "no such slot";
    EXPECT_TRUE(serial_->SendTransComData(handle, "later", 1));
    EXPECT_EQ(Received(1), (std::vector<std::string>{"later"})) << "the channel's data reaches the page";
}

// A logout of the device (its pre-logout) or the page's going while the device opens: the call answers 0
// (nobody after the going), the slot stays free and the channel the device opened after all is closed.
TEST_F(CTransComConfigTest, ALogoutOrTheGoingWhileTheChannelOpensLeavesNoChannel) {
    for (const bool logout : {true, false}) {
        if (!serial_) {
            serial_ = std::make_unique<Avcore::CTransComConfig>(&context_);
            implComLoaded_.Emit();
        }
        ClearCallLog();
        ASSERT_TRUE(SlowDevice(300));
        const int id = logout ? 51 : 52;
        OpenLater(id);
        ASSERT_TRUE(CreationReachedTheDevice()) << CallLog();
        if (logout) {
            serial_->CloseDevice(static_cast<unsigned int>(lastLogin_));
            EXPECT_EQ(Reply(id)["result"], 0) << "answered at the logout";
            EXPECT_FALSE(serial_->Opening(0));
        } else {
            serial_.reset();
        }
        ASSERT_TRUE(SlowDevice(0));
        ASSERT_TRUE(SettleDeviceCalls());
        EXPECT_EQ(Count(CallLog(), "WIRELINK_DestroyTransComChannel"), 1u)
            << "the channel that came after is closed: " << CallLog();
        if (logout) {
            EXPECT_EQ(serial_->HandleOfSlot(0), 0);
        } else {
            EXPECT_TRUE(Reply(id).isNull()) << "nobody is answered after the going";
        }
    }
}

// A login that ended before the channel's creation came back: 0, and the channel is closed.
TEST_F(CTransComConfigTest, ALoginThatEndedWhileTheChannelOpensAnswersZero) {
    ClearCallLog();
    ASSERT_TRUE(SlowDevice(300));
    OpenLater(61);
    ASSERT_TRUE(CreationReachedTheDevice());
    ASSERT_TRUE(deviceSet_->LogoutDevice(lastLogin_));
    ASSERT_TRUE(SlowDevice(0));
    ASSERT_TRUE(SettleDeviceCalls());
    EXPECT_EQ(Reply(61)["result"], 0);
    EXPECT_EQ(serial_->HandleOfSlot(0), 0);
}

TEST_F(CTransComConfigTest, OneChannelPerSlot) {
    ClearCallLog();
    const long first = Open(1);
    ASSERT_GT(first, 0);
    EXPECT_EQ(Open(1), first) << "the same comType";
    EXPECT_EQ(Open(2), first) << "the same slot (upper 16 bits 0)";
    const long second = Open((3L << 16) | 1);
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(serial_->HandleOfSlot(3), second);
    EXPECT_EQ(Count(CallLog(), "WIRELINK_CreateTransComChannel"), 2u) << CallLog();
}

TEST_F(CTransComConfigTest, AComTypeBeyondTheTenSlotsOpensNothing) {
    ClearCallLog();
    for (long comType : {10L << 16, (0xFFFFL << 16) | 1, -1L}) {
        EXPECT_EQ(Open(comType), 0) << comType;
    }
    const long last = Open(9L << 16);
    EXPECT_GT(last, 0);
    EXPECT_EQ(serial_->HandleOfSlot(9), last);
    EXPECT_EQ(Count(CallLog(), "WIRELINK_CreateTransComChannel"), 1u) << CallLog();
}

TEST_F(CTransComConfigTest, HexadecimalModeSendsBytesAndTextModeTheText) {
    const long channel = Open();
    ASSERT_GT(channel, 0);
    ClearCallLog();
    EXPECT_TRUE(serial_->SendTransComData(channel, "1A2", 0));
    EXPECT_NE(CallLog().find("channel=" + std::to_string(channel) + " length=2"), std::string::npos)
        << CallLog();
    EXPECT_EQ(Received(1), (std::vector<std::string>{"\x1a\x02"})) << "the device echoes the bytes it got";
    EXPECT_TRUE(serial_->SendTransComData(channel, "1A2", 1));
    EXPECT_EQ(Received(2).back(), "1A2");
}

TEST_F(CTransComConfigTest, HexadecimalDigits) {
    struct Case {
        const char* digits;
        std::string bytes;
    };
    const Case cases[] = {
        {"1A2", std::string("\x1a\x02", 2)},
        {"ABC", std::string("\xab\x0c", 2)},
        {"ff00", std::string("\xff\x00", 2)},
        {"", ""},
        {"7", std::string("\x07", 1)},
        // Any other character counts 48: ((48 << 4) | 1) & 0xFF.
        {"G1", std::string("\x01", 1)},
        {"1 ", std::string("\x30", 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Avcore::CTransComConfig::HexToBytes(c.digits), c.bytes) << c.digits;
    }
}

TEST_F(CTransComConfigTest, TextGoesOutInTheAnsiCodePageAndComesBackAsUtf8) {
    const long channel = Open();
    ASSERT_GT(channel, 0);
    ClearCallLog();
    EXPECT_TRUE(serial_->SendTransComData(channel, "\xe4\xb8\xad\xe6\x96\x87", 1));  // two characters
    EXPECT_NE(CallLog().find("length=4"), std::string::npos) << "two double-byte characters: " << CallLog();
    EXPECT_EQ(Received(1), (std::vector<std::string>{"\xe4\xb8\xad\xe6\x96\x87"}));
}

TEST_F(CTransComConfigTest, ALeadByteReceivedAloneIsHeldBackUntilItsCharacterIsComplete) {
    ASSERT_GT(Open(), 0);
    DeviceSends("ok\xb0");  // "ok" and the first byte of a two-byte character
    ASSERT_TRUE(WaitDeviceIdle());
    Pump();
    EXPECT_TRUE(Events("TransComDataInfo").empty());
    DeviceSends("\xa1!");
    const std::vector<std::string> data = Received(1);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0], "ok\xe5\x95\x8a!") << "both chunks in one event";
    EXPECT_EQ(WaitForEvents("TransComDataInfo", 1)[0]["channel"].asInt(), serial_->HandleOfSlot(0));
}

TEST_F(CTransComConfigTest, CharacterBoundaries) {
    struct Case {
        bool startsInside;
        const char* bytes;
        bool boundary;
    };
    const Case cases[] = {
        {false, "abc", true},           {false, "\xb0", false}, {false, "\xb0\xa1", true},
        {false, "\xb0\xa1\x81", false}, {true, "\xa1", true},   {true, "\xa1\xb0", false},
        {false, "\x80", true},          {true, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Avcore::CTransComConfig::EndsOnBoundary(c.startsInside, c.bytes), c.boundary) << c.bytes;
    }
}

TEST_F(CTransComConfigTest, TheEventGoesOutOnTheComponentThread) {
    const long channel = Open();
    ASSERT_TRUE(serial_->SendTransComData(channel, "plain", 1));
    ASSERT_TRUE(WaitDeviceIdle());
    EXPECT_TRUE(Events("TransComDataInfo").empty()) << "queued for the component thread";
    Pump();
    const std::vector<Json::Value> events = Events("TransComDataInfo");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["data"], "plain");
    EXPECT_EQ(events[0]["channel"].asInt(), channel);
}

TEST_F(CTransComConfigTest, DataTextsTheDelegateRefusesOrIgnores) {
    EXPECT_EQ(serial_->OnSerialData(1, "not json"), -1);
    EXPECT_EQ(serial_->OnSerialData(1, nullptr), -1);
    EXPECT_EQ(serial_->OnSerialData(1, R"({"channel": 1, "buffer": 1})"), 0);
    EXPECT_EQ(serial_->OnSerialData(1, R"({"channel": 1, "buffer": 1, "buffersize": 0})"), 0);
    Pump();
    EXPECT_TRUE(Events("TransComDataInfo").empty());
}

TEST_F(CTransComConfigTest, ClosingChannels) {
    EXPECT_FALSE(serial_->DestroyTransComChannel(0));
    const long channel = Open();
    ASSERT_GT(channel, 0);
    EXPECT_TRUE(serial_->DestroyTransComChannel(channel));
    EXPECT_EQ(serial_->HandleOfSlot(0), 0);
    EXPECT_FALSE(serial_->DestroyTransComChannel(channel)) << "closed already";
    EXPECT_FALSE(serial_->SendTransComData(channel, "x", 1));
    EXPECT_FALSE(serial_->SendTransComData(0, "x", 1));
    EXPECT_FALSE(serial_->SendTransComData(channel, nullptr, 1));
    const long again = Open();
    EXPECT_GT(again, 0);
    EXPECT_NE(again, channel) << "a free slot opens a new channel";
    ClearCallLog();
    serial_.reset();
    EXPECT_NE(CallLog().find("WIRELINK_DestroyTransComChannel channel=" + std::to_string(again)),
              std::string::npos)
        << "going closes what is still open: " << CallLog();
}

// A logout (its pre-logout) frees the device's slots: the next login opens a new channel that echoes.
// A destroy the device no longer answers frees the slot too.
TEST_F(CTransComConfigTest, ALogoutFreesTheSlotsAndTheNextLoginOpensAgain) {
    const long first = Open();
    ASSERT_GT(first, 0);
    serial_->CloseDevice(static_cast<unsigned int>(lastLogin_) + 1);
    EXPECT_EQ(serial_->HandleOfSlot(0), first) << "another device's logout";
    ClearCallLog();
    serial_->CloseDevice(static_cast<unsigned int>(lastLogin_));
    EXPECT_EQ(serial_->HandleOfSlot(0), 0);
    EXPECT_NE(CallLog().find("WIRELINK_DestroyTransComChannel channel=" + std::to_string(first)),
              std::string::npos);
    EXPECT_FALSE(serial_->SendTransComData(first, "x", 1)) << "closed with the login";
    lastLogin_ = LoginFirstDevice();
    const long second = Open();
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_TRUE(serial_->SendTransComData(second, "again", 1));
    EXPECT_EQ(Received(1), (std::vector<std::string>{"again"}));
    // The device drops the channel under the page: the destroy fails on the device and the slot is free.
    SetDevice("");
    EXPECT_TRUE(serial_->DestroyTransComChannel(second));
    EXPECT_EQ(serial_->HandleOfSlot(0), 0);
    EXPECT_GT(Open(), 0);
}

TEST_F(CTransComConfigTest, UnsignedValuesAboveTheSignedMaximumReachTheDeviceSaturated) {
    ClearCallLog();
    ASSERT_GT(serial_->CreateTransComChannel(1, 3000000000u, 4294967295u, 1, 2147483648u), 0);
    EXPECT_NE(CallLog().find("baud=2147483647 data=2147483647 stopBits=1 parity=2147483647"),
              std::string::npos)
        << CallLog();
}

TEST_F(CTransComConfigTest, TheChannelsCloseBeforeTheHostReleasesTheDeviceClient) {
    const long first = Open(1);
    const long second = Open(2L << 16);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ClearCallLog();
    implComPreRelease_.Emit();
    EXPECT_EQ(Count(CallLog(), "WIRELINK_DestroyTransComChannel"), 2u) << CallLog();
    EXPECT_EQ(serial_->HandleOfSlot(0), 0);
    EXPECT_EQ(serial_->HandleOfSlot(2), 0);
    ClearCallLog();
    serial_.reset();
    EXPECT_EQ(CallLog().find("WIRELINK_DestroyTransComChannel"), std::string::npos) << "nothing left to close";
}

}  // namespace
