/*
 * Runs the SDK's listen servers and tells each server's listener which device addresses connect or
 * disconnect. The host signal for an initialised plugin binds the start and stop methods into the
 * host's interface set. Both ways of starting end in `TakeListen`, which pairs the SDK's handle
 * with an ID handed to callers. Events return through a static callback whose user pointer is a
 * separate sink, so the destructor can cut the link while the SDK may still call. `mutex_` guards
 * the handle, listener and device maps, `logMutex_` the log file.
 */
#include "device/CDeviceDectorMgr.h"

#include <dlfcn.h>

#include <cstdlib>
#include <utility>

#include "device/CallOwner.h"
#include "device/DeviceStartCall.h"
#include "device/ProtocolName.h"
#include "device/SdkBinding.h"
#include "framework/ComponentHelpers.h"
#include "framework/Settings.h"
#include "framework/SystemFiles.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/SetDeviceLine.h"

namespace Devlink {

namespace {

constexpr const char* kPluginLogName = "plugin.log";

// Guards the folder below, which is shared by the whole process and set and read through static
// methods.
std::mutex gLogFolderMutex;
std::string gLogFolder;


// The folder of this library: the install folder, where settings.json lies.
std::string OwnFolder() {
    // Asks the loader which file contains this function's own address. A path like
    // "/opt/app/plugin.so" gives "/opt/app"; a bare file name or a failed lookup gives the current
    // directory.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) {
        return ".";
    }
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// "devicePluginLogFolder" of the settings, else the logs folder below the user's data folder; the
// settings file is read once, not at every log line.
const std::string& DefaultLogFolder() {
    static const std::string folder = [] {
        const Foundation::CSettings settings = Foundation::CSettings::LoadFor(OwnFolder());
        return Foundation::DevicePluginLogFolder(settings);
    }();
    return folder;
}

}  // namespace

CDeviceDectorMgr::CDeviceDectorMgr(const ComponentContext* context)
    : context_(context), gate_(std::make_shared<CompletionGate>(context)) {
    // The sink needs its owner before any server starts, since events that find no owner are
    // dropped.
    sink_->owner = this;
    Foundation::ConnectHostSignal(
        context_, "PluginInitializedSignal",
        fastdelegate::FastDelegate0<>(this, &CDeviceDectorMgr::OnPluginInitialized));
    Foundation::ConnectHostSignal(
        context_, "ImplComPreRelease",
        fastdelegate::FastDelegate0<>(this, &CDeviceDectorMgr::OnImplComPreRelease));
}

CDeviceDectorMgr::~CDeviceDectorMgr() {
    *alive_ = false;
    gate_->Close();
    if (worker_) {
        worker_->Close();
    }
    {
        // An event in flight ends first; none reaches the detector after.
        std::lock_guard<std::mutex> lock(sink_->mutex);
        sink_->owner = nullptr;
    }
    // A listen server still running would report to a freed detector.
    std::map<int, int32_t> running;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The handles are moved out under the lock and stopped after it is released, so no SDK
        // call runs while `mutex_` is held.
        running.swap(listenHandles_);
    }
    if (auto stop = DEVLINK_SDK(context_, StopListen)) {
        for (const auto& [listenID, handle] : running) {
            stop(handle);
        }
    }
    // Disconnecting uses delegates built from the same object and method as in the constructor, so
    // that they match the connected ones.
    Foundation::DisconnectHostSignal(
        context_, "PluginInitializedSignal",
        fastdelegate::FastDelegate0<>(this, &CDeviceDectorMgr::OnPluginInitialized));
    Foundation::DisconnectHostSignal(
        context_, "ImplComPreRelease",
        fastdelegate::FastDelegate0<>(this, &CDeviceDectorMgr::OnImplComPreRelease));
}

void CDeviceDectorMgr::SetPluginLogFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(gLogFolderMutex);
    gLogFolder = folder;
}

std::string CDeviceDectorMgr::PluginLogFolder() {
    std::lock_guard<std::mutex> lock(gLogFolderMutex);
    // An empty folder means none was set, so setting "" brings the default back. The result is a
    // copy, usable after the lock is gone.
    return gLogFolder.empty() ? DefaultLogFolder() : gLogFolder;
}

void CDeviceDectorMgr::OnPluginInitialized() {
    auto customerInfo = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(context_, "");
    // Only the listen methods depend on this check; the log folder below is prepared either way.
    if (CustomerProtocolIs2(customerInfo)) {
        if (auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceDetectorSet>(context_, "")) {
            set->StartListen.bind(this, &CDeviceDectorMgr::StartListen);
            set->StopListen.bind(this, &CDeviceDectorMgr::StopListen);
            set->StartListenLater.bind(this, &CDeviceDectorMgr::StartListenLater);
        }
    }
    auto fileSystem = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(context_, "");
    {
        // Log lines can come from SDK events as well, so the pointer changes under the lock that
        // `WritePluginLog` holds. Until it is set, log lines are dropped.
        std::lock_guard<std::mutex> lock(logMutex_);
        fileSystem_ = fileSystem;
    }
    if (fileSystem && !fileSystem->CreateDirectoryPath.empty()) {
        fileSystem->CreateDirectoryPath("", PluginLogFolder().c_str());
    }
}

void CDeviceDectorMgr::WritePluginLog(const std::string& text) {
    // Held from open to close, so texts from different threads do not mix. The text is written as
    // given; line ends are up to the caller.
    std::lock_guard<std::mutex> lock(logMutex_);
    if (!fileSystem_ || fileSystem_->OpenFile.empty() || fileSystem_->WriteFile.empty() ||
        fileSystem_->CloseFile.empty()) {
        return;
    }
    FILE* file = fileSystem_->OpenFile("", PluginLogFolder().c_str(), kPluginLogName, "a+");
    if (file == nullptr) {
        return;
    }
    fileSystem_->WriteFile(file, text.data(), 1, static_cast<int>(text.size()));
    fileSystem_->CloseFile(file);
}

int CDeviceDectorMgr::StartListen(const char* ip, int port, const Listener* listener) {
    WritePluginLog("start ListenServer\n");
    auto listen = DEVLINK_SDK(context_, ListenServer);
    // An SDK function that cannot be found counts as handle 0, which `TakeListen` turns into the
    // ordinary failure.
    const int32_t handle =
        listen == nullptr ? 0 : listen(ip, port, 1000, &CDeviceDectorMgr::OnListenEvent, sink_.get());
    return TakeListen(handle, listener);
}

// Returns the new ID, or 0 for a handle of 0 or below. If the first server gets handle 57, it
// becomes ID 1: `listenHandles_` leads from 1 to 57 for stopping, and `listenIDs_` from 57 to 1
// for events.
int CDeviceDectorMgr::TakeListen(int32_t handle, const Listener* listener) {
    if (handle <= 0) {
        WritePluginLog("start ListenServer failed\n");
        return 0;
    }
    WritePluginLog("start ListenServer success\n");
    std::lock_guard<std::mutex> lock(mutex_);
    const int listenID = ++listenCounter_;
    listenHandles_[listenID] = handle;
    listenIDs_[handle] = listenID;
    // A missing listener is stored as an empty one, so devices are still recorded and only the
    // call is left out.
    listeners_[listenID] = listener == nullptr ? Listener() : *listener;
    return listenID;
}

bool CDeviceDectorMgr::StartListenLater(const char* ip, int port, const Listener* listener,
                                        const Partsdeck::LaterAnswer* answer) {
    auto listen = DEVLINK_SDK(context_, ListenServer);
    // The stop function is required before anything starts, because a server whose caller has gone
    // must be stopped again. A false return here means the answer is not called.
    auto stop = DEVLINK_SDK(context_, StopListen);
    if (ip == nullptr || answer == nullptr || listen == nullptr || stop == nullptr) {
        return false;
    }
    if (!worker_) {
        worker_ = DeviceWorker::Make();
    }
    WritePluginLog("start ListenServer\n");
    // Runs on the worker and may outlast both the caller's strings and this object. It therefore
    // copies the address, shares the sink and does not capture `this`.
    auto run = [listen, address = std::string(ip), port, sink = sink_](Partsdeck::IDeviceLine&) {
        return listen(address.c_str(), port, 1000, &CDeviceDectorMgr::OnListenEvent, sink.get());
    };
    auto keep = [this, alive = alive_, to = *answer, delegate = listener == nullptr ? Listener() : *listener](
                    int32_t handle, bool) {
        // `alive` is tested before any member is touched, as the detector may be destroyed by now.
        // Returning false leaves the handle untaken.
        if (!*alive || !to.Wanted()) {
            return false;
        }
        // The server is registered before the answer goes out, so the caller can use the ID at
        // once. A failed start is answered too, with ID 0.
        to.done(TakeListen(handle, &delegate), nullptr);
        return true;
    };
    // A server nobody took is stopped; the sink goes with the call, after the stop.
    auto letGo = [stop, sink = sink_](int32_t handle) {
        if (handle > 0) {
            stop(handle);
        }
    };
    auto posted = std::make_shared<CallOwner>(MakeDeviceStart(run, keep, letGo));
    // No device record: the line answers nothing of a device, and the completion holds no login.
    return worker_->Post([posted, gate = gate_] {
        Partsdeck::SetDeviceLine none(nullptr, 0, 0);
        posted->call->Run(none);
        gate->Hand(posted->Take(), nullptr, 0);
    });
}

// Returns true for an unknown or already stopped ID too. The entry is removed under the lock
// before the SDK call, so two callers with the same ID cannot stop the handle twice.
bool CDeviceDectorMgr::StopListen(int listenID) {
    int32_t handle = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = listenHandles_.find(listenID);
        if (found == listenHandles_.end()) {
            return true;
        }
        handle = found->second;
        listenHandles_.erase(found);
    }
    // Called without `mutex_`, which event handling needs as well; holding it would deadlock if
    // the SDK waits here for a running event.
    if (auto stop = DEVLINK_SDK(context_, StopListen)) {
        stop(handle);
    }
    return true;
}

std::string CDeviceDectorMgr::GetRegistrationText(const char* ip) const {
    if (ip == nullptr) {
        return "";
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Only devices now recorded as connected have a text; a handled disconnect removes it and the
    // result is empty again.
    auto found = devices_.find(ip);
    return found == devices_.end() ? "" : found->second.registration;
}

int32_t CDeviceDectorMgr::OnListenEvent(int32_t listenHandle, const char* ip, int32_t port, int32_t command,
                                        const char* registration, int32_t, void* user) {
    auto* sink = static_cast<ListenSink*>(user);
    if (sink == nullptr || ip == nullptr) {
        return 0;
    }
    // Held during the whole handling, the listener's call included, so the destructor waits for it
    // before it clears the owner.
    std::lock_guard<std::mutex> lock(sink->mutex);
    if (sink->owner != nullptr) {
        sink->owner->HandleListenEvent(listenHandle, ip, port, command, registration);
    }
    return 0;
}

void CDeviceDectorMgr::HandleListenEvent(int32_t listenHandle, const char* ip, int32_t port, int32_t command,
                                         const char* registration) {
    if (command != WirelinkApi::kListenConnect && command != WirelinkApi::kListenDisconnect) {
        return;
    }
    const bool connect = command == WirelinkApi::kListenConnect;
    WritePluginLog(connect ? "connect command\n" : "disconnect command\n");
    WritePluginLog(ip);
    Listener listener;
    int listenID = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto known = devices_.find(ip);
        auto id = listenIDs_.find(listenHandle);
        // An event can carry a handle that `TakeListen` has not stored yet; it then has no
        // delegate.
        auto delegate = id == listenIDs_.end() ? listeners_.end() : listeners_.find(id->second);
        if (connect) {
            if (known != devices_.end()) {
                return;  // one report per address; the first text stays
            }
            devices_[ip] =
                DetectedDevice{ip, static_cast<uint16_t>(port), registration == nullptr ? "" : registration};
            // The device is already recorded at this point, so its registration text can be asked
            // for although no listener is told.
            if (delegate == listeners_.end()) {
                return;
            }
        } else {
            if (known == devices_.end() || delegate == listeners_.end()) {
                return;
            }
            devices_.erase(known);
        }
        // The listener is copied here and called after the lock ends, so it may itself call
        // `StopListen` or `GetRegistrationText`, which take `mutex_`.
        listener = delegate->second;
        // `id` is valid here: a delegate was found, and that is only looked up through a known
        // handle.
        listenID = id->second;
    }
    if (!listener.empty()) {
        listener(listenID, ip, port, connect ? 1 : 0);
    }
}

}  // namespace Devlink
