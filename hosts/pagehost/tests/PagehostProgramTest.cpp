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
        OnServer([this] { CreateControlHere(); });
    }
    void CreateControlHere() {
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
        ASSERT_EQ(
            com::ClassObjects::CreateInstance(CLSID_Plugin, nullptr, com::IID_IControlWindow, control.Out()),
            com::S_OK);
        HWND window = nullptr;
        ASSERT_EQ(control->CreateControlWindow(pageWindow, {0, 0, 100, 100}, &window), com::S_OK);
        controls_.push_back(control);
        pages_.push_back(pageWindow);
    }
    void ReleaseControls() {
        OnServer([this] {
            // Taken before the last unlock, on the thread that unlocks: the idle time starts after it.
            releasedAt_ = Clock::now();
            for (HWND page : pages_) {
                platform::Windows::destroy(page);
            }
            pages_.clear();
            controls_.clear();
        });
    }
    // The last control goes and a new one comes in one turn of the server thread: the new one is
    // made well within the idle time however busy the machine is.
    void ReplaceControls() {
        OnServer([this] {
            releasedAt_ = Clock::now();
            for (HWND page : pages_) {
                platform::Windows::destroy(page);
            }
            pages_.clear();
            controls_.clear();
            CreateControlHere();
        });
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
        folder_ = std::filesystem::temp_directory_path() / ("pagehost-program-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(PAGEHOST_TEST_COMPONENT, folder_ / "PagehostTestComponent.so");
        journal_ = (folder_ / "journal.txt").string();
        ::setenv("PAGEHOST_TEST_JOURNAL", journal_.c_str(), 1);
        ModuleManager::Instance().SetHostFolder(folder_.string());
    }
    void TearDown() override {
        ::unsetenv("PAGEHOST_TEST_JOURNAL");
        ModuleManager::Instance().SetHostFolder(std::string());
        std::filesystem::remove_all(folder_);
    }
    std::vector<std::string> Journal() const {
        std::vector<std::string> lines;
        std::ifstream in(journal_);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    std::filesystem::path folder_;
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

TEST_F(PagehostProgramTest, AControlMadeWithinTheIdleTimeKeepsTheServer) {
    ServerRun server;
    server.CreateControl();
    server.ReplaceControls();
    // Past the time-out the release started: the new control keeps the server.
    std::this_thread::sleep_for(kIdle * 3);
    EXPECT_FALSE(server.Ended());
    server.ReleaseControls();
    EXPECT_TRUE(server.WaitEnded(kPatience));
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
