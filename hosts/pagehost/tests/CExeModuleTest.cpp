// The module's count of objects and locks, and its monitor that ends the main loop once the count
// has stayed at zero for the idle time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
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

// Takes whatever is in this thread's queue out of it.
void DropMessages() {
    platform::Message message;
    while (platform::ThreadMessages::peek(message, platform::PeekMode::Remove)) {
    }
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
    // The case needs the new lock to come within the idle time. On a loaded machine this thread can
    // be held up for longer than that between the two calls; such a round shows nothing, and the
    // case runs again on a new module.
    std::unique_ptr<CExeModule> module;
    auto late = Clock::duration::max();
    for (int round = 0; round < 20 && late >= kIdle; ++round) {
        if (module) {
            module.reset();  // its monitor has ended: a quit it posted is in the queue by now
            DropMessages();
        }
        module = std::make_unique<CExeModule>(kIdle);
        module->SetMainThread(platform::ThreadMessages::currentThreadId());
        ASSERT_TRUE(module->StartMonitor());
        module->Lock();
        const auto released = Clock::now();
        module->Unlock();
        std::this_thread::sleep_for(kIdle / 3);
        module->Lock();  // a new control before the time is up
        late = Clock::now() - released;
    }
    ASSERT_LT(late, kIdle) << "this thread was held up for the idle time in every round";
    EXPECT_FALSE(WaitForQuit(kIdle * 3));
    EXPECT_FALSE(module->QuitPosted());
    module->Unlock();
    EXPECT_TRUE(WaitForQuit(kIdle * 20));
}

TEST_F(CExeModuleTest, NoQuitWithoutAnUnlock) {
    EXPECT_FALSE(WaitForQuit(kIdle * 3));
    EXPECT_FALSE(module_.QuitPosted());
}

}  // namespace
}  // namespace Pagehost
