#include "bus/CPlugin.h"

#include <cstring>
#include <exception>

#include "bus/CPageCallRounds.h"
#include "bus/DebugLog.h"
#include "bus/VersionText.h"
#include "framework/CComMethod.h"
#include "framework/CHeapTask.h"
#include "framework/CTask.h"
#include "framework/ComponentHelpers.h"
#include "framework/ComponentLoading.h"
#include "framework/HostFileSetBinding.h"
#include "framework/ModuleManager.h"
#include "framework/TaskHandOff.h"
#include "framework/TypeName.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "platform/MessageNumbers.h"
#include "platform/Semaphore.h"
#include "platform/Sound.h"
#include "platform/MainThreadIdleWait.h"
#include "platform/ThreadMessages.h"

namespace {

constexpr const char* kCapabilityProvider = "Hubline";
// How often a teardown that waits for the component thread checks that its loop still runs.
constexpr std::uint32_t kTeardownProbeMs = 50;

std::intptr_t AsParameter(const void* pointer) {
    return reinterpret_cast<std::intptr_t>(pointer);
}

}  // namespace

// What the waiting side of a teardown shares with the task: who runs the teardown (the component
// thread, or the waiting thread when that loop is gone) and the signal that it is done.
struct CPlugin::TeardownState {
    platform::Semaphore done{0, 1};
    std::atomic<bool> claimed{false};
};

// The teardown: whoever claims it first runs it, then releases the waiting side.
class CPlugin::CTeardownTask final : public Foundation::CHeapTask {
  public:
    CTeardownTask(CPlugin* plugin, std::shared_ptr<TeardownState> state)
        : plugin_(plugin), state_(std::move(state)) {}
    bool Run() override {
        if (!state_->claimed.exchange(true)) {
            plugin_->TearDown();
            state_->done.release();
        }
        return true;
    }

  private:
    CPlugin* plugin_;
    std::shared_ptr<TeardownState> state_;
};

CPlugin::CPlugin(const PluginCallbacks& callbacks)
    : registries_(fastdelegate::MakeDelegate(this, &CPlugin::SendPageText)),
      callbacks_(callbacks),
      calls_(CPageCallRounds::Shared().AddPage([this](PageCall& call) { DispatchCall(call); })) {
    capabilities_["MethodCallExceptionCode"] = kCapabilityProvider;
    RegisterSignals();
    FillContext();
    RegisterHostMethods();
}

CPlugin::~CPlugin() {
    CPageCallRounds::Shared().Forget(calls_);
    RemoveBrowserHook();
    HWND window = videoWindow_.exchange(nullptr);
    if (window != nullptr) {
        DestroyVideoWindow(window);
    }
    authentication_.reset();
}

void CPlugin::RegisterSignals() {
    Foundation::SignalRegistry& signals = registries_.Signals();
    signals_.RegisterIn(signals);
    signals.RegisterSignal("PluginPosChangedSignal", &pluginPosChanged_);
    signals.RegisterSignal("PlatformAttrSignal", &platformAttr_);
}

void CPlugin::FillContext() {
    registries_.FillContext(context_);
    context_.RunTask.bind(this, &CPlugin::RunTask);
    context_.RunAndReleaseTask.bind(this, &CPlugin::RunAndReleaseTask);
    context_.SendPageText.bind(this, &CPlugin::SendPageText);
}

void CPlugin::RegisterHostMethods() {
    using Foundation::MakeComMethod;
    const auto& add = context_.RegisterMethod;
    // Page method "NoticeInitializedSignal": tells the components the page is set up (they then read the settings it gave); true.
    add("NoticeInitializedSignal", 4, MakeComMethod(this, &CPlugin::NoticeInitializedSignal));
    // Page method "OpenAudioFile": plays the sound file fileName on this computer; true when it plays, false for a file outside the page folders.
    add("OpenAudioFile", 0, MakeComMethod(this, &CPlugin::OpenAudioFile, "fileName"));
    // Page method "ResizeVideo": places the video window at left, top, width x height of the page (smaller values are clamped); true.
    add("ResizeVideo", 4, MakeComMethod(this, &CPlugin::ResizeVideo, "left", "top", "width", "height"));
    // Page method "ResizeVideoByDoc": places the video window at the page's element rectangle (shown when it is on the page, hidden at top -10000); true.
    add("ResizeVideoByDoc", 0,
        MakeComMethod(this, &CPlugin::ResizeVideoByDoc, "left", "top", "width", "height"));
    // Page method "SetScreenSize": kept for older pages; the screen is measured by itself; true.
    add("SetScreenSize", 4, MakeComMethod(this, &CPlugin::SetScreenSize, "width", "height"));
    // Page method "CreatePluginWindow": makes the video window over the browser ("chrome" or "firefox") once and loads the components; false when no such browser window is found.
    add("CreatePluginWindow", 4, MakeComMethod(this, &CPlugin::CreatePluginWindow, "browser"));
    // Page method "ShowWindow": shows (show) or hides the video window; true.
    add("ShowWindow", 0, MakeComMethod(this, &CPlugin::ShowWindow, "show"));
    // Page method "GetVersion": the installed version text; null when none is installed.
    add("GetVersion", 4, MakeComMethod(this, &CPlugin::GetVersion));
    // Page method "SetTabName": the browser tab the video window follows (hidden while another tab is shown); true.
    add("SetTabName", 4, MakeComMethod(this, &CPlugin::SetTabName, "tabName"));
    // Page method "ConfirmSupportCapability": whether the host offers capability; true when it does.
    add("ConfirmSupportCapability", 4, MakeComMethod(this, &CPlugin::ConfirmSupportCapability, "capability"));
}

bool CPlugin::IsComponentThread() {
    return platform::ThreadMessages::currentThreadId() == platform::ThreadMessages::mainThreadId();
}

int CPlugin::PostMessage(int isBinary, const char* text, int* length) {
    if (isBinary != 0 || text == nullptr || uninitialized_.load()) {
        return 0;
    }
    try {
        // The page's calls wait in its own queue, which the component thread takes in turn with
        // the other pages' queues.
        // A call read by the component thread itself, while it waited, waits for its loop too:
        // it runs outside the reading, as a call read by a reactor worker does.
        const bool runNow = IsComponentThread() && !platform::MainThreadIdleWait::ServingNow();
        bool above = false;
        const bool queued = CPageCallRounds::Shared().Queue(calls_, std::string(text), runNow, &above);
        if (length != nullptr) {
            *length = above ? 1 : 0;
        }
        return queued ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

void CPlugin::SetCallBudget(std::shared_ptr<PageCallBudget> budget) {
    CPageCallRounds::Shared().SetBudget(calls_, std::move(budget));
}

bool CPlugin::PostToComponentThread(Foundation::ITask* task) {
    return platform::ThreadMessages::post(platform::ThreadMessages::mainThreadId(), kRunTaskMessage,
                                          AsParameter(videoWindow_.load()), AsParameter(task));
}

bool CPlugin::PostOrRelease(Foundation::ITask* task) {
    if (PostToComponentThread(task)) {
        return true;
    }
    // No loop to take it: dropping it is all that is left, and the caller learns so.
    task->Release();
    return false;
}

int CPlugin::RunTask(Foundation::ITask* task) {
    if (task != nullptr && uninitialized_.load()) {
        task->Release();
        return 0;
    }
    return Foundation::RunOrPost(task, IsComponentThread(),
                                 [this](Foundation::ITask* t) { return PostOrRelease(t); })
               ? 1
               : 0;
}

bool CPlugin::RunAndReleaseTask(Foundation::ITask* task) {
    // Component work belongs to the component thread: from any other thread the task goes there,
    // as the page host does with its own message.
    return Foundation::RunOrPost(task, IsComponentThread(),
                                 [this](Foundation::ITask* t) { return PostOrRelease(t); });
}

void CPlugin::SendPageText(const char* text) {
    if (text != nullptr && !callbacks_.send.empty()) {
        sender_.Send(text);
    }
}

bool CPlugin::DispatchRequest(const std::string& request) {
    if (uninitialized_.load()) {
        return false;
    }
    return registries_.Dispatcher().DispatchRequest(request);
}

bool CPlugin::DispatchCall(PageCall& call) {
    if (!call.parsed) {
        return DispatchRequest(call.text);
    }
    if (uninitialized_.load()) {
        return false;
    }
    return registries_.Dispatcher().DispatchParsedRequest(std::move(*call.parsed));
}

bool CPlugin::Initialize(HWND videoWindow) {
    if (initialized_) {
        return true;
    }
    initialized_ = true;
    Foundation::LoadComponents(context_);
    FillLocalFileSystemSet();
    signals_.interfaceInstantiation.Emit();
    StartAuthentication();
    signals_.timerStartup.Emit();
    signals_.implComLoaded.Emit();
    signals_.pluginViewCreate.Emit(videoWindow);
    return true;
}

void CPlugin::FillLocalFileSystemSet() {
    Foundation::FillHostFileSet<Partsdeck::ILocalFileSystemSet>(context_, fileService_, this);
}

void CPlugin::StartAuthentication() {
    const char* type = Foundation::TypeNameKey<Partsdeck::IAuthenticationCtrlSet>();
    if (!context_.HasInterface("", type)) {
        return;
    }
    authentication_ =
        Foundation::SharedFromAny<Partsdeck::IAuthenticationCtrlSet>(context_.GetInterface("", type));
    if (authentication_ && !authentication_->Authenticate.empty()) {
        authentication_->Authenticate(1);
    }
}

bool CPlugin::Uninitialize() {
    std::lock_guard<std::recursive_mutex> guard(uninitializeLock_);
    if (uninitialized_.load()) {
        return true;
    }
    registries_.Signals().ClearSignalList("pluginViewResize");
    // Waits for a send in progress on another thread; none starts afterwards.
    sender_.Stop();
    initialized_ = false;
    uninitialized_.store(true);
    CPageCallRounds::Shared().Forget(calls_);
    registries_.Dispatcher().SetUninitialized(true);
    signals_.EmitExits();
    registries_.ClearMethods();
    if (!registries_.Interfaces().Empty()) {
        registries_.ClearInterfaces();
    }
    return true;
}

void CPlugin::TearDown() {
    Uninitialize();
    delete this;
}

void CPlugin::DestroyOnMainThread() {
    signals_.timerStop.Emit();
    auto state = std::make_shared<TeardownState>();
    if (IsComponentThread()) {
        CTeardownTask(this, state).Run();
        return;
    }
    auto* task = new CTeardownTask(this, state);
    if (!PostToComponentThread(task)) {
        // The component thread has no loop any more: the teardown must still happen, here.
        task->Run();
        task->Release();
        return;
    }
    WaitForTeardown(this, task, state);
}

void CPlugin::WaitForTeardown(CPlugin* plugin, Foundation::ITask* task,
                              const std::shared_ptr<TeardownState>& state) {
    const platform::ThreadId main = platform::ThreadMessages::mainThreadId();
    while (state->done.wait(kTeardownProbeMs) == platform::WaitResult::Timeout) {
        // A queue that refuses a harmless message was closed with the teardown still in it.
        if (platform::ThreadMessages::post(main, platform::WM_NULL, 0, 0)) {
            continue;
        }
        if (!state->claimed.exchange(true)) {
            // A queue is closed by its own thread between messages, so the unclaimed task was dropped
            // with the queue and nobody else will run or release it.
            plugin->TearDown();
            task->Release();
            return;
        }
    }
}

bool CPlugin::NoticeInitializedSignal() {
    signals_.pluginInitialized.Emit();
    return true;
}

bool CPlugin::OpenAudioFile(const Foundation::ReadPath& fileName) {
    return fileName && platform::Sound::play(fileName.Path());
}

bool CPlugin::SetScreenSize(int /*width*/, int /*height*/) {
    return true;
}

const char* CPlugin::GetVersion() {
    std::optional<std::string> version = ReadVersionText(ModuleManager::Instance().GetHostFolder());
    if (!version) {
        return nullptr;
    }
    versionText_ = *version;
    return versionText_.c_str();
}

bool CPlugin::ConfirmSupportCapability(const char* capability) {
    return capability != nullptr && capabilities_.count(capability) > 0;
}

const char* CPlugin::GetHostFolder() {
    hostFolder_ = ModuleManager::Instance().GetHostFolder();
    return hostFolder_.c_str();
}
