// The stereo projections turned by the mouse, the wheel, keys and the turn timer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fisheye/CFisheye.h"
#include "fisheye/CFisheyeModeFactory.h"
#include "fisheye/CVRFishEyeMode.h"
#include "fisheye/ReelFisheye.h"
#include "fisheye/tests/FisheyeHost.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/ITimerSet.h"
#include "platform/Clocks.h"

namespace {

using Fisheye::CVRFishEyeMode;
using FisheyeTesting::FisheyeHost;

// A timer service that counts what it was asked.
struct CountingTimers {
    // Numbers start at 1, so a started timer never gets the id 0. The handler is not kept, so no
    // timer fires during these tests.
    uint64_t Add(uint64_t, const Partsdeck::ITimerSet::Handler*) { return ++added; }
    bool Kill(uint64_t) {
        ++killed;
        return true;
    }
    int added = 0;
    int killed = 0;
};

class VRModes : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Clocks::setManual(true);
        // The timer set is registered before the component is created, so it can already be found
        // at start-up.
        timerSet = HostTesting::RegisterEmptySet<Partsdeck::ITimerSet>(host.registries);
        timerSet->AddTimer.bind(&timers, &CountingTimers::Add);
        timerSet->KillTimer.bind(&timers, &CountingTimers::Kill);
        fisheye = &host.Create();
        host.AddPlayer(0, 7, 5);
        // Some state is shared between the modes and would outlive a test, so each test starts
        // from a reset.
        CVRFishEyeMode::ResetShared();
    }
    void TearDown() override { platform::Clocks::setManual(false); }
    // The caller owns the mode, and its end of life is part of what the tests use. The cast is
    // unchecked, so the name must be one of the stereo projections.
    std::unique_ptr<CVRFishEyeMode> Make(const char* name) {
        const int node = 0;
        std::unique_ptr<CVRFishEyeMode> mode(
            static_cast<CVRFishEyeMode*>(Fisheye::CFisheyeModeFactory::Instance().Create(name, fisheye, &node)));
        mode->Bind(0, 2, 5, host.display);
        mode->SetInstallMode(1);
        return mode;
    }
    // Calls the mode's handler directly and lets 50 ms pass before each move, as the manual clock
    // would otherwise stand still.
    static void Move(CVRFishEyeMode& mode, int x, int y) {
        WinEventArgs event{};
        event.x = x;
        event.y = y;
        platform::Clocks::advanceMs(50);
        mode.OnMouseMove(&event, 0);
    }
    double Read(int kind) {
        // Starts at -1 so that a read which writes nothing is not mistaken for an angle or
        // distance of 0.
        double value = -1;
        Fisheye::ReelFisheye(host.context).GetDoubleRegion(5, kind, &value);
        return value;
    }

    FisheyeHost host;
    CountingTimers timers;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timerSet;
    Fisheye::CFisheye* fisheye = nullptr;
};

// The first move has no earlier point to measure from, so both angles stay 0. The second goes 20
// pixels right, and at 0.35 per pixel the yaw becomes 7.
TEST_F(VRModes, TheFirstMoveOnlyRecordsThePoint) {
    auto mode = Make("VRSemiSphere");
    Move(*mode, 300, 100);
    EXPECT_EQ(Read(2050), 0);
    EXPECT_EQ(Read(2051), 0);
    Move(*mode, 320, 100);
    EXPECT_NEAR(Read(2051), 20 * 0.35, 1e-4);
}

// A move of 20 across and 4 down counts as horizontal, so the pitch stays at 0 and the yaw becomes
// 7 or, for the planet and the panorama, -7.
TEST_F(VRModes, AMostlyHorizontalDragTurnsOnlyTheYawTheOtherWayForCode28) {
    struct Case {
        const char* name;
        double sign;
    };
    for (const Case& c : {Case{"VRSemiSphere", 1}, Case{"VRCylinder", 1}, Case{"VRLittlePlanet", -1},
                          Case{"VRPano", -1}}) {
        auto mode = Make(c.name);
        Move(*mode, 100, 100);  // from here on the moves are measured
        // All the cases turn the same port, so the angles left by the one before are cleared. It
        // comes after the first move to discard anything that move turned as well.
        Fisheye::ReelFisheye(host.context).SetStereoRotate(5, 0, 0);
        Move(*mode, 120, 104);
        EXPECT_NEAR(Read(2051), c.sign * 20 * 0.35, 1e-4) << c.name;
        EXPECT_EQ(Read(2050), 0) << c.name;
    }
}

// 30 pixels give 10.5, still under the limit. 60 pixels would give 21 and are cut to 15, and a
// further 40 change nothing.
TEST_F(VRModes, TheHalfSpheresPitchStopsAtFifteenDegrees) {
    auto mode = Make("VRSemiSphere");
    Move(*mode, 100, 100);
    Move(*mode, 100, 130);  // 10.5 up to here
    EXPECT_NEAR(Read(2050), 30 * 0.35, 1e-4);
    Move(*mode, 100, 160);
    EXPECT_NEAR(Read(2050), 15, 1e-4);
    Move(*mode, 100, 200);
    EXPECT_NEAR(Read(2050), 15, 1e-4) << "held at the limit";
}

TEST_F(VRModes, TheWheelMovesTheEyeExceptInThePanorama) {
    for (const char* name : {"VRPano", "VRCylinder"}) {
        auto mode = Make(name);
        // Both passes share the port, so the distance is zeroed to let the sign of the reading
        // show this wheel turn alone.
        Fisheye::ReelFisheye(host.context).SetStereoEyeMoveDistance(5, 0);
        WinEventArgs press{};
        platform::Clocks::advanceMs(1000);
        mode->OnLButtonDown(&press, 0);
        WinEventArgs wheel{};
        wheel.wheelDelta = -120;
        platform::Clocks::advanceMs(500);
        mode->OnMouseWheel(&wheel, 0);
        if (std::string(name) == "VRPano") {
            EXPECT_EQ(Read(2053), 0);
        } else {
            EXPECT_LT(Read(2053), 0) << "a turn towards the user brings the eye nearer";
        }
    }
}

// The counters are common to both modes: the planet must leave them at 0, the second S must not
// add another timer, and E must kill the one that runs.
TEST_F(VRModes, TheTurnTimerStartsOnceAndOnlyForTheSphereAndCylinder) {
    auto planet = Make("VRLittlePlanet");
    planet->OnKey('S');
    EXPECT_EQ(timers.added, 0);
    EXPECT_FALSE(planet->TimerRunning());
    auto cylinder = Make("VRCylinder");
    cylinder->OnKey('S');
    cylinder->OnKey('S');
    EXPECT_EQ(timers.added, 1);
    EXPECT_TRUE(cylinder->TimerRunning());
    cylinder->OnKey('E');
    EXPECT_FALSE(cylinder->TimerRunning());
    EXPECT_EQ(timers.killed, 1);
}

TEST_F(VRModes, InsideAndOutsideSetTheLeastEyeDistance) {
    auto mode = Make("VRSemiSphere");
    EXPECT_FLOAT_EQ(mode->EyeMin(), -2.4f);
    mode->OnKey('I');
    EXPECT_FLOAT_EQ(mode->EyeMin(), -0.9f);
    mode->OnKey('O');
    EXPECT_FLOAT_EQ(mode->EyeMin(), -2.4f);
}

}  // namespace

namespace {

// The flags handed to the root view.
struct RootViewFlags {
    int Take(bool flag) {
        flags.push_back(flag);
        return 0;
    }
    std::vector<bool> flags;
};

// The inner block ends the mode's life, which is what lowers the flag. The recorder is declared
// outside it, so it is still there for that last call.
TEST_F(VRModes, StartRaisesTheRootViewFlagAndLeavingLowersIt) {
    RootViewFlags root;
    std::vector<bool>& flags = root.flags;
    host.display->QueryMainView.bind(&root, &RootViewFlags::Take);
    {
        auto mode = Make("VRCylinder");
        EXPECT_TRUE(mode->Start());
        EXPECT_EQ(flags, (std::vector<bool>{true}));
    }
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
}

}  // namespace
