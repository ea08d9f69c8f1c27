// PTZ steering from the page: every method reaches the device client's PTZ set for the camera of
// the selected window (device 11, channel 2: object 1002 in the fake), in the page's order; an
// empty set answers the defaults; the product type "Customer" turns a PTZ-locate drag into a fast
// positioning command.
#include <iterator>
#include <string>
#include <vector>

#include "media/ptz/CPTZControl.h"
#include "media/ptz/CPTZLocate.h"
#include "media/ptz/tests/PtzHost.h"

namespace {

using platform::Point;

// Loads the steering and locate objects and opens one window. A test calls a page method by name,
// the object looks up the camera's object id and calls the device client's set, and the fake
// `ptz_` writes every call it gets as one line of text. The tests compare those lines, so the
// order of the arguments is checked as well as their values.
class PtzControlTest : public PtzTesting::PtzHost {
  protected:
    // The locate object is needed too: the customer tests switch the drag on through its
    // "ActivePTZLocate", while the resulting command goes out through the PTZ set.
    void LoadPtzObjects() override {
        Load<Avcore::CPTZControl>();
        Load<Avcore::CPTZLocate>();
    }
    // The window size matters later: the positioning command reports the video area, so a drag in
    // this window ends in "704x576".
    void SetUp() override {
        PtzHost::SetUp();
        CreateOneWindow(704, 576);
    }
    // Takes the parameters as JSON text so that a table row can hold them as a plain literal. The
    // answer comes back directly; the later tests use Send with a call id instead, because there
    // the answer may still be missing when the call returns.
    Json::Value CallWith(const std::string& method, const std::string& params) {
        Json::Value value;
        Foundation::ParseJson(params, value);
        return Call(method, value);
    }
    // The page's "NoticeInitializedSignal" with the product type it set before.
    void Initialize(const std::string& productType) {
        // Stored before the signal goes out, so that whoever reads the product type on
        // initialization finds the new one.
        facts_.productType = productType;
        signals_.pluginInitialized.Emit();
    }
    // The PTZ calls except the object-id look-ups.
    std::vector<std::string> Commands() {
        std::vector<std::string> commands;
        for (const std::string& call : ptz_.calls) {
            // With start position 0, rfind can match only at the very beginning, so this is a
            // prefix test. "GetObjectID 11 2" is dropped, while "RequestLater 11 2 6 0 0 (null)",
            // which also asks for an object, stays in the list.
            if (call.rfind("GetObjectID", 0) != 0) {
                commands.push_back(call);
            }
        }
        return commands;
    }
};

// A call of each method of the page and what the device client's PTZ set is given for it.
struct ForwardCase {
    const char* method;
    const char* params;
    // The expected line: the method, the device, the camera's object, then the parameters in the
    // order the device client takes them. The diagonal moves use two different speeds (2 and 5, or
    // 3 and 1), so swapped speeds would change the line.
    const char* forwarded;
};
// The moves and lens controls.
const ForwardCase kMoves[] = {
    {"MoveUpperLeft", R"({"verticalSpeed":2,"levelSpeed":5,"flag":true})", "MoveUpperLeft 11 1002 2 5 true"},
    {"MoveUpperRight", R"({"verticalSpeed":2,"levelSpeed":5,"flag":false})",
     "MoveUpperRight 11 1002 2 5 false"},
    {"MoveLowerLeft", R"({"verticalSpeed":3,"levelSpeed":1,"flag":true})", "MoveLowerLeft 11 1002 3 1 true"},
    {"MoveLowerRight", R"({"verticalSpeed":3,"levelSpeed":1,"flag":true})",
     "MoveLowerRight 11 1002 3 1 true"},
    {"MoveUpwards", R"({"verticalSpeed":4,"flag":true})", "MoveUpwards 11 1002 4 true"},
    {"MoveLower", R"({"verticalSpeed":4,"flag":false})", "MoveLower 11 1002 4 false"},
    {"MoveLeft", R"({"levelSpeed":6,"flag":true})", "MoveLeft 11 1002 6 true"},
    {"MoveRight", R"({"levelSpeed":6,"flag":true})", "MoveRight 11 1002 6 true"},
    {"ControlZoom", R"({"nMultiple":2,"flag":1,"flag1":true})", "ControlZoom 11 1002 2 1 true"},
    {"ControlFocus", R"({"nMultiple":2,"flag":0,"flag1":false})", "ControlFocus 11 1002 2 0 false"},
    {"ControlAperture", R"({"nMultiple":7,"flag":1,"flag1":true})", "ControlAperture 11 1002 7 1 true"},
};

// Runs each row on its own: the call must answer true, forward exactly one command and look the
// object up first. The reading methods at the end give back a value instead of true.
TEST_F(PtzControlTest, EveryMethodReachesTheCameraOfTheSelectedWindowInThePagesOrder) {
    std::vector<ForwardCase> cases(std::begin(kMoves), std::end(kMoves));
    // Kept apart from kMoves because the later tests also loop over kMoves and expect an object
    // request first, whereas preset and tour methods post a request of their own there.
    const ForwardCase presetsAndTours[] = {
        {"GotoPreset", R"({"index":3,"nSpeed":5})", "GotoPreset 11 1002 3 5"},
        {"RemovePreset", R"({"index":3})", "RemovePreset 11 1002 3"},
        {"SetPreset", R"({"index":3,"name":"Gate"})", "SetPreset 11 1002 3 Gate"},
        {"StartTour", R"({"index":1})", "StartTour 11 1002 1"},
        {"StopTour", R"({"index":1})", "StopTour 11 1002 1"},
    };
    cases.insert(cases.end(), std::begin(presetsAndTours), std::end(presetsAndTours));
    for (const ForwardCase& c : cases) {
        // Without this, front() below would still be the look-up of the first row and the command
        // lists would grow from row to row.
        ptz_.calls.clear();
        EXPECT_EQ(CallWith(c.method, c.params), true) << c.method;
        EXPECT_EQ(Commands(), std::vector<std::string>{c.forwarded}) << c.method;
        // Commands() hides the look-up, so the raw list is read here. Device 11 with channel 2 is
        // what yields object 1002 in the forwarded line.
        EXPECT_EQ(ptz_.calls.front(), "GetObjectID 11 2") << "the channel of the window's player";
    }
    // From here the fake refuses. The method must hand that false back to the page rather than
    // answer true because the call was made.
    ptz_.answer = false;
    EXPECT_EQ(CallWith("MoveLeft", R"({"levelSpeed":6,"flag":true})"), false) << "the device client's answer";

    ptz_.calls.clear();
    EXPECT_EQ(CallWith("GetPresetInfo", "{}"), ptz_.presets);
    EXPECT_EQ(Commands(), std::vector<std::string>{"GetPresets 11 1002"});
    // The page names a window, not a channel: the window's player supplies channel 2, and that
    // gives object 1002.
    EXPECT_EQ(
        CallWith("GetObjectID", R"({"deviceID":11,"winID":)" + std::to_string(windowId_) + "}").asUInt(),
        1002u);
    EXPECT_EQ(CallWith("GetPresetName", R"({"deviceID":11,"objID":1002,"index":1})"), "")
        << "the device client leaves the preset name empty";
}

// Two different kinds of "nothing there". Without a player the command still goes out, with device
// and object 0, and the fake's true comes back. With an empty provider set no slot is bound and
// each method falls back to its own default.
TEST_F(PtzControlTest, WithoutAPlayerOrAProviderTheDefaultsAnswer) {
    players.players.clear();
    ptz_.calls.clear();
    EXPECT_EQ(CallWith("MoveUpwards", R"({"verticalSpeed":4,"flag":true})"), true);
    EXPECT_EQ(Commands(), std::vector<std::string>{"MoveUpwards 0 0 4 true"}) << "ids 0: the device refuses";

    *ptzSet_ = Partsdeck::IPTZControlSet{};
    // The default has the type of the method's normal answer: false for a command, 0 for an object
    // id and an empty text for the preset list.
    EXPECT_EQ(CallWith("MoveUpperLeft", R"({"verticalSpeed":2,"levelSpeed":5,"flag":true})"), false);
    EXPECT_EQ(CallWith("GetObjectID", R"({"deviceID":11,"winID":3})").asUInt(), 0u);
    EXPECT_EQ(CallWith("GetPresetInfo", "{}"), "");
    EXPECT_EQ(CallWith("StartTourByChannel", R"({"channel":1,"index":2})"), false);
}

// The players are removed to show that no window is consulted: device 11 comes from the login, and
// the page's channel 1 gives object 1001 instead of the window's 1002.
TEST_F(PtzControlTest, ATourByChannelIsForTheLatestLoginWhicheverWindowIsSelected) {
    players.players.clear();
    ptz_.calls.clear();
    EXPECT_EQ(CallWith("StartTourByChannel", R"({"channel":1,"index":2})"), true);
    // Compares the raw list, since the look-up with the page's channel is part of what is checked.
    EXPECT_EQ(ptz_.calls, (std::vector<std::string>{"GetObjectID 11 1", "StartTour 11 1001 2"}));
}

// Uses device 42, which is not the window's device 11, to show that the id carried by the signal
// decides what is released.
TEST_F(PtzControlTest, ADeviceAboutToLogOutIsReleased) {
    preLogout_.Emit(42);
    EXPECT_EQ(ptz_.calls, std::vector<std::string>{"ReleaseDevice 42"});
}

// With the device client's later slot the preset and tour methods answer once the device replied.
class PtzControlLaterTest : public PtzControlTest {
  protected:
    // The base set-up must run first, as it provides the set that the slot is bound in. This
    // binding is the only difference from the base fixture, and it is what turns the immediate
    // calls into posted requests.
    void SetUp() override {
        PtzControlTest::SetUp();
        ptzSet_->RequestLater.bind(&ptz_, &PtzTesting::FakePtz::RequestLater);
    }
};

// Each method posts one request and leaves its call open; the simulated reply then closes it. The
// success flag becomes true or false, except for the preset list, where the reply's text is the
// answer.
TEST_F(PtzControlLaterTest, PresetsAndToursAnswerTheDevicesReplyLater) {
    struct Case {
        const char* method;
        const char* params;
        // The numbers are device, channel, kind of request, index and speed, followed by the name.
        // For GotoPreset, "11 2 1 3 5 (null)" is kind 1, index 3, speed 5 and no name. Both tour
        // starts share kind 4, but the one by channel carries the page's channel 1 instead of the
        // window's 2.
        const char* posted;
        // What the device is made to report: 1 for success, 0 for failure. The SetPreset row uses
        // 0 so that a failed reply is covered as well.
        int result;
        const char* text;
        Json::Value answer;
    };
    const Case cases[] = {
        {"GotoPreset", R"({"index":3,"nSpeed":5})", "RequestLater 11 2 1 3 5 (null)", 1, nullptr, true},
        {"SetPreset", R"({"index":3,"name":"Gate"})", "RequestLater 11 2 2 3 0 Gate", 0, nullptr, false},
        {"RemovePreset", R"({"index":3})", "RequestLater 11 2 3 3 0 (null)", 1, nullptr, true},
        {"StartTour", R"({"index":1})", "RequestLater 11 2 4 1 0 (null)", 1, nullptr, true},
        {"StopTour", R"({"index":1})", "RequestLater 11 2 5 1 0 (null)", 1, nullptr, true},
        {"StartTourByChannel", R"({"channel":1,"index":2})", "RequestLater 11 1 4 2 0 (null)", 1, nullptr,
         true},
        {"GetPresetInfo", "{}", "RequestLater 11 2 0 0 0 (null)", 1, "[]", "[]"},
    };
    // Every case gets its own call id, starting at 701, so an answer left from one case cannot
    // pass for that of the next.
    int id = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        ptz_.calls.clear();
        EXPECT_TRUE(Send(c.method, c.params, ++id).isNull()) << "no answer before the device replied";
        // Has to stop the test on a mismatch: with nothing queued, `later.size() - 1` in the next
        // step would wrap around to a huge index.
        ASSERT_EQ(Commands(), std::vector<std::string>{c.posted});
        // Finished requests keep their place in `later`, so the newest one is the last entry, not
        // the first.
        ptz_.FinishLater(ptz_.later.size() - 1, c.result, c.text);
        // The empty request text sends no new call; it only picks up what has been answered for
        // this id.
        EXPECT_EQ(Request("", id)["result"], c.answer);
    }
}

// A logout of the device or a refused post while the request waits: false (or "") at once.
TEST_F(PtzControlLaterTest, ALogoutOrARefusedPostAnswersFailure) {
    Send("GotoPreset", R"({"index":3,"nSpeed":5})", 801);
    Send("GetPresetInfo", "{}", 802);
    // Both calls wait on device 11, so this one signal has to close both, each with the failure
    // value of its own method.
    preLogout_.Emit(11);
    EXPECT_EQ(Request("", 801)["result"], Json::Value(false));
    EXPECT_EQ(Request("", 802)["result"], Json::Value(""));
    // The device's reply to the GotoPreset that the logout has already answered. Coming this late,
    // it must do no harm.
    ptz_.FinishLater(0, 1, nullptr);
    // Now the post itself is refused. No reply can follow, so the call has to be answered without
    // any FinishLater.
    ptz_.answer = false;
    Send("StartTour", R"({"index":1})", 803);
    EXPECT_EQ(Request("", 803)["result"], Json::Value(false));
}

// A move with its call id asks for the camera's object on the device's worker first, then moves the
// camera that object names and answers what the move gave.
TEST_F(PtzControlLaterTest, MovesAndLensControlsAskTheObjectFirstAndAnswerTheMoveLater) {
    int id = 900;
    for (const ForwardCase& c : kMoves) {
        SCOPED_TRACE(c.method);
        ptz_.calls.clear();
        EXPECT_TRUE(Send(c.method, c.params, ++id).isNull()) << "no answer before the object is known";
        // The request is the same for every move: kind 6 with index 0, speed 0 and no name. It
        // asks only for the object; the speeds and flags stay behind with the waiting call.
        ASSERT_EQ(Commands(), std::vector<std::string>{"RequestLater 11 2 6 0 0 (null)"});
        // For this kind of request the result is the object id itself, not a success flag.
        ptz_.FinishLater(ptz_.later.size() - 1, 1002, nullptr);
        // The move appears only after the reply, and with the parameters given in the original
        // call.
        EXPECT_EQ(Commands(), (std::vector<std::string>{"RequestLater 11 2 6 0 0 (null)", c.forwarded}));
        EXPECT_EQ(Request("", id)["result"], Json::Value(true));
    }
    ptz_.calls.clear();
    ptz_.answer = false;
    Send("MoveRight", R"({"levelSpeed":6,"flag":true})", 990);
    // The list still holds the request because the fake notes a call before refusing it; what must
    // be absent is a MoveRight line.
    EXPECT_EQ(Request("", 990)["result"], Json::Value(false)) << "nothing queued: false, and no move";
    EXPECT_EQ(Commands(), std::vector<std::string>{"RequestLater 11 2 6 0 0 (null)"});
    // Must be restored, or the object request below would be refused as well.
    ptz_.answer = true;
    ptz_.calls.clear();
    Send("GetObjectID", R"({"deviceID":11,"winID":)" + std::to_string(windowId_) + "}", 991);
    ASSERT_EQ(Commands(), std::vector<std::string>{"RequestLater 11 2 6 0 0 (null)"});
    ptz_.FinishLater(ptz_.later.size() - 1, 1002, nullptr);
    // The same kind of request as for a move, but here the object id is the answer and no command
    // follows it.
    EXPECT_EQ(Request("", 991)["result"].asUInt(), 1002u);
}

// A stop sent while its move waits is queued behind it: the camera gets them in the page's order,
// and each answers in turn.
TEST_F(PtzControlLaterTest, AStopSentWhileItsMoveWaitsFollowsIt) {
    ptz_.calls.clear();
    Send("MoveLeft", R"({"levelSpeed":6,"flag":true})", 1001);
    Send("MoveLeft", R"({"levelSpeed":6,"flag":false})", 1002);
    ASSERT_EQ(ptz_.later.size(), 2u);
    EXPECT_TRUE(Request("", 1001).isNull());
    EXPECT_TRUE(Request("", 1002).isNull());
    // The replies come in the order of the requests, and each one releases exactly its own move.
    ptz_.FinishLater(0, 1002, nullptr);
    ptz_.FinishLater(1, 1002, nullptr);
    // Both look-ups stand before both moves, which shows that the second call did not wait for the
    // first to finish before posting its request.
    EXPECT_EQ(Commands(),
              (std::vector<std::string>{"RequestLater 11 2 6 0 0 (null)", "RequestLater 11 2 6 0 0 (null)",
                                        "MoveLeft 11 1002 6 true", "MoveLeft 11 1002 6 false"}));
    EXPECT_EQ(Request("", 1001)["result"], Json::Value(true));
    EXPECT_EQ(Request("", 1002)["result"], Json::Value(true));
}

// A logout or a drop of the device, or a login that ended before the object came: false, and the camera
// is not moved.
TEST_F(PtzControlLaterTest, AMoveWhoseLoginEndsWhileItWaitsAnswersFalseAndMovesNothing) {
    ptz_.calls.clear();
    Send("MoveUpwards", R"({"verticalSpeed":4,"flag":true})", 1101);
    Send("GetObjectID", R"({"deviceID":11,"winID":)" + std::to_string(windowId_) + "}", 1102);
    preLogout_.Emit(11);
    EXPECT_EQ(Request("", 1101)["result"], Json::Value(false));
    // The failure value of an object look-up is 0, not false.
    EXPECT_EQ(Request("", 1102)["result"].asUInt(), 0u);
    // The objects arrive after the logout with a valid id. The waiting move is already answered,
    // so it must not be carried out now.
    ptz_.FinishLater(0, 1002, nullptr);
    ptz_.FinishLater(1, 1002, nullptr);
    Send("MoveUpwards", R"({"verticalSpeed":4,"flag":true})", 1103);
    ptz_.FinishLater(2, 0, nullptr);  // the device client's answer for a login that ended
    EXPECT_EQ(Request("", 1103)["result"], Json::Value(false));
    Send("MoveUpwards", R"({"verticalSpeed":4,"flag":true})", 1104);
    lost_.Emit(11);
    EXPECT_EQ(Request("", 1104)["result"], Json::Value(false)) << "the device's drop";
    ptz_.FinishLater(3, 1002, nullptr);
    // Four look-ups and one release: the logout releases the device, the drop adds no second
    // "ReleaseDevice", and there is no MoveUpwards line.
    EXPECT_EQ(Commands(),
              (std::vector<std::string>{"RequestLater 11 2 6 0 0 (null)", "RequestLater 11 2 6 0 0 (null)",
                                        "ReleaseDevice 11", "RequestLater 11 2 6 0 0 (null)",
                                        "RequestLater 11 2 6 0 0 (null)"}))
        << "no move reached the device";
}

// The customer's drag: the positioning follows once the object is known.
TEST_F(PtzControlLaterTest, ForTheCustomerADragPositionsTheCameraOnceItsObjectIsKnown) {
    Initialize("Customer");
    EXPECT_EQ(CallWith("ActivePTZLocate", R"({"enable":true})"), true);
    ptz_.calls.clear();
    // The four points are the press, the move that starts the drag, the move to the target and the
    // release. Only the press and the release reach the command below; 150,120 does not appear in
    // it.
    Drag({Point{100, 80}, Point{150, 120}, Point{300, 200}, Point{300, 200}});
    // Right after the release only the object has been asked for; the rectangle has to wait with
    // the request.
    ASSERT_EQ(Commands(), std::vector<std::string>{"RequestLater 11 2 6 0 0 (null)"});
    ptz_.FinishLater(ptz_.later.size() - 1, 1002, nullptr);
    // The corners are window pixels sent together with the size of the video area, not points on
    // the 0..8191 grid that the page event uses.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"RequestLater 11 2 6 0 0 (null)",
                                                    "PositionByRect 11 1002 100,80 300,200 704x576 false"}));
}

// Without the later slot the look-up answers at once, so the command is there as soon as the drag
// ends. It replaces the page event instead of coming in addition to it.
TEST_F(PtzControlTest, ForTheCustomerADragPositionsTheCameraAndThePageHearsNothing) {
    Initialize("Customer");
    EXPECT_EQ(CallWith("ActivePTZLocate", R"({"enable":true})"), true);
    ptz_.calls.clear();
    Drag({Point{100, 80}, Point{150, 120}, Point{300, 200}, Point{300, 200}});
    EXPECT_EQ(Commands(), std::vector<std::string>{"PositionByRect 11 1002 100,80 300,200 704x576 false"});
    EXPECT_TRUE(Events("PTZLocate").empty());
    EXPECT_EQ(DrawFrame(), 0) << "the band is hidden";
}

// The comparison is exact: "customer" with a small c counts as another product type and keeps the
// page event.
TEST_F(PtzControlTest, OtherProductTypesKeepThePageEvent) {
    for (const char* product : {"customer", "IPC"}) {
        Initialize(product);
        EXPECT_EQ(CallWith("ActivePTZLocate", R"({"enable":true})"), true);
        // Both products run in one test, so the texts of the first round must go, or the count of
        // one event would fail in the second.
        ClearTexts();
        ptz_.calls.clear();
        Drag({Point{100, 80}, Point{150, 120}, Point{300, 200}, Point{300, 200}});
        EXPECT_EQ(Events("PTZLocate").size(), 1u) << product;
        EXPECT_TRUE(Commands().empty()) << product;
    }
}

}  // namespace
