// The radar's live targets: the subscription to the device's alarm points and its end, the tracks kept
// from the notifications, and what a draw shows: the detection pie, each track's marker, label and
// trail, the guard lines and their crossing arrows. Display and players are fakes; the device is a
// scripted carrier.
#include "media/analytics/radar/CRadarLiveCtrl.h"
#include "media/core/DrawnPacketBound.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/JsonText.h"
#include "framework/ModuleManager.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/tests/DeviceCallsAtOnce.h"
#include "media/analytics/radar/tests/RecordingRender.h"
#include "media/analytics/radar/tests/ScriptedCarrier.h"

namespace {

using Avcore::CRadarLiveCtrl;

// One object answers for the display, the players and the device's subscription calls. The window
// is 1024 by 512, so the 8192 grid shrinks to an eighth across and a sixteenth down: grid point
// (4096, 4096) lands on pixel (512, 256).
struct LiveFakes {
    RadarTesting::RecordingRender render;
    // There is one slot for the connected draw handler. When it is empty, the map is not connected
    // to the player, which the tests read as the live display being off.
    Partsdeck::IPlayerMgrSet::DrawHandler draw;
    // Points at the handler that the control passed in and is not a copy. Detach leaves it set, so
    // a test can deliver a late notification; this needs the control to keep the handler alive
    // after it has detached.
    const Partsdeck::IRemoteDeviceMgrSet::NotificationHandler* notify = nullptr;
    std::vector<std::string> attached;
    std::vector<std::string> detached;
    // The subscription id is taken from this reply. Changing the text between two attaches shows
    // which subscription a later detach names.
    std::string attachReply = R"({"params": {"SID": 77}})";

    int WindowId(int node, int) { return 30 + node; }
    wpRect Rect(int) { return wpRect{0, 0, 1024, 512}; }
    Panekit::IWindowRender* Renderer(int, HDC) { return &render; }
    int ActivePlayer(int) { return 7; }
    int LastLogin() { return 12; }
    bool ConnectDraw(int, Partsdeck::IPlayerMgrSet::DrawHandler handler, Partsdeck::IPlayerMgrSet::Destructor*) {
        draw = handler;
        return true;
    }
    bool DisconnectDraw(int, Partsdeck::IPlayerMgrSet::DrawHandler) {
        draw.clear();
        return true;
    }
    bool Attach(int device, const char* request, char* reply, int limit,
                const Partsdeck::IRemoteDeviceMgrSet::NotificationHandler* handler, int) {
        attached.push_back(std::to_string(device) + " " + request);
        notify = handler;
        // snprintf stays within the caller's limit and ends the reply with a null byte; a reply
        // longer than that would be cut and no longer be whole JSON.
        std::snprintf(reply, static_cast<size_t>(limit), "%s", attachReply.c_str());
        return true;
    }
    bool Detach(int device, const char* request, char*, int, int) {
        detached.push_back(std::to_string(device) + " " + request);
        return true;
    }
};

// The two lines that are drawn share the same three points, so a difference in their segments or
// arrows comes from the line type and direction and not from the shape.
constexpr const char* kGuardLines = R"({"params": {"table": [[
    {"Name": "open", "Direction": "Both", "LineType": "CrossLineDetection", "Enable": true,
     "Polygon": [[0, 0], [4096, 0], [4096, 4096]]},
    {"Name": "closed", "Direction": "Enter", "LineType": "Region", "Enable": true,
     "Polygon": [[0, 0], [4096, 0], [4096, 4096]]},
    {"Name": "off", "Direction": "Both", "LineType": "Region", "Enable": false,
     "Polygon": [[0, 0], [4096, 0], [4096, 4096]]},
    {"Name": "single", "Direction": "Both", "LineType": "Region", "Enable": true, "Polygon": [[0, 0]]}]]}})";

// Each test gets its own registries, fakes and control, so no state passes from one to the next.
// Page calls go in by method name through the registries, device calls go to the carrier and the
// fakes, and the answers are collected in texts_ under their call id.
class RadarLiveTest : public ::testing::Test {
  protected:
    // The dispatcher writes into texts_, so texts_ must stay declared before registries_: members
    // are built in that order and destroyed in reverse, and the sink then exists for as long as
    // the dispatcher does.
    RadarLiveTest() : registries_(Foundation::CPageCallDispatcher::TextSink(&texts_, &HostTesting::PageTexts::Add)) {
        registries_.FillContext(context_, &modules_);
        context_.SendPageText.bind(&texts_, &HostTesting::PageTexts::Add);
        registries_.Signals().RegisterSignal("ImplComLoaded", &loaded_);
        registries_.Signals().RegisterSignal("videoPlayWinRegionChangeSignal", &region_);
        registries_.Signals().RegisterSignal("RemoteDevicePreLogoutSignal", &preLogout_);
        registries_.Signals().RegisterSignal("RemoteDeviceDisconnectSignal", &lost_);
        registries_.Signals().RegisterSignal("RemoteDeviceReturnSignal", &back_);
        auto devices = HostTesting::RegisterEmptySet<Partsdeck::IRemoteDeviceMgrSet>(registries_);
        devices->TransmitInfoOf.bind(&carrier_, &RadarTesting::ScriptedCarrier::TransmitInfoOf);
        devices->AttachTransmitInfoOf.bind(&fakes_, &LiveFakes::Attach);
        devices->DetachTransmitInfoOf.bind(&fakes_, &LiveFakes::Detach);
        // Built on the same device set that the control uses, so that a test can hold the
        // control's device calls and let them run later.
        worker_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(devices);
        auto manager = HostTesting::RegisterEmptySet<Partsdeck::IDeviceManagerSet>(registries_);
        manager->GetLastLoginResult.bind(&fakes_, &LiveFakes::LastLogin);  // a later login of another device
        auto display = HostTesting::RegisterEmptySet<Partsdeck::IMultiNodeDisplayMgrSet>(registries_);
        display->GetWindowId.bind(&fakes_, &LiveFakes::WindowId);
        display->GetWindowDisplayRect.bind(&fakes_, &LiveFakes::Rect);
        display->GetWindowRenderer.bind(&fakes_, &LiveFakes::Renderer);
        auto players = HostTesting::RegisterEmptySet<Partsdeck::IPlayerMgrSet>(registries_);
        players->GetActivePlayer.bind(&fakes_, &LiveFakes::ActivePlayer);
        players->ConnectDraw.bind(&fakes_, &LiveFakes::ConnectDraw);
        players->DisconnectDraw.bind(&fakes_, &LiveFakes::DisconnectDraw);
        // The data manager goes in before the live control, and the load signal follows both, so
        // that either of them can find the other when it loads.
        HostTesting::RegisterShared(registries_, new Avcore::CRadarDataManager(&context_));
        live_ = HostTesting::RegisterShared(registries_, new CRadarLiveCtrl(&context_));
        loaded_.Emit();
    }
    // The signals, the carrier and the fakes are declared after registries_ and so are destroyed
    // before it. Clearing the methods and interfaces in this body releases the control while the
    // objects it is bound to still exist.
    ~RadarLiveTest() override {
        registries_.ClearMethods();
        registries_.ClearInterfaces();
    }
    // Switches the display on through the page's dispatch, as call 1. The guard lines must be the
    // second scripted reply, since the replies are matched by their order. A failed assertion
    // leaves this helper but not the calling test.
    void Enable(const char* guardLines = "{}") {
        carrier_.replies = {"{}", guardLines, "{}"};
        Json::Value params;
        params["nodeIndex"] = 0;
        params["deviceID"] = 3;
        params["enable"] = true;
        HostTesting::DispatchCall(registries_, 1, "ActiveRadarLive", params);
        ASSERT_EQ(texts_.Reply(1)["result"], true);
        ASSERT_NE(fakes_.notify, nullptr);
    }
    // Checks nothing, unlike Enable, because the answer may still be waiting when this returns.
    void Dispatch(int id, bool enable) {
        Json::Value params;
        params["nodeIndex"] = 0;
        params["deviceID"] = 3;
        params["enable"] = enable;
        HostTesting::DispatchCall(registries_, id, "ActiveRadarLive", params);
    }
    // One notification of points (TrackID, x, y, PointType).
    void Notify(std::initializer_list<std::array<int, 4>> points) {
        Json::Value root;
        Json::Value& info = root["params"]["info"];
        // Makes the value an array before the loop, so that a call without points sends an empty
        // list and not a null.
        info = Json::Value(Json::arrayValue);
        for (const auto& p : points) {
            Json::Value point;
            point["TrackID"] = p[0];
            point["CoordinatesPosX"] = p[1];
            point["CoordinatesPosY"] = p[2];
            point["PointType"] = p[3];
            info.append(point);
        }
        const std::string text = Foundation::WriteFastJson(root);
        (*fakes_.notify)(text.c_str(), nullptr, 0);
    }
    // Uses EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that
    // returns a value. The if then keeps an empty handler from being called.
    std::vector<std::string> Draw() {
        fakes_.render.calls.clear();
        EXPECT_FALSE(fakes_.draw.empty());
        if (!fakes_.draw.empty()) {
            EXPECT_TRUE(fakes_.draw(7, 0, nullptr));
        }
        return fakes_.render.calls;
    }

    HostTesting::PageTexts texts_;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> worker_;
    ModuleManager modules_;
    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    Foundation::CSignal0<void> loaded_;
    Foundation::CSignal2<int, const wpRect&> region_;
    Foundation::CSignal1<unsigned int> preLogout_;
    Foundation::CSignal1<unsigned int> lost_;
    Foundation::CSignal1<unsigned int> back_;
    RadarTesting::ScriptedCarrier carrier_;
    LiveFakes fakes_;
    // The fixture does not delete this: the registry took the object, so the pointer must not be
    // used once the interfaces have been cleared.
    CRadarLiveCtrl* live_ = nullptr;
};

TEST_F(RadarLiveTest, EnableSubscribesForTheNamedDeviceAndDisableEndsIt) {
    Enable();
    ASSERT_EQ(fakes_.attached.size(), 1u);
    Json::Value request;
    // The record starts with the device number and a blank, so dropping two characters leaves the
    // bare JSON. This holds for device numbers of one digit.
    ASSERT_TRUE(Foundation::ParseJson(fakes_.attached[0].substr(2), request));
    EXPECT_EQ(fakes_.attached[0].substr(0, 2), "3 ") << "the page's device, not the latest login (12)";
    EXPECT_EQ(request["method"], "radarAdaptor.attachAlarmPointInfo");
    EXPECT_EQ(request["params"]["Channel"], 0);
    EXPECT_EQ(request["params"]["proc"], 123);
    EXPECT_EQ(live_->SubscriptionId(), 77);
    // Puts one track on the map, so that the empty check after the disable shows a real clearing.
    Notify({{1, 100, 100, 0}});
    EXPECT_TRUE(live_->ActiveRadarLive(0, 3, false));
    ASSERT_EQ(fakes_.detached.size(), 1u);
    EXPECT_EQ(fakes_.detached[0].substr(0, 2), "3 ");
    ASSERT_TRUE(Foundation::ParseJson(fakes_.detached[0].substr(2), request));
    EXPECT_EQ(request["method"], "radarAdaptor.detachAlarmPointInfo");
    EXPECT_EQ(request["params"]["SID"], 77);
    EXPECT_EQ(request["params"]["proc"], 123);
    EXPECT_TRUE(fakes_.draw.empty());
    EXPECT_TRUE(live_->PictureCopy().tracks.empty());
    // With the display already off, a disable answers true even for a device that was never
    // enabled.
    EXPECT_TRUE(live_->ActiveRadarLive(0, 5, false));
    EXPECT_EQ(fakes_.detached.size(), 1u) << "nothing left to detach, on any device";
}

// The login the targets come over: its pre-logout detaches them while it still answers and clears
// the map; a dropped connection forgets the subscription (the device ended it) and clears the
// targets, and the device's return on the same login attaches again. Another device's changes pass by.
TEST_F(RadarLiveTest, TheTargetsFollowTheirDevicesLoginAndConnection) {
    Enable();
    Notify({{1, 100, 100, 4}});
    // Device 12 is the latest login but not the one the page named, so none of its three signals
    // may attach, detach or clear anything.
    for (Foundation::CSignal1<unsigned int>* signal : {&preLogout_, &lost_, &back_}) {
        signal->Emit(12);
    }
    EXPECT_EQ(fakes_.attached.size(), 1u);
    EXPECT_TRUE(fakes_.detached.empty());
    EXPECT_EQ(live_->PictureCopy().tracks.size(), 1u);

    lost_.Emit(3);
    EXPECT_TRUE(fakes_.detached.empty()) << "the device ended the subscription itself";
    EXPECT_TRUE(live_->PictureCopy().tracks.empty());
    EXPECT_EQ(live_->SubscriptionId(), 0);
    EXPECT_FALSE(fakes_.draw.empty()) << "the map stays, without targets";
    // The new id lets the checks below tell the second subscription from the first: the detach at
    // the logout must name 78 and not 77.
    fakes_.attachReply = R"({"params": {"SID": 78}})";
    back_.Emit(3);
    ASSERT_EQ(fakes_.attached.size(), 2u);
    EXPECT_EQ(fakes_.attached[1].substr(0, 2), "3 ");
    EXPECT_EQ(live_->SubscriptionId(), 78);
    back_.Emit(3);
    EXPECT_EQ(fakes_.attached.size(), 2u) << "one subscription at a time";

    Notify({{2, 200, 200, 4}});
    preLogout_.Emit(3);
    ASSERT_EQ(fakes_.detached.size(), 1u);
    Json::Value request;
    ASSERT_TRUE(Foundation::ParseJson(fakes_.detached[0].substr(2), request));
    EXPECT_EQ(request["params"]["SID"], 78);
    EXPECT_TRUE(live_->PictureCopy().tracks.empty());
    EXPECT_TRUE(fakes_.draw.empty());
    // A pre-logout ends the display for good, while a drop leaves it waiting for the return. So
    // this return attaches nothing and the drop after it finds nothing to forget.
    back_.Emit(3);
    lost_.Emit(3);
    EXPECT_EQ(fakes_.attached.size(), 2u) << "an ended live display stays ended";
    EXPECT_EQ(fakes_.detached.size(), 1u);
}

TEST_F(RadarLiveTest, EnableGivenAsANumberDoesNotMatchTheMethod) {
    Json::Value params;
    params["nodeIndex"] = 0;
    params["deviceID"] = 3;
    // An integer 1 in place of a JSON true: the call must be turned down before it reaches the
    // device, so no attach is recorded.
    params["enable"] = 1;
    HostTesting::DispatchCall(registries_, 5, "ActiveRadarLive", params);
    EXPECT_NE(texts_.Reply(5)["result"], true);
    EXPECT_TRUE(fakes_.attached.empty());
}

TEST_F(RadarLiveTest, NotificationsStartGrowEndAndCapTracks) {
    Enable();
    Notify({{5, 10, 10, 0}, {6, 20, 20, 4}});
    // Track 5 gets its second point, which goes to the front. Track 6 is not named here and stays
    // as it was.
    Notify({{5, 11, 11, 4}});
    auto tracks = live_->PictureCopy().tracks;
    ASSERT_EQ(tracks.size(), 2u);
    ASSERT_EQ(tracks[5].size(), 2u);
    EXPECT_EQ(tracks[5][0].x, 11);  // newest first
    // Point types 1, 2 and 3 end a track. Track 9 is started anew in each round, so that there is
    // something to end.
    for (int type : {1, 2, 3}) {
        Notify({{9, 0, 0, 0}});
        Notify({{9, 0, 0, type}});
        EXPECT_EQ(live_->PictureCopy().tracks.count(9), 0u) << type;
    }
    // Track 6 already holds (20, 20), so 21 more points make 22, one over the cap of 21. The
    // oldest goes, leaving x from 120 (100 + 20) at the front to 100 at the back.
    for (int i = 0; i < 21; ++i) {
        Notify({{6, 100 + i, 0, 4}});
    }
    tracks = live_->PictureCopy().tracks;
    ASSERT_EQ(tracks[6].size(), 21u);  // the 22nd point dropped the first one
    EXPECT_EQ(tracks[6].front().x, 120);
    EXPECT_EQ(tracks[6].back().x, 100);
    (*fakes_.notify)("not json", nullptr, 0);
    // Neither unreadable text nor an empty list changes anything: tracks 5 and 6 remain, and track
    // 9 was ended above.
    Notify({});
    EXPECT_EQ(live_->PictureCopy().tracks.size(), 2u);
}

// What a radar sends costs at most what the map shows: points off the grid are not kept (an end of a
// track still ends it), tracks past the cap wait until one ends, a text past its bound is dropped.
TEST_F(RadarLiveTest, PointsOffTheGridAndTracksPastTheCapAreNotKept) {
    Enable();
    // One step outside is enough to be refused: x of -1 is below the grid and y of 8193 above it,
    // while 8192 is still accepted.
    Notify({{1, -1, 10, 0}, {2, 10, 8193, 0}, {3, 8192, 8192, 0}});
    auto tracks = live_->PictureCopy().tracks;
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks.count(3), 1u) << "the grid's corner is on it";
    Notify({{3, 100000, 0, 1}});
    EXPECT_TRUE(live_->PictureCopy().tracks.empty()) << "an end off the grid still ends the track";
    // Each id starts a track of its own, ten more than the cap, and the ten that come last are
    // refused rather than pushing out older tracks.
    for (int id = 0; id < static_cast<int>(Avcore::CRadarLiveCtrl::kMostTracks) + 10; ++id) {
        Notify({{id, 100, 100, 0}});
    }
    tracks = live_->PictureCopy().tracks;
    EXPECT_EQ(tracks.size(), Avcore::CRadarLiveCtrl::kMostTracks);
    // Track 0 was among the first to be kept, so ending it frees exactly one place for the new id.
    Notify({{0, 0, 0, 1}});
    Notify({{5000, 100, 100, 0}});
    EXPECT_EQ(live_->PictureCopy().tracks.count(5000), 1u) << "an ended track makes room";

    std::string text = R"({"params": {"info": [{"TrackID": 6000, "CoordinatesPosX": 1, "CoordinatesPosY": 1}]}})";
    text.append(Avcore::kLargestRadarTextBytes, ' ');
    (*fakes_.notify)(text.c_str(), nullptr, 0);
    EXPECT_EQ(live_->PictureCopy().tracks.count(6000), 0u) << "a text past the bound is not read";
}

TEST_F(RadarLiveTest, ATrackIsRedOnlyWhenItsNewestPointAlarms) {
    Enable();
    struct Case {
        int older;
        int newest;
        bool red;
    };
    // Types 8 and 12 alarm, 0 and 4 do not. The pairs {8, 0} and {12, 4} show that an alarm in an
    // older point does not keep the track red.
    const Case cases[] = {{0, 8, true}, {0, 12, true}, {8, 0, false}, {12, 4, false}, {0, 0, false}};
    for (const Case& c : cases) {
        Notify({{1, 4096, 4096, c.older}});
        Notify({{1, 4096, 4096, c.newest}});
        Draw();
        const auto boxes = fakes_.render.Of("box");
        ASSERT_EQ(boxes.size(), 1u);
        // The grid point (4096, 4096) is pixel (512, 256), and the marker reaches 3 pixels to each
        // side: 509 to 515 across and 253 to 259 down.
        EXPECT_EQ(boxes[0], c.red ? "box 509 253 515 259 1 255 0 0" : "box 509 253 515 259 1 0 204 102")
            << c.older << " " << c.newest;
        // Ends the track, so that the next case starts with no older points.
        Notify({{1, 0, 0, 1}});
    }
}

TEST_F(RadarLiveTest, LabelsAreCutToNineCharactersAndTrailsJoinThePoints) {
    Enable();
    Notify({{1234567, 0, 0, 0}});
    Notify({{1234567, 8192, 8192, 0}});
    Draw();
    // "ID:1234567" has ten characters and loses its last one. The label sits 8 pixels above the
    // newest point, at 512 - 8 = 504.
    EXPECT_EQ(fakes_.render.Of("text"), std::vector<std::string>{"text ID:123456 1024 504"});
    // The trail runs from the newest point back to the oldest. Two points give two lines, the
    // second of them from the oldest point to itself.
    EXPECT_EQ(fakes_.render.Of("line"), (std::vector<std::string>{"line 1024 512 0 0 0 1 0 204", "line 0 0 0 0 0 1 0 204"}));
    const auto pies = fakes_.render.Of("pie");
    ASSERT_EQ(pies.size(), 1u);
    EXPECT_EQ(pies[0], "pie 512 256 220 100 50 0 0 255");  // 270 - 50, the defaults without a map
}

TEST_F(RadarLiveTest, GuardLinesDrawOpenOrClosedWithTheirArrows) {
    Enable(kGuardLines);
    Draw();
    // The open line: two segments; the closed one: three; the disabled and the one-point line: none.
    EXPECT_EQ(fakes_.render.Of("line").size(), 5u);
    const auto arrows = fakes_.render.Of("arrow");
    // The first segment runs from (0, 0) to (512, 0) in pixels, so its middle is (256, 0), and an
    // arrow crosses it from 10 pixels on one side to 10 on the other. Each drawn line has arrows
    // on this segment only.
    ASSERT_EQ(arrows.size(), 3u);  // "Both" both ways, "Enter" one way
    // The first segment runs along the top: U above it (outside), V below it (inside the triangle).
    EXPECT_EQ(arrows[0], "arrow 256 -10 256 10");
    EXPECT_EQ(arrows[1], "arrow 256 10 256 -10");
    EXPECT_EQ(arrows[2], "arrow 256 -10 256 10");
}

TEST_F(RadarLiveTest, NotificationsFromTheDeviceThreadMeetDrawsAndTheDisable) {
    Enable(kGuardLines);
    std::thread device([this] {
        for (int i = 0; i < 300; ++i) {
            // The ids stay within 0 to 4 and the points within the grid, at most (5980, 2990).
            // Every seventh notification ends a track, so draws meet tracks that start, grow and
            // go.
            Notify({{i % 5, i * 20, i * 10, i % 7 == 0 ? 1 : 4}});
        }
    });
    for (int i = 0; i < 100; ++i) {
        Draw();
    }
    // The device thread has finished before the disable, so no late point can refill the tracks
    // that are checked as empty at the end.
    device.join();
    EXPECT_LE(live_->PictureCopy().tracks.size(), 5u);
    for (const auto& [id, track] : live_->PictureCopy().tracks) {
        EXPECT_LE(track.size(), 21u) << id;
    }
    EXPECT_TRUE(live_->ActiveRadarLive(0, 3, false));
    EXPECT_TRUE(live_->PictureCopy().tracks.empty());
}

}  // namespace

// While the enable's calls wait on the device's worker, the page's own off, the login's end and the
// drop each leave it to let go of what it gets: the attach that comes back is detached and the enable
// answers false; an off sent right behind an on ends detached, and answers true after its detach.
TEST_F(RadarLiveTest, AnEnableThatWaitsLetsGoOfItsAttachWhenSomethingEndsItMeanwhile) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
    };
    const std::vector<Case> cases = {
        {"off", [this] { Dispatch(2, false); }},
        {"pre-logout", [this] { preLogout_.Emit(3); }},
        {"drop", [this] { lost_.Emit(3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes_.attached.clear();
        fakes_.detached.clear();
        // The replies are cleared too, since the rounds reuse call id 1 and an old answer would be
        // taken for an early one.
        texts_.Clear();
        carrier_.replies = {"{}", "{}", "{}"};
        // The hold has to begin before the enable is sent, so that the step in meanwhile comes
        // while the attach is still waiting.
        worker_->Hold(true);
        Dispatch(1, true);
        EXPECT_TRUE(texts_.Reply(1).isNull()) << "answered only once the device's part is back";
        c.meanwhile();
        worker_->Hold(false);
        // Runs what was held: the attach still goes out, and the detach follows because the enable
        // finds that it was ended meanwhile.
        worker_->RunHeld();
        EXPECT_EQ(texts_.Reply(1)["result"], false);
        // Only this case sent a second page call, so only here is there an answer under id 2.
        if (std::string(c.name) == "off") {
            EXPECT_EQ(texts_.Reply(2)["result"], true) << "the off answers, after the enable it ended";
        }
        ASSERT_EQ(fakes_.attached.size(), 1u);
        // This holds for the drop as well: the attach ran after it, so its subscription is a new
        // one that has to be ended.
        ASSERT_EQ(fakes_.detached.size(), 1u) << "what the attach got is let go";
        EXPECT_TRUE(fakes_.draw.empty());
        ASSERT_NE(fakes_.notify, nullptr);
        // Calls the handler that was given to the attach, as a device would with a notification
        // already on its way.
        Notify({{1, 100, 100, 0}});
        EXPECT_TRUE(live_->PictureCopy().tracks.empty()) << "a let-go subscription reaches nothing";
    }
}

TEST_F(RadarLiveTest, ACompletionAfterTheDisplayWentReachesNothing) {
    worker_->Hold(true);
    carrier_.replies = {"{}", "{}", "{}"};
    Dispatch(1, true);
    registries_.ClearMethods();
    // Clearing the registry releases the control while its enable is still held, so the held call
    // must not reach into it when it runs. The fixture's destructor clears both again, which
    // therefore has to work on empty registries.
    registries_.ClearInterfaces();  // the page closed: the display goes while its call waits
    worker_->Hold(false);
    worker_->RunHeld();
    // The page gets no answer at all, not even false, because the control that would have sent it
    // is gone.
    EXPECT_TRUE(texts_.Reply(1).isNull());
}
