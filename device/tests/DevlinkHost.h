#pragma once
// A small host for Devlink: the framework's registries, the host signals, the empty interface sets
// the device client fills or reads, a customer-facts fake whose protocol name the test sets, the
// file service, and Devlink.so loaded and driven through its four exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"
#include "framework/HostFileService.h"
#include "framework/ModuleManager.h"
#include "framework/SharedPtr.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceDetectorSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IRealtimeStreamMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace DevlinkTesting {

inline const char* kDevices = R"({
  "devices": [
    {
      "address": "10.1.0.5", "port": 37777, "channels": 2,
      "users": [{"name": "admin", "password": "secret1", "rights": ["Monitor_01", "Replay_01"]}],
      "rights": ["Monitor_01", "Monitor_02", {"name": "Open", "id": -1}, "Replay_01"],
      "streams": {"main": {"width": 64, "height": 48, "frameRate": 50}},
      "config": {"General": {"MachineName": "Gate"}}
    },
    {"address": "10.1.0.6", "port": 37777, "user": "admin", "password": "other", "rights": ["Monitor_01"],
     "registration": "REG-6"}
  ]
})";

inline std::string OutDir() {
    const char* dir = std::getenv("PP_OUT_DIR");
    return dir == nullptr ? "." : dir;
}

// One module manager for the whole test program, so that the SDK library stays loaded.
inline ModuleManager& Modules() {
    static ModuleManager* modules = [] {
        auto* manager = new ModuleManager();
        manager->SetHostFolder(OutDir());
        return manager;
    }();
    return *modules;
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
        char pattern[] = "/tmp/devlink-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tempDir_ = pattern;
        setLogFolder((tempDir_ + "/logs").c_str());

        auto setDevices = Sim<decltype(&WIRELINK_Sim_SetDevicesText)>("WIRELINK_Sim_SetDevicesText");
        ASSERT_NE(setDevices, nullptr);
        ASSERT_EQ(setDevices(kDevices), 1);

        registries_.FillContext(context_, &Modules());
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
        clear_(&context_);
        registries_.ClearInterfaces();
        Sim<decltype(&WIRELINK_Sim_Reset)>("WIRELINK_Sim_Reset")();
        std::system(("rm -rf " + tempDir_).c_str());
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
        auto set = Foundation::MakeZeroFilledShared<Set>();
        Foundation::Any holder(set);
        registries_.Interfaces().RegisterInterface(objectName, Foundation::TypeNameKey<Set>(), &holder);
        return set;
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

    const char* Protocol() { return protocol_.c_str(); }

    void* library_ = nullptr;
    InitModuleFn init_ = nullptr;
    LoadImplObjectsFn load_ = nullptr;
    ClearModuleFn clear_ = nullptr;
    std::string tempDir_;
    std::string protocol_ = "Protocol3";

    Foundation::CHostRegistries registries_;
    Foundation::HostFileService files_;
    ComponentContext context_{};
    Foundation::CSignal0<> interfaceInstantiation_;
    Foundation::CSignal0<> implComLoaded_;
    Foundation::CSignal0<> pluginInitialized_;
    Foundation::CSignal0<> implComPreRelease_;
    Foundation::CSignal1<const char*> manualSwitch_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> deviceSet_;
    Foundation::CSharedPtr<Partsdeck::IRealtimeStreamMgrSet> streamSet_;
    Foundation::CSharedPtr<Partsdeck::IDeviceDetectorSet> detectorSet_;
};

}  // namespace DevlinkTesting
