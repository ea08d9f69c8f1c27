// Talkback from the page: one session per device holding the operators it made by codec name (the
// "G.711A" operator of the named factory), over a fake of the device client's intercom set.
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media/ptz/CVoiceIntercomCtrl.h"
#include "media/ptz/tests/PtzHost.h"

namespace {

using Strings = std::vector<std::string>;

// Calls go through the host as JSON, the way the page makes them, and the fake intercom_ writes
// down what reaches the device. voice_ is used only to look at the sessions.
class VoiceIntercomTest : public PtzTesting::PtzHost {
  protected:
    // A separate hook so that a derived fixture can change the host's state before the component
    // loads, as VoiceIntercomProtocolTest does.
    void LoadPtzObjects() override { voice_ = Load<Avcore::CVoiceIntercomCtrl>(); }
    Json::Value CallWith(const std::string& method, const std::string& params) {
        Json::Value value;
        Foundation::ParseJson(params, value);
        return Call(method, value);
    }
    // The answer is the device's own ID when the talk started and 0 when it did not.
    unsigned int Start(unsigned int device) {
        return CallWith("StartIntercom", R"({"deviceID":)" + std::to_string(device) + "}").asUInt();
    }
    bool Stop(unsigned int device) {
        return CallWith("StopIntercom", R"({"deviceID":)" + std::to_string(device) + "}").asBool();
    }

    Avcore::CVoiceIntercomCtrl* voice_ = nullptr;
};

TEST_F(VoiceIntercomTest, StartingTwiceKeepsOneSessionAndOneOperator) {
    EXPECT_EQ(Start(7), 7u);
    const Avcore::CTalkbackSession* session = voice_->SessionOf(7);
    ASSERT_NE(session, nullptr);
    // Kept to compare addresses: the second start has to use the same operator again, not replace
    // it with an equal one.
    const Avcore::ITalkbackOP* first = session->Current();
    EXPECT_EQ(Start(7), 7u);
    EXPECT_EQ(voice_->SessionOf(7), session);
    EXPECT_EQ(session->OperatorCount(), 1u);
    EXPECT_EQ(session->Current(), first);
    // G.711 A-law (encode type 2) at 8000 Hz and 16 bits, on the device's login port; the running
    // talk ends before the next begins.
    EXPECT_EQ(intercom_.calls, (Strings{"start 7 80 8000 16 2", "stop 7", "start 7 80 8000 16 2"}));
}

// StopIntercom and CloseVoiceTalk end the same talk, so after either one the other has nothing
// left to stop.
TEST_F(VoiceIntercomTest, AStopAnswersTrueOnlyForATalkThatRuns) {
    EXPECT_FALSE(Stop(7)) << "never started";
    EXPECT_FALSE(CallWith("CloseVoiceTalk", R"({"deviceID":7})").asBool());
    EXPECT_EQ(Start(7), 7u);
    EXPECT_TRUE(Stop(7));
    EXPECT_FALSE(Stop(7)) << "already stopped";
    EXPECT_FALSE(CallWith("CloseVoiceTalk", R"({"deviceID":7})").asBool());
    EXPECT_EQ(Start(7), 7u);
    EXPECT_TRUE(CallWith("CloseVoiceTalk", R"({"deviceID":7})").asBool());
    // Six stopping calls were made but just two reached the device: a call that answers false
    // sends nothing.
    EXPECT_EQ(intercom_.calls, (Strings{"start 7 80 8000 16 2", "stop 7", "start 7 80 8000 16 2", "stop 7"}));
}

TEST_F(VoiceIntercomTest, TheOverloadsOfOpenVoiceTalk) {
    EXPECT_TRUE(CallWith("OpenVoiceTalk", R"({"deviceID":7,"port":999})").asBool());
    EXPECT_EQ(intercom_.calls.back(), "start 7 80 8000 16 2") << "the page's port is not used";
    EXPECT_TRUE(CallWith("OpenVoiceTalk", R"({"deviceID":11})").asBool());
    // Without rate, depth and codec the talk uses 8000 Hz, 16 bits and G.711A; the port is the
    // login port of the device, 37777 for device 11 and 80 for device 7.
    EXPECT_EQ(intercom_.calls.back(), "start 11 37777 8000 16 2");
    EXPECT_TRUE(CallWith("OpenVoiceTalk", R"({"deviceID":11,"sampleRate":16000,"depth":8,"encode":"G.711A"})")
                    .asBool());
    EXPECT_EQ(intercom_.calls.back(), "start 11 37777 16000 8 2");

    // The same refusal takes the form each method answers in: 0 from StartIntercom, false from
    // OpenVoiceTalk.
    intercom_.startFails = true;
    EXPECT_EQ(Start(11), 0u) << "the device refused";
    EXPECT_FALSE(CallWith("OpenVoiceTalk", R"({"deviceID":11})").asBool());
}

// The session is made before the codec is looked up, so a codec without an operator leaves a
// session with none. The device hears nothing, and the next start adds its operator to that same
// session.
TEST_F(VoiceIntercomTest, AnUnknownCodecLeavesAnEmptySessionThatALaterStartUses) {
    EXPECT_FALSE(CallWith("OpenVoiceTalk", R"({"deviceID":7,"sampleRate":8000,"depth":16,"encode":"G.726"})")
                     .asBool());
    const Avcore::CTalkbackSession* session = voice_->SessionOf(7);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->OperatorCount(), 0u);
    EXPECT_TRUE(intercom_.calls.empty());
    EXPECT_EQ(Start(7), 7u);
    EXPECT_EQ(voice_->SessionOf(7), session);
    EXPECT_EQ(session->OperatorCount(), 1u);
}

// ControlIntercom names no device; the calls below show it acting on device 11. It answers 1 or 0
// instead of true or false.
TEST_F(VoiceIntercomTest, ControlIntercomActsOnTheLatestLoginWithACodecTextOfAtMost100Characters) {
    const std::string hundred(100, 'a');
    const std::string tooLong(101, 'a');
    auto control = [&](const std::string& encode, bool enable) {
        return CallWith("ControlIntercom", R"({"sampleRate":16000,"depth":16,"encode":")" + encode +
                                               R"(","enable":)" + (enable ? "true" : "false") + "}")
            .asInt();
    };
    EXPECT_EQ(control("G.711A", false), 0) << "nothing to stop yet";
    EXPECT_EQ(control(tooLong, true), 0);
    // The stop that found nothing made no session either, so the pointer is null after both calls.
    EXPECT_EQ(voice_->SessionOf(11), nullptr) << "an over-long text touches no session";
    // Exactly 100 characters is still accepted, 101 is not. The text itself does not choose the
    // codec: a hundred letters "a" still start encode type 2.
    EXPECT_EQ(control(hundred, true), 1);
    EXPECT_EQ(intercom_.calls, Strings{"start 11 37777 16000 16 2"}) << "always G.711A";
    EXPECT_EQ(control("x", false), 1);
    EXPECT_EQ(intercom_.calls.back(), "stop 11");
}

TEST_F(VoiceIntercomTest, LogoutsAndTheRemoteExitStopTalksAndKeepTheSessions) {
    EXPECT_EQ(Start(7), 7u);
    EXPECT_EQ(Start(11), 11u);
    const Avcore::CTalkbackSession* seven = voice_->SessionOf(7);
    // Ends only device 7's talk; device 11 keeps talking until the remote exit below stops it.
    logout_.Emit(7);
    EXPECT_EQ(intercom_.calls.back(), "stop 7");
    EXPECT_FALSE(Stop(7)) << "the logout ended the talk";
    EXPECT_FALSE(CallWith("CloseVoiceTalk", R"({"deviceID":7})").asBool());
    signals_.remoteComExit.Emit();
    EXPECT_EQ(intercom_.calls.back(), "stop 11");
    // A start after the exit signal works as before, so the signal ends talks without shutting the
    // component down.
    EXPECT_EQ(Start(7), 7u);
    EXPECT_EQ(voice_->SessionOf(7), seven) << "the kept session";
}

TEST_F(VoiceIntercomTest, FaultsOfOtherComponentsReachThePageFromTheComponentThread) {
    // The component fills this function while it loads; calling it unbound would make the test
    // meaningless.
    ASSERT_FALSE(voiceSet_->ReportVoiceIntercomException.empty());
    holdTasks_ = true;
    // The thread is joined before the next check, so the missing event is due to the held task and
    // not to timing.
    std::thread([this] { voiceSet_->ReportVoiceIntercomException(7, 1, 3); }).join();
    EXPECT_TRUE(Events("VoiceIntercomException").empty()) << "handed to the component thread";
    RunHeldTasks();
    const std::vector<Json::Value> events = Events("VoiceIntercomException");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["deviceID"].asUInt(), 7u);
    EXPECT_EQ(events[0]["channel"].asInt(), 1);
    EXPECT_EQ(events[0]["error"].asInt(), 3);
}

class VoiceIntercomProtocolTest : public VoiceIntercomTest {
  protected:
    void LoadPtzObjects() override {
        // Has to be set before the base class loads the component, so that the component sees
        // Protocol3 while it loads.
        protocol_ = "Protocol3";  // the default while the components load
        VoiceIntercomTest::LoadPtzObjects();
    }
};

TEST_F(VoiceIntercomProtocolTest, TheTransferModeGoesToTheProtocolThePageChoseAfterLoading) {
    EXPECT_FALSE(CallWith("SetTransferMode", R"({"deviceID":7,"transferMode":true})").asBool())
        << "no provider fills the Protocol3 copy";
    // Changed after loading: the second call reaches the device only if the provider is looked up
    // at the time of the call and not kept from loading.
    protocol_ = "Protocol2";
    EXPECT_TRUE(CallWith("SetTransferMode", R"({"deviceID":7,"transferMode":true})").asBool());
    // One entry for two calls: the refused Protocol3 call left no trace on the device.
    EXPECT_EQ(intercom_.calls, Strings{"mode 7 1"});
    EXPECT_EQ(Start(7), 7u) << "the operator follows the protocol too";
}

// The device client starts the talk on the device's worker: the call answers once it is known.
class VoiceIntercomLaterTest : public VoiceIntercomTest {
  protected:
    void SetUp() override {
        VoiceIntercomTest::SetUp();
        // Bound after the base set-up, which provides the set. With this function present a start
        // is logged as "later" instead of "start" and stays open until FinishLater.
        intercomSet_->StartTalkLater.bind(&intercom_, &PtzTesting::FakeIntercom::StartTalkLater);
    }
    // The answer to a call with this id, null while none came.
    Json::Value Send(const std::string& method, const std::string& params, int id) {
        // Sends the request with a chosen ID, so that a test can ask for its answer later with an
        // empty request and the same ID.
        return Request(
            R"({"method":")" + method + R"(","params":)" + params + R"(,"id":)" + std::to_string(id) + "}",
            id);
    }
};

TEST_F(VoiceIntercomLaterTest, StartIntercomAnswersTheTalkOnceTheDeviceStartedIt) {
    EXPECT_TRUE(Send("StartIntercom", R"({"deviceID":7})", 501).isNull());
    EXPECT_EQ(intercom_.calls, Strings{"later 7 80 8000 16 2"});
    // The first argument is the index of the waiting start, the second tells whether the device
    // started the talk.
    intercom_.FinishLater(0, true);
    EXPECT_EQ(Request("", 501)["result"].asUInt(), 7u);
    EXPECT_TRUE(Stop(7)) << "the talk runs";
}

TEST_F(VoiceIntercomLaterTest, ARefusedTalkAnswersZeroOrFalseAsTheMethodDoes) {
    Send("StartIntercom", R"({"deviceID":7})", 502);
    intercom_.FinishLater(0, false);
    // Compared as JSON values because jsoncpp holds the number 0 and false to be different; asUInt
    // or asBool would hide a mix-up.
    EXPECT_EQ(Request("", 502)["result"], Json::Value(0));
    Send("OpenVoiceTalk", R"({"deviceID":7})", 503);
    // Finished starts stay in the list, so the second start has index 1 and the third index 2.
    intercom_.FinishLater(1, false);
    EXPECT_EQ(Request("", 503)["result"], Json::Value(false));
    Send("OpenVoiceTalk", R"({"deviceID":7})", 504);
    intercom_.FinishLater(2, true);
    EXPECT_EQ(Request("", 504)["result"], Json::Value(true));
}

// A stop or a logout while the start waits: the call answers 0 at once, and the talk that comes
// after is stopped.
TEST_F(VoiceIntercomLaterTest, AStopOrALogoutWhileItWaitsAnswersZero) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"stop", [this] { Stop(7); }},
        {"logout", [this] { logout_.Emit(7); }},
    };
    int id = 600;
    for (const auto& [name, end] : cases) {
        SCOPED_TRACE(name);
        // Emptied for each case, so that index 0 in FinishLater is this round's start and the last
        // entry in calls is this round's stop.
        intercom_.laterStarts.clear();
        intercom_.calls.clear();
        Send("StartIntercom", R"({"deviceID":7})", ++id);
        end();
        EXPECT_EQ(Request("", id)["result"], Json::Value(0));
        // The device reports success after the page was told 0. The talk must be stopped, or it
        // would run on the device with nobody on the page knowing of it.
        intercom_.FinishLater(0, true);
        EXPECT_EQ(intercom_.calls.back(), "stop 7") << "the late talk is stopped";
        EXPECT_FALSE(Stop(7)) << "no talk runs";
    }
}

}  // namespace
