// The server run of the program in this process: the class object is offered while the loop runs,
// the loop ends the idle time after the last control, and the components are cleared at exit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "framework/ModuleManager.h"
#include "hosts/pagehost/CPlugin.h"
#include "hosts/pagehost/PagehostIds.h"
#include "hosts/pagehost/PagehostProgram.h"
#include "platform/RunFolder.h"
#include "platform/ThreadMessages.h"
#include "platform/Windows.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/ComPtr.h"
#include "platform/com/IControlWindow.h"

namespace Pagehost {
namespace {

namespace com = platform::com;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kIdle = 150ms;
// How long the loop may take to end once it should: the waits end as soon as it has.
constexpr auto kPatience = 60000ms;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The server thread, as the browser reaches it: every call is run on that thread.
class ServerRun {
  public:
    ServerRun() {
        options_.idleTimeout = kIdle;
        options_.pauseAfterLoop = 0ms;
        thread_ = std::thread([this] {
            serverThread_.store(platform::ThreadMessages::currentThreadId());
            platform::ThreadMessages::overrideMainThreadId(serverThread_.load());
            exitCode_ = RunPagehost("-Embedding", options_);
            endedAt_ = Clock::now();
            ended_.store(true);
        });
        while (!com::ClassObjects::IsRegistered(CLSID_Plugin) && !ended_.load()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ~ServerRun() {
        if (thread_.joinable()) {
            thread_.join();
        }
        platform::Windows::resetForTests();
        platform::ThreadMessages::clearMainThreadOverride();
    }

    // Runs `work` on the server thread and waits for it.
    void OnServer(std::function<void()> work) {
        std::promise<void> done;
        platform::ThreadMessages::postWork(serverThread_.load(), [&] {
            work();
            done.set_value();
        });
        done.get_future().wait();
    }

    // A control with its window inside a page window, made on the server thread.
    void CreateControl() {
        OnServer([this] { ASSERT_EQ(CreateControlHere(), com::S_OK); });
    }
    // The class object's answer; a control it made is kept with its window.
    com::HRESULT CreateControlHere() {
        platform::WindowClass page;
        page.name = "ProgramTestPage";
        page.procedure = platform::Windows::defaultProcedure;
        platform::Windows::registerClass(page);
        platform::WindowSpec spec;
        spec.className = "ProgramTestPage";
        spec.width = 400;
        spec.height = 300;
        HWND pageWindow = platform::Windows::create(spec);
        com::ComPtr<com::IControlWindow> control;
        const com::HRESULT made =
            com::ClassObjects::CreateInstance(CLSID_Plugin, nullptr, com::IID_IControlWindow, control.Out());
        pages_.push_back(pageWindow);
        if (made != com::S_OK) {
            return made;
        }
        HWND window = nullptr;
        EXPECT_EQ(control->CreateControlWindow(pageWindow, {0, 0, 100, 100}, &window), com::S_OK);
        controls_.push_back(control);
        return made;
    }
    void ReleaseControlsHere() {
        for (HWND page : pages_) {
            platform::Windows::destroy(page);
        }
        pages_.clear();
        controls_.clear();
    }
    void ReleaseControls() {
        OnServer([this] {
            // Taken before the last unlock, on the thread that unlocks: the idle time starts after it.
            releasedAt_ = Clock::now();
            ReleaseControlsHere();
        });
    }
    // The last control goes and a new one comes in one turn of the server thread. True when the new
    // one was made within the idle time of the release; a loaded machine can hold the thread longer,
    // and then the server may rightly end and refuse it.
    bool ReplaceControlsWithinTheIdleTime() {
        bool inTime = false;
        OnServer([this, &inTime] {
            releasedAt_ = Clock::now();
            ReleaseControlsHere();
            const com::HRESULT made = CreateControlHere();
            inTime = Clock::now() - releasedAt_ < kIdle;
            if (inTime) {
                EXPECT_EQ(made, com::S_OK);
            }
        });
        return inTime;
    }
    // On the server thread: the last control goes, the thread stays busy for `busy` (time for the
    // monitor to end the server), then a new control is asked for. The class object's answer.
    com::HRESULT ReleaseThenCreateAfter(std::chrono::milliseconds busy) {
        com::HRESULT made = com::E_UNEXPECTED;
        OnServer([this, busy, &made] {
            releasedAt_ = Clock::now();
            ReleaseControlsHere();
            std::this_thread::sleep_for(busy);
            made = CreateControlHere();
        });
        return made;
    }

    // A client's lock on the class object, as IClassFactory::LockServer takes it.
    void LockServer(bool lock) {
        OnServer([this, lock] {
            com::ComPtr<com::IClassFactory> factory;
            ASSERT_EQ(com::ClassObjects::GetClassObject(CLSID_Plugin, com::IID_IClassFactory, factory.Out()),
                      com::S_OK);
            releasedAt_ = Clock::now();
            factory->LockServer(lock);
        });
    }

    bool WaitEnded(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (!ended_.load() && Clock::now() < end) {
            std::this_thread::sleep_for(1ms);
        }
        return ended_.load();
    }

    bool Ended() const { return ended_.load(); }
    // Read after a call on the server thread has returned.
    bool HasControls() const { return !controls_.empty(); }
    int ExitCode() const { return exitCode_; }
    // From just before the last unlock to the end of the loop, not rounded: a time-out of 150 ms that
    // lasted 150.4 ms must not read as 150 or 149.
    Clock::duration IdleTime() const { return endedAt_ - releasedAt_; }

  private:
    PagehostOptions options_;
    std::thread thread_;
    std::atomic<platform::ThreadId> serverThread_{0};
    std::atomic<bool> ended_{false};
    int exitCode_ = -1;
    Clock::time_point endedAt_;
    Clock::time_point releasedAt_;
    std::vector<com::ComPtr<com::IControlWindow>> controls_;
    std::vector<HWND> pages_;
};

class PagehostProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::copy_file(PAGEHOST_TEST_COMPONENT, folder_ / "PagehostTestComponent.so");
        journal_ = (folder_ / "journal.txt").string();
        ::setenv("PAGEHOST_TEST_JOURNAL", journal_.c_str(), 1);
        ModuleManager::Instance().SetHostFolder(folder_.string());
    }
    void TearDown() override {
        ::unsetenv("PAGEHOST_TEST_JOURNAL");
        ModuleManager::Instance().SetHostFolder(std::string());
    }
    std::vector<std::string> Journal() const {
        std::vector<std::string> lines;
        std::ifstream in(journal_);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    const platform::RunFolder own_{"pagehost-program"};
    const std::filesystem::path& folder_ = own_.Path();
    std::string journal_;
};

TEST_F(PagehostProgramTest, EndsTheIdleTimeAfterTheLastControlAndClearsItsComponents) {
    ServerRun server;
    ASSERT_FALSE(server.Ended());
    server.CreateControl();
    server.CreateControl();
    // Without an unlock the loop runs on.
    std::this_thread::sleep_for(kIdle * 2);
    EXPECT_FALSE(server.Ended());
    server.ReleaseControls();
    ASSERT_TRUE(server.WaitEnded(kPatience));
    EXPECT_GE(server.IdleTime(), kIdle) << Milliseconds(server.IdleTime()) << " ms";
    EXPECT_EQ(server.ExitCode(), 0);
    EXPECT_FALSE(com::ClassObjects::IsRegistered(CLSID_Plugin));
    // Initialised once per process, loaded with each control's context, cleared at exit.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"InitModule", "LoadImplObjects() full",
                                                   "LoadImplObjects() full", "ClearModule"}));
    EXPECT_TRUE(ModuleManager::Instance().ModuleKeys().empty());
}

// The monitor's count starts after the release, so a control made within the idle time of it
// always comes in time. An attempt whose control came later shows nothing and is made again.
TEST_F(PagehostProgramTest, AControlMadeWithinTheIdleTimeKeepsTheServer) {
    constexpr int kAttempts = 20;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        ServerRun server;
        server.CreateControl();
        if (!server.ReplaceControlsWithinTheIdleTime()) {
            // A refused control leaves a server that is ending and takes no more work.
            if (server.HasControls()) {
                server.ReleaseControls();
            }
            ASSERT_TRUE(server.WaitEnded(kPatience));
            continue;
        }
        // Past the time-out the release started: the new control keeps the server.
        std::this_thread::sleep_for(kIdle * 3);
        EXPECT_FALSE(server.Ended()) << "attempt " << attempt;
        server.ReleaseControls();
        EXPECT_TRUE(server.WaitEnded(kPatience));
        return;
    }
    FAIL() << "no attempt made the new control within " << kIdle.count() << " ms of the release";
}

// The monitor ends the server while its thread is still busy: a control asked for then is refused,
// never made in a server that is about to end. A monitor held up past the busy time lets it be
// made, and then it keeps the server.
TEST_F(PagehostProgramTest, NoControlIsMadeOnceTheServerIsEnding) {
    ServerRun server;
    server.CreateControl();
    const com::HRESULT made = server.ReleaseThenCreateAfter(kIdle * 3);
    if (made == com::S_OK) {
        std::this_thread::sleep_for(kIdle * 3);
        EXPECT_FALSE(server.Ended()) << "the server ended under a control it had made";
        server.ReleaseControls();
    } else {
        EXPECT_EQ(made, com::CO_E_SERVER_STOPPING);
    }
    ASSERT_TRUE(server.WaitEnded(kPatience));
    EXPECT_EQ(server.ExitCode(), 0);
}

TEST_F(PagehostProgramTest, AServerLockOutlivesTheControls) {
    ServerRun server;
    server.LockServer(true);
    server.CreateControl();
    server.ReleaseControls();
    std::this_thread::sleep_for(kIdle * 3);
    EXPECT_FALSE(server.Ended());
    server.LockServer(false);
    ASSERT_TRUE(server.WaitEnded(kPatience));
    EXPECT_GE(server.IdleTime(), kIdle) << Milliseconds(server.IdleTime()) << " ms";
}

}  // namespace
}  // namespace Pagehost
