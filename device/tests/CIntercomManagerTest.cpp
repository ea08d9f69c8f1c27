/*
 * Checks talks with a device and serial channels through a simulated SDK. Captured microphone
 * blocks go out on a talk, the simulated device sends them back and they are decoded; talks open
 * at the same time share one capture, which has to end with the last of them. Serial bytes come
 * back likewise and reach a handler as JSON text. The tests read the outcome from the call log,
 * from the simulator's counters and from what the handler kept, and they poll or wait because
 * audio and events arrive on their own time.
 */
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <json/json.h>

#include "device/tests/DevlinkHost.h"
#include "framework/JsonText.h"

namespace {

using namespace std::chrono_literals;

class CIntercomManagerTest : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        DevlinkHost::SetUp();
        StartUp("Protocol2");
        ASSERT_FALSE(intercomSet_->StartTalk.empty());
        // StartTalk works on a logged-in device, so each test begins with one; id_ is the ID that
        // the talk calls take.
        id_ = LoginFirstDevice();
    }
    // Counts the places where part occurs, searching on from one character behind each hit. A name
    // also counts where it is the beginning of a longer one, so pass names that are distinct in
    // the log.
    static size_t Count(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++count;
        }
        return count;
    }
    int id_ = 0;
};

TEST_F(CIntercomManagerTest, CapturedAudioGoesToTheDeviceAndItsAnswerIsDecoded) {
    auto lastDecoded = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_LastDecoded)>("WIRELINK_Sim_LastDecoded");
    EXPECT_TRUE(intercomSet_->SetTransferMode(0, true));
    ASSERT_TRUE(intercomSet_->StartTalk(id_, 0, 16000, 16, 2, nullptr));
    const std::string log = CallLog();
    // The closing line break keeps value=2 from matching a longer number such as value=25.
    EXPECT_NE(log.find(" mode=2 value=2\n"), std::string::npos) << "the talk format's encode type";
    EXPECT_NE(log.find(" mode=11 value=8\n"), std::string::npos) << "the transfer-mode record";
    EXPECT_NE(log.find("WIRELINK_RecordStart"), std::string::npos);
    // The simulated device echoes what it is sent: the microphone's blocks come back for decoding.
    std::vector<uint8_t> decoded(WirelinkApi::kMicrophoneBlockBytes);
    bool echoed = false;
    // Audio takes its own time, so the test polls: at most 200 rounds of 5 ms, about a second, and
    // it ends at the first match.
    for (int i = 0; i < 200 && !echoed; ++i) {
        std::this_thread::sleep_for(5ms);
        // The length is compared first, so the bytes are looked at only when a full block was
        // copied. Bytes 1 and 600 must then match the microphone's pattern, which shows that this
        // is the captured audio and not some other block.
        echoed = lastDecoded(decoded.data(), static_cast<int32_t>(decoded.size())) ==
                     static_cast<int32_t>(decoded.size()) &&
                 decoded[1] == WirelinkApi::MicrophoneByte(1) &&
                 decoded[600] == WirelinkApi::MicrophoneByte(600);
    }
    EXPECT_TRUE(echoed);
    EXPECT_TRUE(intercomSet_->SendTalkData(0, "ignored", 7));
    EXPECT_TRUE(intercomSet_->StopTalkOf(id_));
    const std::string stopped = CallLog();
    // The capture feeds the talk, so it has to stop before the talk is closed; the other way round
    // a block could still be sent on a closed talk. Positions in the log stand for the order of
    // the calls.
    EXPECT_LT(stopped.find("WIRELINK_RecordStop"), stopped.find("WIRELINK_StopTalkEx"))
        << "capture ends first";
}

TEST_F(CIntercomManagerTest, StartingAgainClosesTheOldTalkAndFailuresLeaveNone) {
    ASSERT_TRUE(intercomSet_->StartTalk(id_, 0, 8000, 16, 1, nullptr));
    // A second start for the same device closes the first talk by itself: one StopTalkEx after two
    // starts, and the second one comes from the stop.
    ASSERT_TRUE(intercomSet_->StartTalk(id_, 0, 8000, 16, 1, nullptr));
    EXPECT_EQ(Count(CallLog(), "WIRELINK_StopTalkEx"), 1u);
    EXPECT_TRUE(intercomSet_->StopTalkOf(id_));
    EXPECT_EQ(Count(CallLog(), "WIRELINK_StopTalkEx"), 2u);

    // Clearing makes the counts below start at zero. The injected failure hits the capture, which
    // starts after the talk was opened, so the start has to undo a step that had already
    // succeeded.
    DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ClearCallLog)>("WIRELINK_Sim_ClearCallLog")();
    DevlinkTesting::Sim<decltype(&WIRELINK_Sim_FailNextCall)>("WIRELINK_Sim_FailNextCall")(
        "WIRELINK_RecordStart", static_cast<int32_t>(WirelinkApi::kErrorBusy));
    EXPECT_FALSE(intercomSet_->StartTalk(id_, 0, 8000, 16, 1, nullptr));
    EXPECT_EQ(Count(CallLog(), "WIRELINK_StopTalkEx"), 1u) << "the talk just opened is closed again";
    DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ClearCallLog)>("WIRELINK_Sim_ClearCallLog")();
    EXPECT_TRUE(intercomSet_->StopTalkOf(id_)) << "no talk: nothing to do";
    EXPECT_EQ(CallLog(), "");
    EXPECT_FALSE(intercomSet_->StartTalk(77, 0, 8000, 16, 1, nullptr)) << "login handle 0";
}

// Two talks with two devices: stopping one leaves the microphone of the other on.
TEST_F(CIntercomManagerTest, StoppingOneTalkLeavesTheOtherSending) {
    const int other = deviceSet_->AddDevice("10.1.0.6", 37777, 37777, "admin", "other");
    ASSERT_EQ(deviceSet_->LoginDevice(other, "other", 0, 10), 0);
    ASSERT_TRUE(intercomSet_->StartTalk(id_, 0, 8000, 16, 1, nullptr));
    ASSERT_TRUE(intercomSet_->StartTalk(other, 0, 8000, 16, 1, nullptr));
    const std::string log = CallLog();
    EXPECT_EQ(Count(log, "WIRELINK_RecordStart"), 1u) << "one capture for both";
    // StartTalk answers just true or false, so the SDK's talk handle is cut out of the log. The
    // last StartTalkEx line is that of the second device, and the number begins 5 characters on,
    // behind "talk=".
    const size_t line = log.rfind("WIRELINK_StartTalkEx");
    const int32_t talk = std::stoi(log.substr(log.find("talk=", line) + 5));
    auto counters = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_TalkCounters)>("WIRELINK_Sim_TalkCounters");
    // Reads how much has gone to the device on the second talk. The simulator fills both counters
    // in one call; the check needs the first.
    const auto sent = [&] {
        int64_t toDevice = 0;
        int64_t decoded = 0;
        counters(talk, &toDevice, &decoded);
        return toDevice;
    };
    EXPECT_TRUE(intercomSet_->StopTalkOf(id_));
    EXPECT_EQ(Count(CallLog(), "WIRELINK_RecordStop"), 0u);
    // Taken after the first talk was stopped, so that a rise from here on shows blocks sent since
    // then.
    const int64_t before = sent();
    bool rising = false;
    for (int i = 0; i < 200 && !rising; ++i) {
        std::this_thread::sleep_for(5ms);
        rising = sent() > before;
    }
    EXPECT_TRUE(rising) << "the other talk still sends the microphone's blocks";
    EXPECT_TRUE(intercomSet_->StopTalkOf(other));
    EXPECT_EQ(Count(CallLog(), "WIRELINK_RecordStop"), 1u) << "the capture stops with the last talk";
}

}  // namespace

namespace {

// Keeps what the serial handler is given: the JSON text with the channel it came for, and a copy
// of the bytes the text points to. The mutex guards both lists, as the handler is called apart
// from the test body.
struct SerialConsumer {
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> texts;
    std::vector<std::string> bytes;
    int On(int channel, const char* text) {
        std::lock_guard<std::mutex> lock(mutex);
        texts.emplace_back(channel, text);
        // The bytes stand at "buffer" only during the call.
        Json::Value value;
        Foundation::ParseJson(text, value);
        // The text carries the data's address as a plain number. It is read as 64 bits, so that no
        // part of a pointer is lost, and turned back by way of intptr_t. The explicit length lets
        // bytes of value zero through.
        const auto* data = reinterpret_cast<const char*>(static_cast<intptr_t>(value["buffer"].asInt64()));
        bytes.emplace_back(data, static_cast<size_t>(value["buffersize"].asInt()));
        return 0;
    }
};

// Unlike the talk fixture it makes no login, because the test first checks what happens without
// one.
class CRemoteComSerialMgrTest : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        DevlinkHost::SetUp();
        StartUp("Protocol2");
        ASSERT_FALSE(serialSet_->CreateChannel.empty());
    }
};

TEST_F(CRemoteComSerialMgrTest, BytesSentComeBackAsOneTextEach) {
    SerialConsumer consumer;
    const Partsdeck::IRemoteComSerialMgrSet::SerialDataHandler handler(&consumer, &SerialConsumer::On);
    DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ClearCallLog)>("WIRELINK_Sim_ClearCallLog")();
    EXPECT_EQ(serialSet_->CreateChannel(0, 1, 9600, 8, 1, 0, &handler), 0) << "no login made yet";
    EXPECT_EQ(CallLog(), "");
    // The channels go by the last login, held in lastLogin_. Before it was set, the same call with
    // the same arguments gave 0 and did not reach the SDK.
    lastLogin_ = LoginFirstDevice();
    const int first = serialSet_->CreateChannel(0, 1, 9600, 8, 1, 0, &handler);
    const int second = serialSet_->CreateChannel(0, 2, 115200, 8, 1, 0, &handler);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(CallLog().find("port=2 baud=115200 data=8 stopBits=1 parity=0"), std::string::npos);
    EXPECT_TRUE(serialSet_->SendData(first, "hello", 5));
    EXPECT_TRUE(serialSet_->SendData(second, "ab", 2));
    auto idle = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_WaitEventsIdle)>("WIRELINK_Sim_WaitEventsIdle");
    // The bytes come back as events, so the wait has to end idle, with 1, before the texts can be
    // counted.
    ASSERT_EQ(idle(2000), 1);
    {
        std::lock_guard<std::mutex> lock(consumer.mutex);
        ASSERT_EQ(consumer.texts.size(), 2u);
        EXPECT_EQ(consumer.texts[0].first, first);
        EXPECT_EQ(consumer.texts[1].first, second) << "one delegate, told apart by the handle";
        const std::string& text = consumer.texts[0].second;
        // The layout is fixed: buffer, buffersize, channel, then a line break. The address differs
        // from run to run, so the test compares what stands before and after it; rfind from
        // position 0 asks whether the text begins that way.
        EXPECT_EQ(text.rfind("{\"buffer\":", 0), 0u) << text;
        EXPECT_NE(text.find(",\"buffersize\":5,\"channel\":" + std::to_string(first) + "}\n"),
                  std::string::npos)
            << "the channel the SDK reports is the handle: " << text;
        EXPECT_EQ(consumer.bytes[0], "hello");
        EXPECT_EQ(consumer.bytes[1], "ab");
    }
    EXPECT_TRUE(serialSet_->DestroyChannel(first));
    // A destroyed handle is refused for a second destroy and for sending, while the other channel
    // is still there to be destroyed.
    EXPECT_FALSE(serialSet_->DestroyChannel(first));
    EXPECT_FALSE(serialSet_->SendData(first, "x", 1));
    EXPECT_TRUE(serialSet_->DestroyChannel(second));
}

// The later start runs on the device's worker: its talk echoes as one started at once does; one
// that comes back to nobody is stopped.
TEST_F(CIntercomManagerTest, ALaterTalkRunsOnceHandedOverAndStopsWhenNobodyWaits) {
    ASSERT_FALSE(intercomSet_->StartTalkLater.empty());
    auto lastDecoded = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_LastDecoded)>("WIRELINK_Sim_LastDecoded");
    DevlinkTesting::LaterCatcher caller;
    ASSERT_TRUE(intercomSet_->StartTalkLater(id_, 0, 8000, 16, 1, nullptr, &caller.answer));
    // The answer is delivered when the component thread's tasks run, so the test pumps them until
    // it is there.
    ASSERT_TRUE(PumpUntil([&] { return !caller.results.empty(); }));
    EXPECT_EQ(caller.results, std::vector<int>{1});
    std::vector<uint8_t> decoded(WirelinkApi::kMicrophoneBlockBytes);
    bool echoed = false;
    for (int i = 0; i < 200 && !echoed; ++i) {
        std::this_thread::sleep_for(5ms);
        echoed = lastDecoded(decoded.data(), static_cast<int32_t>(decoded.size())) ==
                 static_cast<int32_t>(decoded.size());
    }
    EXPECT_TRUE(echoed) << "the talk's own sink relays the audio";
    EXPECT_TRUE(intercomSet_->StopTalkOf(id_));
    EXPECT_EQ(Count(CallLog(), "WIRELINK_StopTalkEx"), 1u);

    DevlinkTesting::LaterCatcher gone;
    ASSERT_TRUE(intercomSet_->StartTalkLater(id_, 0, 8000, 16, 1, nullptr, &gone.answer));
    // The caller leaves right after the start was queued and before anything is pumped, so the
    // answer can find nobody. Draining the worker then lets the start and its undoing run to their
    // end.
    gone.Leave();
    DrainWorker(id_);
    EXPECT_TRUE(gone.results.empty());
    // The log was not cleared in between: one stop belongs to the first talk, the second to the
    // abandoned one. The single RecordStart is still that of the first talk.
    EXPECT_EQ(Count(CallLog(), "WIRELINK_StopTalkEx"), 2u) << "stopped for nobody";
    EXPECT_EQ(Count(CallLog(), "WIRELINK_RecordStart"), 1u) << "no capture for a talk nobody took";
}

}  // namespace
