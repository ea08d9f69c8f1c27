#pragma once
// Downloads against the real device client and the device SDK stand-in: the device client's host
// (Devlink.so loaded, the simulated device logged in) with the media side added, the download
// registry, customer facts with rights and products, the file service over the test's folder, timers
// the test fires, page events kept, and a component thread that is the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "device/tests/DevlinkHost.h"
#include "framework/ITask.h"
#include "framework/JsonText.h"
#include "framework/tests/HostTestKit.h"
#include "framework/tests/ScopedPageFileFolders.h"
#include "interfaces/IDownloadMgrSet.h"
#include "interfaces/ITimerSet.h"
#include "media/players/PlayLibrary.h"
#include "media/recording/CDownloadMgr.h"
#include "media/recording/tests/TimersFake.h"
#include "sdkshelf/reelcast/ReelcastSim.h"
#include "sdkshelf/streamformat/FrameParser.h"

namespace DownloadTesting {

class DeviceDownloadHost : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        DevlinkHost::SetUp();
        folder_ = std::filesystem::path(tempDir_) / "downloads";
        // The test's folder is the folder a page may use.
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            tempDir_ + "/page-folders.json", std::vector<std::string>{tempDir_});
        context_.SendPageText.bind(this, &DeviceDownloadHost::OnPageText);
        registries_.Signals().RegisterSignal("RemoteDevicePreLogoutSignal", &preLogout_);
        registries_.Signals().RegisterSignal("RemoteDeviceReconnectSignal", &loggedIn_);
        auto timers = RegisterEmpty<Partsdeck::ITimerSet>("");
        timers->AddTimer.bind(&timers_, &TimersFake::AddTimer);
        timers->KillTimer.bind(&timers_, &TimersFake::KillTimer);
        RegisterEmpty<Partsdeck::IDownloadMgrSet>("");
        auto customer = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
        customer->GetProductType.bind(this, &DeviceDownloadHost::ProductType);
        customer->GetProductField.bind(this, &DeviceDownloadHost::ProductField);
        customer->HasDeviceAuthority.bind(this, &DeviceDownloadHost::HasRight);
        customer->GetStoragePath.bind(this, &DeviceDownloadHost::StoragePath);
        customer->HasStoragePath.bind(this, &DeviceDownloadHost::HasStoragePath);
        auto files = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
        files->GetRootPath.bind(&files_, &Foundation::HostFileService::GetRootPath);
        files->DeleteFile.bind(&files_, &Foundation::HostFileService::DeleteFile);
        files->GetFileSize.bind(&files_, &Foundation::HostFileService::GetFileSize);
        files->ReadAt.bind(&files_, &Foundation::HostFileService::ReadAt);
        registry_ = std::make_unique<Avcore::CDownloadMgr>(&context_);
        DevlinkTesting::Sim<decltype(&WIRELINK_Sim_Reset)>("WIRELINK_Sim_Reset")();
        reelReset_ = reinterpret_cast<ReelcastSim::ResetFn>(
            DevlinkTesting::Modules().ResolveFunction(Avcore::kPlayLibraryModule, "REEL_Sim_Reset"));
        ASSERT_NE(reelReset_, nullptr);
        reelReset_();
    }
    void TearDown() override {
        Pump();
        registry_.reset();
        reelReset_();
        DevlinkHost::TearDown();
        pageFolders_.reset();
    }

    // The sets filled and fetched, the page's protocol chosen, the simulated device logged in.
    void StartAndLogin() {
        StartUp("Protocol2");
        lastLogin_ = LoginFirstDevice();
        loggedIn_.Emit(static_cast<unsigned int>(lastLogin_));
    }

    void Pump() { tasks_.Pump(); }
    // Pumps the component thread until the condition holds (10 s at most).
    bool PumpUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            Pump();
            if (condition()) {
                return true;
            }
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::vector<Json::Value> Events(const std::string& name) { return texts_.EventParams(name); }

    // The frames of a file of the stream format.
    static std::vector<Streamformat::Frame> FramesOf(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        Streamformat::FrameParser parser;
        parser.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::vector<Streamformat::Frame> frames;
        Streamformat::Frame frame;
        while (parser.Next(frame)) {
            frames.push_back(frame);
        }
        return frames;
    }
    // Frames the play library decodes when a file port plays the file; -1 when it does not open.
    int PlayBackFrames(const std::filesystem::path& path) {
        int port = 0;
        Avcore::Reel::GetFreePort(&context_, &port);
        if (Avcore::Reel::OpenFile(&context_, port, path.string().c_str()) == 0) {
            Avcore::Reel::ReleasePort(&context_, port);
            return -1;
        }
        Avcore::Reel::Play(&context_, port, intptr_t{0});
        ReelcastSim::PortState state{};
        auto stateOf = reinterpret_cast<ReelcastSim::GetPortStateFn>(
            DevlinkTesting::Modules().ResolveFunction(Avcore::kPlayLibraryModule, "REEL_Sim_GetPortState"));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            stateOf(port, &state);
        } while (state.framesDecoded == 0 && std::chrono::steady_clock::now() < end);
        Avcore::Reel::ReleasePort(&context_, port);
        return static_cast<int>(state.framesDecoded);
    }

    std::filesystem::path folder_;
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
    TimersFake timers_;
    Foundation::CSignal1<unsigned int> preLogout_;  // raised by the test as a logout does
    Foundation::CSignal1<unsigned int> loggedIn_;   // raised at the login, as the login service does
    std::unique_ptr<Avcore::CDownloadMgr> registry_;
    std::string productType_;
    std::string productField_;
    std::set<std::string> rights_ = {"Backup"};
    std::map<std::string, std::string> storage_;

  private:
    const char* ProductType() { return productType_.c_str(); }
    const char* ProductField() { return productField_.c_str(); }
    bool HasRight(int, const char* right) { return rights_.count(right) != 0; }
    const char* StoragePath(const char* key) {
        auto found = storage_.find(key == nullptr ? "" : key);
        return found == storage_.end() ? "" : found->second.c_str();
    }
    bool HasStoragePath(const char* key) { return storage_.count(key == nullptr ? "" : key) != 0; }
    void OnPageText(const char* text) { texts_.Add(text); }

    ReelcastSim::ResetFn reelReset_ = nullptr;
    HostTesting::PageTexts texts_;
};

}  // namespace DownloadTesting
