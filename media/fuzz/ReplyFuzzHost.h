#pragma once
// The host of the reply fuzz targets: the framework's registries and host signals, a context on
// them, the scripted device behind the device-client set, the login it answers for and a window of
// 640 x 480 on one player. Each target makes its objects on this host, emits the loaded signal and
// then runs one input through them.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/CHostRegistries.h"
#include "framework/CHostSignals.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/fuzz/ScriptedDevice.h"
#include "platform/RunFolder.h"

namespace MediaFuzzing {

inline constexpr int kLogin = 77;
inline constexpr int kWindow = 2;
inline constexpr int kPlayer = 9;

// Stops the run where a consumer broke what it promises.
inline void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// What the host's neighbours answer: one login, one window on one player.
struct HostFacts {
    int Login() { return kLogin; }
    int SelectedWindow() { return kWindow; }
    int WindowId(int, int) { return kWindow; }
    wpRect Root() { return wpRect{0, 0, 640, 480}; }
    wpRect Rect(int) { return Root(); }
    int ActivePlayer(int) { return kPlayer; }
    int PlayPort(int) { return -1; }
    bool ConnectDraw(int, Partsdeck::IPlayerMgrSet::DrawHandler, Foundation::ISignal::IDestructor*) {
        return true;
    }
    bool DisconnectDraw(int, Partsdeck::IPlayerMgrSet::DrawHandler) { return true; }
    bool WindowEvents(int, Foundation::IWinEventHandler*) { return true; }
};

class ReplyFuzzHost {
  public:
    // `name` names the host's folder, one of the run's own (platform::RunFolder), one per target.
    explicit ReplyFuzzHost(const char* name)
        : registries_(Foundation::CPageCallDispatcher::TextSink(this, &ReplyFuzzHost::OnPageText)) {
        registries_.FillContext(context_, nullptr);
        context_.SendPageText.bind(this, &ReplyFuzzHost::OnPageText);
        signals_.RegisterIn(registries_.Signals());
        auto devices = HostTesting::RegisterEmptySet<Partsdeck::IRemoteDeviceMgrSet>(registries_);
        device_.Bind(*devices);
        auto logins = HostTesting::RegisterEmptySet<Partsdeck::IDeviceManagerSet>(registries_);
        logins->GetLastLoginResult.bind(&facts_, &HostFacts::Login);
        display_ = HostTesting::RegisterEmptySet<Partsdeck::IMultiNodeDisplayMgrSet>(registries_);
        display_->GetSelectedWindowId.bind(&facts_, &HostFacts::SelectedWindow);
        display_->GetWindowId.bind(&facts_, &HostFacts::WindowId);
        display_->GetWindowDisplayRect.bind(&facts_, &HostFacts::Rect);
        display_->GetWindowClientRect.bind(&facts_, &HostFacts::Rect);
        display_->GetRootRect.bind(&facts_, &HostFacts::Root);
        display_->RegisterWinEventHandler.bind(&facts_, &HostFacts::WindowEvents);
        display_->UnregisterWinEventHandler.bind(&facts_, &HostFacts::WindowEvents);
        players_ = HostTesting::RegisterEmptySet<Partsdeck::IPlayerMgrSet>(registries_);
        players_->GetActivePlayer.bind(&facts_, &HostFacts::ActivePlayer);
        players_->GetPlayPort.bind(&facts_, &HostFacts::PlayPort);
        players_->ConnectDraw.bind(&facts_, &HostFacts::ConnectDraw);
        players_->DisconnectDraw.bind(&facts_, &HostFacts::DisconnectDraw);
        folder_ = platform::RunFolder::OfTheProcess(name).string();
    }

    // An object of the host's own, shared under its type as a component shares it.
    template <class T>
    Foundation::CSharedPtr<T> Share(T* object) {
        Foundation::CSharedPtr<T> shared(object);
        Foundation::Any holder(shared);
        registries_.Interfaces().RegisterInterface("", Foundation::TypeNameKey<T>(), &holder);
        return shared;
    }
    template <class Set>
    Foundation::CSharedPtr<Set> RegisterEmpty() {
        return HostTesting::RegisterEmptySet<Set>(registries_);
    }

    void Loaded() {
        signals_.interfaceInstantiation.Emit();
        signals_.implComLoaded.Emit();
    }

    const ComponentContext* Context() const { return &context_; }
    Foundation::CHostRegistries& Registries() { return registries_; }
    ScriptedDevice& Device() { return device_; }
    const std::string& Folder() const { return folder_; }
    // How many texts went to the page (events and replies), from any thread.
    int PageTexts() const { return pageTexts_.load(); }

  private:
    void OnPageText(const char*) { ++pageTexts_; }

    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    Foundation::CHostSignals signals_;
    HostFacts facts_;
    ScriptedDevice device_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    std::string folder_;
    std::atomic<int> pageTexts_{0};
};

// Hands one fuzz input to `Readers::Run`. One set of readers serves the whole run, as a component
// keeps its objects; it is never freed, since the run ends with the process.
template <typename Readers>
int FeedReaders(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static Readers* readers = new Readers;
    readers->Run(data, size);
    return 0;
}

}  // namespace MediaFuzzing
