/*
 * Answers the calls of a device SDK from simulated devices kept in memory. A login hands out a
 * handle into logins_, and streams, playbacks, jobs, subscriptions, serials and finds remember it,
 * so that ending the login finds them all. Calls such as Transmit and RealPlay first pass
 * AnsweringDevice, which checks the login and holds the call while its device is slow.
 * Notifications are queued in dispatcher_ under a key of their subscription or listen server and
 * look up the callback when their turn comes. Whoever ends something takes it out of its table
 * under mutex_, lets the mutex go, and then stops threads and waits for those keys.
 */
#include "sdkshelf/wirelink/Simulator.h"
#include "sdkshelf/wirelink/RadarCalibration.h"

#include "sdkshelf/wirelink/FramePainter.h"
#include "sdkshelf/wirelink/SnapPictures.h"
#include "platform/StaticTls.h"

#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

namespace Wirelink {

namespace {

// The size the control line "hugeframe" makes a stream's picture claim: over a billion pixels, as
// in a frame once found to hold a decoder to a 4 GB buffer.
constexpr uint16_t kHugeFrameWidth = 64779;
// 64779 x 22019 makes 1,426,368,801 pixels, and each side still fits the 16 bits that
// SendClaimingFrame takes.
constexpr uint16_t kHugeFrameHeight = 22019;

// Erases the entries of one login (0: of every login), handing each to `detach` first.
template <typename Table, typename LoginOf, typename Detach>
void EraseOfLogin(Table& table, int32_t loginHandle, LoginOf loginOf, Detach detach) {
    // The iterator is advanced by hand only for entries that stay; erase returns the entry after
    // the removed one, so none is skipped and no erased entry is read.
    for (auto it = table.begin(); it != table.end();) {
        if (loginHandle != 0 && loginOf(it->second) != loginHandle) {
            ++it;
            continue;
        }
        // The entry is gone after the next line, so detach has to copy what it needs later, such
        // as the shared pointer of a stream.
        detach(*it);
        it = table.erase(it);
    }
}

// One code for each thread, so that a failure on one thread does not replace the code another is
// about to read.
PP_THREAD_LOCAL uint32_t tLastError = 0;
// The exported function this thread is in, as it recorded its call.
PP_THREAD_LOCAL const char* tCurrentCall = nullptr;

// Does nothing; its address lies inside this library, which lets dladdr find the library's path.
void DevicesFileAnchor() {}

// The devices file: the environment's choice, else devices.json beside this library.
std::string DefaultDevicesFile() {
    // A variable that is set but empty counts as not set.
    if (const char* path = std::getenv("WIRELINK_DEVICES"); path != nullptr && *path != '\0') {
        return path;
    }
    Dl_info info{};
    // dladdr returns 0 when no loaded object holds the address. The bare name is then opened
    // relative to the working directory.
    if (dladdr(reinterpret_cast<void*>(&DevicesFileAnchor), &info) == 0 || info.dli_fname == nullptr) {
        return "devices.json";
    }
    std::string library = info.dli_fname;
    const size_t slash = library.rfind('/');
    // The slash is kept in the cut: a library at /opt/x/lib.so gives /opt/x/devices.json, and a
    // path without a slash gives the bare name.
    return slash == std::string::npos ? "devices.json" : library.substr(0, slash + 1) + "devices.json";
}

std::string ReadFile(const std::string& path, bool& ok) {
    std::ifstream file(path, std::ios::binary);
    // Tells whether the file could be opened, not whether it held anything: an empty file gives ok
    // with an empty text.
    ok = static_cast<bool>(file);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool ParseJson(const char* text, size_t length, Json::Value& value) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // jsoncpp reports most bad text by returning false but throws for some, such as nesting beyond
    // its stack limit. Both mean the same to callers here.
    try {
        return reader->parse(text, text + length, &value, &errors);
    } catch (const Json::Exception&) {
        return false;
    }
}

std::string CompactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    // An empty indentation makes jsoncpp write one line without padding, which keeps replies short
    // for the callers' fixed buffers.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

std::string BoundedText(const char* text, int32_t length) {
    if (text == nullptr || length <= 0) {
        return {};
    }
    // The text ends at its terminator or at length, whichever comes first: "abc", a zero and "def"
    // with length 7 give "abc", and with length 2 give "ab". Nothing past length is read, so the
    // caller's text needs no terminator.
    const void* end = std::memchr(text, '\0', static_cast<size_t>(length));
    const size_t size = end == nullptr ? static_cast<size_t>(length) : static_cast<const char*>(end) - text;
    return std::string(text, size);
}

// Writes a reply text into a caller's buffer: whole or not at all; a terminator when room is left.
bool WriteReply(const std::string& text, char* buffer, int32_t size) {
    // A text that fills the buffer exactly is accepted and then has no terminator: 10 bytes into a
    // buffer of 10 succeed, while 11 bytes fail and leave the buffer untouched.
    if (buffer == nullptr || size <= 0 || text.size() > static_cast<size_t>(size)) {
        return false;
    }
    std::memcpy(buffer, text.data(), text.size());
    if (text.size() < static_cast<size_t>(size)) {
        buffer[text.size()] = '\0';
    }
    return true;
}

// Brings a JSON value to the 32 bits by which subscriptions are compared, whichever number type
// jsoncpp chose while parsing. So -1 becomes 4294967295, 7.9 becomes 7 and true becomes 1. Text,
// null, arrays and objects give 0, which is also the key of a request that names no subscription.
uint32_t KeyOf(const Json::Value& value) {
    if (value.isBool()) {
        return value.asBool() ? 1u : 0u;
    }
    if (value.isUInt()) {
        return value.asUInt();
    }
    if (value.isInt()) {
        return static_cast<uint32_t>(value.asInt());
    }
    if (value.isUInt64() || value.isInt64()) {
        return static_cast<uint32_t>(value.asUInt64());
    }
    if (value.isDouble()) {
        return static_cast<uint32_t>(static_cast<int64_t>(value.asDouble()));
    }
    return 0;
}

}  // namespace

Simulator& Simulator::Instance() {
    // Built on the first call; C++ runs this construction once even when several threads arrive
    // together.
    static Simulator instance;
    return instance;
}

void Simulator::SetLastError(uint32_t code) {
    tLastError = code;
}
uint32_t Simulator::LastError() {
    return tLastError;
}

void Simulator::SetCurrentCall(const char* function) {
    // Keeps the pointer and not the text, so the name has to outlive its use on this thread, as a
    // string literal does.
    tCurrentCall = function;
}

// One line per refused call, which a test's harness looks for: a caller that keeps a login handle past
// its logout would be answered by another session on a device library that reuses handles. The user
// query with handle 0 is what a caller makes after a failed login, and is no holder's fault.
void Simulator::ReportDeadLogin(int32_t loginHandle) {
    // No name is recorded until SetCurrentCall has run on this thread, and the strcmp below needs
    // a real string.
    const char* call = tCurrentCall == nullptr ? "(unknown call)" : tCurrentCall;
    if (loginHandle == 0 && std::strcmp(call, "WIRELINK_QueryUserInfoNew") == 0) {
        return;
    }
    std::fprintf(stderr, "Wirelink: %s refused on login handle %d, which is logged out or was never given\n",
                 call, loginHandle);
}

int32_t Simulator::Init(WirelinkApi::ConnectionCallback callback, void* user,
                        const WirelinkApi::InitParam* param) {
    // The parameter may be left out, but one that is given must state exactly the size of the
    // struct known here.
    if (param != nullptr && param->size != static_cast<int32_t>(sizeof(WirelinkApi::InitParam))) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    // Done before mutex_ is taken, because loading locks it too and a std::mutex cannot be locked
    // twice by one thread.
    EnsureDevicesLoaded();
    std::lock_guard<std::mutex> lock(mutex_);
    initialised_ = true;
    connectionCallback_ = callback;
    connectionUser_ = user;
    if (const char* path = std::getenv("WIRELINK_CONTROL"); path != nullptr && *path != '\0') {
        control_.Start(path);
    }
    return 1;
}

void Simulator::SetNetworkParam(const WirelinkApi::NetworkParam* param) {
    if (param == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied whole, so the caller's struct need not live past the call.
    network_ = *param;
}

void Simulator::SetReconnectCallback(WirelinkApi::ConnectionCallback callback, void* user) {
    std::lock_guard<std::mutex> lock(mutex_);
    reconnectCallback_ = callback;
    reconnectUser_ = user;
}

void Simulator::Cleanup() {
    control_.Stop();
    {
        // First, so that a login still waiting for its device fails.
        std::lock_guard<std::mutex> lock(mutex_);
        initialised_ = false;
    }
    // Takes mutex_ itself and waits for callbacks that may need it, so it runs between the two
    // locked parts. The devices stay loaded with their counters and configuration, and a later
    // Init goes on with them.
    EndSessions();
    std::lock_guard<std::mutex> lock(mutex_);
    connectionCallback_ = nullptr;
    reconnectCallback_ = nullptr;
}

// Reads the default file only when nothing was loaded before, so a file or text set ahead of Init
// is kept. A refused file counts as loaded too and is not tried again on the next call. The lock
// ends before SetDevicesFile, which takes it again inside LoadDevices.
void Simulator::EnsureDevicesLoaded() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (devicesLoaded_) {
            return;
        }
    }
    SetDevicesFile(DefaultDevicesFile());
}

int32_t Simulator::SetDevicesFile(const std::string& path) {
    bool ok = false;
    const std::string text = ReadFile(path, ok);
    if (!ok) {
        // Loading an empty set removes the devices of an earlier file. LoadDevices accepts "{}"
        // and returns 1, so the failure has to be returned separately here.
        LoadDevices("{}", path);
        return 0;
    }
    return LoadDevices(text, path);
}

int32_t Simulator::SetDevicesText(const std::string& text) {
    return LoadDevices(text, "text");
}

int32_t Simulator::LoadDevices(const std::string& text, const std::string& origin) {
    Json::Value root;
    std::vector<std::shared_ptr<SimDevice>> devices;
    bool ok = ParseJson(text.data(), text.size(), root) && root.isObject();
    // A root without "devices" is a valid set of none, whereas "devices" that is not an array
    // refuses the file.
    if (ok && root.isMember("devices")) {
        ok = root["devices"].isArray();
        // Ends at the first entry that is refused, and the whole set is then dropped below: one
        // bad entry among five leaves no device at all, never a part of the file.
        for (Json::ArrayIndex i = 0; ok && i < root["devices"].size(); ++i) {
            auto device = std::make_shared<SimDevice>();
            std::string error;
            // jsoncpp throws when a value cannot be converted, for instance text where a number is
            // read. That refuses the file instead of passing an exception on to the SDK's caller.
            try {
                ok = device->Load(root["devices"][i], error);
            } catch (const Json::Exception&) {
                ok = false;
            }
            devices.push_back(device);
        }
    }
    if (!ok) {
        devices.clear();
        callLog_.Add("devices file refused: " + origin);
    }
    // Called before mutex_ is taken, since it locks the same mutex. The devices are still in the
    // local list then, so their services start before FindDevice can see them.
    StartHttpServices(devices);
    std::lock_guard<std::mutex> lock(mutex_);
    devices_ = std::move(devices);
    devicesLoaded_ = true;
    // Reset loads this text again. A refused text is replaced by "{}", so a reset after a refusal
    // gives an empty set rather than a second refusal.
    sourceText_ = ok ? text : "{}";
    sourceOrigin_ = origin;
    return ok ? 1 : 0;
}

// The services of the devices loaded before stop first: a device of the new set may take the port.
void Simulator::StartHttpServices(const std::vector<std::shared_ptr<SimDevice>>& devices) {
    std::vector<std::unique_ptr<HttpFileService>> services;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken out under the lock but destroyed after it, so that other calls do not wait for
        // mutex_ while the old services end.
        services.swap(httpServices_);
    }
    services.clear();
    for (const auto& device : devices) {
        if (!device->ServesHttpFiles()) {
            continue;
        }
        // The service's callbacks hold the device weakly, so they do not keep a replaced device
        // alive. Once it is gone, a file request finds nothing, a password lookup gives none and
        // the delay is 0.
        std::weak_ptr<SimDevice> weak = device;
        // Stays empty for a device that does not ask for Digest credentials.
        HttpFileService::PasswordSource passwords;
        if (device->AsksHttpDigest()) {
            passwords = [weak](const std::string& user) -> std::optional<std::string> {
                const auto held = weak.lock();
                return held == nullptr ? std::nullopt : held->PasswordOf(user);
            };
        }
        auto service = std::make_unique<HttpFileService>(
            [weak](const std::string& path, std::vector<uint8_t>& bytes) {
                const auto held = weak.lock();
                return held != nullptr && RecordFileWithAnalysis(*held, path, bytes);
            },
            std::move(passwords),
            [this, weak] {
                const auto held = weak.lock();
                return held == nullptr ? 0 : slow_.DelayOf(held->Address(), held->Port());
            });
        // A service that cannot start costs only a log line: the device stays in the set and goes
        // on answering SDK calls.
        if (service->Start(device->Address(), device->Port())) {
            services.push_back(std::move(service));
        } else {
            callLog_.Add("http file service not started: " + device->Address() + ":" +
                         std::to_string(device->Port()));
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    httpServices_ = std::move(services);
}

std::shared_ptr<SimDevice> Simulator::FindDevice(const std::string& ip, int32_t port) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& device : devices_) {
        // Both address and port have to be equal, unlike in Matches, where port 0 takes every
        // port. When two devices share both, the one loaded first answers.
        if (device->Address() == ip && device->Port() == port) {
            return device;
        }
    }
    return nullptr;
}

int32_t Simulator::Login(const char* function, const char* ip, int32_t port, const char* user,
                         const char* password, int32_t loginType, const std::string& registration,
                         WirelinkApi::DeviceInfo* info, int32_t* error) {
    int32_t code = WirelinkApi::kLoginOk;
    // Leaves the code in both places a caller may look: as it is in error, and added to
    // kErrorLoginBase as the last error. The 0 it returns is the handle of a failed login.
    auto fail = [&](int32_t loginCode) {
        if (error != nullptr) {
            *error = loginCode;
        }
        SetLastError(WirelinkApi::kErrorLoginBase + static_cast<uint32_t>(loginCode));
        return 0;
    };
    // A fault set for this function answers before any other check, even on a simulator that was
    // not initialised.
    if (faults_.Take(function, code)) {
        return fail(code);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Written out instead of using fail, which would put a login code in place of
        // kErrorNotInitialised as the last error.
        if (!initialised_) {
            SetLastError(WirelinkApi::kErrorNotInitialised);
            if (error != nullptr) {
                *error = WirelinkApi::kLoginInternalError;
            }
            return 0;
        }
    }
    if (ip == nullptr || user == nullptr || password == nullptr) {
        return fail(WirelinkApi::kLoginBadParameter);
    }
    auto device = FindDevice(ip, port);
    if (device == nullptr) {
        return fail(WirelinkApi::kLoginTimeout);  // nobody answers at that address
    }
    // Handle 0 because there is no login yet: the wait then depends on the simulator staying
    // initialised and the device staying online. It runs without mutex_, which WaitForAnswer takes
    // itself.
    if (!WaitForAnswer(device, 0)) {
        return fail(WirelinkApi::kLoginTimeout);  // cleaned up or dropped while it waited
    }
    // Comes before the connection limit, so a wrong password gets its own code and counts as a
    // failure even when the device has no connection free.
    code = device->CheckLogin(user, password, loginType, registration);
    if (code != WirelinkApi::kLoginOk) {
        return fail(code);
    }
    // The count and the new entry share one lock, so two logins at once cannot both take the last
    // place. With a limit of 2 and two sessions open, the third is refused; a limit of 0 means
    // none.
    std::lock_guard<std::mutex> lock(mutex_);
    const auto sessions = std::count_if(logins_.begin(), logins_.end(),
                                        [&](const auto& entry) { return entry.second.device == device; });
    if (device->MaxConnections() > 0 && sessions >= device->MaxConnections()) {
        return fail(WirelinkApi::kLoginTooManyConnections);
    }
    // NextHandle is called with mutex_ held here and in Listen but without it in Attach and
    // RealPlay, so it must neither lock mutex_ nor count on it.
    const int32_t handle = NextHandle();
    logins_[handle] = LoginState{handle, device, user};
    if (info != nullptr) {
        device->FillDeviceInfo(*info);
    }
    if (error != nullptr) {
        *error = WirelinkApi::kLoginOk;
    }
    SetLastError(WirelinkApi::kErrorNone);
    return handle;
}

std::shared_ptr<SimDevice> Simulator::DeviceOfLogin(int32_t loginHandle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto login = logins_.find(loginHandle);
    if (login == logins_.end()) {
        SetLastError(WirelinkApi::kErrorInvalidHandle);
        ReportDeadLogin(loginHandle);
        return nullptr;
    }
    // A dropped device's login stays valid until its logout: refused as the network's failure.
    if (login->second.device->Offline()) {
        SetLastError(WirelinkApi::kErrorNetwork);
        return nullptr;
    }
    // The shared pointer keeps the device alive for the rest of the call, even if the login ends
    // or another devices file is loaded meanwhile.
    return login->second.device;
}

// A null result comes with the last error already set, so callers only return 0. The login is
// checked before the wait and again as the wait begins, since it may end in between.
std::shared_ptr<SimDevice> Simulator::AnsweringDevice(int32_t loginHandle) {
    auto device = DeviceOfLogin(loginHandle);
    return device != nullptr && WaitForAnswer(device, loginHandle) ? device : nullptr;
}

bool Simulator::WaitForAnswer(const std::shared_ptr<SimDevice>& device, int32_t loginHandle,
                              int32_t fixedMs) {
    // Asked once the call is among the waiting ones: an end that came before is seen here, one that
    // comes later lets the wait go.
    const auto open = [&] {
        // Because this check locks mutex_, WaitForAnswer must be called without it.
        std::lock_guard<std::mutex> lock(mutex_);
        if (device->Offline()) {
            return false;
        }
        // A call without a login, such as Login itself or the goodbye of Logout, stays open while
        // the simulator is initialised; the others stay open while their login exists.
        return loginHandle == 0 ? initialised_ : logins_.count(loginHandle) != 0;
    };
    if (slow_.Hold(device->Address(), device->Port(), loginHandle, fixedMs, open)) {
        return true;
    }
    // The caller gets one code for a lost device, an ended login and a cleanup alike.
    SetLastError(WirelinkApi::kErrorNetwork);
    return false;
}

// Needs mutex_ held. It empties the tables at once but only collects the stops and dispatcher
// keys, because threads and callbacks being waited for may need mutex_ themselves; the caller
// passes the endings to End after unlocking. Handle 0 takes the entries of every login, and the
// login itself is left for the caller to erase.
void Simulator::DetachLoginLocked(int32_t loginHandle, Endings& endings, bool broken) {
    const auto loginOfStream = [](const auto& stream) { return stream->LoginHandle(); };
    const auto loginOfChannel = [](const auto& channel) { return channel.loginHandle; };
    const auto stopLater = [&endings](const auto& entry) {
        // The captured shared pointer keeps the stream alive after its table entry is erased,
        // until End has stopped it.
        endings.stops.push_back([stream = entry.second] { stream->Stop(); });
    };
    EraseOfLogin(streams_, loginHandle, loginOfStream, stopLater);
    EraseOfLogin(playbacks_, loginHandle, loginOfStream, [&endings, broken](const auto& entry) {
        endings.stops.push_back([stream = entry.second, broken] {
            // A dropped device breaks its playbacks, while a logout, reset or cleanup stops them.
            if (broken) {
                stream->Break();
            } else {
                stream->Stop();
            }
        });
    });
    // This table holds pairs of login handle and job, hence first for the login and second.second
    // for the job.
    EraseOfLogin(
        jobs_, loginHandle, [](const auto& job) { return job.first; },
        [&endings](const auto& entry) {
            endings.stops.push_back([job = entry.second.second] { job->Stop(); });
        });
    EraseOfLogin(talks_, loginHandle, loginOfStream, stopLater);
    EraseOfLogin(subscriptions_, loginHandle, loginOfChannel, [&endings](const auto& entry) {
        // With the entry gone, a notification still queued finds nobody to call. The key is kept
        // so that End can wait for one that is already under way.
        endings.dispatchKeys.push_back(SubscriptionDispatchKey(entry.first));
    });
    EraseOfLogin(serials_, loginHandle, loginOfChannel, [&endings](const auto& entry) {
        endings.dispatchKeys.push_back(SerialDispatchKey(entry.first));
    });
    // A find has nothing to stop or wait for here, so erasing its entry is enough.
    EraseOfLogin(finds_, loginHandle, loginOfChannel, [](const auto&) {});
}

// Must run without mutex_: a queued notification takes that mutex in DeliverNotification, so
// waiting for its key with the mutex held would block both sides for good.
void Simulator::End(const Endings& endings) {
    for (const auto& stop : endings.stops) {
        stop();
    }
    for (int64_t key : endings.dispatchKeys) {
        dispatcher_.WaitForKey(key);
    }
}

// The login ends at once and its waiting calls fail; what the logout then waits for is the device's
// goodbye, which a drop or a cleanup may cut short: the login is ended either way.
int32_t Simulator::Logout(int32_t loginHandle) {
    Endings endings;
    std::shared_ptr<SimDevice> device;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto login = logins_.find(loginHandle);
        // Handle 0 is refused by name, since DetachLoginLocked would take it as every login.
        if (loginHandle == 0 || login == logins_.end()) {
            SetLastError(WirelinkApi::kErrorInvalidHandle);
            return 0;
        }
        device = login->second.device;
        logins_.erase(login);
        DetachLoginLocked(loginHandle, endings);
    }
    // Follows the erase: a call about to wait now finds its login gone, and one already waiting is
    // let go here. In the reverse order a call could begin to wait in between and stay held.
    slow_.ReleaseLogin(loginHandle);
    End(endings);
    // The handle is already out of logins_ and would count as closed at once, so 0 is passed. The
    // result does not matter, and the next line replaces an error the wait may have left.
    WaitForAnswer(device, 0);
    SetLastError(WirelinkApi::kErrorNone);
    return 1;
}

int32_t Simulator::QueryUserInfo(int32_t loginHandle, WirelinkApi::UserRightsBlock* block) {
    auto device = AnsweringDevice(loginHandle);
    if (device == nullptr) {
        return 0;
    }
    // The size has to match exactly here, while TransmitEx also takes larger structs.
    if (block == nullptr || block->size != static_cast<int32_t>(sizeof(WirelinkApi::UserRightsBlock))) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    device->FillRights(*block);
    return 1;
}

int32_t Simulator::GetDevConfig(int32_t loginHandle, int32_t command, void* buffer, int32_t size,
                                int32_t* returned) {
    auto device = AnsweringDevice(loginHandle);
    if (device == nullptr) {
        return 0;
    }
    const auto bytes = device->DevConfig(command);
    // DevConfig answers a command the device does not have with no bytes.
    if (bytes.empty()) {
        SetLastError(WirelinkApi::kErrorNotSupported);
        return 0;
    }
    // Set before the buffer is checked, so a caller can learn the size it needs: a configuration
    // of 16 bytes and a buffer of 8 fail with kErrorBufferTooSmall and 16 in returned.
    if (returned != nullptr) {
        *returned = static_cast<int32_t>(bytes.size());
    }
    if (buffer == nullptr || size < static_cast<int32_t>(bytes.size())) {
        SetLastError(WirelinkApi::kErrorBufferTooSmall);
        return 0;
    }
    std::memcpy(buffer, bytes.data(), bytes.size());
    return 1;
}

int32_t Simulator::SetDeviceMode(int32_t loginHandle, int32_t mode, const void* value) {
    // Only the login's own state is changed, so the call does not wait for a slow device; an
    // offline one still refuses it.
    if (DeviceOfLogin(loginHandle) == nullptr) {
        return 0;
    }
    if (value == nullptr) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Looked up again because DeviceOfLogin let go of mutex_, and the login may have ended since.
    auto found = logins_.find(loginHandle);
    if (found == logins_.end()) {
        SetLastError(WirelinkApi::kErrorInvalidHandle);
        return 0;
    }
    LoginState& login = found->second;
    // The mode decides what value points to: an int32_t, a TalkFormat or a TalkTransfer. No size
    // is passed along, so the caller has to supply an object of the matching type. An unknown mode
    // changes nothing.
    switch (mode) {
        case WirelinkApi::kModeRecordStreamType:
            std::memcpy(&login.recordStreamType, value, sizeof(int32_t));
            return 1;
        case WirelinkApi::kModeTalkFormat:
            std::memcpy(&login.talkFormat, value, sizeof(WirelinkApi::TalkFormat));
            return 1;
        case WirelinkApi::kModeTalkTransfer: {
            WirelinkApi::TalkTransfer transfer;
            std::memcpy(&transfer, value, sizeof(transfer));
            login.talkTransfer = transfer.mode;
            return 1;
        }
        default:
            SetLastError(WirelinkApi::kErrorNotSupported);
            return 0;
    }
}

int32_t Simulator::Transmit(int32_t loginHandle, const char* request, int32_t requestLength, char* reply,
                            int32_t replySize) {
    auto device = AnsweringDevice(loginHandle);
    if (device == nullptr) {
        return 0;
    }
    const std::string text = BoundedText(request, requestLength);
    Json::Value parsed;
    if (!ParseJson(text.data(), text.size(), parsed)) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    const Json::Value answered = device->Answer(parsed);
    const std::string answer = CompactJson(answered);
    // The device has already carried out the request by now. A reply buffer that is too small
    // fails the call but does not undo what the request changed.
    if (!WriteReply(answer, reply, replySize)) {
        SetLastError(WirelinkApi::kErrorBufferTooSmall);
        return 0;
    }
    // Pictures are queued only after the reply is in the caller's buffer, and a call whose reply
    // did not fit sends none.
    if (parsed["method"] == "snapManager.snapshot" && answered["result"] == true) {
        SendSnapshots(device, parsed["params"]["channel"].asInt(), parsed["params"]["times"].asInt());
    }
    return 1;
}

int32_t Simulator::TransmitEx(int32_t loginHandle, const WirelinkApi::TransmitExIn* in,
                              WirelinkApi::TransmitExOut* out) {
    auto device = AnsweringDevice(loginHandle);
    if (device == nullptr) {
        return 0;
    }
    // The order of the tests matters: the sizes come first, so the remaining fields are read only
    // from structs that claim to be long enough. Larger structs pass.
    if (in == nullptr || out == nullptr || in->size < static_cast<int32_t>(sizeof(*in)) ||
        out->size < static_cast<int32_t>(sizeof(*out)) || out->buffer == nullptr || out->bufferSize < 0 ||
        in->attachmentLength < 0 || (in->attachmentLength > 0 && in->attachment == nullptr)) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    const std::string text = BoundedText(in->request, in->requestLength);
    Json::Value parsed;
    if (!ParseJson(text.data(), text.size(), parsed)) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    // A null attachment of length 0 gives an empty vector, because C++ allows adding 0 to a null
    // pointer.
    std::vector<uint8_t> attachmentIn(in->attachment, in->attachment + in->attachmentLength);
    std::vector<uint8_t> attachmentOut;
    const std::string answer = CompactJson(device->AnswerWithAttachment(parsed, attachmentIn, attachmentOut));
    // Text and attachment share the buffer, the text first and no terminator between them. A text
    // of 40 bytes and an attachment of 100 need 140 bytes, and the attachment starts at offset 40;
    // the two lengths set below are the caller's only way to find that border.
    if (answer.size() + attachmentOut.size() > static_cast<size_t>(out->bufferSize)) {
        SetLastError(WirelinkApi::kErrorBufferTooSmall);
        return 0;
    }
    std::memcpy(out->buffer, answer.data(), answer.size());
    if (!attachmentOut.empty()) {
        std::memcpy(out->buffer + answer.size(), attachmentOut.data(), attachmentOut.size());
    }
    out->textLength = static_cast<int32_t>(answer.size());
    out->attachmentLength = static_cast<int32_t>(attachmentOut.size());
    return 1;
}

uint32_t Simulator::SubscriptionKey(const Json::Value& request) {
    // jsoncpp throws on a lookup by name in a value that is neither an object nor null, so both
    // levels are tested before they are used.
    if (!request.isObject() || !request["params"].isObject()) {
        return 0;
    }
    const Json::Value& params = request["params"];
    // "SID" goes before "proc", and a null counts as missing: SID 7 with proc 9 gives 7, and a
    // null SID with proc 9 gives 9.
    if (params.isMember("SID") && !params["SID"].isNull()) {
        return KeyOf(params["SID"]);
    }
    if (params.isMember("proc") && !params["proc"].isNull()) {
        return KeyOf(params["proc"]);
    }
    return 0;
}

// Enters one subscription per call, a data request like getHeatMap included. The reply is written
// first, then the subscription is entered, then its notifications are queued, and a configured
// delay comes last. The callback may therefore run before the caller has received the handle.
int32_t Simulator::Attach(int32_t loginHandle, const WirelinkApi::AttachIn* in, WirelinkApi::AttachOut* out) {
    auto device = AnsweringDevice(loginHandle);
    if (device == nullptr) {
        return 0;
    }
    // The callback is demanded here because DeliverNotification calls it without a test.
    if (in == nullptr || out == nullptr || in->size < static_cast<int32_t>(sizeof(*in)) ||
        out->size < static_cast<int32_t>(sizeof(*out)) || in->callback == nullptr) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    const std::string text = BoundedText(in->request, in->requestLength);
    Json::Value parsed;
    if (!ParseJson(text.data(), text.size(), parsed) || !parsed.isObject() || !parsed["method"].isString()) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    const uint32_t key = SubscriptionKey(parsed);
    Json::Value answer;
    answer["result"] = true;
    if (parsed.isMember("id")) {
        answer["id"] = parsed["id"];
    }
    if (parsed["params"].isObject()) {
        // Both names are echoed as they came, though only one of them becomes the key.
        for (const char* name : {"SID", "proc"}) {
            if (parsed["params"].isMember(name)) {
                answer["params"][name] = parsed["params"][name];
            }
        }
    }
    // The video statistics service answers its subscriptions itself: a refusal is the call's failure.
    const std::string method = parsed["method"].asString();
    const bool videoStat = method.rfind("videoStatServer.", 0) == 0;
    std::vector<StatisticsService::Message> heatMessages;
    uint32_t heatSid = 0;
    if (videoStat) {
        // Asked before a handle is made, so a refusal leaves no subscription behind.
        Json::Value reply = device->VideoStatRequest(parsed, heatMessages, heatSid);
        if (reply.isMember("error")) {
            if (parsed.isMember("id")) {
                reply["id"] = parsed["id"];
            }
            if (out->reply != nullptr && out->replySize > 0) {
                WriteReply(CompactJson(reply), out->reply, out->replySize);
            }
            SetLastError(WirelinkApi::kErrorNotSupported);
            return 0;
        }
        if (method == "videoStatServer.attachHeatMapProc") {
            // The device gives out the SID, so it replaces whatever the request may have carried
            // under that name.
            answer["params"]["SID"] = heatSid;
        }
    }
    // The reply is optional: without a buffer, or with one too small for it, the attach still goes
    // on.
    if (out->reply != nullptr && out->replySize > 0) {
        WriteReply(CompactJson(answer), out->reply, out->replySize);
    }
    AttachBehaviour behaviour;
    const int32_t handle = NextHandle();
    // The calibration result is attached without params; its notifications carry the subscription's
    // handle as "SID", by which the page detaches it.
    const bool calibrateResult = parsed["method"].asString() == "radarAdaptor.attachCalibrateResult";
    {
        std::lock_guard<std::mutex> lock(mutex_);
        subscriptions_[handle] =
            Subscription{handle,   loginHandle,
                         calibrateResult ? static_cast<uint32_t>(handle) : key,      in->callback,
                         in->user, parsed["params"].isObject() ? parsed["params"]["filter"] : Json::Value()};
        // There is no break, so the last match wins; SetAttachBehaviour appends, which makes that
        // the one set latest.
        for (const AttachBehaviour& entry : attachBehaviours_) {
            if (device->Matches(entry.ip, entry.port)) {
                behaviour = entry;
            }
        }
    }
    if (videoStat && method == "videoStatServer.attachHeatMapProc") {
        std::lock_guard<std::mutex> lock(mutex_);
        // getHeatMap and the detach call find this subscription through the SID kept here, because
        // its own key was taken from the attach request.
        heatProcs_[heatSid] = handle;
    }
    if (videoStat && method == "videoStatServer.getHeatMap") {
        // The data goes to the subscription the SID was handed out with, one message after another.
        int32_t target = handle;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // If the subscription that received the SID has ended, the data goes to the one this
            // call has just made.
            auto proc = heatProcs_.find(heatSid);
            if (proc != heatProcs_.end() && subscriptions_.count(proc->second) != 0) {
                target = proc->second;
            }
        }
        for (const StatisticsService::Message& message : heatMessages) {
            // The message is copied into the task, as heatMessages ends with this call and the
            // task may run later.
            dispatcher_.Post(SubscriptionDispatchKey(target), [this, target, message] {
                DeliverNotification(target, message.text, message.bytes);
            });
        }
    }
    if (!behaviour.notification.empty()) {
        dispatcher_.Post(SubscriptionDispatchKey(handle), [this, handle, text = behaviour.notification] {
            DeliverNotification(handle, text, {});
        });
    }
    if (device->SnapScriptsOnAttach() && parsed["method"].asString() == "snapManager.attachFileProc") {
        // A device that shows its scripted events to every new event subscription.
        for (int index = 0; index < device->SnapScriptCount(); ++index) {
            if (auto script = device->SnapScript(index)) {
                std::vector<uint8_t> attachment;
                SnapPictures::PaintReferences(*script, attachment);
                // Limited to the new handle, so subscriptions made earlier do not see the scripted
                // events again.
                PostSnapNotification(device, *script, attachment, handle);
            }
        }
    }
    if (parsed["method"].asString() == "radarAdaptor.attachAlarmPointInfo") {
        const Json::Value targets = device->RadarTargets();
        if (targets.isObject() && targets["tracks"].isArray()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Set before the schedule begins. StepRadarTargets raises the count before using
                // it, so its first step is number 1.
                radarSteps_[handle] = 0;
            }
            // The pace is 200 ms when the script names none, and a smaller one than 10 ms is
            // raised to 10.
            radarTargets_.Add(handle, std::chrono::milliseconds(std::max(targets.get("paceMs", 200).asInt(), 10)));
        }
    }
    if (calibrateResult && device->RadarCalibrateResult().isObject()) {
        // One result is queued at once. The pace of those that follow is 500 ms unless the device
        // names one, and at least 10 ms.
        dispatcher_.Post(SubscriptionDispatchKey(handle), [this, handle] { SendCalibrateResult(handle); });
        calibrateResults_.Add(handle, std::chrono::milliseconds(std::max(
                                          device->RadarCalibrateResult().get("paceMs", 500).asInt(), 10)));
    }
    if (parsed["method"].asString() == "snapManager.attachFileProc") {
        const SnapService::Repeat repeat = device->SnapRepeat();
        // An interval of 0 or an empty list of scripts means that nothing repeats.
        if (repeat.seconds > 0 && !repeat.scripts.empty()) {
            repeating_.Add(handle, std::chrono::seconds(repeat.seconds));
        }
    }
    // A slow attach; setting the behaviour again lets it return, its login's end fails it.
    if (behaviour.delayMs > 0 && !WaitForAnswer(device, loginHandle, behaviour.delayMs)) {
        return 0;
    }
    return handle;
}

int32_t Simulator::SetAttachBehaviour(const std::string& ip, int32_t port, int32_t delayMs,
                                      const std::string& notification) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto matched = std::count_if(devices_.begin(), devices_.end(),
                                       [&](const auto& device) { return device->Matches(ip, port); });
    // Setting the same address and port again replaces the entry. One for port 0 and one for a
    // certain port can stand side by side, and Attach then follows the later of the two.
    std::erase_if(attachBehaviours_,
                  [&](const AttachBehaviour& entry) { return entry.ip == ip && entry.port == port; });
    // Without a matching device the former entry is still removed, but no new one is kept, and the
    // caller gets 0.
    if (matched > 0) {
        attachBehaviours_.push_back(AttachBehaviour{ip, port, std::max(delayMs, 0), notification});
    }
    slow_.EndFixedHolds();
    return static_cast<int32_t>(matched);
}

int32_t Simulator::SetSlow(const std::string& ip, int32_t port, int32_t ms) {
    // Set whether or not a loaded device matches, since Listen is held by its own address too. A
    // result of 0 therefore does not mean that the delay was ignored.
    slow_.Set(ip, port, ms);
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int32_t>(std::count_if(devices_.begin(), devices_.end(),
                                              [&](const auto& device) { return device->Matches(ip, port); }));
}

int32_t Simulator::Detach(int32_t loginHandle, const WirelinkApi::DetachIn* in, WirelinkApi::DetachOut* out) {
    if (AnsweringDevice(loginHandle) == nullptr) {
        return 0;
    }
    if (in == nullptr || in->size < static_cast<int32_t>(sizeof(*in))) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    const std::string text = BoundedText(in->request, in->requestLength);
    Json::Value parsed;
    if (!ParseJson(text.data(), text.size(), parsed)) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    const uint32_t key = SubscriptionKey(parsed);
    // A detach that names both its subscription and its proc ends the one attached by that proc when
    // no subscription has the id (the radar's alarm points are attached by proc alone).
    const Json::Value& detachParams = parsed["params"];
    // SID 7 with proc 9 gives key 7 here and 9 as the second choice. When either is missing both
    // keys are equal, and the second search below is skipped.
    const uint32_t procKey = detachParams.isObject() && detachParams.isMember("SID") && detachParams.isMember("proc") &&
                                     !detachParams["proc"].isNull()
                                 ? KeyOf(detachParams["proc"])
                                 : key;
    // A detach that names its channels ends a subscription of those channels first.
    const Json::Value channels = parsed["params"].isObject() && parsed["params"]["filter"].isObject()
                                     ? parsed["params"]["filter"]["Channels"]
                                     : Json::Value();
    // Handles to wait for once mutex_ is released, 0 meaning none: the subscription ended, and for
    // heat maps the one its SID was handed out with.
    int32_t removed = 0;
    int32_t heatEnded = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [handle, subscription] : subscriptions_) {
            // The key alone is not enough, as two logins may use the same one; a caller can end
            // only subscriptions of its own login.
            if (subscription.loginHandle != loginHandle || subscription.key != key) {
                continue;
            }
            if (channels.isArray() && subscription.filter.isObject() && subscription.filter["Channels"] == channels) {
                removed = handle;
                break;
            }
            // The first one met with this key is the fallback, kept unless another has exactly the
            // named channels. If [1] and [2] share a key, a detach for [2] ends the second and a
            // detach for [3] the first.
            if (removed == 0) {
                removed = handle;
            }
        }
        if (removed == 0 && procKey != key) {
            for (auto& [handle, subscription] : subscriptions_) {
                if (subscription.loginHandle == loginHandle && subscription.key == procKey) {
                    removed = handle;
                    break;
                }
            }
        }
        subscriptions_.erase(removed);
        // Leaving a heat-map subscription ends the subscription its SID was handed out with too.
        if (parsed["method"].asString() == "videoStatServer.detachHeatMapProc") {
            // Every data request of the SID made a subscription of its own.
            std::erase_if(subscriptions_, [&](const auto& entry) {
                return entry.second.loginHandle == loginHandle && entry.second.key == key;
            });
            // The attaching subscription carries the key of its own request and not the SID it was
            // given, so it is found through this table.
            auto proc = heatProcs_.find(key);
            if (proc != heatProcs_.end()) {
                // With no data request found above, the attaching subscription is the one ended.
                // Otherwise both have to be waited for after the lock.
                if (removed == 0) {
                    removed = proc->second;
                } else {
                    heatEnded = proc->second;
                }
                subscriptions_.erase(proc->second);
                heatProcs_.erase(proc);
            }
        }
    }
    // The device keeps the SID as well and is told to let it go. A login that has ended or gone
    // offline since only skips this step.
    if (auto device = DeviceOfLogin(loginHandle); device && parsed["method"].asString() == "videoStatServer.detachHeatMapProc") {
        std::vector<StatisticsService::Message> none;
        uint32_t sid = 0;
        device->VideoStatRequest(parsed, none, sid);
    }
    if (heatEnded != 0) {
        dispatcher_.WaitForKey(SubscriptionDispatchKey(heatEnded));
    }
    Json::Value answer;
    // The reply is written when nothing was found too, with a result of false, and only then does
    // the call fail.
    answer["result"] = removed != 0;
    if (out != nullptr && out->size >= static_cast<int32_t>(sizeof(*out)) && out->reply != nullptr) {
        WriteReply(CompactJson(answer), out->reply, out->replySize);
    }
    if (removed == 0) {
        SetLastError(WirelinkApi::kErrorNotFound);
        return 0;
    }
    // The entry is already erased, so what is still queued finds no callback. The wait is for a
    // notification that had taken its callback before, so that the caller's user data is no longer
    // in use afterwards.
    dispatcher_.WaitForKey(SubscriptionDispatchKey(removed));
    return 1;
}

int32_t Simulator::RealPlay(int32_t loginHandle, int32_t channel, int32_t streamType) {
    auto device = AnsweringDevice(loginHandle);
    if (device == nullptr) {
        return 0;
    }
    // Channels count from 0, so a device with 4 channels takes 0 to 3.
    if (channel < 0 || channel >= device->Channels()) {
        SetLastError(WirelinkApi::kErrorNoSuchChannel);
        return 0;
    }
    const auto params = device->Stream(streamType);
    if (!params) {
        SetLastError(WirelinkApi::kErrorNoSuchStream);
        return 0;
    }
    const int32_t handle = NextHandle();
    const auto osd = device->Osd(channel);
    FramePainter painter(device->Address(), channel, streamType, *params, osd ? osd->Encoding() : 2);
    painter.SetFisheye(device->FisheyeInstallKind(channel));
    painter.SetStill(device->LiveScene(channel, params->width, params->height, params->quality));
    // The painter is moved into the stream, so its fisheye mount and still picture have to be set
    // before this.
    auto stream = std::make_shared<LiveStream>(handle, loginHandle, std::move(painter), params->frameRate,
                                               device->Analysis(channel), channel, osd);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        streams_[handle] = stream;
    }
    // Started only after it is in streams_, so that a logout or drop can find a running stream. A
    // callback comes later, as SetRealDataCallback needs the handle returned here.
    stream->Start();
    return handle;
}

int32_t Simulator::SetRealDataCallback(int32_t playHandle, WirelinkApi::RealDataCallback callback,
                                       void* user) {
    std::shared_ptr<LiveStream> stream;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = streams_.find(playHandle);
        if (found != streams_.end()) {
            // Copied out so that SetCallback runs without mutex_; the shared pointer keeps the
            // stream alive if another thread stops it meanwhile.
            stream = found->second;
        }
    }
    if (stream == nullptr) {
        SetLastError(WirelinkApi::kErrorInvalidHandle);
        return 0;
    }
    stream->SetCallback(callback, user);
    return 1;
}

int32_t Simulator::StopRealPlay(int32_t playHandle) {
    return StopAndErase(streams_, playHandle);
}

int64_t Simulator::Flux(int32_t loginHandle, int32_t playHandle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = streams_.find(playHandle);
    // A stream of another login is answered like an unknown handle. A result of 0 can thus be a
    // refusal or a stream that has sent nothing yet.
    if (found == streams_.end() || found->second->LoginHandle() != loginHandle) {
        SetLastError(WirelinkApi::kErrorInvalidHandle);
        return 0;
    }
    return found->second->BytesSent();
}

int32_t Simulator::Listen(const char* ip, int32_t port, WirelinkApi::ListenCallback callback, void* user) {
    if (ip == nullptr || port <= 0 || port > 65535) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    // A listen server's own address may be made slow as a device's is; a cleanup lets it go.
    const auto open = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        return initialised_;
    };
    // Comes before mutex_ is taken, as the check passed to it takes the mutex itself.
    if (!slow_.Hold(ip, port, 0, 0, open)) {
        SetLastError(WirelinkApi::kErrorNetwork);
        return 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [handle, server] : listenServers_) {
        // One server for each address and port. Addresses are compared as text, so two spellings
        // of the same one count as different.
        if (server.ip == ip && server.port == port) {
            SetLastError(WirelinkApi::kErrorBusy);
            return 0;
        }
    }
    const int32_t handle = NextHandle();
    listenServers_[handle] = ListenServer{handle, ip, port, callback, user};
    return handle;
}

int32_t Simulator::StopListen(int32_t listenHandle) {
    return EraseAndDrain(listenServers_, listenHandle, ListenDispatchKey(listenHandle));
}

void Simulator::Reset() {
    // The simulator stays initialised and keeps its connection callbacks, so callers can log in
    // again without another Init.
    EndSessions();
    faults_.Clear();
    callLog_.Clear();
    std::string text;
    std::string origin;
    slow_.Clear();
    slow_.EndFixedHolds();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        attachBehaviours_.clear();
        // With nothing loaded yet there is no state to renew; the first call that needs devices
        // will read the default file.
        if (!devicesLoaded_) {
            return;
        }
        // Copied because LoadDevices locks mutex_ itself and assigns these members while reading
        // its arguments. The kept text is used, so changes made to the file on disk since then are
        // not picked up.
        text = sourceText_;
        origin = sourceOrigin_;
    }
    LoadDevices(text, origin);  // fresh device state: counters, locks, configuration
}

void Simulator::EndSessions() {
    Endings endings;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        DetachLoginLocked(0, endings);
        // Listen servers belong to no login, so DetachLoginLocked does not touch them and their
        // keys are collected here.
        for (auto& [handle, server] : listenServers_) {
            endings.dispatchKeys.push_back(ListenDispatchKey(handle));
        }
        listenServers_.clear();
        logins_.clear();
    }
    // Follows the clearing of logins_, so that a call checking now finds its login gone instead of
    // starting to wait.
    slow_.ReleaseAll();
    End(endings);
    capturing_ = false;
}

Simulator::~Simulator() {
    // Threads and queued notifications use the tables of this object, so they have to finish
    // before its members are destroyed.
    EndSessions();
    // The delay callback of each service reads slow_, so the services end here, while all members
    // still exist.
    httpServices_.clear();
}

int32_t Simulator::InjectEvent(const std::string& ip, int32_t port, const std::string& text,
                               const std::vector<uint8_t>& attachment) {
    Json::Value parsed;
    // Text that is not JSON, or that names neither SID nor proc, is still delivered as it stands,
    // to every subscription on the matching devices. One with SID 7 goes only to subscriptions
    // whose key is 7.
    const bool keyed = ParseJson(text.data(), text.size(), parsed) && parsed.isObject() &&
                       parsed["params"].isObject() &&
                       (parsed["params"].isMember("SID") || parsed["params"].isMember("proc"));
    const uint32_t key = keyed ? SubscriptionKey(parsed) : 0;
    std::vector<int32_t> targets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [handle, subscription] : subscriptions_) {
            auto login = logins_.find(subscription.loginHandle);
            if (login == logins_.end() || !login->second.device->Matches(ip, port)) {
                continue;
            }
            if (keyed && subscription.key != key) {
                continue;
            }
            targets.push_back(handle);
        }
    }
    for (int32_t handle : targets) {
        dispatcher_.Post(SubscriptionDispatchKey(handle),
                         [this, handle, text, attachment] { DeliverNotification(handle, text, attachment); });
    }
    // Counts what was queued; a subscription that ends before its turn gets nothing although it is
    // counted.
    return static_cast<int32_t>(targets.size());
}

namespace {

// A subscription's filter takes a notification of the channel with one of these codes; a filter
// without "Channels" takes every channel.
bool FilterTakes(const Json::Value& filter, int channel, const std::set<std::string>& codes) {
    // Without an "Events" list nothing is taken, so a subscription made without a filter receives
    // no snap events.
    if (!filter.isObject() || !filter["Events"].isArray()) {
        return false;
    }
    const Json::Value& channels = filter["Channels"];
    // An empty "Channels" list takes no channel, because none_of is true for an empty range. With
    // [1, 2], an event on channel 2 passes and one on channel 3 does not.
    if (channels.isArray() && std::none_of(channels.begin(), channels.end(), [channel](const Json::Value& c) {
            return c.isInt() && c.asInt() == channel;
        })) {
        return false;
    }
    return std::any_of(filter["Events"].begin(), filter["Events"].end(), [&codes](const Json::Value& code) {
        return code.isString() && codes.count(code.asString()) != 0;
    });
}

std::string NowText(std::tm& local) {
    const std::time_t now = std::time(nullptr);
    // Also hands the time back in local, which lets SendSnapshots paint the same second into the
    // picture that the text names.
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace

int32_t Simulator::PostSnapNotification(const std::shared_ptr<SimDevice>& device, Json::Value info,
                                        const std::vector<uint8_t>& attachment, int32_t onlyHandle) {
    // One number for the whole notification, shared by all who receive it and used up even when
    // nobody does. The info is this function's own copy, so the caller's is unchanged.
    info["PicID"] = device->NextPicID();
    const int channel = info["Channel"].isInt() ? info["Channel"].asInt() : 0;
    // A notification may hold several events, and one code a filter lists is enough to send it
    // whole. With no code at all no filter takes it, and the result is 0.
    std::set<std::string> codes;
    for (const Json::Value& event : info["Events"]) {
        if (event.isObject() && event["Code"].isString()) {
            codes.insert(event["Code"].asString());
        }
    }
    Json::Value notification;
    notification["params"]["info"] = info;
    const std::string text = CompactJson(notification);
    std::vector<int32_t> targets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [handle, subscription] : subscriptions_) {
            auto login = logins_.find(subscription.loginHandle);
            // Devices are compared as objects, so a login kept from a set loaded earlier does not
            // match a new device at the same address. A handle of 0 means every subscription.
            if (login != logins_.end() && login->second.device == device &&
                (onlyHandle == 0 || handle == onlyHandle) && FilterTakes(subscription.filter, channel, codes)) {
                targets.push_back(handle);
            }
        }
    }
    for (int32_t handle : targets) {
        dispatcher_.Post(SubscriptionDispatchKey(handle),
                         [this, handle, text, attachment] { DeliverNotification(handle, text, attachment); });
    }
    return static_cast<int32_t>(targets.size());
}

bool Simulator::StepRadarTargets(int32_t subscription) {
    std::shared_ptr<SimDevice> device;
    int step = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = subscriptions_.find(subscription);
        // An ended subscription leads to the end of logins_ too, so the single test below covers
        // both a lost subscription and a lost login.
        auto login = found == subscriptions_.end() ? logins_.end() : logins_.find(found->second.loginHandle);
        if (login == logins_.end()) {
            // Ending a subscription leaves its count in radarSteps_, so it is dropped here on the
            // next step.
            radarSteps_.erase(subscription);
            return false;
        }
        device = login->second.device;
        step = ++radarSteps_[subscription];
    }
    // Each track moves one point every `pace` steps; the script ends when every track has run out.
    Json::Value info(Json::arrayValue);
    bool more = false;
    const Json::Value targets = device->RadarTargets();
    for (const Json::Value& track : targets["tracks"]) {
        const int pace = std::max(track.get("pace", 1).asInt(), 1);
        const Json::Value& points = track["points"];
        if (!points.isArray()) {
            continue;
        }
        // Whole division picks the point. With a pace of 2 and three points, step 1 gives -1 and
        // sends nothing, steps 2, 4 and 6 send points 0, 1 and 2, and steps 3 and 5 are skipped by
        // the remainder test.
        const int index = step / pace - 1;
        // Worked out before the skip below, so a track waiting between two points still keeps the
        // script going. In the same example it turns false at step 6, when index + 1 reaches 3.
        more = more || index + 1 < static_cast<int>(points.size());
        if (step % pace != 0 || index < 0 || index >= static_cast<int>(points.size())) {
            continue;
        }
        const Json::Value& point = points[index];
        Json::Value target;
        target["TrackID"] = track["TrackID"];
        target["CoordinatesPosX"] = point[0];
        target["CoordinatesPosY"] = point[1];
        // The third element of a point may be left out and then counts as 0.
        target["PointType"] = point.get(2, 0);
        info.append(target);
    }
    // Steps at which no track moves send no notification, but they are counted all the same.
    if (!info.empty()) {
        Json::Value notification;
        notification["method"] = "client.notifyAlarmPointInfo";
        notification["params"]["info"] = info;
        const std::string text = CompactJson(notification);
        dispatcher_.Post(SubscriptionDispatchKey(subscription),
                         [this, subscription, text] { DeliverNotification(subscription, text, {}); });
    }
    if (!more) {
        std::lock_guard<std::mutex> lock(mutex_);
        radarSteps_.erase(subscription);
    }
    return more;
}

bool Simulator::SendCalibrateResult(int32_t subscription) {
    std::shared_ptr<SimDevice> device;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = subscriptions_.find(subscription);
        auto login = found == subscriptions_.end() ? logins_.end() : logins_.find(found->second.loginHandle);
        if (login == logins_.end()) {
            return false;
        }
        device = login->second.device;
    }
    // Read anew for each sending and not kept from the attach, so the device's current outline is
    // used.
    const Json::Value result = device->RadarCalibrateResult();
    if (!result.isObject()) {
        return false;
    }
    const std::string text = CompactJson(CalibrateResultNotification(result, static_cast<uint32_t>(subscription)));
    dispatcher_.Post(SubscriptionDispatchKey(subscription),
                     [this, subscription, text] { DeliverNotification(subscription, text, {}); });
    return true;
}

bool Simulator::RepeatSnapEvents(int32_t subscription) {
    std::shared_ptr<SimDevice> device;
    int channel = -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = subscriptions_.find(subscription);
        if (found == subscriptions_.end()) {
            return false;
        }
        auto login = logins_.find(found->second.loginHandle);
        if (login == logins_.end()) {
            return false;
        }
        device = login->second.device;
        // Only the first channel of the filter is used: for [3, 5] the repeated events appear on
        // 3. Without a list, or with a first element that is no integer, each script keeps its own
        // channel.
        const Json::Value& channels = found->second.filter["Channels"];
        if (channels.isArray() && !channels.empty() && channels[0].isInt()) {
            channel = channels[0].asInt();
        }
    }
    for (int index : device->SnapRepeat().scripts) {
        // An index without a script is passed over, and the others are still sent.
        if (auto script = device->SnapScript(index)) {
            // Seen as happening now, on the channel the subscription watches.
            std::tm local{};
            (*script)["Time"] = NowText(local);
            if (channel >= 0) {
                (*script)["Channel"] = channel;
            }
            std::vector<uint8_t> attachment;
            SnapPictures::PaintReferences(*script, attachment);
            // Sent to this subscription alone, since each one is repeated by its own entry in
            // repeating_. The channel filter still applies to it.
            PostSnapNotification(device, *script, attachment, subscription);
        }
    }
    return true;
}

void Simulator::SendSnapshots(const std::shared_ptr<SimDevice>& device, int channel, int times) {
    // A device without a main stream gets the defaults of StreamParams, a picture of 352 x 288.
    const StreamParams params = device->Stream(WirelinkApi::kStreamMain).value_or(StreamParams{});
    const FramePainter painter(device->Address(), channel, WirelinkApi::kStreamMain, params);
    // Each picture is a notification of its own with its own PicID; a count of 0 or less sends
    // none.
    for (int i = 0; i < times; ++i) {
        std::tm local{};
        Json::Value info;
        info["Channel"] = channel;
        info["Time"] = NowText(local);
        // Naming element 0 turns the missing "Events" into an array with one entry, which is
        // filled through this reference.
        Json::Value& event = info["Events"][0];
        event["Code"] = "SnapManual";
        std::vector<uint8_t> attachment;
        SnapPictures::Append(painter.PaintJpeg(static_cast<uint32_t>(i + 1), local), params.width,
                             params.height, event["Data"]["Image"], attachment);
        PostSnapNotification(device, info, attachment);
    }
}

// Returns -1 when there is nothing to send, so that 0 can mean an event that was sent but that no
// subscription's filter took.
int32_t Simulator::SendSnapEvent(const std::string& ip, int32_t port, int32_t index, const char* infoText) {
    EnsureDevicesLoaded();
    auto device = FindDevice(ip, port);
    if (device == nullptr) {
        SetLastError(WirelinkApi::kErrorNotFound);
        return -1;
    }
    Json::Value info;
    // A given text goes before the index, which is then not looked at.
    if (infoText != nullptr) {
        if (!ParseJson(infoText, std::strlen(infoText), info) || !info.isObject()) {
            SetLastError(WirelinkApi::kErrorBadArgument);
            return -1;
        }
    } else if (auto script = device->SnapScript(index)) {
        info = *script;
    } else {
        SetLastError(WirelinkApi::kErrorNotFound);
        return -1;
    }
    std::vector<uint8_t> attachment;
    SnapPictures::PaintReferences(info, attachment);
    return PostSnapNotification(device, info, attachment);
}

int32_t Simulator::LiveObjects(const std::string& ip, int32_t port, const std::string& service) {
    EnsureDevicesLoaded();
    auto device = FindDevice(ip, port);
    // Gives -1 for an unknown device, to tell it from a known one whose objects have all been
    // destroyed.
    return device == nullptr ? -1 : device->LiveObjects(service);
}

bool Simulator::SnapState(const std::string& ip, int32_t port, std::string& text) {
    EnsureDevicesLoaded();
    auto device = FindDevice(ip, port);
    if (device == nullptr) {
        // The caller's text is left as it was.
        return false;
    }
    text = CompactJson(device->SnapState());
    return true;
}

void Simulator::DeliverNotification(int32_t attachHandle, const std::string& text,
                                    const std::vector<uint8_t>& attachment) {
    WirelinkApi::SubscriptionCallback callback = nullptr;
    void* user = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Looked up when the turn comes and not when the notification was queued, so one whose
        // subscription has ended meanwhile is dropped.
        auto found = subscriptions_.find(attachHandle);
        if (found == subscriptions_.end()) {
            return;
        }
        callback = found->second.callback;
        user = found->second.user;
    }
    // One buffer holds the text, then the attachment, then a terminator counted in neither length.
    // With 40 bytes of text and 100 of attachment, the attachment starts at offset 40 and the
    // terminator lies at 140.
    std::vector<char> data(text.begin(), text.end());
    data.insert(data.end(), attachment.begin(), attachment.end());
    data.push_back('\0');
    const WirelinkApi::Notification notification{data.data(), 0, static_cast<int32_t>(text.size()),
                                                 static_cast<int32_t>(attachment.size())};
    // Called without mutex_, so the callback may itself make SDK calls. The notification and its
    // buffer live only until it returns, and a callback that wants the data later has to copy it.
    callback(attachHandle, &notification, user);
}

int32_t Simulator::DropDevice(const std::string& ip, int32_t port, bool drop) {
    Endings endings;
    std::vector<std::pair<int32_t, int32_t>> affected;  // login handle, port
    WirelinkApi::ConnectionCallback callback = nullptr;
    void* user = nullptr;
    int32_t matched = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& device : devices_) {
            if (!device->Matches(ip, port)) {
                continue;
            }
            ++matched;
            // Marked before anything is detached, so a call that arrives during the drop is
            // already refused as a network failure.
            device->SetOffline(drop);
            for (const auto& [handle, login] : logins_) {
                if (login.device == device) {
                    affected.emplace_back(handle, device->Port());
                }
            }
        }
        // The logins stay in logins_ and are refused until the device returns. A restore only
        // lifts the offline mark: streams and subscriptions ended by the drop have to be opened
        // again by the caller.
        if (drop) {
            for (const auto& entry : affected) {
                DetachLoginLocked(entry.first, endings, true);
            }
        }
        callback = drop ? connectionCallback_ : reconnectCallback_;
        user = drop ? connectionUser_ : reconnectUser_;
    }
    if (drop) {
        // Comes after the offline mark, so a call that is just about to wait sees the loss by
        // itself and one already waiting is released.
        slow_.ReleaseAddress(ip, port);
    }
    End(endings);
    if (callback != nullptr) {
        const int32_t event = drop ? WirelinkApi::kConnectionLost : WirelinkApi::kConnectionRestored;
        for (const auto& [handle, devicePort] : affected) {
            // Queued after End, so the streams of a login have ended before its loss is reported.
            // Connection events share key 0, apart from the keys of subscriptions and listen
            // servers.
            dispatcher_.Post(0,
                             [=] { callback(handle, event, devicePort, reinterpret_cast<intptr_t>(user)); });
        }
    }
    return matched;
}

namespace {

// The numbers after a control line's address; false when a word is not a whole number.
bool ControlNumbers(std::istringstream& words, std::vector<int32_t>& numbers) {
    for (std::string word; words >> word;) {
        int32_t number = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
        // from_chars stops at the first character that does not belong, so "12x" is caught by the
        // end test; a number too large for 32 bits is caught by the error.
        if (error != std::errc() || end != word.data() + word.size()) {
            return false;
        }
        numbers.push_back(number);
    }
    return true;
}

}  // namespace

void Simulator::OnControlLine(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    std::string ip;
    std::vector<int32_t> numbers;
    words >> verb >> ip;
    const bool parsed = !ip.empty() && ControlNumbers(words, numbers);
    // A slow line has an optional port and then the milliseconds, so one or two numbers; the other
    // verbs take at most a port. Anything else is logged and ignored.
    const bool slow =
        verb == "slow" && parsed && !numbers.empty() && numbers.size() <= 2 && numbers.back() >= 0;
    const bool known = slow || ((verb == "drop" || verb == "restore" || verb == "hugeframe") && parsed &&
                                numbers.size() <= 1);
    if (!known) {
        callLog_.Add("control line ignored: " + line);
        return;
    }
    // "slow A 500" gives port 0 and 500 ms, "slow A 8000 500" gives port 8000, and "drop A 8000"
    // gives 8000 as well. Port 0 stands for every port of the address, as in Matches.
    const int32_t port = numbers.size() == (slow ? 2u : 1u) ? numbers.front() : 0;
    if (slow) {
        const int32_t ms = numbers.back();
        callLog_.Add("control slow ip=" + ip + " port=" + std::to_string(port) + " ms=" + std::to_string(ms));
        SetSlow(ip, port, ms);
        return;
    }
    if (verb == "hugeframe") {
        // Logged once the frames went out, with how many streams sent one.
        const int32_t sent = SendClaimingFrame(ip, port, kHugeFrameWidth, kHugeFrameHeight);
        callLog_.Add("control hugeframe ip=" + ip + " port=" + std::to_string(port) +
                     " sent=" + std::to_string(sent));
        return;
    }
    // Logged first: what the drop or restore makes the SDK's callers do follows it in the log.
    callLog_.Add("control " + verb + " ip=" + ip + " port=" + std::to_string(port));
    DropDevice(ip, port, verb == "drop");
}

int32_t Simulator::StallDevice(const std::string& ip, int32_t port, bool stalled) {
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t matched = 0;
    for (const auto& device : devices_) {
        if (device->Matches(ip, port)) {
            ++matched;
            device->SetStalled(stalled);
        }
    }
    // Playbacks already open are switched one by one through their logins, in addition to the mark
    // on the device.
    for (const auto& [handle, stream] : playbacks_) {
        auto login = logins_.find(stream->LoginHandle());
        if (login != logins_.end() && login->second.device->Matches(ip, port)) {
            stream->SetStalled(stalled);
        }
    }
    return matched;
}

int32_t Simulator::SendClaimingFrame(const std::string& ip, int32_t port, uint16_t width, uint16_t height) {
    std::vector<std::shared_ptr<LiveStream>> streams;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [handle, stream] : streams_) {
            auto login = logins_.find(stream->LoginHandle());
            if (login != logins_.end() && login->second.device->Matches(ip, port)) {
                // Holding the shared pointers keeps the streams alive during the waiting below,
                // even if a logout takes them out of the table.
                streams.push_back(stream);
            }
        }
    }
    // Outside the lock: each waits for its stream's next frame.
    int32_t sent = 0;
    for (const auto& stream : streams) {
        sent += stream->SendClaimingFrame(width, height) ? 1 : 0;
    }
    return sent;
}

int32_t Simulator::RegisterDevice(const std::string& listenIp, int32_t listenPort,
                                  const std::string& deviceIp, int32_t devicePort,
                                  const std::string& registration, bool connect) {
    int32_t server = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [handle, listen] : listenServers_) {
            if (listen.ip == listenIp && listen.port == listenPort) {
                server = handle;
            }
        }
    }
    // No server listens at exactly this address and port, so there is nobody to tell.
    if (server == 0) {
        return 0;
    }
    const int32_t command = connect ? WirelinkApi::kListenConnect : WirelinkApi::kListenDisconnect;
    // The task copies the strings, as the caller's may be gone when it runs. The 1 returned below
    // means that the event was queued, not that the callback has run.
    dispatcher_.Post(ListenDispatchKey(server),
                     [=, this] { DeliverListenEvent(server, deviceIp, devicePort, command, registration); });
    return 1;
}

void Simulator::DeliverListenEvent(int32_t listenHandle, const std::string& ip, int32_t port, int32_t command,
                                   const std::string& registration) {
    WirelinkApi::ListenCallback callback = nullptr;
    void* user = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = listenServers_.find(listenHandle);
        // The server may have been stopped between the queueing and this turn.
        if (found == listenServers_.end()) {
            return;
        }
        callback = found->second.callback;
        user = found->second.user;
    }
    // Listen accepts a null callback, unlike Attach, so it is tested here.
    if (callback != nullptr) {
        callback(listenHandle, ip.c_str(), port, command, registration.c_str(),
                 static_cast<int32_t>(registration.size()), user);
    }
}

int32_t Simulator::ActiveStreams() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts live streams only; playbacks and talks are kept in tables of their own.
    return static_cast<int32_t>(streams_.size());
}

bool Simulator::WaitEventsIdle(int timeoutMs) {
    return dispatcher_.WaitIdle(timeoutMs);
}

}  // namespace Wirelink
