// The radar-video calibration outline over live video: the page's switch, the device subscription
// (one, however often it is enabled), the outline kept from the notifications, the drawing within the
// split mode's area, and notifications meeting draws from other threads.
#include "media/analytics/radar/CRadarHeatMapCtrl.h"

#include <atomic>
#include <functional>
#include <thread>

#include "interfaces/IDeviceManagerSet.h"
#include "media/analytics/radar/tests/RadarEditHost.h"

namespace {

using Avcore::CRadarHeatMapCtrl;
using Avcore::CRadarHeatMapOP;

// Plays the device, login and player interfaces at once and records what the control asks of them.
// Window 30 leads to player 7 and player 7 to device 5, so a recorded request that starts with "5
// " proves that this chain of lookups was used.
struct SubscribingDevice {
    std::vector<std::string> attaches;
    std::vector<std::string> detaches;
    Partsdeck::IRemoteDeviceMgrSet::NotificationHandler handler;

    // The reply buffer is left unwritten, so the id that a later detach carries can come only from
    // a notification's SID.
    bool Attach(int login, const char* request, char*, int, const Partsdeck::IRemoteDeviceMgrSet::NotificationHandler* h,
                int) {
        attaches.push_back(std::to_string(login) + " " + request);
        // The handler is copied and Detach does not clear it, so a test can still deliver a
        // notification after the subscription has ended.
        handler = *h;
        return true;
    }
    bool Detach(int login, const char* request, char*, int, int) {
        detaches.push_back(std::to_string(login) + " " + request);
        return true;
    }
    int LastLogin() { return 9; }  // a later login of another device
    int Player(int window) { return window == 30 ? 7 : 0; }
    int DeviceOfPlayer(int player) { return player == 7 ? 5 : 0; }
};

class RadarOutlineTest : public RadarTesting::RadarEditHost {
  protected:
    // Signals and interfaces are registered before the control is built, and the load signal goes
    // out last, so that what the control looks up while it is built or loaded is already there.
    RadarOutlineTest() {
        registries_.Signals().RegisterSignal("multiScreenDiaplayCreatedSignal", &split_);
        auto devices = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
        devices->AttachTransmitInfoOf.bind(&device_, &SubscribingDevice::Attach);
        devices->DetachTransmitInfoOf.bind(&device_, &SubscribingDevice::Detach);
        auto logins = HostTesting::RegisterEmptySet<Partsdeck::IDeviceManagerSet>(registries_);
        logins->GetLastLoginResult.bind(&device_, &SubscribingDevice::LastLogin);
        auto players = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
        players->GetActivePlayer.bind(&device_, &SubscribingDevice::Player);
        players->GetPlayDeviceID.bind(&device_, &SubscribingDevice::DeviceOfPlayer);
        registries_.Signals().RegisterSignal("RemoteDevicePreLogoutSignal", &preLogout_);
        registries_.Signals().RegisterSignal("RemoteDeviceDisconnectSignal", &lost_);
        registries_.Signals().RegisterSignal("RemoteDeviceReturnSignal", &back_);
        ctrl_ = HostTesting::RegisterShared(registries_, new CRadarHeatMapCtrl(&context_));
        loaded_.Emit();
    }
    // The fatal assertion returns from this helper alone; the calling test runs on after it.
    void Notify(const std::string& text) {
        ASSERT_FALSE(device_.handler.empty());
        device_.handler(text.c_str(), nullptr, 0);
    }
    // The signal carries a non-const char pointer, so the mode is copied into a local string that
    // lives until Emit returns.
    void Split(const char* mode) {
        std::string name = mode;
        split_.Emit(30, name.data());
    }
    // Dropping the earlier calls first makes the result the output of one draw. With no handler
    // connected for player 7 the loop does nothing and the list comes back empty.
    std::vector<std::string> DrawOverlay() {
        fakes_.render.calls.clear();
        for (auto& handler : fakes_.draws[7]) {
            handler(30, 0, nullptr);
        }
        return fakes_.render.calls;
    }

    Foundation::CSignal2<int, char*, void> split_;
    Foundation::CSignal1<unsigned int> preLogout_;
    Foundation::CSignal1<unsigned int> lost_;
    Foundation::CSignal1<unsigned int> back_;
    SubscribingDevice device_;
    CRadarHeatMapCtrl* ctrl_ = nullptr;
};

// There are five entries for a Point_num of 4, with the null between real points: reading just the
// first four entries would lose the corner (0, 8191).
constexpr const char* kOutline = R"({"method": "client.notifyCalibrateResult", "params": {"SID": 77, "Info": {
    "Width": 1920, "Height": 1080, "RadarVideoPoints": {"Point_num": 4,
    "Points": [[0, 0], [8191, 0], null, [8191, 8191], [0, 8191]]}}}})";

TEST_F(RadarOutlineTest, AnEnableSubscribesOnceAndADisableEndsTheSubscriptionByItsId) {
    ASSERT_TRUE(ctrl_->EnableCRadarHeatMap(0, true));
    ASSERT_TRUE(ctrl_->EnableCRadarHeatMap(0, true));
    EXPECT_EQ(device_.attaches, std::vector<std::string>{"5 {\"method\":\"radarAdaptor.attachCalibrateResult\"}"});
    EXPECT_EQ(fakes_.draws[7].size(), 1u);
    // The control learns the id 77 here, so this has to come before the disable for the detach
    // text to name it.
    Notify(kOutline);
    ASSERT_TRUE(ctrl_->EnableCRadarHeatMap(0, false));
    EXPECT_EQ(device_.detaches,
              std::vector<std::string>{"5 {\"method\":\"radarAdaptor.detachCalibrateResult\",\"params\":{\"SID\":77}}\n"});
    EXPECT_TRUE(fakes_.draws[7].empty());
    // A repeated disable still answers true, because the overlay exists, but it sends nothing more
    // to the device.
    ASSERT_TRUE(ctrl_->EnableCRadarHeatMap(0, false));
    EXPECT_EQ(device_.detaches.size(), 1u);
}

// The subscription is the player's device's: its logout detaches it while the login answers, a drop
// forgets it (the device ended it), the return subscribes again; another device's changes pass by.
TEST_F(RadarOutlineTest, TheSubscriptionFollowsThePlayersDeviceLoginAndConnection) {
    ASSERT_TRUE(ctrl_->EnableCRadarHeatMap(0, true));
    Notify(kOutline);
    // Device 9 is the latest login. A control that followed it instead of the player's device 5
    // would detach or forget its subscription here.
    preLogout_.Emit(9);
    lost_.Emit(9);
    EXPECT_TRUE(device_.detaches.empty());
    lost_.Emit(5);
    EXPECT_TRUE(device_.detaches.empty());
    EXPECT_TRUE(ctrl_->OverlayOf(7)->Outline().empty());
    back_.Emit(5);
    ASSERT_EQ(device_.attaches.size(), 2u);
    EXPECT_EQ(device_.attaches[1].substr(0, 2), "5 ");
    // The drop emptied the outline, so it is filled again; otherwise the empty check after the
    // logout would prove nothing.
    Notify(kOutline);
    preLogout_.Emit(5);
    EXPECT_EQ(device_.detaches,
              std::vector<std::string>{
                  "5 {\"method\":\"radarAdaptor.detachCalibrateResult\",\"params\":{\"SID\":77}}\n"});
    EXPECT_TRUE(ctrl_->OverlayOf(7)->Outline().empty());
    ASSERT_TRUE(ctrl_->EnableCRadarHeatMap(0, false));
    EXPECT_EQ(device_.detaches.size(), 1u) << "nothing left to detach";
}

TEST_F(RadarOutlineTest, WithoutAPlayerOrAnOverlayTheSwitchAnswersFalse) {
    EXPECT_FALSE(ctrl_->EnableCRadarHeatMap(0, false));  // never had an overlay
    // The refused disable must not create an overlay as a side effect.
    EXPECT_EQ(ctrl_->OverlayOf(7), nullptr);
    EXPECT_FALSE(ctrl_->EnableCRadarHeatMap(1, true));  // no active player
    EXPECT_TRUE(device_.attaches.empty());
}

TEST_F(RadarOutlineTest, NotificationsKeepTheNewestOutlineAndPointsThatAreNoListKeepIt) {
    ASSERT_TRUE(ctrl_->EnableCRadarHeatMap(0, true));
    CRadarHeatMapOP* overlay = ctrl_->OverlayOf(7);
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(DrawOverlay().empty());  // nothing received yet
    Notify(kOutline);
    EXPECT_EQ(overlay->Outline().size(), 4u);  // the null entry is skipped
    EXPECT_EQ(overlay->SubscriptionId(), 77);
    // The id and the points are taken independently: the id moves from 77 to 12 although the
    // points are a string, and the four old corners stay.
    Notify(R"({"params": {"SID": 12, "Info": {"RadarVideoPoints": {"Points": "none"}}}})");
    EXPECT_EQ(overlay->SubscriptionId(), 12);
    EXPECT_EQ(overlay->Outline().size(), 4u);
    Notify("not json");
    // An empty array is still a list, so it replaces the outline, where the string above did not.
    Notify(R"({"params": {"SID": 13, "Info": {"RadarVideoPoints": {"Points": []}}}})");
    EXPECT_TRUE(overlay->Outline().empty());
    EXPECT_EQ(overlay->SubscriptionId(), 13);
}

TEST_F(RadarOutlineTest, TheOutlineIsDrawnWithinTheSplitModesArea) {
    ASSERT_TRUE(ctrl_->EnableCRadarHeatMap(0, true));
    Notify(kOutline);
    // Four corners give four lines, the last one returning to the first point. At full size 8191
    // maps to 960 across and 540 down.
    EXPECT_EQ(DrawOverlay(), (std::vector<std::string>{"line 0 0 960 0 0 1 255 0", "line 960 0 960 540 0 1 255 0",
                                                       "line 960 540 0 540 0 1 255 0", "line 0 540 0 0 0 1 255 0"}));
    // Both factors become one half, so 8191 now maps to 960 * 0.5 = 480 across and 540 * 0.5 = 270
    // down.
    Split("OnePlusThree");
    EXPECT_FLOAT_EQ(ctrl_->HeightFactor(), 0.5f);
    const std::vector<std::string> calls = DrawOverlay();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1], "line 480 0 480 270 0 1 255 0");  // (8191, 8191) at the centre of the window
    // An unknown mode leaves the factors of the last known one in place and does not go back to
    // full size.
    Split("NoSuchMode");
    EXPECT_FLOAT_EQ(ctrl_->HeightFactor(), 0.5f);
    EXPECT_FLOAT_EQ(ctrl_->WidthFactor(), 0.5f);
    Split("OnePlusFive");
    EXPECT_FLOAT_EQ(ctrl_->HeightFactor(), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(ctrl_->WidthFactor(), 2.0f / 3.0f);
}

TEST_F(RadarOutlineTest, ASplitModeMakesTheOverlayWithoutEnablingIt) {
    Split("OnePlusOne");
    CRadarHeatMapOP* overlay = ctrl_->OverlayOf(7);
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->IsEnabled());
    // Making the overlay costs the device nothing: no attach goes out before the switch is on, and
    // so no detach when it is turned off.
    EXPECT_TRUE(device_.attaches.empty());
    EXPECT_TRUE(ctrl_->EnableCRadarHeatMap(0, false));  // it has an overlay now
    EXPECT_TRUE(device_.detaches.empty());
}

TEST_F(RadarOutlineTest, NotificationsFromTheDeviceThreadMeetDraws) {
    ASSERT_TRUE(ctrl_->EnableCRadarHeatMap(0, true));
    std::atomic<bool> done{false};
    std::thread device([&] {
        for (int i = 0; i < 300; ++i) {
            Notify(i % 2 == 0 ? kOutline : R"({"params": {"SID": 77, "Info": {"RadarVideoPoints": {"Points": [[1, 1], [2, 2], [3, 3]]}}}})");
        }
        done = true;
    });
    int draws = 0;
    // Draws go on until the device thread has finished, and at least ten are made even if it
    // finishes before the first one.
    while (!done.load() || draws < 10) {
        const size_t lines = DrawOverlay().size();
        // A closed outline of n points gives n lines, so a draw sees 0 before the first
        // notification and then 3 or 4. Another count would mean that it met a half-replaced
        // outline.
        EXPECT_TRUE(lines == 0 || lines == 3 || lines == 4) << lines;
        ++draws;
    }
    device.join();
    EXPECT_TRUE(ctrl_->EnableCRadarHeatMap(0, false));
}

}  // namespace

namespace {

// The attach waits on the device's worker: an off sent meanwhile does not overtake it (the attach that
// comes back is detached behind it), a logout lets it go the same way, and a drop (the login's end)
// leaves nothing to detach; an on after them subscribes anew.
TEST_F(RadarOutlineTest, WhatAnAttachBringsBackAfterAnOffALogoutOrADropIsLetGo) {
    // The step in meanwhile runs after the enable was accepted and before its attach reaches the
    // device; detaches is the count expected once the held calls have run.
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        size_t detaches;
    } cases[] = {
        {"off", [this] { ASSERT_TRUE(ctrl_->EnableCRadarHeatMap(0, false)); }, 1},
        {"logout", [this] { preLogout_.Emit(5); }, 1},
        {"drop",
         [this] {
             lost_.Emit(5);
             deviceCalls_->SetLoginHeld(false);
         },
         0},
    };
    for (const auto& c : cases) {
        device_.attaches.clear();
        device_.detaches.clear();
        // The rounds share one control and one worker, and the drop case leaves the login
        // released, so it is set again here.
        deviceCalls_->SetLoginHeld(true);
        // Holding has to start before the enable; otherwise the attach would finish at once and
        // leave no waiting state to interrupt.
        deviceCalls_->Hold(true);
        ASSERT_TRUE(ctrl_->EnableCRadarHeatMap(0, true)) << c.what;
        CRadarHeatMapOP* overlay = ctrl_->OverlayOf(7);
        ASSERT_NE(overlay, nullptr);
        EXPECT_TRUE(overlay->IsAttaching()) << c.what;
        c.meanwhile();
        deviceCalls_->Hold(false);
        deviceCalls_->RunHeld();
        // The attach was already waiting, so it reaches the device in all three cases; what
        // differs is whether a detach follows it.
        EXPECT_EQ(device_.attaches.size(), 1u) << c.what;
        EXPECT_EQ(device_.detaches.size(), c.detaches) << c.what;
        EXPECT_FALSE(overlay->IsSubscribed()) << c.what;
        EXPECT_FALSE(overlay->IsAttaching()) << c.what;
        Notify(kOutline);
        EXPECT_TRUE(overlay->Outline().empty()) << c.what << ": the subscription let go delivers nothing";
        // The switch itself: off (when still on), then on again subscribes once more.
        ctrl_->EnableCRadarHeatMap(0, false);
        deviceCalls_->SetLoginHeld(true);
        ASSERT_TRUE(ctrl_->EnableCRadarHeatMap(0, true));
        EXPECT_TRUE(overlay->IsSubscribed()) << c.what;
        // Leaves the switch off, so that the next round's enable subscribes afresh and is not a
        // repeat that sends nothing.
        ASSERT_TRUE(ctrl_->EnableCRadarHeatMap(0, false));
    }
}

}  // namespace
