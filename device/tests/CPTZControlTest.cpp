/*
 * Steers a simulated camera and checks both sides of each step: the SDK call in the log, and the
 * camera's state as a JSON-RPC query reports it. A test first asks for the object ID of a device
 * and channel, and later calls name the camera by that ID. Besides moves, rectangle positioning,
 * presets and tours, the tests follow a stop that is still owed when the connection or the login
 * ends, up to the moment it is sent. Losses and returns of the device take effect when the test
 * pumps the tasks, so the order of restore, clear and pump matters.
 */
#include <functional>
#include <string>

#include <json/json.h>

#include "device/tests/DevlinkHost.h"
#include "framework/JsonText.h"

namespace {

class CPTZControlTest : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        DevlinkHost::SetUp();
        StartUp("Protocol2");
        ASSERT_FALSE(ptzSet_->GetObjectID.empty());
        id_ = LoginFirstDevice();
    }
    // The camera's state as the device reports it over JSON-RPC.
    Json::Value Status(unsigned int object) {
        // The object ID goes into the request, so the answer describes the one camera that the ID
        // stands for.
        const std::string request = R"({"method":"ptz.getStatus","object":)" + std::to_string(object) + "}";
        char reply[2048] = {};
        // One byte less than the buffer is offered. As the array starts out zeroed, the reply
        // stays terminated even when it fills the space.
        EXPECT_TRUE(deviceSet_->TransmitInfoOf(id_, request.c_str(), reply, sizeof(reply) - 1, 0));
        Json::Value value;
        Foundation::ParseJson(reply, value);
        // Members missing from the object come back as null values, which read as 0 or as an empty
        // text, so a caller's comparison decides.
        return value["params"]["status"];
    }
    // Channel 1's camera turns left, then the device drops and the loss is heard.
    void MoveLeftAndDrop(unsigned int object) {
        // The move is started and not stopped, so the camera is still turning when the device
        // drops. The asserts in this helper end the helper alone; callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to end with it.
        ASSERT_TRUE(ptzSet_->MoveLeft(id_, object, 4, true));
        ASSERT_EQ(
            DevlinkTesting::Sim<decltype(&WIRELINK_Sim_DropDevice)>("WIRELINK_Sim_DropDevice")("10.1.0.5", 0),
            1);
        ASSERT_TRUE(
            DevlinkTesting::Sim<decltype(&WIRELINK_Sim_WaitEventsIdle)>("WIRELINK_Sim_WaitEventsIdle")(5000));
        // The loss is heard when the tasks run. Pumping here makes sure the caller goes on with a
        // device known to be away.
        tasks_.Pump();
    }
    static void ClearLog() {
        DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ClearCallLog)>("WIRELINK_Sim_ClearCallLog")();
    }
    int id_ = 0;
};

TEST_F(CPTZControlTest, ObjectIdsComeFromTheDevicePerChannelAndAreCached) {
    ClearLog();
    const unsigned int first = ptzSet_->GetObjectID(id_, 0);
    const unsigned int second = ptzSet_->GetObjectID(id_, 1);
    EXPECT_GT(first, 1000u) << "the device's own instance";
    EXPECT_NE(first, second);
    EXPECT_EQ(ptzSet_->GetObjectID(id_, 0), first);
    const std::string log = CallLog();
    // The first and the last hit at the same place mean that the line stands in the log once,
    // although channel 0 was asked for twice.
    EXPECT_EQ(log.find("method=ptz.factory.instance channel=0"),
              log.rfind("method=ptz.factory.instance channel=0"))
        << "asked once";
    EXPECT_NE(log.find("method=ptz.factory.instance channel=1"), std::string::npos) << "the caller's channel";
    // Where the device gives no instance, IDs are counted up locally from 1, across devices and
    // channels: 1 and 2 for device 77, then 3 for channel 5 of the known device. They stay apart
    // from the device's own, which lie above 1000 here.
    EXPECT_EQ(ptzSet_->GetObjectID(77, 0), 1u) << "no device: a local id";
    EXPECT_EQ(ptzSet_->GetObjectID(77, 1), 2u);
    EXPECT_EQ(ptzSet_->GetObjectID(id_, 5), 3u) << "a channel the device does not have";
}

TEST_F(CPTZControlTest, CommandTableReachesTheNamedCamera) {
    const unsigned int object = ptzSet_->GetObjectID(id_, 1);
    struct Case {
        std::function<bool()> call;
        const char* sent;
    };
    auto& set = *ptzSet_;
    const int id = id_;
    // A move along one axis sends its speed as p2 and leaves p1 at 0; a diagonal one sends 3 and 4
    // as p1 and p2. The last argument is turned round on the way: true gives stop=0, false gives
    // stop=1. Zoom, focus and aperture have two commands each: 0 picks the lower number, and the
    // other values tried here, 1, 7 and -1, pick the higher.
    const Case cases[] = {
        {[&] { return set.MoveUpperLeft(id, object, 3, 4, true); }, "command=32 p1=3 p2=4 p3=0 stop=0"},
        {[&] { return set.MoveUpwards(id, object, 3, true); }, "command=0 p1=0 p2=3 p3=0 stop=0"},
        {[&] { return set.MoveUpperRight(id, object, 3, 4, false); }, "command=33 p1=3 p2=4 p3=0 stop=1"},
        {[&] { return set.MoveLeft(id, object, 4, true); }, "command=2 p1=0 p2=4 p3=0 stop=0"},
        {[&] { return set.MoveRight(id, object, 4, true); }, "command=3 p1=0 p2=4 p3=0 stop=0"},
        {[&] { return set.MoveLowerLeft(id, object, 3, 4, true); }, "command=34 p1=3 p2=4 p3=0 stop=0"},
        {[&] { return set.MoveLower(id, object, 3, true); }, "command=1 p1=0 p2=3 p3=0 stop=0"},
        {[&] { return set.MoveLowerRight(id, object, 3, 4, true); }, "command=35 p1=3 p2=4 p3=0 stop=0"},
        {[&] { return set.ControlZoom(id, object, 2, 0, true); }, "command=4 p1=0 p2=2 p3=0 stop=0"},
        {[&] { return set.ControlZoom(id, object, 2, 1, true); }, "command=5 p1=0 p2=2 p3=0 stop=0"},
        {[&] { return set.ControlFocus(id, object, 2, 0, true); }, "command=6 p1=0 p2=2 p3=0 stop=0"},
        {[&] { return set.ControlFocus(id, object, 2, 7, true); }, "command=7 p1=0 p2=2 p3=0 stop=0"},
        {[&] { return set.ControlAperture(id, object, 2, 0, false); }, "command=8 p1=0 p2=2 p3=0 stop=1"},
        {[&] { return set.ControlAperture(id, object, 2, -1, true); }, "command=9 p1=0 p2=2 p3=0 stop=0"},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that a match comes from this row's call. The text searched for
        // begins with channel=1, which also shows that the object ID led to the right camera.
        ClearLog();
        EXPECT_TRUE(c.call()) << c.sent;
        EXPECT_NE(CallLog().find(std::string("channel=1 ") + c.sent), std::string::npos) << c.sent;
    }
    const Json::Value status = Status(object);
    EXPECT_EQ(status["LastCommand"]["Code"].asInt(), 9);
    EXPECT_EQ(status["Iris"].asInt(), 48) << "opened by 2, closed by 2 twice... once stopped";
    EXPECT_EQ(Status(ptzSet_->GetObjectID(id_, 0))["LastCommand"]["Code"].asInt(), -1)
        << "channel 0 untouched";
}

TEST_F(CPTZControlTest, MotionsMoveTheCamera) {
    const unsigned int object = ptzSet_->GetObjectID(id_, 0);
    EXPECT_TRUE(ptzSet_->MoveRight(id_, object, 5, true));
    EXPECT_EQ(Status(object)["MoveStatus"].asString(), "Moving");
    // The simulated camera moves by the speed in one step when a move starts, so positions compare
    // exactly: 5 to the right gives 5.0, and 7 upwards gives 7.0 on the second axis.
    EXPECT_EQ(Status(object)["Position"][0].asDouble(), 5.0);
    EXPECT_TRUE(ptzSet_->MoveRight(id_, object, 5, false));
    EXPECT_EQ(Status(object)["MoveStatus"].asString(), "Idle");
    EXPECT_TRUE(ptzSet_->MoveUpwards(id_, object, 7, true));
    EXPECT_EQ(Status(object)["Position"][1].asDouble(), 7.0);
    EXPECT_TRUE(ptzSet_->ControlZoom(id_, object, 3, 0, true));
    // Zooming in by 3 ends at 4.0, which fits a zoom that begins at 1.0 and not at 0.
    EXPECT_EQ(Status(object)["Position"][2].asDouble(), 4.0);
}

// A continuous move does not outlive the device's connection or its login: its stop, refused while
// the device is away, goes first when the device is back; before a logout it goes at once.
TEST_F(CPTZControlTest, AMoveLeftRunningIsStoppedOnTheReturnAndBeforeALogout) {
    auto restore = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_RestoreDevice)>("WIRELINK_Sim_RestoreDevice");
    auto idle = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_WaitEventsIdle)>("WIRELINK_Sim_WaitEventsIdle");
    unsigned int object = ptzSet_->GetObjectID(id_, 1);
    ASSERT_NO_FATAL_FAILURE(MoveLeftAndDrop(object));
    EXPECT_FALSE(ptzSet_->MoveLeft(id_, object, 4, false)) << "the device is away";
    ASSERT_EQ(restore("10.1.0.5", 0), 1);
    ASSERT_TRUE(idle(5000));
    // Cleared between the device's return and the pump that makes it heard, so what the log holds
    // afterwards was sent in handling that return.
    ClearLog();
    // Whoever hears the return after the device client may steer the camera at once.
    std::string firstHeard;
    // Takes a copy of the call log at the moment it hears of the return. If the stop is already in
    // that copy, it went out before this handler had its turn.
    struct Listener {
        std::function<void()> heard;
        void Back(unsigned int) { heard(); }
    } listener{[&] { firstHeard = CallLog(); }};
    const Partsdeck::IRemoteDeviceMgrSet::StateHandler back(&listener, &Listener::Back);
    // Has to be connected before the pump, since the pump delivers the return.
    deviceSet_->ConnectStateSignal(&back);
    tasks_.Pump();
    EXPECT_NE(firstHeard.find("WIRELINK_QVPTZControlEx"), std::string::npos) << firstHeard;
    EXPECT_NE(firstHeard.find("channel=1 command=2 p1=0 p2=4 p3=0 stop=1"), std::string::npos) << firstHeard;
    EXPECT_EQ(Status(object)["MoveStatus"].asString(), "Idle");

    ASSERT_TRUE(ptzSet_->MoveUpwards(id_, object, 3, true));
    EXPECT_EQ(Status(object)["MoveStatus"].asString(), "Moving");
    // Comes before the logout because the stop needs the login that is about to end. The camera
    // was still moving up when this is called.
    ptzSet_->ReleaseDevice(id_);
    EXPECT_TRUE(deviceSet_->LogoutDevice(id_));
    EXPECT_EQ(deviceSet_->LoginDevice(id_, "secret1", 0, 10), 0);
    object = ptzSet_->GetObjectID(id_, 1);
    EXPECT_EQ(Status(object)["MoveStatus"].asString(), "Idle");
}

// A stop refused because the device is away outlives the logout: it is the first call of the device's
// next login, and is sent once.
TEST_F(CPTZControlTest, AStopTheDeviceMissedBeforeALogoutGoesFirstAtTheNextLogin) {
    auto restore = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_RestoreDevice)>("WIRELINK_Sim_RestoreDevice");
    auto idle = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_WaitEventsIdle)>("WIRELINK_Sim_WaitEventsIdle");
    unsigned int object = ptzSet_->GetObjectID(id_, 1);
    ASSERT_NO_FATAL_FAILURE(MoveLeftAndDrop(object));
    // The caller asked for no stop here. The release has to stop the move itself, and as the
    // device is away that stop stays owed beyond the logout.
    ptzSet_->ReleaseDevice(id_);
    EXPECT_TRUE(deviceSet_->LogoutDevice(id_));
    // The device comes back while it has no login, so the return alone cannot carry the stop; it
    // has to wait for the next login.
    ASSERT_EQ(restore("10.1.0.5", 0), 1);
    ASSERT_TRUE(idle(5000));
    tasks_.Pump();
    ClearLog();
    EXPECT_EQ(deviceSet_->LoginDevice(id_, "secret1", 0, 10), 0);
    const std::string log = CallLog();
    const size_t login = log.find("WIRELINK_LoginWithHighLevelSecurity");
    ASSERT_NE(login, std::string::npos) << log;
    // Cuts out the line after the login's: next is the first character behind the line break, and
    // the text runs up to the following one. It has to begin with the steering call, so no other
    // SDK call was logged between the two.
    const size_t next = log.find('\n', login) + 1;
    const std::string first = log.substr(next, log.find('\n', next) - next);
    EXPECT_EQ(first.rfind("WIRELINK_QVPTZControlEx ", 0), 0u) << log;
    EXPECT_NE(first.find(" channel=1 command=2 p1=0 p2=4 p3=0 stop=1"), std::string::npos) << log;
    object = ptzSet_->GetObjectID(id_, 1);
    EXPECT_EQ(Status(object)["MoveStatus"].asString(), "Idle");
    // The same round again, now with the camera at rest: the owed stop was used up by the login
    // before, so this login sends no steering call.
    ptzSet_->ReleaseDevice(id_);
    EXPECT_TRUE(deviceSet_->LogoutDevice(id_));
    ClearLog();
    EXPECT_EQ(deviceSet_->LoginDevice(id_, "secret1", 0, 10), 0);
    EXPECT_EQ(CallLog().find("WIRELINK_QVPTZControlEx"), std::string::npos) << "sent once";
}

TEST_F(CPTZControlTest, RefusalsAndSdkFailuresAreFalse) {
    const unsigned int object = ptzSet_->GetObjectID(id_, 0);
    ClearLog();
    EXPECT_FALSE(ptzSet_->MoveLeft(77, object, 1, true)) << "unknown device";
    EXPECT_FALSE(ptzSet_->MoveLeft(id_, object + 100, 1, true)) << "unknown object";
    // Neither refusal got as far as the SDK.
    EXPECT_EQ(CallLog().find("WIRELINK_QVPTZControlEx"), std::string::npos);
    DevlinkTesting::Sim<decltype(&WIRELINK_Sim_FailNextCall)>("WIRELINK_Sim_FailNextCall")(
        "WIRELINK_QVPTZControlEx", static_cast<int32_t>(WirelinkApi::kErrorBusy));
    EXPECT_FALSE(ptzSet_->MoveLeft(id_, object, 1, true)) << "the SDK's result";
    // A local ID is known to the set, so unlike the unknown object it passes that check, and it is
    // the device that turns the call down.
    const unsigned int local = ptzSet_->GetObjectID(id_, 9);  // no such channel: a local id
    EXPECT_FALSE(ptzSet_->MoveLeft(id_, local, 1, true)) << "the device refuses channel 9";
    // On failure the answer is an empty text and not null.
    EXPECT_STREQ(ptzSet_->GetPresets(id_, local), "") << "unknown to the device";
}

TEST_F(CPTZControlTest, RectanglePositioningAndItsZoomSign) {
    const unsigned int object = ptzSet_->GetObjectID(id_, 0);
    const wpRect window{0, 0, 400, 300};
    struct Case {
        float first[2];
        float second[2];
        const char* sent;
    };
    // Worked through for the first row: the rectangle's centre (150,125) lies 50 left of and 25
    // above the window's centre (200,150). In units of 8192 per half window that is -50 * 8192 /
    // 200 = -2048 and -25 * 8192 / 150 = -1365, cut to a whole number. The zoom is window area
    // over rectangle area, 120000 / 5000 = 24, negative when the second corner lies left of the
    // first. Dragging up or down does not change the sign, and a rectangle without area gives 0.
    for (const Case& c : {Case{{100, 100}, {200, 150}, "p1=-2048 p2=-1365 p3=24 stop=0"},
                          Case{{200, 150}, {100, 100}, "p1=-2048 p2=-1365 p3=-24 stop=0"},
                          Case{{100, 150}, {200, 100}, "p1=-2048 p2=-1365 p3=24 stop=0"},
                          Case{{100, 100}, {100, 150}, "p1=-4096 p2=-1365 p3=0 stop=0"},
                          Case{{200, 150}, {200, 150}, "p1=0 p2=0 p3=0 stop=0"}}) {
        ClearLog();
        EXPECT_TRUE(ptzSet_->PositionByRect(id_, object, c.first, c.second, &window, true)) << c.sent;
        EXPECT_NE(CallLog().find(std::string("command=51 ") + c.sent), std::string::npos) << c.sent;
    }
    const wpRect flat{0, 0, 400, 0};
    const float a[2] = {10, 10};
    const float b[2] = {20, 20};
    EXPECT_TRUE(ptzSet_->PositionByRect(id_, object, a, b, &flat, true))
        << "no height: no finite offset, no crash";
    // A missing corner is refused, whereas the flat window above is accepted.
    EXPECT_FALSE(ptzSet_->PositionByRect(id_, object, nullptr, b, &window, true));
}

TEST_F(CPTZControlTest, PresetsAndToursRoundTrip) {
    const unsigned int object = ptzSet_->GetObjectID(id_, 0);
    Json::Value presets;
    ASSERT_TRUE(Foundation::ParseJson(ptzSet_->GetPresets(id_, object), presets));
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0]["Name"].asString(), "Door");
    // The preset is stored with the camera at 30, and the camera is then moved away, so the 30.0
    // found further down can only come from going to the preset.
    EXPECT_TRUE(ptzSet_->MoveRight(id_, object, 30, true));
    EXPECT_TRUE(ptzSet_->SetPreset(id_, object, 2, "Gate"));
    EXPECT_TRUE(ptzSet_->MoveLeft(id_, object, 10, true));
    ASSERT_TRUE(Foundation::ParseJson(ptzSet_->GetPresets(id_, object), presets));
    ASSERT_EQ(presets.size(), 2u);
    // The listing is indexed by place, not by preset number: preset 2 is its second entry.
    EXPECT_EQ(presets[1]["Name"].asString(), "Gate");
    struct SpeedCase {
        int speed;
        double sent;
    };
    // The speed is sent in eighths and held between 1 and 8: 4 gives 4/8 = 0.5, 0 is raised to 1/8
    // = 0.125, and 20 is cut to 8/8 = 1.0. Eighths are exact in binary, so comparing doubles for
    // equality works.
    for (const SpeedCase& c :
         {SpeedCase{4, 0.5}, SpeedCase{0, 0.125}, SpeedCase{20, 1.0}, SpeedCase{8, 1.0}}) {
        EXPECT_TRUE(ptzSet_->GotoPreset(id_, object, 2, c.speed));
        EXPECT_EQ(Status(object)["PresetSpeed"].asDouble(), c.sent) << c.speed;
    }
    EXPECT_EQ(Status(object)["Position"][0].asDouble(), 30.0) << "back where the preset was set";
    EXPECT_FALSE(ptzSet_->GotoPreset(id_, object, 9, 4)) << "no such preset";
    EXPECT_TRUE(ptzSet_->RemovePreset(id_, object, 2));
    EXPECT_FALSE(ptzSet_->RemovePreset(id_, object, 2));
    ASSERT_TRUE(Foundation::ParseJson(ptzSet_->GetPresets(id_, object), presets));
    EXPECT_EQ(presets.size(), 1u);
    EXPECT_TRUE(ptzSet_->StartTour(id_, object, 3));
    EXPECT_EQ(Status(object)["Tour"].asInt(), 3);
    EXPECT_TRUE(ptzSet_->StopTour(id_, object, 3));
    // A tour of 0 in the status means that none is running.
    EXPECT_EQ(Status(object)["Tour"].asInt(), 0);
    EXPECT_FALSE(ptzSet_->SetPreset(77, object, 2, "x"));
}

// A camera with many presets answers a listing longer than the fixed reply buffer: it is read whole.
TEST_F(CPTZControlTest, ALongPresetListingIsReadWhole) {
    const unsigned int object = ptzSet_->GetObjectID(id_, 0);
    // One preset is there from the start, so the 29 added here, 2 to 30, make 30. A listing cut
    // short would fail to parse or lack the last name.
    for (int index = 2; index <= 30; ++index) {
        ASSERT_TRUE(
            ptzSet_->SetPreset(id_, object, index, ("Preset number " + std::to_string(index)).c_str()));
    }
    Json::Value presets;
    ASSERT_TRUE(Foundation::ParseJson(ptzSet_->GetPresets(id_, object), presets));
    ASSERT_EQ(presets.size(), 30u);
    EXPECT_EQ(presets[29]["Name"].asString(), "Preset number 30");
}

}  // namespace
