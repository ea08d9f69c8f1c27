// The PTZ control and the talkback against the device client itself (Devlink.so) and the simulated
// device behind the device SDK stand-in: a move of the selected window's camera changes the
// device's PTZ state, a preset keeps the position and brings the camera back, and a talk started
// from the page carries the microphone's blocks to the device and its echo back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/tests/DevlinkHost.h"
#include "framework/JsonText.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/ptz/CPTZControl.h"
#include "media/ptz/CVoiceIntercomCtrl.h"
#include "media/ptz/tests/PtzFakes.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWindow = 5;

class PtzDeviceRoadTest : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        DevlinkHost::SetUp();
        // What the media component's device manager fires before every logout.
        registries_.Signals().RegisterSignal("RemoteDevicePreLogoutSignal", &preLogout_);
        auto display = RegisterEmpty<Partsdeck::IMultiNodeDisplayMgrSet>("");
        display->GetSelectedWindowId.bind(this, &PtzDeviceRoadTest::SelectedWindow);
        auto playerSet = RegisterEmpty<Partsdeck::IPlayerMgrSet>("");
        playerSet->GetActivePlayer.bind(&players_, &PtzTesting::FakePlayers::GetActivePlayer);
        playerSet->GetPlayDeviceID.bind(&players_, &PtzTesting::FakePlayers::GetPlayDeviceID);
        playerSet->GetPlayChannel.bind(&players_, &PtzTesting::FakePlayers::GetPlayChannel);
        control_ = std::make_unique<Avcore::CPTZControl>(&context_);
        voice_ = std::make_unique<Avcore::CVoiceIntercomCtrl>(&context_);
        StartUp("Protocol2");
        id_ = LoginFirstDevice();
        players_.players[21] = PtzTesting::FakePlayers::Player{kWindow, id_, 1};
    }
    void TearDown() override {
        voice_.reset();
        control_.reset();
        DevlinkHost::TearDown();
    }
    int SelectedWindow() { return kWindow; }

    // The camera of channel 1 as the device reports it over JSON-RPC.
    Json::Value Status() {
        const unsigned int object = ptzSet_->GetObjectID(id_, 1);
        const std::string request = R"({"method":"ptz.getStatus","object":)" + std::to_string(object) + "}";
        char reply[2048] = {};
        EXPECT_TRUE(deviceSet_->TransmitInfoOf(id_, request.c_str(), reply, sizeof(reply) - 1, 0));
        Json::Value value;
        Foundation::ParseJson(reply, value);
        return value["params"]["status"];
    }

    Foundation::CSignal1<unsigned int> preLogout_;
    PtzTesting::FakePlayers players_;
    std::unique_ptr<Avcore::CPTZControl> control_;
    std::unique_ptr<Avcore::CVoiceIntercomCtrl> voice_;
    int id_ = 0;
};

TEST_F(PtzDeviceRoadTest, AMoveOfTheSelectedWindowsCameraChangesTheDevicesPtzState) {
    ASSERT_TRUE(control_->MoveUpperLeft(2, 5, true));
    Json::Value status = Status();
    EXPECT_EQ(status["MoveStatus"].asString(), "Moving");
    EXPECT_EQ(status["LastCommand"]["Code"].asInt(), 32) << "up and to the left";
    EXPECT_EQ(status["LastCommand"]["Arg1"].asInt(), 2) << "vertical speed";
    EXPECT_EQ(status["LastCommand"]["Arg2"].asInt(), 5) << "level speed";
    EXPECT_EQ(status["Position"][1].asDouble(), 2.0) << "tilted up by the vertical speed";
    ASSERT_TRUE(control_->MoveUpperLeft(2, 5, false));
    EXPECT_EQ(Status()["MoveStatus"].asString(), "Idle");

    players_.players.clear();
    EXPECT_FALSE(control_->MoveUpperLeft(2, 5, true)) << "no player in the window: no device";
}

TEST_F(PtzDeviceRoadTest, APresetKeepsThePositionAndBringsTheCameraBack) {
    ASSERT_TRUE(control_->MoveUpwards(7, true));
    ASSERT_TRUE(control_->MoveUpwards(7, false));
    ASSERT_TRUE(control_->SetPreset(2, "Yard"));
    ASSERT_TRUE(control_->MoveLower(3, true));
    ASSERT_TRUE(control_->MoveLower(3, false));
    EXPECT_EQ(Status()["Position"][1].asDouble(), 4.0);
    ASSERT_TRUE(control_->GotoPreset(2, 8));
    EXPECT_EQ(Status()["Position"][1].asDouble(), 7.0);
    const std::string presets = control_->GetPresetInfo();
    EXPECT_NE(presets.find("Yard"), std::string::npos) << presets;
    EXPECT_TRUE(control_->RemovePreset(2));
    EXPECT_FALSE(control_->GotoPreset(2, 8)) << "removed";
}

// What a later request of the PTZ set answers, as the media component's pending start receives it.
struct LaterSink {
    std::vector<std::pair<int, std::string>> answers;
    void OnDone(int result, const char* text) {
        answers.emplace_back(result, text == nullptr ? "(null)" : text);
    }
    Partsdeck::LaterAnswer Answer() {
        Partsdeck::LaterAnswer answer;
        answer.alive = std::make_shared<std::atomic<bool>>(true);
        answer.done.bind(this, &LaterSink::OnDone);
        return answer;
    }
};

// The presets on the device's worker: the channel's object is asked for there, and the answers come
// back on the component thread as the calls that wait give them.
TEST_F(PtzDeviceRoadTest, LaterPresetRequestsAnswerAsTheOnesThatWait) {
    using R = Partsdeck::PtzRequest;
    LaterSink sink;
    const Partsdeck::LaterAnswer answer = sink.Answer();
    const R set{R::kSetPreset, 4, 0, "Gate"};
    const R list{R::kGetPresets, 0, 0, nullptr};
    const R go{R::kGotoPreset, 9, 3, nullptr};
    const R object{R::kObjectID, 0, 0, nullptr};
    ASSERT_TRUE(ptzSet_->RequestLater(id_, 2, &object, &answer));
    ASSERT_TRUE(ptzSet_->RequestLater(id_, 1, &set, &answer));
    ASSERT_TRUE(ptzSet_->RequestLater(id_, 1, &list, &answer));
    ASSERT_TRUE(ptzSet_->RequestLater(id_, 1, &go, &answer));
    EXPECT_TRUE(sink.answers.empty()) << "nothing answers before the component thread runs the completions";
    ASSERT_TRUE(SettleDeviceCalls());
    ASSERT_EQ(sink.answers.size(), 4u);
    EXPECT_NE(sink.answers[0].first, 0) << "channel 2's object";
    EXPECT_EQ(static_cast<unsigned>(sink.answers[0].first), ptzSet_->GetObjectID(id_, 2))
        << "kept for the others";
    EXPECT_NE(static_cast<unsigned>(sink.answers[0].first), ptzSet_->GetObjectID(id_, 1));
    sink.answers.erase(sink.answers.begin());
    EXPECT_EQ(sink.answers[0], std::make_pair(1, std::string("(null)")));
    EXPECT_EQ(sink.answers[1].first, 1);
    EXPECT_NE(sink.answers[1].second.find("Gate"), std::string::npos) << sink.answers[1].second;
    EXPECT_EQ(sink.answers[2].first, 0) << "no preset 9";
    // The object the worker was given is the one the waiting road uses now.
    const std::string presets = control_->GetPresetInfo();
    EXPECT_NE(presets.find("Gate"), std::string::npos) << presets;

    EXPECT_FALSE(ptzSet_->RequestLater(999, 1, &list, &answer)) << "no such device: nothing queued";
    EXPECT_FALSE(ptzSet_->RequestLater(id_, 1, nullptr, &answer));
}

// A logout before the completion runs: the request answers its failure.
TEST_F(PtzDeviceRoadTest, ALaterRequestWhoseLoginEndedAnswersFailure) {
    using R = Partsdeck::PtzRequest;
    LaterSink sink;
    const Partsdeck::LaterAnswer answer = sink.Answer();
    const R list{R::kGetPresets, 0, 0, nullptr};
    const R tour{R::kStartTour, 1, 0, nullptr};
    const R object{R::kObjectID, 0, 0, nullptr};
    ASSERT_TRUE(ptzSet_->RequestLater(id_, 1, &list, &answer));
    ASSERT_TRUE(ptzSet_->RequestLater(id_, 1, &tour, &answer));
    ASSERT_TRUE(ptzSet_->RequestLater(id_, 2, &object, &answer));
    preLogout_.Emit(static_cast<unsigned>(id_));
    ASSERT_TRUE(deviceSet_->LogoutDevice(id_));
    ASSERT_TRUE(SettleDeviceCalls());
    ASSERT_EQ(sink.answers.size(), 3u);
    EXPECT_EQ(sink.answers[0], std::make_pair(0, std::string("")));
    EXPECT_EQ(sink.answers[1], std::make_pair(0, std::string("(null)")));
    EXPECT_EQ(sink.answers[2], std::make_pair(0, std::string("(null)"))) << "no object of an ended login";
}

// The device did not answer the object's request (a network failure): the request fails, and no
// object of ours stands in for the device's.
TEST_F(PtzDeviceRoadTest, AnObjectTheDeviceDidNotAnswerIsNotMadeUp) {
    using R = Partsdeck::PtzRequest;
    LaterSink sink;
    const Partsdeck::LaterAnswer answer = sink.Answer();
    const R object{R::kObjectID, 0, 0, nullptr};
    const R tour{R::kStartTour, 1, 0, nullptr};
    auto fail = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_FailNextCall)>("WIRELINK_Sim_FailNextCall");
    fail("WIRELINK_TransmitInfoForWeb", static_cast<int32_t>(WirelinkApi::kErrorNetwork));
    ASSERT_TRUE(ptzSet_->RequestLater(id_, 3, &object, &answer));
    ASSERT_TRUE(SettleDeviceCalls());
    fail("WIRELINK_TransmitInfoForWeb", static_cast<int32_t>(WirelinkApi::kErrorNetwork));
    ASSERT_TRUE(ptzSet_->RequestLater(id_, 3, &tour, &answer));
    ASSERT_TRUE(SettleDeviceCalls());
    ASSERT_EQ(sink.answers.size(), 2u);
    EXPECT_EQ(sink.answers[0], std::make_pair(0, std::string("(null)")));
    EXPECT_EQ(sink.answers[1], std::make_pair(0, std::string("(null)")));
    ASSERT_TRUE(ptzSet_->RequestLater(id_, 3, &object, &answer));
    ASSERT_TRUE(SettleDeviceCalls());
    EXPECT_NE(sink.answers.back().first, 0) << "asked again once the device answers";
}

TEST_F(PtzDeviceRoadTest, ATalkCarriesTheMicrophoneToTheDeviceAndItsEchoBack) {
    auto lastDecoded = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_LastDecoded)>("WIRELINK_Sim_LastDecoded");
    ASSERT_EQ(voice_->StartIntercom(static_cast<unsigned>(id_)), static_cast<unsigned>(id_));
    ASSERT_EQ(voice_->StartIntercom(static_cast<unsigned>(id_)), static_cast<unsigned>(id_)) << "again";
    // The device answers with the blocks it was sent: the microphone's pattern comes back decoded.
    std::vector<uint8_t> decoded(WirelinkApi::kMicrophoneBlockBytes);
    bool echoed = false;
    for (int i = 0; i < 400 && !echoed; ++i) {
        std::this_thread::sleep_for(5ms);
        echoed = lastDecoded(decoded.data(), static_cast<int32_t>(decoded.size())) ==
                     static_cast<int32_t>(decoded.size()) &&
                 decoded[1] == WirelinkApi::MicrophoneByte(1) &&
                 decoded[600] == WirelinkApi::MicrophoneByte(600);
    }
    EXPECT_TRUE(echoed);
    EXPECT_TRUE(voice_->StopIntercom(static_cast<unsigned>(id_)));
    const std::string log = CallLog();
    EXPECT_NE(log.find("WIRELINK_StopTalkEx"), std::string::npos);
    EXPECT_FALSE(voice_->StopIntercom(999)) << "no session";
}

TEST_F(PtzDeviceRoadTest, ALogoutDuringATalkEndsTheTalkFirst) {
    ASSERT_EQ(voice_->StartIntercom(static_cast<unsigned>(id_)), static_cast<unsigned>(id_));
    ASSERT_EQ(CallLog().find("WIRELINK_StopTalkEx"), std::string::npos);
    // The device manager's logout: the signal, then the device client's logout.
    preLogout_.Emit(static_cast<unsigned>(id_));
    ASSERT_TRUE(deviceSet_->LogoutDevice(id_));
    const std::string log = CallLog();
    const size_t stopped = log.find("WIRELINK_StopTalkEx");
    ASSERT_NE(stopped, std::string::npos) << log;
    EXPECT_LT(stopped, log.find("WIRELINK_Logout")) << "the talk ends while the login still stands";
    EXPECT_FALSE(voice_->StopIntercom(static_cast<unsigned>(id_))) << "the logout ended the talk";
    std::string after = CallLog().substr(log.size());
    EXPECT_EQ(after.find("WIRELINK_StopTalkEx"), std::string::npos) << "stopped once: " << after;
}

}  // namespace
