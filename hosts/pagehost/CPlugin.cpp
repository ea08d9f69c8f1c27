/*
 * Links a script page with the components loaded into the host. Page calls enter through Invoke,
 * and requests go on to the dispatcher in registries_. Replies and events travel back to the page
 * functions in listeners_, called directly on the main thread or posted to it as packets.
 * Initialize loads the components and emits the start signals; Uninitialize emits the exit signals
 * and empties the registries, each once in an object's life. stateLock_ guards the last reply, the
 * listeners and the adaptor, and is released before page or component code runs.
 */
#include "hosts/pagehost/CPlugin.h"

#include <exception>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/ComponentLoading.h"
#include "framework/HostFileSetBinding.h"
#include "framework/ITask.h"
#include "framework/TaskHandOff.h"
#include "framework/TypeName.h"
#include "hosts/pagehost/CExeModule.h"
#include "hosts/pagehost/PagehostIds.h"
#include "hosts/pagehost/ScriptValues.h"
#include "interfaces/IAdaptorSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "platform/ThreadMessages.h"
#include "platform/Windows.h"
#include "platform/com/Utf16.h"

namespace Pagehost {

namespace com = platform::com;

namespace {

Foundation::CPageCallDispatcher::Options PageHostDispatch() {
    Foundation::CPageCallDispatcher::Options options;
    // A request for a name nobody registered is answered even while nothing is registered, and
    // levels are not looked at: the first overload that fits is taken.
    options.replyWhenRegistryEmpty = true;
    options.idInParamsForLevel5 = false;
    return options;
}

}  // namespace

// The lock on the module keeps the server running as long as this object lives. FillContext has to
// come before RegisterOwnMethods, which registers through the RegisterMethod delegate bound there.
CPlugin::CPlugin(CExeModule* module)
    : module_(module),
      registries_(fastdelegate::MakeDelegate(this, &CPlugin::SendReply), PageHostDispatch()) {
    if (module_ != nullptr) {
        module_->Lock();
    }
    RegisterSignals();
    FillContext();
    RegisterOwnMethods();
    dispatchTable_.Add("AddEventListener", true, DirectHandler(this, &CPlugin::AddEventListenerByScript));
}

CPlugin::~CPlugin() {
    HWND window = window_.load();
    if (window != nullptr) {
        // Only the window's thread may destroy it; from elsewhere it is at least cut off from us.
        if (platform::Windows::threadOf(window) == platform::ThreadMessages::currentThreadId()) {
            platform::Windows::destroy(window);
        } else {
            platform::Windows::setUserData(window, 0);
        }
    }
    window_.store(nullptr);
    // Components are stopped while the script object and the adaptor still exist, since their exit
    // handlers may send texts or use the context.
    Uninitialize();
    if (scriptObject_ != nullptr) {
        // The page may hold references of its own from CreatePlugin, so the script object can
        // outlive us and has to forget its owner first.
        scriptObject_->ClearOwner();
        scriptObject_->Release();
        scriptObject_ = nullptr;
    }
    // Uninitialize does this too, but it returns early when Initialize never ran, and a listener
    // may have been added after it.
    ReleaseListeners();
    FreePending();
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        adaptor_.reset();
    }
    // This comes last: once the count reaches zero, the module's monitor may end the server.
    if (module_ != nullptr) {
        module_->Unlock();
    }
}

void CPlugin::RegisterSignals() {
    Foundation::SignalRegistry& signals = registries_.Signals();
    signals_.RegisterIn(signals);
}

void CPlugin::FillContext() {
    // The general entries are filled in first, so the bindings below are the ones that stay.
    registries_.FillContext(context_);
    context_.RegisterMethod.bind(this, &CPlugin::RegisterMethod);
    context_.RunTask.bind(this, &CPlugin::RunTask);
    context_.RunAndReleaseTask.bind(this, &CPlugin::RunAndReleaseTask);
    context_.SendPageText.bind(this, &CPlugin::SendPageText);
    context_.InvokePageListener.bind(this, &CPlugin::InvokePageListener);
}

void CPlugin::RegisterOwnMethods() {
    using Foundation::MakeComMethod;
    context_.RegisterMethod("NoticeInitializedSignal", 0,
                            MakeComMethod(this, &CPlugin::NoticeInitializedSignal));
    context_.RegisterMethod("OpenAudioFile", 0, MakeComMethod(this, &CPlugin::OpenAudioFile, "fileName"));
}

bool CPlugin::IsUIThread() {
    // Compares with the main thread of the process, not with the thread that owns window_.
    return platform::ThreadMessages::currentThreadId() == platform::ThreadMessages::mainThreadId();
}

// ---- IUnknown and IDispatch ----

HRESULT CPlugin::QueryInterface(const com::Guid& iid, void** object) {
    if (object == nullptr) {
        return com::E_POINTER;
    }
    *object = nullptr;
    // The first three ids give the same pointer, because COM tells objects apart by their IUnknown
    // address. Each other interface is a base of its own at another address, so the cast must be
    // made before the pointer is stored as void*.
    if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == IID_IPlugin) {
        *object = static_cast<IPlugin*>(this);
    } else if (iid == com::IID_IObjectSafety) {
        *object = static_cast<com::IObjectSafety*>(this);
    } else if (iid == com::IID_IControlWindow) {
        *object = static_cast<com::IControlWindow*>(this);
    } else {
        return com::E_NOINTERFACE;
    }
    // The caller owns this reference and has to release it.
    AddRef();
    return com::S_OK;
}

std::uint32_t CPlugin::AddRef() {
    return ++count_;
}

std::uint32_t CPlugin::Release() {
    // The new count is kept in a local because count_ is gone after the delete.
    const std::uint32_t left = --count_;
    if (left == 0) {
        delete this;
    }
    return left;
}

// No type information is offered: the count is 0 and GetTypeInfo answers E_NOTIMPL, so callers
// find members through GetIDsOfNames.
HRESULT CPlugin::GetTypeInfoCount(std::uint32_t* count) {
    if (count != nullptr) {
        *count = 0;
    }
    return com::S_OK;
}

HRESULT CPlugin::GetTypeInfo(std::uint32_t, com::LocaleId, void** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return com::E_NOTIMPL;
}

namespace {

struct MethodName {
    const char16_t* name;
    DispId id;
};

// Pages find a method by exactly these letters, apart from upper and lower case, so changing a
// spelling here breaks the pages that use it.
constexpr MethodName kMethodNames[] = {
    {u"CreatePlugin", IPlugin::kCreatePlugin},
    {u"PostMessage", IPlugin::kPostMessage},
    {u"AddEventListener", IPlugin::kAddEventListener},
    {u"GetVersion", IPlugin::kGetVersion},
    {u"DestoryATLThread", IPlugin::kDestoryATLThread},
    {u"ConfirmSupportCapability", IPlugin::kConfirmSupportCapability},
};

// Folds the letters A to Z alone, by adding 32 ("A" is 65, "a" is 97), so "getversion" finds
// GetVersion. Other characters must match exactly.
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// A text argument (a null text reads as ""); DISP_E_TYPEMISMATCH for another type.
HRESULT TextArgument(const com::DispParams& params, std::size_t position, std::u16string& text) {
    const com::Variant* argument = params.Argument(position);
    if (argument == nullptr) {
        return com::DISP_E_PARAMNOTFOUND;
    }
    if (argument->Type() != com::VT_BSTR) {
        return com::DISP_E_TYPEMISMATCH;
    }
    text = argument->AsText();
    return com::S_OK;
}

}  // namespace

HRESULT CPlugin::GetIDsOfNames(const com::Guid&, const std::vector<std::u16string>& names, com::LocaleId,
                               DispId* ids) {
    // The array must have room for one id per name; its length cannot be checked here.
    if (ids == nullptr) {
        return com::E_POINTER;
    }
    HRESULT result = com::S_OK;
    // An unknown name does not end the loop. It gets DISPID_UNKNOWN and makes the whole result
    // DISP_E_UNKNOWNNAME, while the other names still receive their ids.
    for (std::size_t i = 0; i < names.size(); ++i) {
        ids[i] = com::DISPID_UNKNOWN;
        for (const MethodName& method : kMethodNames) {
            if (SameName(names[i], method.name)) {
                ids[i] = method.id;
            }
        }
        if (ids[i] == com::DISPID_UNKNOWN) {
            result = com::DISP_E_UNKNOWNNAME;
        }
    }
    return result;
}

HRESULT CPlugin::Invoke(DispId member, const com::Guid&, com::LocaleId, std::uint16_t flags,
                        com::DispParams& params, com::Variant* result) {
    // The members are methods, so a call that asks for a property alone is refused.
    if ((flags & com::DISPATCH_METHOD) == 0) {
        return com::DISP_E_MEMBERNOTFOUND;
    }
    const std::size_t expected = (member == kPostMessage || member == kConfirmSupportCapability) ? 1
                                 : member == kAddEventListener                                   ? 2
                                                                                                 : 0;
    // The range test relies on the ids lying between kCreatePlugin and kConfirmSupportCapability.
    // An id outside it skips the count check and ends in the default case, so it is reported as an
    // unknown member and not as a wrong count.
    if (member >= kCreatePlugin && member <= kConfirmSupportCapability && params.Count() != expected) {
        return com::DISP_E_BADPARAMCOUNT;
    }
    std::u16string text;
    VariantBool answer = com::kVariantFalse;
    switch (member) {
        case kCreatePlugin: {
            com::IUnknown* object = nullptr;
            HRESULT made = CreatePlugin(&object);
            if (result != nullptr && object != nullptr) {
                *result = com::Variant::Unknown(object);
            }
            if (object != nullptr) {
                // Gives back the reference that CreatePlugin handed out, whether or not the caller
                // wanted a result.
                object->Release();
            }
            return made;
        }
        case kPostMessage:
        case kConfirmSupportCapability: {
            HRESULT read = TextArgument(params, 0, text);
            if (com::Failed(read)) {
                return read;
            }
            HRESULT done =
                member == kPostMessage ? PostMessage(text, &answer) : ConfirmSupportCapability(text, &answer);
            if (result != nullptr) {
                *result = com::Variant::Bool(answer != 0);
            }
            return done;
        }
        case kAddEventListener: {
            HRESULT read = TextArgument(params, 0, text);
            if (com::Failed(read)) {
                return read;
            }
            const com::Variant* handler = params.Argument(1);
            if (handler == nullptr) {
                return com::DISP_E_PARAMNOTFOUND;
            }
            // Null and empty values are let through besides an object, because a null function
            // removes the listener of that name.
            if (handler->Type() != com::VT_DISPATCH && handler->Type() != com::VT_NULL &&
                handler->Type() != com::VT_EMPTY) {
                return com::DISP_E_TYPEMISMATCH;
            }
            return AddEventListener(text, handler->AsDispatch());
        }
        case kGetVersion: {
            std::optional<std::u16string> version = VersionText();
            // Without a version the result is left as it was, and the call still succeeds.
            if (result != nullptr && version) {
                *result = com::Variant::Text(*version);
            }
            return com::S_OK;
        }
        case kDestoryATLThread:
            return DestoryATLThread();
        default:
            return com::DISP_E_MEMBERNOTFOUND;
    }
}

// ---- IPlugin ----

HRESULT CPlugin::CreatePlugin(com::IUnknown** plugin) {
    if (plugin == nullptr) {
        return com::S_OK;
    }
    // Made on the first call and then kept, so every later call returns the same object. The
    // member holds one reference, which the destructor releases, and each caller gets another from
    // the AddRef below.
    if (scriptObject_ == nullptr) {
        scriptObject_ = new ScriptObject(this);
    }
    scriptObject_->AddRef();
    *plugin = scriptObject_;
    return com::S_OK;
}

HRESULT CPlugin::PostMessage(const std::u16string& msg, VariantBool* result) {
    // The outcome is not passed on: the page gets true for whatever it sent, and the answer itself
    // travels through SendReply.
    DispatchRequest(com::Utf16ToUtf8(msg));
    if (result != nullptr) {
        *result = com::kVariantTrue;
    }
    return com::S_OK;
}

HRESULT CPlugin::AddEventListener(const std::u16string& eventName, com::IDispatch* eventHandler) {
    // The converted name is the key in listeners_. For "message", which SendReply and SendPageText
    // look up, the conversion changes no character.
    AddEventListener(com::Utf16ToAnsi(eventName), eventHandler);
    return com::S_OK;
}

HRESULT CPlugin::DestoryATLThread() {
    return com::S_OK;
}

HRESULT CPlugin::ConfirmSupportCapability(const std::u16string& capability, VariantBool* result) {
    if (result != nullptr) {
        // The capability table takes a plain C string, so the name is converted first and has to
        // live until the call is done.
        const std::string name = com::Utf16ToUtf8(capability);
        *result = capabilities_.Supports(name.c_str()) ? com::kVariantTrue : com::kVariantFalse;
    }
    return com::S_OK;
}

HRESULT CPlugin::GetInterfaceSafetyOptions(const com::Guid&, std::uint32_t* supported,
                                           std::uint32_t* enabled) {
    if (supported == nullptr || enabled == nullptr) {
        return com::E_POINTER;
    }
    *supported = com::INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    *enabled = com::INTERFACESAFE_FOR_UNTRUSTED_DATA;
    return com::S_OK;
}

HRESULT CPlugin::SetInterfaceSafetyOptions(const com::Guid&, std::uint32_t, std::uint32_t) {
    return com::S_OK;
}

// ---- Requests, methods, tasks ----

bool CPlugin::DispatchRequest(const std::string& request) {
    // Stops exceptions raised while a request is handled, as they must not pass through the COM
    // call into the page's script engine.
    try {
        return registries_.Dispatcher().DispatchRequest(request);
    } catch (const std::exception&) {
        return false;
    }
}

bool CPlugin::RegisterMethod(const char* name, int level, Foundation::IComInterface* method) {
    const std::string key = name != nullptr ? name : "";
    // Looked up before registering, because afterwards the name would be found in any case. A
    // second overload of a known name thus adds no entry, and the Contains test below keeps an
    // entry made with its own handler, such as AddEventListener.
    const bool known = registries_.Dispatcher().Methods().Find(key) != nullptr;
    const bool registered = registries_.Dispatcher().RegisterMethod(name, level, method);
    if (registered && !known && !dispatchTable_.Contains(key)) {
        dispatchTable_.Add(key);
    }
    return registered;
}

int CPlugin::RunTask(Foundation::ITask* task) {
    // PostTask's own answer reaches RunOrPost here, unlike in RunAndReleaseTask, whose lambda
    // reports true either way.
    return Foundation::RunOrPost(task, IsUIThread(),
                                 [this](Foundation::ITask* t) { return PostTask(WM_RUNTASK, t); })
               ? 1
               : 0;
}

bool CPlugin::RunAndReleaseTask(Foundation::ITask* task) {
    // Handed over is done, as far as the caller is concerned: a failed post has released the task.
    return Foundation::RunOrPost(task, IsUIThread(), [this](Foundation::ITask* t) {
        PostTask(WM_RUNANDRELEASETASK, t);
        return true;
    });
}

bool CPlugin::NoticeInitializedSignal() {
    signals_.pluginInitialized.Emit();
    return true;
}

// ---- Replies, events and listeners ----

std::string CPlugin::LastReply() const {
    std::lock_guard<std::mutex> guard(stateLock_);
    return lastReply_;
}

platform::com::ComPtr<com::IDispatch> CPlugin::Listener(const std::string& name) const {
    std::lock_guard<std::mutex> guard(stateLock_);
    auto found = listeners_.find(name);
    if (found == listeners_.end()) {
        return {};
    }
    // The caller gets a counted pointer, so the function stays alive after the lock is released
    // even if the page replaces the listener meanwhile.
    return com::ComPtr<com::IDispatch>::Share(found->second);
}

void CPlugin::AddEventListener(const std::string& name, com::IDispatch* function) {
    com::IDispatch* replaced = nullptr;
    // The new reference is taken before the old one is dropped. When a page sets the same function
    // again, its count therefore cannot reach zero in between.
    if (function != nullptr) {
        function->AddRef();
    }
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        auto found = listeners_.find(name);
        if (found != listeners_.end()) {
            replaced = found->second;
            listeners_.erase(found);
        }
        // With a null function the old entry has just been erased and nothing takes its place.
        if (function != nullptr) {
            listeners_[name] = function;
        }
    }
    // Released outside the lock: the page's function may go away and call back.
    if (replaced != nullptr) {
        replaced->Release();
    }
}

void CPlugin::ReleaseListeners() {
    // The map is swapped into a local one, so each Release runs without the lock. A page function
    // that calls back into AddEventListener then neither blocks on stateLock_ nor changes the map
    // being walked.
    std::map<std::string, com::IDispatch*> released;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        released.swap(listeners_);
    }
    for (auto& [name, function] : released) {
        function->Release();
    }
}

void CPlugin::SendReply(const char* text) {
    const std::string reply = text != nullptr ? text : "";
    {
        // The reply is stored before a listener is looked for, so LastReply has it even when the
        // page set none.
        std::lock_guard<std::mutex> guard(stateLock_);
        lastReply_ = reply;
    }
    com::ComPtr<com::IDispatch> function = Listener("message");
    if (!function) {
        return;
    }
    // Posted also on the main thread, so the page sees the reply after its call has returned.
    std::vector<com::Variant> args;
    args.push_back(com::Variant::Text(com::Utf8ToUtf16(reply)));
    PostPacket(new ListenerPacket(function.Get(), std::move(args)));
}

// Answers whether the text has been dealt with; on false, SendPageText turns to the page's
// listener.
bool CPlugin::ForwardToAdaptor(const char* text) {
    Foundation::CSharedPtr<Partsdeck::IAdaptorSet> adaptor;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        // The shared pointer is copied under the lock and used outside it, so the adaptor lives
        // through the call and may call back into this object.
        adaptor = adaptor_;
    }
    if (!adaptor || adaptor->ForwardPageEvent.empty()) {
        return false;
    }
    // A bound delegate without an object is not called, yet the text counts as taken and goes to
    // no listener.
    if (adaptor->ForwardPageEvent.GetObject() != nullptr) {
        adaptor->ForwardPageEvent(text);
    }
    return true;
}

void CPlugin::SendPageText(const char* text) {
    if (text == nullptr) {
        return;
    }
    // The adaptor comes first, and a text it has taken is not sent to the "message" listener as
    // well.
    if (ForwardToAdaptor(text)) {
        return;
    }
    com::ComPtr<com::IDispatch> function = Listener("message");
    if (!function) {
        return;
    }
    std::vector<com::Variant> args;
    args.push_back(com::Variant::Text(com::Utf8ToUtf16(text)));
    // On the main thread the page function runs before this method returns, whereas SendReply
    // posts there too. From another thread the call is posted, because page functions belong to
    // the main thread.
    if (IsUIThread()) {
        com::DispParams params;
        params.args = std::move(args);
        ListenerPacket::CallFunction(function.Get(), params);
        return;
    }
    PostPacket(new ListenerPacket(function.Get(), std::move(args)));
}

void CPlugin::InvokePageListener(const char* eventName, PageListenerArg* args, int count) {
    // More arguments than a call carries are refused rather than cut.
    if (eventName == nullptr || count < 0 || static_cast<std::size_t>(count) > kMaxListenerArguments ||
        (count > 0 && args == nullptr)) {
        return;
    }
    com::ComPtr<com::IDispatch> function = Listener(eventName);
    if (!function) {
        return;
    }
    std::vector<com::Variant> converted;
    // IDispatch expects arguments in reverse order, so a, b, c are stored as c, b, a.
    for (int i = count - 1; i >= 0; --i) {
        converted.push_back(ListenerArgument(args[i]));
    }
    if (IsUIThread()) {
        com::DispParams params;
        params.args = std::move(converted);
        ListenerPacket::CallFunction(function.Get(), params);
        return;
    }
    PostPacket(new ListenerPacket(function.Get(), std::move(converted)));
}

// ---- Life of the components ----

void CPlugin::Initialize() {
    if (initialized_) {
        return;
    }
    // Set before anything is loaded, so a component that leads back here during loading starts no
    // second round. It is not cleared again, so the object cannot be restarted after Uninitialize.
    initialized_ = true;
    // Loading comes before the query below, because the components are what registers the
    // adaptor's interface.
    Foundation::LoadComponents(context_);
    FillLocalFileSystemSet();
    const char* adaptorType = Foundation::TypeNameKey<Partsdeck::IAdaptorSet>();
    // Without an adaptor adaptor_ stays null, and page texts go to the "message" listener.
    if (context_.HasInterface("", adaptorType)) {
        auto adaptor =
            Foundation::SharedFromAny<Partsdeck::IAdaptorSet>(context_.GetInterface("", adaptorType));
        // The lock is taken after GetInterface has returned, so the registry is not called with it
        // held.
        std::lock_guard<std::mutex> guard(stateLock_);
        adaptor_ = adaptor;
    }
    // Sent first because components fetch or create their shared interface sets in it, and
    // handlers of the later signals may depend on those.
    signals_.interfaceInstantiation.Emit();
    signals_.timerStartup.Emit();
    signals_.implComLoaded.Emit();
    signals_.pluginViewCreate.Emit(window_.load());
}

void CPlugin::FillLocalFileSystemSet() {
    Foundation::FillHostFileSet<Partsdeck::ILocalFileSystemSet>(context_, fileService_, this);
}

void CPlugin::Uninitialize() {
    // Does nothing unless Initialize has run, and nothing the second time, so the destructor can
    // call it after an earlier explicit stop.
    if (!initialized_ || stopped_) {
        return;
    }
    stopped_ = true;
    // With the listeners gone, a text or event sent while the components stop finds no page
    // function to call.
    ReleaseListeners();
    dispatchTable_.Clear();
    signals_.timerStop.Emit();
    signals_.EmitExits();
    // The registries are emptied after the exit signals, so exit handlers can still find methods
    // and interfaces. Clearing them may destroy the components' objects, whose destructors still
    // use the signals and the context.
    registries_.ClearMethods();
    registries_.ClearInterfaces();
}

}  // namespace Pagehost
