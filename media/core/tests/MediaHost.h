/*
 * Loads Avcore.so once per test program and gives each test a fresh host around it. SetUp fills
 * the context, registers signals and interface sets, and then runs the library's init and load; a
 * test binds its fakes to the sets and calls StartUp when it is ready. Page calls go through the
 * dispatcher, and their replies come back as texts in texts_, where they are matched by id. Call
 * pumps the task queue while it waits, so work handed to the component's thread runs on the test's
 * own thread.
 */
#pragma once
// A small host for Avcore.so: the framework's registries, the host signals, the empty interface
// sets the component fills or reads, the host file service, small fakes of the neighbouring sets
// (device client, web service, players), and page calls dispatched as a page sends them.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/HostFileService.h"
#include "framework/JsonText.h"
#include "framework/ModuleManager.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "framework/tests/HostTestKit.h"
#include "framework/tests/ScopedPageFileFolders.h"
#include "interfaces/ICXImageSet.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceDetectorSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IErrorInfoMgrSet.h"
#include "interfaces/IEventConcurrencyMgrSet.h"
#include "interfaces/IHttpSvrSet.h"
#include "interfaces/IJpegDecSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IMessageForwardingSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteLogOnlineBackUpMgrSet.h"
#include "media/core/tests/FakeDeviceClient.h"
#include "platform/RunFolder.h"

namespace MediaTesting {

using HostTesting::OutDir;
using FoundationTesting::ScopedPageFileFolders;

// One module manager and one load of Avcore.so for the whole test program.
inline ModuleManager& Modules() {
    return HostTesting::ProgramModules();
}

// The library handle and its three entry points. A member stays null if the load or the symbol
// lookup failed, which SetUp checks.
struct AvcoreLibrary {
    void* handle = nullptr;
    InitModuleFn init = nullptr;
    LoadImplObjectsFn load = nullptr;
    ClearModuleFn clear = nullptr;
};

inline AvcoreLibrary& Avcore() {
    // The static is initialised on the first call and the library is never closed here, so the
    // library's own global state carries over from one test to the next. A failed load is not
    // tried again.
    static AvcoreLibrary library = [] {
        AvcoreLibrary lib;
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test.
        // RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
        lib.handle = dlopen((OutDir() + "/Avcore.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (lib.handle != nullptr) {
            lib.init = reinterpret_cast<InitModuleFn>(dlsym(lib.handle, "InitModule"));
            lib.load = reinterpret_cast<LoadImplObjectsFn>(dlsym(lib.handle, "LoadImplObjects"));
            lib.clear = reinterpret_cast<ClearModuleFn>(dlsym(lib.handle, "ClearModule"));
        }
        return lib;
    }();
    return library;
}

class MediaHost : public ::testing::Test {
  protected:
    // The sink is handed this object before texts_ is constructed. That works as long as no text
    // is sent until the constructor has finished.
    MediaHost() : registries_(Foundation::CPageCallDispatcher::TextSink(this, &MediaHost::OnPageText)) {}

    void SetUp() override {
        AvcoreLibrary& avcore = Avcore();
        // The ASSERTs end SetUp at the first failure, and GoogleTest then skips the test body, so
        // no test runs on a half-built host.
        ASSERT_NE(avcore.handle, nullptr) << dlerror();
        ASSERT_TRUE(avcore.init && avcore.load && avcore.clear);

        // Fills in the host's standard functions first; the bindings below then replace some of
        // them with the fixture's own, so this order must stay.
        registries_.FillContext(context_, &Modules());
        context_.SendPageText.bind(this, &MediaHost::OnPageText);
        context_.RunAndReleaseTask.bind(&tasks_, &HostTesting::TaskQueue::RunAndRelease);
        context_.RegisterSignal.bind(this, &MediaHost::RecordSignal);
        context_.RegisterInterface.bind(this, &MediaHost::RecordObject);
        // These belong to the host and go straight to the registry, so they do not appear in
        // registeredSignals_. They are registered before init and load, so that the component can
        // find them by name.
        for (auto& [name, signal] : {std::pair{"InterfaceInstantiationSignal", &interfaceInstantiation_},
                                     std::pair{"ImplComLoaded", &implComLoaded_},
                                     std::pair{"PluginInitializedSignal", &pluginInitialized_},
                                     std::pair{"remoteDeviceExitSignal", &remoteDeviceExit_},
                                     std::pair{"localFuncOPExitSignal", &localFuncExit_},
                                     std::pair{"ImplComPreRelease", &implComPreRelease_}}) {
            registries_.Signals().RegisterSignal(name, signal);
        }
        RegisterSets();
        BindFileService();
        // Needs the set that RegisterSets has just created.
        devices_.Bind(*remoteDevices_);
        // Both run anew for each test against this fixture's context, init before load, once
        // everything they may look up is registered.
        ASSERT_TRUE(avcore.init(&context_));
        ASSERT_TRUE(avcore.load(&context_, ""));
    }

    void TearDown() override {
        pageFolders_.reset();
        // Empties the registries while the whole fixture is still alive. Left to the destructors
        // this would come late: registries_ is declared early and so outlives the signals, tasks_
        // and devices_.
        registries_.ClearMethods();
        registries_.ClearInterfaces();
    }

    // The sets start out without bound functions, and the fixture keeps the pointers so that a
    // test can bind what it needs. A set left alone acts as a missing neighbour, as in the log
    // test without a provider.
    void RegisterSets() {
        customerInfo_ = RegisterEmpty<Partsdeck::ICustomerInfoSet>("");
        deviceManager_ = RegisterEmpty<Partsdeck::IDeviceManagerSet>("");
        errorInfo_ = RegisterEmpty<Partsdeck::IErrorInfoMgrSet>("");
        eventSharing_ = RegisterEmpty<Partsdeck::IEventConcurrencyMgrSet>("");
        httpSvr_ = RegisterEmpty<Partsdeck::IHttpSvrSet>("");
        cxImage_ = RegisterEmpty<Partsdeck::ICXImageSet>("");
        jpegDec_ = RegisterEmpty<Partsdeck::IJpegDecSet>("");
        forwarding_ = RegisterEmpty<Partsdeck::IMessageForwardingSet>("");
        remoteDevices_ = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>("");
        detector_ = RegisterEmpty<Partsdeck::IDeviceDetectorSet>("");
        // The one set registered under an object name; the others use an empty one.
        logBackup_ = RegisterEmpty<Partsdeck::IRemoteLogOnlineBackUpMgrSet>("Protocol2");
        files_ = RegisterEmpty<Partsdeck::ILocalFileSystemSet>("");
        nodes_ = RegisterEmpty<Partsdeck::IMultiNodeDisplayMgrSet>("");
        players_ = RegisterEmpty<Partsdeck::IPlayerMgrSet>("");
    }

    void BindFileService() {
        // File work goes to the real host service, so tests can check results on disk. Folder
        // creation and opening use the variants that take a root.
        files_->CreateDirectoryPath.bind(&fileService_,
                                         &Foundation::HostFileService::CreateDirectoryPathWithRoot);
        files_->OpenFile.bind(&fileService_, &Foundation::HostFileService::OpenFileWithRoot);
        files_->CloseFile.bind(&fileService_, &Foundation::HostFileService::CloseFile);
        files_->DeleteFile.bind(&fileService_, &Foundation::HostFileService::DeleteFile);
        files_->WriteFile.bind(&fileService_, &Foundation::HostFileService::WriteFile);
        files_->ReadAt.bind(&fileService_, &Foundation::HostFileService::ReadAt);
        files_->GetFileSize.bind(&fileService_, &Foundation::HostFileService::GetFileSize);
    }

    // The host's start-up after the page created its window.
    void StartUp() {
        // Kept apart from SetUp so that fakes can be bound first. The interfaces are announced
        // before the component is told that loading is complete; the other host signals are not
        // emitted here.
        interfaceInstantiation_.Emit();
        implComLoaded_.Emit();
    }

    template <class Set>
    Foundation::CSharedPtr<Set> RegisterEmpty(const char* objectName) {
        return HostTesting::RegisterEmptySet<Set>(registries_, objectName);
    }

    // A page call as the page sends it; the parsed reply ({"id", "result"} or the error reply), also
    // one that comes later from the page's worker (the component thread is pumped meanwhile).
    Json::Value Call(const std::string& method, const Json::Value& params) {
        // Drops all earlier texts, including answers to calls that were dispatched separately and
        // not yet read.
        texts_.Clear();
        HostTesting::DispatchCall(registries_, ++nextId_, method, params);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // A reply that came during the dispatch ends the loop before its first round. Otherwise
        // tasks are pumped about every millisecond for up to ten seconds, after which the caller
        // gets a null value.
        while (texts_.Reply(nextId_).isNull() && std::chrono::steady_clock::now() < until) {
            tasks_.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return texts_.Reply(nextId_);
    }
    Json::Value Result(const std::string& method, const Json::Value& params) {
        // A reply without "result", or none in time, gives null, which JsonCpp converts to 0,
        // false or an empty string. A test that must tell these apart should use Call.
        return Call(method, params)["result"];
    }

    // The test's folder becomes one a page may use, as the settings can make a folder.
    void PermitTempDir() {
        // Stays in force until TearDown resets it. The settings file is placed in the same folder
        // that it permits.
        pageFolders_ = std::make_unique<ScopedPageFileFolders>(tempDir_ + "/settings.json",
                                                               std::vector<std::string>{tempDir_});
    }

    // The component's registrations of its objects, by type name, in the order it made them.
    bool RecordObject(const char* objectName, const char* typeName, Foundation::Any* object) {
        // A null name is stored as an empty text, since a std::string must not be built from null.
        // The entry is made before the registry decides, so a refused registration is listed too.
        registeredObjects_.push_back(typeName == nullptr ? "" : typeName);
        return registries_.Interfaces().RegisterInterface(objectName, typeName, object);
    }

    // The component's signal registrations, in the order its objects made them.
    bool RecordSignal(const char* name, Foundation::ISignal* signal) {
        // Holds what came through the context's RegisterSignal, whether or not the registry
        // accepted it.
        registeredSignals_.push_back(name == nullptr ? "" : name);
        return registries_.Signals().RegisterSignal(name, signal);
    }

    std::vector<std::string> PageTexts() { return texts_.Strings(); }
    // Both routes to the page end here: the dispatcher's sink and the context's SendPageText.
    void OnPageText(const char* text) { texts_.Add(text); }

    // Must stay ahead of tempDir_, which is initialised from it, because members are built in the
    // order of their declaration.
    const platform::RunFolder own_{"avcore-test"};
    const std::string tempDir_ = own_.Path().string();
    Foundation::CHostRegistries registries_;
    Foundation::HostFileService fileService_;
    HostTesting::TaskQueue tasks_;
    ComponentContext context_{};
    Foundation::CSignal0<> interfaceInstantiation_;
    Foundation::CSignal0<> implComLoaded_;
    Foundation::CSignal0<> pluginInitialized_;
    Foundation::CSignal0<> remoteDeviceExit_;
    Foundation::CSignal0<> localFuncExit_;
    Foundation::CSignal0<> implComPreRelease_;
    // Holds the scripted replies and the recorded requests; SetUp binds it to remoteDevices_.
    FakeDeviceClient devices_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::IErrorInfoMgrSet> errorInfo_;
    Foundation::CSharedPtr<Partsdeck::IEventConcurrencyMgrSet> eventSharing_;
    Foundation::CSharedPtr<Partsdeck::IHttpSvrSet> httpSvr_;
    Foundation::CSharedPtr<Partsdeck::ICXImageSet> cxImage_;
    Foundation::CSharedPtr<Partsdeck::IJpegDecSet> jpegDec_;
    Foundation::CSharedPtr<Partsdeck::IMessageForwardingSet> forwarding_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevices_;
    Foundation::CSharedPtr<Partsdeck::IDeviceDetectorSet> detector_;
    Foundation::CSharedPtr<Partsdeck::IRemoteLogOnlineBackUpMgrSet> logBackup_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> nodes_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    HostTesting::PageTexts texts_;
    // Raised before use, so the first call of a test has id 1. GoogleTest builds a new fixture for
    // each test, so the count starts over.
    int nextId_ = 0;
    std::vector<std::string> registeredSignals_;
    std::vector<std::string> registeredObjects_;
    // Empty unless the test called PermitTempDir.
    std::unique_ptr<ScopedPageFileFolders> pageFolders_;
};

}  // namespace MediaTesting
