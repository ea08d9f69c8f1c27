// The module's count of objects and locks, and its monitor that ends the main loop once the count
// has stayed at zero for the idle time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "hosts/pagehost/CExeModule.h"
#include "hosts/pagehost/CPluginClassObject.h"
#include "platform/MessageNumbers.h"
#include "platform/ThreadMessages.h"
#include "platform/com/ComPtr.h"
#include "platform/com/IDispatch.h"

namespace Pagehost {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kIdle = 100ms;
// How long a quit that must come may take: the waits end as soon as it has.
constexpr auto kPatience = 30000ms;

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

// Lock, unlock and lock again a third of the idle time later, as a control made while the monitor
// counts. True when the new lock came within the idle time of the unlock as this thread measured
// it; a loaded machine can hold the thread longer, and then the server may rightly end.
bool LockAgainWithinTheIdleTime(CExeModule& module) {
    module.Lock();
    const auto released = Clock::now();
    module.Unlock();
    std::this_thread::sleep_for(kIdle / 3);
    module.Lock();
    return Clock::now() - released < kIdle;
}

TEST_F(CExeModuleTest, QuitFollowsTheLastUnlockAfterTheIdleTime) {
    module_.Lock();
    module_.Lock();
    EXPECT_EQ(module_.Unlock(), 1);
    EXPECT_FALSE(WaitForQuit(kIdle * 2));
    const auto released = Clock::now();
    EXPECT_EQ(module_.Unlock(), 0);
    auto quit = WaitForQuit(kPatience);
    ASSERT_TRUE(quit);
    EXPECT_GE(*quit - released, kIdle);
    EXPECT_TRUE(module_.QuitPosted());
}

// The monitor's count starts after the unlock, so a lock taken within the idle time of it always
// comes in time. Each attempt has a module of its own; one whose lock came later shows nothing.
TEST_F(CExeModuleTest, AnObjectMadeWithinTheIdleTimeKeepsTheServer) {
    constexpr int kAttempts = 50;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        CExeModule module{kIdle};
        module.SetMainThread(platform::ThreadMessages::currentThreadId());
        ASSERT_TRUE(module.StartMonitor());
        if (!LockAgainWithinTheIdleTime(module)) {
            module.Unlock();
            ASSERT_TRUE(WaitForQuit(kPatience));
            continue;
        }
        EXPECT_FALSE(WaitForQuit(kIdle * 3)) << "attempt " << attempt;
        EXPECT_FALSE(module.QuitPosted());
        EXPECT_TRUE(module.TryLock()) << "a server that is kept takes new objects";
        module.Unlock();
        module.Unlock();
        EXPECT_TRUE(WaitForQuit(kPatience));
        return;
    }
    FAIL() << "no attempt locked again within " << kIdle.count() << " ms of the unlock";
}

// Once the monitor has posted the quit, the class object makes no control and takes no server lock:
// they would live in a server that is ending. The client is told so and the count stays at zero.
TEST_F(CExeModuleTest, NoObjectIsMadeOnceTheServerIsEnding) {
    CPluginClassObject classObject(&module_);
    module_.Lock();
    module_.Unlock();
    ASSERT_TRUE(WaitForQuit(kPatience));
    ASSERT_TRUE(module_.QuitPosted());
    platform::com::ComPtr<platform::com::IDispatch> control;
    EXPECT_EQ(classObject.CreateInstance(nullptr, platform::com::IID_IDispatch, control.Out()),
              platform::com::CO_E_SERVER_STOPPING);
    EXPECT_FALSE(control);
    EXPECT_EQ(classObject.LockServer(true), platform::com::CO_E_SERVER_STOPPING);
    EXPECT_EQ(module_.LockCount(), 0);
    EXPECT_FALSE(module_.TryLock());
    EXPECT_EQ(module_.LockCount(), 0);
}

TEST_F(CExeModuleTest, NoQuitWithoutAnUnlock) {
    EXPECT_FALSE(WaitForQuit(kIdle * 3));
    EXPECT_FALSE(module_.QuitPosted());
}

}  // namespace
}  // namespace Pagehost
