// The module's count of objects and locks, and its monitor that ends the main loop once the count
// has stayed at zero for the idle time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "hosts/pagehost/CExeModule.h"
#include "platform/MessageNumbers.h"
#include "platform/ThreadMessages.h"

namespace Pagehost {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kIdle = 100ms;

// Waits for WM_QUIT on this thread; the time it came, or nothing within the limit.
std::optional<Clock::time_point> WaitForQuit(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    platform::Message message;
    while (Clock::now() < end) {
        if (platform::ThreadMessages::peek(message, platform::PeekMode::Remove) &&
            message.number == platform::WM_QUIT) {
            return Clock::now();
        }
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

class CExeModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::ThreadMessages::ensureQueue();
        module_.SetMainThread(platform::ThreadMessages::currentThreadId());
        ASSERT_TRUE(module_.StartMonitor());
        EXPECT_FALSE(module_.StartMonitor());
    }
    CExeModule module_{kIdle};
};

TEST_F(CExeModuleTest, QuitFollowsTheLastUnlockAfterTheIdleTime) {
    module_.Lock();
    module_.Lock();
    EXPECT_EQ(module_.Unlock(), 1);
    EXPECT_FALSE(WaitForQuit(kIdle * 2));
    const auto released = Clock::now();
    EXPECT_EQ(module_.Unlock(), 0);
    auto quit = WaitForQuit(kIdle * 20);
    ASSERT_TRUE(quit);
    EXPECT_GE(*quit - released, kIdle);
    EXPECT_TRUE(module_.QuitPosted());
}

TEST_F(CExeModuleTest, AnObjectMadeWithinTheIdleTimeKeepsTheServer) {
    module_.Lock();
    module_.Unlock();
    std::this_thread::sleep_for(kIdle / 3);
    module_.Lock();  // a new control before the time is up
    EXPECT_FALSE(WaitForQuit(kIdle * 3));
    EXPECT_FALSE(module_.QuitPosted());
    module_.Unlock();
    EXPECT_TRUE(WaitForQuit(kIdle * 20));
}

TEST_F(CExeModuleTest, NoQuitWithoutAnUnlock) {
    EXPECT_FALSE(WaitForQuit(kIdle * 3));
    EXPECT_FALSE(module_.QuitPosted());
}

}  // namespace
}  // namespace Pagehost
