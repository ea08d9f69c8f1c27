/*
 * Runs the adaptor's objects against real registries, with recorded ends in place of a page. A
 * page call goes through the dispatcher, and its reply reaches page_ through OnReply, where Call
 * finds it by id. Requests the adaptor makes come back through CallMethodSync to the same
 * dispatcher, where each FakeMethod logs its parameters and answers a fixed result. Create the
 * objects first, then call Start and SetWebType. The logs in calls_ are shared by reference with
 * the fake methods, so the destructor clears the methods before the members go.
 */
#include "adaptor/tests/AdaptorHost.h"

#include <cstring>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"

namespace AdaptorTesting {

// ---- FakeMethod ----

FakeMethod::FakeMethod(std::vector<std::pair<std::string, char>> params, Json::Value result, CallLog& log)
    : params_(std::move(params)), result_(std::move(result)), log_(log) {
    // Without parameters the description stays an empty text, not an empty JSON object.
    if (params_.empty()) {
        return;
    }
    Json::Value description(Json::objectValue);
    for (const auto& [name, kind] : params_) {
        // The sample value shows the kind: false for 'b', "" for 's', and 0 for anything else.
        description[name] = kind == 'b' ? Json::Value(false) : kind == 's' ? Json::Value("") : Json::Value(0);
    }
    description_ = Foundation::WriteStyledJson(description);
}

bool FakeMethod::CheckParams(char* nameBuffer, int count) {
    if (count != GetParamCount()) {
        return false;
    }
    // Name i starts at i times the slot size, and only its characters are written, without a
    // terminator. A null buffer skips the copy, so the call then checks the count alone.
    for (std::size_t i = 0; nameBuffer != nullptr && i < params_.size(); ++i) {
        std::memcpy(nameBuffer + Foundation::kParamNameSlotSize * i, params_[i].first.data(),
                    params_[i].first.size());
    }
    return true;
}

bool FakeMethod::Accepts(int count, const Json::Value& params) const {
    if (count != static_cast<int>(params_.size())) {
        return false;
    }
    // Parameters are looked up by name, so their order in the request does not matter. With an
    // empty list the loop never runs, and a count of 0 is accepted whatever params holds.
    for (const auto& [name, kind] : params_) {
        if (!params.isObject() || !params.isMember(name)) {
            return false;
        }
        const Json::Value& value = params[name];
        // A boolean is refused for a number parameter, so true does not match kind 'i', while both
        // 2 and 2.5 do.
        const bool fits = kind == 'b'   ? value.isBool()
                          : kind == 's' ? value.isString()
                                        : value.isNumeric() && !value.isBool();
        if (!fits) {
            return false;
        }
    }
    return true;
}

bool FakeMethod::MatchParams(int count, const char* request) {
    Json::Value params;
    return Foundation::ExtractParams(request, params) && Accepts(count, params);
}

bool FakeMethod::Invoke(int id, const char* request, Foundation::ResultSink* sink) {
    Json::Value params;
    Foundation::ExtractParams(request, params);
    // Logged before the reply is written, so a call made without a sink is recorded too.
    log_.push_back(params);
    if (sink != nullptr && !sink->empty()) {
        (*sink)(Foundation::WriteMethodReply(id, result_).c_str());
    }
    return true;
}

bool FakeMethod::MatchParsedParams(int count, const Json::Value& params, Foundation::IRequestText&) {
    return Accepts(count, params);
}

// Does the same as Invoke for a request that is parsed already; keep the two alike, or the log
// would depend on the path the dispatcher takes.
bool FakeMethod::InvokeParsed(int id, const Json::Value& params, Foundation::IRequestText&,
                              Foundation::ResultSink* sink) {
    log_.push_back(params);
    if (sink != nullptr && !sink->empty()) {
        (*sink)(Foundation::WriteMethodReply(id, result_).c_str());
    }
    return true;
}

// ---- AdaptorHost ----

AdaptorHost::AdaptorHost()
    : registries(Foundation::CPageCallDispatcher::TextSink(this, &AdaptorHost::OnReply)) {
    // FillContext comes first, so the slots bound after it hold this host's recording functions
    // whatever it put there.
    registries.FillContext(context);
    context.RegisterMethod.bind(this, &AdaptorHost::RegisterMethod);
    context.RunTask.bind(this, &AdaptorHost::RunTask);
    context.CallMethodSync.bind(this, &AdaptorHost::CallMethodSync);
    context.SendPageText.bind(this, &AdaptorHost::SendPageText);
    context.InvokePageListener.bind(this, &AdaptorHost::InvokePageListener);
    hostSignals.RegisterIn(registries.Signals());
    registries.Signals().RegisterSignal("WebTypeSignal", &webTypeSignal);
    registries.Signals().RegisterSignal("RemoteDevicePreLogoutSignal", &preLogoutSignal);
    registries.Signals().RegisterSignal("CatchOnePicture", &catchOnePicture);
    registries.Signals().RegisterSignal("ModeChangedSignal", &modeChanged);
    registries.Signals().RegisterSignal("videoPlayWinRegionChangeSignal", &regionChanged);

    adaptorSet = HostTesting::RegisterEmptySet<Partsdeck::IAdaptorSet>(registries);
    customerInfo = HostTesting::RegisterEmptySet<Partsdeck::ICustomerInfoSet>(registries);
    customerInfo->GetWebType.bind(this, &AdaptorHost::GetWebType);
    customerInfo->SetNetProtocolType.bind(this, &AdaptorHost::SetNetProtocolType);
    playerMgr = HostTesting::RegisterEmptySet<Partsdeck::IPlayerMgrSet>(registries);
    playerMgr->ConnectPlayerStatus.bind(this, &AdaptorHost::ConnectPlayerStatus);
    playerMgr->DisconnectPlayerStatus.bind(this, &AdaptorHost::DisconnectPlayerStatus);
    display = HostTesting::RegisterEmptySet<Partsdeck::IMultiNodeDisplayMgrSet>(registries);
    devices = HostTesting::RegisterEmptySet<Partsdeck::IDeviceManagerSet>(registries);
    ptzLocate = HostTesting::RegisterEmptySet<Partsdeck::IPTZLocateSet>(registries);
    shapeFactory = HostTesting::RegisterEmptySet<Partsdeck::IRulepenFactorySet>(registries);
    // Registered at the dispatcher directly, not through the context's slot, so this name does not
    // appear in RegisteredNames.
    registries.Dispatcher().RegisterMethod(
        "NoticeInitializedSignal", 0,
        new FakeMethod({}, Json::Value(true), calls_["NoticeInitializedSignal"]));
}

AdaptorHost::~AdaptorHost() {
    // Queued tasks run while the objects and methods they may use still exist.
    tasks.Pump();
    // The page host's order: methods first, then the registered objects.
    registries.ClearMethods();
    registries.ClearInterfaces();
}

Tilebridge::CTilebridge& AdaptorHost::CreateAdaptor() {
    return *HostTesting::RegisterShared(registries, new Tilebridge::CTilebridge(&context));
}

Tilebridge::CPlayback& AdaptorHost::CreatePlayback() {
    return *HostTesting::RegisterShared(registries, new Tilebridge::CPlayback(&context));
}

Tilebridge::CRegionClip& AdaptorHost::CreateRegionClip() {
    return *HostTesting::RegisterShared(registries, new Tilebridge::CRegionClip(&context));
}

Tilebridge::CVideoAnalyse& AdaptorHost::CreateVideoAnalyse() {
    return *HostTesting::RegisterShared(registries, new Tilebridge::CVideoAnalyse(&context));
}

// Objects created after this call miss these three signals.
void AdaptorHost::Start() {
    hostSignals.interfaceInstantiation.Emit();
    hostSignals.implComLoaded.Emit();
    hostSignals.pluginViewCreate.Emit(nullptr);
}

void AdaptorHost::SetWebType(const std::string& webType) {
    // Stored before the signal, so a handler that asks GetWebType during the emission reads the
    // new type.
    webType_ = webType;
    webTypeSignal.Emit();
}

Json::Value AdaptorHost::Call(const std::string& method, const Json::Value& params) {
    const int id = nextId_++;
    HostTesting::DispatchCall(registries, id, method, params);
    return page_.Reply(id);
}

void AdaptorHost::AddCurrentMethod(const std::string& name, std::vector<std::pair<std::string, char>> params,
                                   Json::Value result) {
    // Overloads added under one name share one log. A std::map keeps references to its values
    // valid when other names are added, so earlier methods can go on using theirs.
    registries.Dispatcher().RegisterMethod(
        name.c_str(), 0, new FakeMethod(std::move(params), std::move(result), calls_[name]));
}

void AdaptorHost::SendPageText(const char* text) {
    // The set starts out empty, so until its slot is filled texts are recorded in page_. After
    // that they go to the slot alone, and this function records nothing.
    if (adaptorSet && !adaptorSet->ForwardPageEvent.empty()) {
        adaptorSet->ForwardPageEvent(text);
        return;
    }
    page_.Add(text);
}

const char* AdaptorHost::CallMethodSync(const char* request) {
    // A null request is recorded as "", but the dispatcher still gets the null pointer itself.
    syncRequests_.push_back(request == nullptr ? "" : request);
    return registries.Dispatcher().CallMethodSync(request);
}

bool AdaptorHost::RegisterMethod(const char* name, int level, Foundation::IComInterface* method) {
    // Recorded before the dispatcher answers, so a refused name is listed as well.
    registered_.push_back(name == nullptr ? "" : name);
    return registries.Dispatcher().RegisterMethod(name, level, method);
}

void AdaptorHost::InvokePageListener(const char* name, PageListenerArg* args, int count) {
    ListenerCall call;
    call.name = name == nullptr ? "" : name;
    call.thread = std::this_thread::get_id();
    for (int i = 0; i < count; ++i) {
        const PageListenerArg& arg = args[i];
        call.types.push_back(arg.type);
        // The codes and byte widths must match those ListenerArguments writes. Int(7), Bool(true)
        // and Text("") arrive here as types 5, 11, 12 and are kept as 7, true and null.
        if (arg.type == 5) {
            int32_t value = 0;
            std::memcpy(&value, &arg.value, sizeof(value));
            call.args.emplace_back(value);
        } else if (arg.type == 10) {
            double value = 0;
            std::memcpy(&value, &arg.value, sizeof(value));
            call.args.emplace_back(value);
        } else if (arg.type == 11) {
            unsigned char value = 0;
            std::memcpy(&value, &arg.value, sizeof(value));
            call.args.emplace_back(value != 0);
        } else if (arg.type == 12) {
            const char* text = reinterpret_cast<const char*>(static_cast<std::intptr_t>(arg.value));
            // Json::Value copies the text, so the record outlives the block, which is freed with
            // the argument array.
            call.args.push_back(text == nullptr ? Json::Value() : Json::Value(text));
        } else {
            // An unknown code still adds a null, so args and types stay the same length.
            call.args.emplace_back();
        }
    }
    // Decoding is finished by now, so the lock covers only the shared list.
    std::lock_guard<std::mutex> guard(listenedLock_);
    listened_.push_back(std::move(call));
}

std::vector<ListenerCall> AdaptorHost::Listened() const {
    std::lock_guard<std::mutex> guard(listenedLock_);
    return listened_;
}

std::vector<ListenerCall> AdaptorHost::Listened(const std::string& name) const {
    std::vector<ListenerCall> found;
    // Works on the copy the other overload returns, so the lock is not held while filtering.
    for (const ListenerCall& call : Listened()) {
        if (call.name == name) {
            found.push_back(call);
        }
    }
    return found;
}

void AdaptorHost::ClearListened() {
    std::lock_guard<std::mutex> guard(listenedLock_);
    listened_.clear();
}

bool AdaptorHost::SetNetProtocolType(const char* protocol) {
    protocols.push_back(protocol == nullptr ? "" : protocol);
    return true;
}

bool AdaptorHost::ConnectPlayerStatus(int playerId, Partsdeck::IPlayerMgrSet::StatusHandler handler) {
    auto& signal = playerStatus[playerId];
    // The signal is made at the first connection for a player and stays in the map after its
    // handlers disconnect.
    if (!signal) {
        signal = std::make_unique<StatusSignal>();
    }
    return signal->ConnectDelegate(handler);
}

bool AdaptorHost::DisconnectPlayerStatus(int playerId, Partsdeck::IPlayerMgrSet::StatusHandler handler) {
    auto found = playerStatus.find(playerId);
    // A player that never had a connection counts as disconnected: the answer is true and no
    // signal is made.
    return found == playerStatus.end() || found->second->DisconnectDelegate(handler);
}

}  // namespace AdaptorTesting
