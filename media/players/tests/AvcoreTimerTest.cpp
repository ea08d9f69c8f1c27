// The component loads its timer service: the object is registered under its type name and fills
// the timer set when the host instantiates the interfaces.
#include <gtest/gtest.h>

#include "interfaces/ITimerSet.h"
#include "media/core/tests/MediaHost.h"

namespace {

class AvcoreTimerTest : public MediaTesting::MediaHost {};

TEST_F(AvcoreTimerTest, TimerServiceIsLoadedAndFillsTheTimerSet) {
    EXPECT_TRUE(registries_.Interfaces().HasInterface("", "class Avcore::CTimer"));
    auto timers = RegisterEmpty<Partsdeck::ITimerSet>("");
    StartUp();
    EXPECT_FALSE(timers->AddTimer.empty());
    EXPECT_FALSE(timers->KillTimer.empty());
}

// Releasing the whole component without the exit signals: whichever object goes first, none calls
// into a freed timer service (under AddressSanitizer the live manager's destructor did), and the
// set the service filled is empty once it has gone.
TEST_F(AvcoreTimerTest, ReleasingTheComponentLeavesNoTimerFunctionsBehind) {
    auto timers = RegisterEmpty<Partsdeck::ITimerSet>("");
    StartUp();
    ASSERT_FALSE(timers->KillTimer.empty());
    registries_.ClearInterfaces();
    EXPECT_TRUE(timers->AddTimer.empty());
    EXPECT_TRUE(timers->KillTimer.empty());
}

}  // namespace
