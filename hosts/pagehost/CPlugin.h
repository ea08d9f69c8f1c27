#pragma once
// CPlugin: the control a page embeds on the page host path. It owns what a host owns for its
// components (signals, registries and dispatcher, the context it lends them), loads and wires the
// components when its window is created and takes them down when the window goes. The page reaches
// it through IPlugin (requests in, replies and events out through its listener functions) and
// through the script dispatch object. It lives on the main thread; components on other threads
// reach it only by messages posted to its window.
#include <json/json.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CHostSignals.h"
#include "framework/CSignal.h"
#include "framework/CapabilityTable.h"
#include "framework/ComponentContext.h"
#include "framework/HostDialogEvents.h"
#include "framework/HostFileService.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "hosts/pagehost/DispProvider.h"
#include "hosts/pagehost/DispatchTable.h"
#include "hosts/pagehost/IPlugin.h"
#include "hosts/pagehost/ListenerPacket.h"
#include "platform/com/ComPtr.h"
#include "platform/com/IControlWindow.h"
#include "platform/com/IObjectSafety.h"

struct WinEventArgs;

namespace Partsdeck {
struct IAdaptorSet;
}

namespace Pagehost {

class CExeModule;

class CPlugin final : public IPlugin,
                      public platform::com::IObjectSafety,
                      public platform::com::IControlWindow {
  public:
    // Messages of the control's window.
    static constexpr std::uint32_t WM_RUNTASK = 1125;
    static constexpr std::uint32_t WM_SELECTFOLDER = 1126;
    static constexpr std::uint32_t WM_OPENFILEDIALOG = 1127;
    static constexpr std::uint32_t WM_SAVEFILEDIALOG = 1128;
    static constexpr std::uint32_t WM_INVOKEPAGELISTENER = 1129;
    static constexpr std::uint32_t WM_RUNANDRELEASETASK = 1130;
    static constexpr const char* kWindowClass = "PagehostPlugin";

    // Counts itself with the module while it lives (null: no module).
    explicit CPlugin(CExeModule* module);
    CPlugin(const CPlugin&) = delete;
    CPlugin& operator=(const CPlugin&) = delete;

    // IUnknown.
    HRESULT QueryInterface(const platform::com::Guid& iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    // IDispatch of the dual interface.
    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetTypeInfo(std::uint32_t index, platform::com::LocaleId locale, void** info) override;
    HRESULT GetIDsOfNames(const platform::com::Guid& iid, const std::vector<std::u16string>& names,
                          platform::com::LocaleId locale, DispId* ids) override;
    HRESULT Invoke(DispId member, const platform::com::Guid& iid, platform::com::LocaleId locale,
                   std::uint16_t flags, platform::com::DispParams& params,
                   platform::com::Variant* result) override;

    // IPlugin.
    HRESULT CreatePlugin(platform::com::IUnknown** plugin) override;
    HRESULT PostMessage(const std::u16string& msg, VariantBool* result) override;
    HRESULT AddEventListener(const std::u16string& eventName,
                             platform::com::IDispatch* eventHandler) override;
    HRESULT GetVersion(std::u16string* version) override;
    HRESULT DestoryATLThread() override;
    HRESULT ConfirmSupportCapability(const std::u16string& capability, VariantBool* result) override;

    // IObjectSafety.
    HRESULT GetInterfaceSafetyOptions(const platform::com::Guid& iid, std::uint32_t* supported,
                                      std::uint32_t* enabled) override;
    HRESULT SetInterfaceSafetyOptions(const platform::com::Guid& iid, std::uint32_t mask,
                                      std::uint32_t enabled) override;

    // IControlWindow.
    HRESULT CreateControlWindow(HWND parent, const platform::Rect& rect, HWND* window) override;
    HRESULT DestroyControlWindow() override;

    // The message path and the context slots the control serves itself.
    bool DispatchRequest(const std::string& request);
    bool RegisterMethod(const char* name, int level, Foundation::IComInterface* method);
    int RunTask(Foundation::ITask* task);
    bool RunAndReleaseTask(Foundation::ITask* task);
    void SendReply(const char* text);
    void SendPageText(const char* text);
    void InvokePageListener(const char* eventName, PageListenerArg* args, int count);
    void AddEventListener(const std::string& name, platform::com::IDispatch* function);

    // The script path.
    const DispatchTable& ScriptTable() const { return dispatchTable_; }
    void CallByName(const std::string& name, platform::com::DispParams& params,
                    platform::com::Variant* result);
    HRESULT AddEventListenerByScript(platform::com::DispParams* params, platform::com::Variant* result);

    // Page methods of the control.
    bool NoticeInitializedSignal();
    bool OpenAudioFile(const Foundation::ReadPath& fileName);

    // Partsdeck::ILocalFileSystemSet slots 9 to 12 (callable from any thread).
    bool RequestFolderDialog(const char* unused);
    bool RequestOpenFileDialog(const char* filter, const char* unused);
    bool RequestSaveFileDialog(const char* defaultFileName, const char* filter, const char* unused);
    const char* GetHostFolder();

    void Initialize();
    void Uninitialize();

    const ComponentContext& Context() const { return context_; }
    HWND Window() const { return window_.load(); }
    bool IsInitialized() const { return initialized_; }
    bool IsStopped() const { return stopped_; }
    std::string LastReply() const;
    // The version text as GetVersion answers it; nothing without "plugin.data".
    std::optional<std::u16string> VersionText() const;

    // The main thread, where the control and its components live.
    static bool IsUIThread();

  private:
    using ScriptObject = DispProvider<CPlugin>;

    ~CPlugin();

    void RegisterSignals();
    void FillContext();
    void RegisterOwnMethods();
    void FillLocalFileSystemSet();

    // Window.
    static bool EnsureWindowClass();
    static std::intptr_t WindowProcedure(HWND window, std::uint32_t message, std::intptr_t wParam,
                                         std::intptr_t lParam);
    void OnMessage(HWND window, std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);
    void FireResize(HWND window);
    // Posts to the control's window; false when it has none or the post fails.
    bool PostToWindow(std::uint32_t message, std::intptr_t wParam);
    bool PostTask(std::uint32_t message, Foundation::ITask* task);
    void PostPacket(ListenerPacket* packet);
    void RunPostedTask(std::intptr_t wParam);
    void RunPostedPacket(std::intptr_t wParam);
    void FreePending();

    // Listeners.
    platform::com::ComPtr<platform::com::IDispatch> Listener(const std::string& name) const;
    void ReleaseListeners();
    bool ForwardToAdaptor(const char* text);

    // Dialogs (on the main thread, from their messages).
    void RunFolderDialog();
    void RunOpenFileDialog();
    void RunSaveFileDialog();
    void SendEvents(const std::vector<Foundation::HostPageEvent>& events);
    // The dialog's answer as the page sees it: nothing without a "message" listener.
    std::optional<std::string> ChosenPath(const std::optional<std::string>& path) const;

    std::atomic<std::uint32_t> count_{1};
    CExeModule* module_;

    Foundation::CHostSignals signals_;

    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    Foundation::HostFileService fileService_;
    CapabilityTable capabilities_;
    DispatchTable dispatchTable_;
    ScriptObject* scriptObject_ = nullptr;
    std::atomic<HWND> window_{nullptr};
    bool initialized_ = false;
    bool stopped_ = false;

    // What other threads read or leave here: listeners, the adaptor set, the last reply, the dialog
    // request and the host folder text, and what waits in the window's queue. Held briefly; page
    // functions and components are called outside it.
    mutable std::mutex stateLock_;
    std::map<std::string, platform::com::IDispatch*> listeners_;
    Foundation::CSharedPtr<Partsdeck::IAdaptorSet> adaptor_;
    std::string lastReply_;
    std::string dialogFilter_;
    std::u16string defaultSaveName_;
    int dialogMode_ = 0;
    std::string hostFolder_;
    std::set<Foundation::ITask*> pendingTasks_;
    std::set<ListenerPacket*> pendingPackets_;
};

}  // namespace Pagehost
