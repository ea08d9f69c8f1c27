#pragma once
// CPlugin: the bus plugin, one per page connection of the WebSocket path. It owns what a host owns
// for its components (signals, registries, dispatcher, the context it lends them, its host page
// methods, the video window over the browser page) and moves every piece of component work to the
// component thread, the launcher's main thread.
#include <json/json.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bus/CPageCallRounds.h"
#include "bus/IPlugin.h"
#include "bus/PageTextSender.h"
#include "bus/PluginCallbacks.h"
#include "framework/CHostRegistries.h"
#include "framework/CHostSignals.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/HostDialogEvents.h"
#include "framework/HostFileService.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "interfaces/IAuthenticationCtrlSet.h"
#include "platform/Types.h"

struct WinEventArgs;

namespace Partsdeck {
struct ILocalFileSystemSet;
}

class CPlugin final : public IPlugin {
  public:
    // Thread message that carries a task to the component thread (second parameter).
    static constexpr std::uint32_t kRunTaskMessage = 1125;
    // Messages the browser hook sends to the video window.
    static constexpr std::uint32_t kBrowserMovedMessage = 1131;
    static constexpr std::uint32_t kRenderParentChangedMessage = 1132;

    explicit CPlugin(const PluginCallbacks& callbacks);
    CPlugin(const CPlugin&) = delete;
    CPlugin& operator=(const CPlugin&) = delete;
    ~CPlugin() override;

    int PostMessage(int isBinary, const char* text, int* length) override;
    void SetCallBudget(std::shared_ptr<PageCallBudget> budget) override;

    // Context slots the plugin serves itself (8, 10, 11).
    int RunTask(Foundation::ITask* task);
    bool RunAndReleaseTask(Foundation::ITask* task);
    void SendPageText(const char* text);

    // One page request, on the component thread.
    bool DispatchRequest(const std::string& request);
    // A call from the page's queue: its text, or the text its reader parsed ahead.
    bool DispatchCall(PageCall& call);

    bool Initialize(HWND videoWindow);
    bool Uninitialize();
    // Emits "TimerStopSignal" on the calling thread, has the component thread tear the plugin down
    // and returns once the plugin is deleted.
    void DestroyOnMainThread();

    // Host page methods.
    bool NoticeInitializedSignal();
    bool OpenAudioFile(const Foundation::ReadPath& fileName);
    bool ResizeVideo(int left, int top, int width, int height);
    bool ResizeVideoByDoc(int left, int top, int width, int height);
    bool SetScreenSize(int width, int height);
    bool CreatePluginWindow(const char* browser);
    bool ShowWindow(bool show);
    const char* GetVersion();
    bool SetTabName(const char* tabName);
    bool ConfirmSupportCapability(const char* capability);

    // Dialog and folder slots (9 to 12) of Partsdeck::ILocalFileSystemSet.
    bool RequestFolderDialog(const char* unused);
    bool RequestOpenFileDialog(const char* filter, const char* unused);
    bool RequestSaveFileDialog(const char* defaultFileName, const char* filter, const char* unused);
    const char* GetHostFolder();

    // Messages of the video window; the window procedure calls this before the default procedure.
    void WindowProc(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);

    const ComponentContext& Context() const { return context_; }
    // The page methods of the plugin and its components, for the page API reference.
    const Foundation::MethodRegistry& Methods() { return registries_.Dispatcher().Methods(); }
    HWND VideoWindow() const { return videoWindow_.load(); }
    bool IsInitialized() const { return initialized_; }
    bool IsUninitialized() const { return uninitialized_.load(); }

    // True on the process's main thread, the component thread.
    static bool IsComponentThread();

  private:
    struct TeardownState;
    class CTeardownTask;

    void RegisterSignals();
    void FillContext();
    void RegisterHostMethods();
    void FillLocalFileSystemSet();
    void StartAuthentication();
    // Posts a task to the component thread; false (the task untouched) when the post fails.
    bool PostToComponentThread(Foundation::ITask* task);
    // Posts a task to the component thread; releases it when the post fails.
    bool PostOrRelease(Foundation::ITask* task);
    // The teardown member: uninitialize, then delete the plugin.
    void TearDown();
    static void WaitForTeardown(CPlugin* plugin, Foundation::ITask* task,
                                const std::shared_ptr<TeardownState>& state);

    // The three dialogs, run on the component thread.
    void RunFolderDialog(std::string unused);
    void RunOpenFileDialog(std::string filter, std::string unused);
    void RunSaveFileDialog(std::string defaultFileName, std::string filter, std::string unused);
    void SendEvents(const std::vector<Foundation::HostPageEvent>& events);

    // Video window over the browser page.
    HWND FindChrome();
    HWND FindFirefox();
    bool CreateVideoWindow();
    void PlaceVideoWindowByDoc();
    void MoveVideoWindow(int x, int y, int width, int height);
    // Keeps a page's rectangle, each value held to what a window system places.
    void StorePageRect(int left, int top, int width, int height);
    // Keeps where the window was placed, its right and bottom formed without overflow.
    void StorePlacement(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);
    void FollowBrowserMove();
    void FollowRenderParent();
    void FindCompositorWindow();
    void RemoveBrowserHook();
    static void DestroyVideoWindow(HWND window);

    bool initialized_ = false;

    // The signals shared with every host; the bus adds its own below.
    Foundation::CHostSignals signals_;
    Foundation::CSignal0<> pluginPosChanged_;
    Foundation::CSignal1<char*> platformAttr_;

    // Signal, interface and method registries with the dispatcher.
    Foundation::CHostRegistries registries_;
    ComponentContext context_{};

    std::string defaultSaveFileName_;
    int dialogMode_ = 0;
    Foundation::HostFileService fileService_;
    std::atomic<bool> uninitialized_{false};
    PluginCallbacks callbacks_;
    // Page texts come from component, timer and device threads: one send at a time, in order, and
    // none once the plugin is stopping.
    PageTextSender sender_{[this](const char* text, int length) { callbacks_.send(0, text, &length); }};
    // Guards the uninitialization.
    std::recursive_mutex uninitializeLock_;

    // Window fields. The video window is read by other threads (it goes with every posted task).
    std::atomic<HWND> videoWindow_{nullptr};
    float placement_[4] = {0, 0, 0, 0};
    HWND renderWindow_ = nullptr;
    HWND browserWindow_ = nullptr;
    float renderOffset_[2] = {0, 0};
    int pageRect_[4] = {0, 0, 0, 0};
    HWND compositorWindow_ = nullptr;
    std::string browserName_;
    std::string tabName_;

    std::string versionText_;
    std::string hostFolder_;
    Foundation::CSharedPtr<Partsdeck::IAuthenticationCtrlSet> authentication_;
    std::map<std::string, std::string> capabilities_;
    bool chromeMode_ = false;
    bool hooked_ = false;

    // The page's calls on their way to the component thread.
    std::shared_ptr<CPageCallRounds::Page> calls_;
};
