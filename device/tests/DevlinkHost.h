#pragma once
// A small host for Devlink: the framework's registries, the host signals, the empty interface sets
// the device client fills or reads, a customer-facts fake whose protocol name the test sets, the
// file service, and Devlink.so loaded and driven through its four exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"
#include "framework/HostFileService.h"
#include "framework/ModuleManager.h"
#include "framework/SharedPtr.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/DeviceStartLater.h"
#include "platform/ComponentThread.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceDetectorSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IIntercomConnectionMgrSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IPTZControlSet.h"
#include "interfaces/IRealtimeStreamMgrSet.h"
#include "interfaces/IRemoteComSerialMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteFileDownloadMgrSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "interfaces/IRemoteFileStreamMgrSet.h"
#include "interfaces/IRemoteInfoQueryingSet.h"
#include "platform/RunFolder.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace DevlinkTesting {

// Device 10.1.0.5 records 36 short files on 2026-12-01 and one on 2026-12-31 (channel 0), and a
// long one on 2026-12-02 (channel 1); it holds a 70000-byte file and one preset.
inline std::string DevicesText() {
    std::string records;
    char line[160];
    for (int i = 0; i < 36; ++i) {
        std::snprintf(
            line, sizeof(line),
            R"({"channel": 0, "start": "2026-12-01 08:%02d:%02d", "end": "2026-12-01 08:%02d:%02d"},)", i / 6,
            i % 6 * 10, i / 6, i % 6 * 10 + 2);
        records += line;
    }
    records += R"({"channel": 0, "start": "2026-12-31 10:00:00", "end": "2026-12-31 10:00:02", "type": 2},)";
    records +=
        R"({"channel": 1, "start": "2026-12-02 00:00:00", "end": "2026-12-02 00:01:40", "sizeKiB": 1000,)"
        R"( "file": "/mnt/sd/1/long.dav"})";
    std::string big(70000, 'x');
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>('a' + i % 26);
    }
    return R"({
  "devices": [
    {
      "address": "10.1.0.5", "port": 37777, "channels": 2,
      "users": [{"name": "admin", "password": "secret1", "rights": ["Monitor_01", "Replay_01"]}],
      "rights": ["Monitor_01", "Monitor_02", {"name": "Open", "id": -1}, "Replay_01"],
      "streams": {"main": {"width": 64, "height": 48, "frameRate": 50}},
      "config": {"General": {"MachineName": "Gate"}},
      "presets": [[{"Index": 1, "Name": "Door"}], []],
      "records": [)" +
           records + R"(],
      "files": {"/cfg/big.txt": ")" +
           big + R"(", "/cfg/small.txt": "hello"}
    },
    {"address": "10.1.0.6", "port": 37777, "user": "admin", "password": "other", "rights": ["Monitor_01"],
     "registration": "REG-6", "uploadRefusal": 2, "files": {"/b.txt": "bee"}}
  ]
})";
}

using HostTesting::OutDir;

// The caller of a later slot: keeps what it is answered; Leave lowers its flag, as a caller that went.
struct LaterCatcher {
    LaterCatcher() {
        answer.alive = std::make_shared<std::atomic<bool>>(true);
        answer.done.bind(this, &LaterCatcher::OnDone);
    }
    void OnDone(int result, const char* text) {
        results.push_back(result);
        texts.push_back(text == nullptr ? "" : text);
    }
    void Leave() { answer.alive->store(false); }

    Partsdeck::LaterAnswer answer;
    std::vector<int> results;
    std::vector<std::string> texts;
};

// One module manager for the whole test program, so that the SDK library stays loaded.
inline ModuleManager& Modules() {
    return HostTesting::ProgramModules();
}

template <class Fn>
Fn Sim(const char* name) {
    return reinterpret_cast<Fn>(Modules().ResolveFunction("Sdkshelf/Wirelink", name));
}

class DevlinkHost : public ::testing::Test {
  protected:
    void SetUp() override {
        library_ = dlopen((OutDir() + "/Devlink.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        init_ = reinterpret_cast<InitModuleFn>(dlsym(library_, "InitModule"));
        load_ = reinterpret_cast<LoadImplObjectsFn>(dlsym(library_, "LoadImplObjects"));
        clear_ = reinterpret_cast<ClearModuleFn>(dlsym(library_, "ClearModule"));
        auto setLogFolder =
            reinterpret_cast<void (*)(const char*)>(dlsym(library_, "Devlink_SetPluginLogFolder"));
        ASSERT_TRUE(init_ && load_ && clear_ && setLogFolder);
        setLogFolder((tempDir_ + "/logs").c_str());

        auto setDevices = Sim<decltype(&WIRELINK_Sim_SetDevicesText)>("WIRELINK_Sim_SetDevicesText");
        ASSERT_NE(setDevices, nullptr);
        ASSERT_EQ(setDevices(DevicesText().c_str()), 1);

        registries_.FillContext(context_, &Modules());
        context_.RunAndReleaseTask.bind(&tasks_, &HostTesting::TaskQueue::RunAndRelease);
        for (auto& [name, signal] : {std::pair{"InterfaceInstantiationSignal", &interfaceInstantiation_},
                                     std::pair{"ImplComLoaded", &implComLoaded_},
                                     std::pair{"PluginInitializedSignal", &pluginInitialized_},
                                     std::pair{"ImplComPreRelease", &implComPreRelease_}}) {
            registries_.Signals().RegisterSignal(name, signal);
        }
        registries_.Signals().RegisterSignal("ManualSwitchProtocolSignal", &manualSwitch_);

        deviceSet_ = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>("");
        streamSet_ = RegisterEmpty<Partsdeck::IRealtimeStreamMgrSet>("Protocol2");
        detectorSet_ = RegisterEmpty<Partsdeck::IDeviceDetectorSet>("");
        querySet_ = RegisterEmpty<Partsdeck::IRemoteInfoQueryingSet>("Protocol2");
        fileSet_ = RegisterEmpty<Partsdeck::IRemoteFileManagerSet>("");
        playbackSet_ = RegisterEmpty<Partsdeck::IRemoteFileStreamMgrSet>("Protocol2");
        downloadSet_ = RegisterEmpty<Partsdeck::IRemoteFileDownloadMgrSet>("Protocol2");
        ptzSet_ = RegisterEmpty<Partsdeck::IPTZControlSet>("");
        intercomSet_ = RegisterEmpty<Partsdeck::IIntercomConnectionMgrSet>("Protocol2");
        serialSet_ = RegisterEmpty<Partsdeck::IRemoteComSerialMgrSet>("Protocol2");
        auto logins = RegisterEmpty<Partsdeck::IDeviceManagerSet>("");
        logins->GetLastLoginResult.bind(this, &DevlinkHost::LastLogin);
        auto customer = RegisterEmpty<Partsdeck::ICustomerInfoSet>("");
        customer->GetNetProtocolType.bind(this, &DevlinkHost::Protocol);
        auto files = RegisterEmpty<Partsdeck::ILocalFileSystemSet>("");
        files->CreateDirectoryPath.bind(&files_, &Foundation::HostFileService::CreateDirectoryPathWithRoot);
        files->OpenFile.bind(&files_, &Foundation::HostFileService::OpenFileWithRoot);
        files->CloseFile.bind(&files_, &Foundation::HostFileService::CloseFile);
        files->WriteFile.bind(&files_, &Foundation::HostFileService::WriteFile);

        ASSERT_TRUE(init_(&context_));
        ASSERT_TRUE(load_(&context_, ""));
    }

    void TearDown() override {
        // A call a worker still finishes (a thread of the test's own waited only for its result)
        // comes back before the client goes.
        SettleDeviceCalls();
        // A drop or restore at a test's end reports on the SDK's event thread later on: let those
        // reports reach the queue, so that the release below frees them too.
        Sim<decltype(&WIRELINK_Sim_WaitEventsIdle)>("WIRELINK_Sim_WaitEventsIdle")(5000);
        tasks_.ReleaseUnrun();
        clear_(&context_);
        // The logouts the release posts to the workers end before the device library is reset.
        SettleDeviceCalls();
        registries_.ClearInterfaces();
        // A logout the client's release left to a worker ends before the library is reset (and
        // before the test's process ends under it).
        platform::WorkersInFlight::WaitIdle(5000);
        Sim<decltype(&WIRELINK_Sim_Reset)>("WIRELINK_Sim_Reset")();
    }

    // Runs what the workers hand to the component thread until done() holds; false after 5 s.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            tasks_.Pump();
        }
        return true;
    }
    // Lets every call queued on the device's worker run and its completion come back.
    void DrainWorker(int deviceID) {
        bool drained = false;
        auto alive = std::make_shared<std::atomic<bool>>(true);
        Partsdeck::PostDeviceCall(
            deviceSet_, deviceID, alive, [](Partsdeck::IDeviceLine&) {}, [&drained] { drained = true; });
        EXPECT_TRUE(PumpUntil([&] { return drained; }));
    }

    // The page's set-up as the host reports it: sets filled, sets fetched, then the page's protocol.
    void StartUp(const char* protocol) {
        interfaceInstantiation_.Emit();
        implComLoaded_.Emit();
        protocol_ = protocol;
        pluginInitialized_.Emit();
    }

    template <class Set>
    Foundation::CSharedPtr<Set> RegisterEmpty(const char* objectName) {
        return HostTesting::RegisterEmptySet<Set>(registries_, objectName);
    }

    template <class Set>
    static bool AllEmpty(const Set& set) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&set);
        for (size_t i = 0; i < sizeof(Set); ++i) {
            if (bytes[i] != 0) {
                return false;
            }
        }
        return true;
    }

    static std::string CallLog() {
        auto log = Sim<decltype(&WIRELINK_Sim_CallLog)>("WIRELINK_Sim_CallLog");
        const int32_t length = log(nullptr, 0);
        std::string text(static_cast<size_t>(length) + 1, '\0');
        log(text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        return text;
    }

    // Adds and logs in the first simulated device; answers its device ID.
    int LoginFirstDevice() {
        const int id = deviceSet_->AddDevice("10.1.0.5", 37777, 37777, "admin", "secret1");
        EXPECT_GT(id, 0);
        EXPECT_EQ(deviceSet_->LoginDevice(id, "secret1", 0, 10), 0);
        return id;
    }

    // Every network call of the simulated device at ip:port (or of a listen server there) waits ms
    // before it answers (0 ends it); true when it names one simulated device.
    static bool SlowDevice(int ms, const char* ip = "10.1.0.5", int port = 37777) {
        return Sim<decltype(&WIRELINK_Sim_SetSlow)>("WIRELINK_Sim_SetSlow")(ip, port, ms) == 1;
    }
    // The stand-in's lines for network calls made on this thread, marked as the component thread,
    // while run ran: "" when none was.
    static std::string CallsOnComponentThread(const std::function<void()>& run) {
        platform::MarkComponentThread();
        ::testing::internal::CaptureStderr();
        run();
        const std::string said = ::testing::internal::GetCapturedStderr();
        std::string lines;
        for (size_t at = said.find("Wirelink: "); at != std::string::npos;
             at = said.find("Wirelink: ", at + 1)) {
            const std::string line = said.substr(at, said.find('\n', at) - at);
            if (line.find("on the component thread") != std::string::npos) {
                lines += line + "\n";
            }
        }
        return lines;
    }

    const char* Protocol() { return protocol_.c_str(); }
    int LastLogin() { return lastLogin_; }

    // Runs what the component thread would until every device call posted to a worker has come back
    // and its completion ran (10 s at most); false when some never did.
    bool SettleDeviceCalls() {
        auto pending = reinterpret_cast<int (*)()>(dlsym(library_, "Devlink_DeviceCallsPending"));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const bool idle = pending == nullptr || pending() == 0;
            tasks_.Pump();
            if (idle && tasks_.Pending() == 0) {
                return true;
            }
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void* library_ = nullptr;
    InitModuleFn init_ = nullptr;
    LoadImplObjectsFn load_ = nullptr;
    ClearModuleFn clear_ = nullptr;
    const platform::RunFolder own_{"devlink-test"};
    const std::string tempDir_ = own_.Path().string();
    std::string protocol_ = "Protocol3";
    int lastLogin_ = 0;  // the media component's latest login, as its device manager reports it

    Foundation::CHostRegistries registries_;
    Foundation::HostFileService files_;
    // The component thread: what the device client hands over from SDK threads waits for Pump.
    HostTesting::TaskQueue tasks_;
    ComponentContext context_{};
    Foundation::CSignal0<> interfaceInstantiation_;
    Foundation::CSignal0<> implComLoaded_;
    Foundation::CSignal0<> pluginInitialized_;
    Foundation::CSignal0<> implComPreRelease_;
    Foundation::CSignal1<const char*> manualSwitch_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> deviceSet_;
    Foundation::CSharedPtr<Partsdeck::IRealtimeStreamMgrSet> streamSet_;
    Foundation::CSharedPtr<Partsdeck::IDeviceDetectorSet> detectorSet_;
    Foundation::CSharedPtr<Partsdeck::IRemoteInfoQueryingSet> querySet_;
    Foundation::CSharedPtr<Partsdeck::IRemoteFileManagerSet> fileSet_;
    Foundation::CSharedPtr<Partsdeck::IRemoteFileStreamMgrSet> playbackSet_;
    Foundation::CSharedPtr<Partsdeck::IRemoteFileDownloadMgrSet> downloadSet_;
    Foundation::CSharedPtr<Partsdeck::IPTZControlSet> ptzSet_;
    Foundation::CSharedPtr<Partsdeck::IIntercomConnectionMgrSet> intercomSet_;
    Foundation::CSharedPtr<Partsdeck::IRemoteComSerialMgrSet> serialSet_;
};

}  // namespace DevlinkTesting
