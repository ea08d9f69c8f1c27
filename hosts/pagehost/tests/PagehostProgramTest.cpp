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
        OnServer([this] {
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
            ASSERT_EQ(com::ClassObjects::CreateInstance(CLSID_Plugin, nullptr, com::IID_IControlWindow,
                                                        control.Out()),
                      com::S_OK);
            HWND window = nullptr;
            ASSERT_EQ(control->CreateControlWindow(pageWindow, {0, 0, 100, 100}, &window), com::S_OK);
            controls_.push_back(control);
            pages_.push_back(pageWindow);
        });
    }
    void ReleaseControls() {
        OnServer([this] {
            for (HWND page : pages_) {
                platform::Windows::destroy(page);
            }
            pages_.clear();
            controls_.clear();
        });
        releasedAt_ = Clock::now();
    }

    // A client's lock on the class object, as IClassFactory::LockServer takes it.
    void LockServer(bool lock) {
        OnServer([lock] {
            com::ComPtr<com::IClassFactory> factory;
            ASSERT_EQ(com::ClassObjects::GetClassObject(CLSID_Plugin, com::IID_IClassFactory, factory.Out()),
                      com::S_OK);
            factory->LockServer(lock);
        });
        releasedAt_ = Clock::now();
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
    std::chrono::milliseconds IdleTime() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(endedAt_ - releasedAt_);
    }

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
    ASSERT_TRUE(server.WaitEnded(kIdle * 30));
    EXPECT_GE(server.IdleTime(), kIdle);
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
    server.ReleaseControls();
    std::this_thread::sleep_for(kIdle / 3);
    server.CreateControl();
    std::this_thread::sleep_for(kIdle * 3);
    EXPECT_FALSE(server.Ended());
    server.ReleaseControls();
    EXPECT_TRUE(server.WaitEnded(kIdle * 30));
}

TEST_F(PagehostProgramTest, AServerLockOutlivesTheControls) {
    ServerRun server;
    server.LockServer(true);
    server.CreateControl();
    server.ReleaseControls();
    std::this_thread::sleep_for(kIdle * 3);
    EXPECT_FALSE(server.Ended());
    server.LockServer(false);
    ASSERT_TRUE(server.WaitEnded(kIdle * 30));
    EXPECT_GE(server.IdleTime(), kIdle);
}

}  // namespace
}  // namespace Pagehost
