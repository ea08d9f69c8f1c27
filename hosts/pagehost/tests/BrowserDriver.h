#pragma once
// Plays the browser for the control: it offers the page host's class object in this process,
// creates controls through it, gives each a window inside the page's window, registers page
// functions and runs the main thread's messages. The test's thread is the main thread.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/JsonText.h"
#include "framework/ModuleManager.h"
#include "hosts/pagehost/CExeModule.h"
#include "hosts/pagehost/CPlugin.h"
#include "hosts/pagehost/CPluginClassObject.h"
#include "hosts/pagehost/PagehostIds.h"
#include "hosts/pagehost/tests/RecordingListener.h"
#include "platform/FileDialogs.h"
#include "platform/RunFolder.h"
#include "platform/Sound.h"
#include "platform/ThreadMessages.h"
#include "platform/Windows.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/ComPtr.h"
#include "platform/com/IControlWindow.h"

namespace Pagehost::testing {

using platform::com::ComPtr;

// What the page host does before it ends: every component library is cleared (a library stops the
// threads it started, such as the web service's network pool) and then unloaded. Without it the
// libraries' statics went at exit while their threads still ran and logged through them.
class ComponentsEndWithTheProgram : public ::testing::Environment {
  public:
    void TearDown() override {
        ModuleManager& modules = ModuleManager::Instance();
        modules.ClearModules();
        modules.FreeModules();
    }
};
inline const bool kComponentsEndWithTheProgram =
    (::testing::AddGlobalTestEnvironment(new ComponentsEndWithTheProgram), true);

class BrowserDriver {
  public:
    // `hostFolder` is where the control looks for components and "plugin.data" (an empty folder of
    // the driver's own by default).
    explicit BrowserDriver(const std::string& hostFolder = std::string()) : classObject_(&module_) {
        platform::ThreadMessages::overrideMainThreadId(platform::ThreadMessages::currentThreadId());
        platform::ThreadMessages::ensureQueue();
        platform::FileDialogs::reset();
        platform::Sound::reset();
        ModuleManager::Instance().SetHostFolder(hostFolder.empty() ? folder_.string() : hostFolder);
        platform::com::ClassObjects::Register(CLSID_Plugin, &classObject_,
                                              platform::com::ClassUse::MultipleUse, &cookie_);
        platform::WindowClass page;
        page.name = "BrowserPage";
        page.procedure = platform::Windows::defaultProcedure;
        platform::Windows::registerClass(page);
        platform::WindowSpec spec;
        spec.className = "BrowserPage";
        spec.style = platform::WS_VISIBLE;
        spec.width = 800;
        spec.height = 600;
        pageWindow_ = platform::Windows::create(spec);
    }

    ~BrowserDriver() {
        Pump();
        platform::Windows::destroy(pageWindow_);
        Pump();
        platform::com::ClassObjects::Revoke(cookie_);
        platform::Windows::resetForTests();
        platform::ThreadMessages::clearMainThreadOverride();
        ModuleManager::Instance().SetHostFolder(std::string());
    }

    BrowserDriver(const BrowserDriver&) = delete;
    BrowserDriver& operator=(const BrowserDriver&) = delete;

    // A control made through the class object, as the browser makes one.
    ComPtr<IPlugin> CreateControl() {
        ComPtr<IPlugin> plugin;
        platform::com::ClassObjects::CreateInstance(CLSID_Plugin, nullptr, IID_IPlugin, plugin.Out());
        return plugin;
    }

    // The control's window inside the page: this is when the control loads its components.
    HWND Activate(IPlugin* plugin, const platform::Rect& rect = {10, 20, 330, 260}) {
        ComPtr<platform::com::IControlWindow> site;
        plugin->QueryInterface(platform::com::IID_IControlWindow, site.Out());
        HWND window = nullptr;
        if (site) {
            site->CreateControlWindow(pageWindow_, rect, &window);
        }
        return window;
    }

    void Deactivate(IPlugin* plugin) {
        ComPtr<platform::com::IControlWindow> site;
        plugin->QueryInterface(platform::com::IID_IControlWindow, site.Out());
        if (site) {
            site->DestroyControlWindow();
        }
    }

    ComPtr<RecordingListener> Listen(IPlugin* plugin, const std::u16string& eventName) {
        auto listener = ComPtr<RecordingListener>::Adopt(RecordingListener::Make());
        plugin->AddEventListener(eventName, listener.Get());
        return listener;
    }

    // Runs every message waiting on this thread.
    void Pump() {
        platform::Message message;
        while (platform::ThreadMessages::peek(message, platform::PeekMode::Remove)) {
            platform::ThreadMessages::dispatch(message);
        }
    }

    // Runs messages until `done` holds or the time is up.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            Pump();
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static CPlugin& Control(IPlugin* plugin) { return *static_cast<CPlugin*>(plugin); }

    static Json::Value Parse(const std::string& text) {
        Json::Value value;
        Foundation::ParseJson(text, value);
        return value;
    }

    HWND PageWindow() const { return pageWindow_; }
    const std::filesystem::path& Folder() const { return folder_; }
    CExeModule& Module() { return module_; }

  private:
    CExeModule module_;
    CPluginClassObject classObject_;
    std::uint32_t cookie_ = 0;
    HWND pageWindow_ = nullptr;
    const platform::RunFolder own_{"pagehost"};
    const std::filesystem::path& folder_ = own_.Path();
};

}  // namespace Pagehost::testing
