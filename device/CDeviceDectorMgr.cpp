#include "device/CDeviceDectorMgr.h"

#include <dlfcn.h>

#include <cstdlib>

#include "device/ProtocolName.h"
#include "device/SdkBinding.h"
#include "framework/ComponentHelpers.h"
#include "framework/Settings.h"
#include "framework/SystemFiles.h"
#include "interfaces/ICustomerInfoSet.h"

namespace Devlink {

namespace {

constexpr const char* kPluginLogName = "plugin.log";

std::mutex gLogFolderMutex;
std::string gLogFolder;


// The folder of this library: the install folder, where settings.json lies.
std::string OwnFolder() {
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

CDeviceDectorMgr::CDeviceDectorMgr(const ComponentContext* context) : context_(context) {
    Foundation::ConnectHostSignal(
        context_, "PluginInitializedSignal",
        fastdelegate::FastDelegate0<>(this, &CDeviceDectorMgr::OnPluginInitialized));
    Foundation::ConnectHostSignal(
        context_, "ImplComPreRelease",
        fastdelegate::FastDelegate0<>(this, &CDeviceDectorMgr::OnImplComPreRelease));
}

CDeviceDectorMgr::~CDeviceDectorMgr() {
    // A listen server still running would report to a freed detector.
    std::map<int, int32_t> running;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running.swap(listenHandles_);
    }
    if (auto stop = DEVLINK_SDK(context_, StopListen)) {
        for (const auto& [listenID, handle] : running) {
            stop(handle);
        }
    }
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
    return gLogFolder.empty() ? DefaultLogFolder() : gLogFolder;
}

void CDeviceDectorMgr::OnPluginInitialized() {
    auto customerInfo = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(context_, "");
    if (CustomerProtocolIs2(customerInfo)) {
        if (auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceDetectorSet>(context_, "")) {
            set->StartListen.bind(this, &CDeviceDectorMgr::StartListen);
            set->StopListen.bind(this, &CDeviceDectorMgr::StopListen);
        }
    }
    auto fileSystem = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(context_, "");
    {
        std::lock_guard<std::mutex> lock(logMutex_);
        fileSystem_ = fileSystem;
    }
    if (fileSystem && !fileSystem->CreateDirectoryPath.empty()) {
        fileSystem->CreateDirectoryPath("", PluginLogFolder().c_str());
    }
}

void CDeviceDectorMgr::WritePluginLog(const std::string& text) {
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
    const int32_t handle =
        listen == nullptr ? 0 : listen(ip, port, 1000, &CDeviceDectorMgr::OnListenEvent, this);
    if (handle <= 0) {
        WritePluginLog("start ListenServer failed\n");
        return 0;
    }
    WritePluginLog("start ListenServer success\n");
    std::lock_guard<std::mutex> lock(mutex_);
    const int listenID = ++listenCounter_;
    listenHandles_[listenID] = handle;
    listenIDs_[handle] = listenID;
    listeners_[listenID] = listener == nullptr ? Listener() : *listener;
    return listenID;
}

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
    auto found = devices_.find(ip);
    return found == devices_.end() ? "" : found->second.registration;
}

int32_t CDeviceDectorMgr::OnListenEvent(int32_t listenHandle, const char* ip, int32_t port, int32_t command,
                                        const char* registration, int32_t, void* user) {
    if (user == nullptr || ip == nullptr) {
        return 0;
    }
    static_cast<CDeviceDectorMgr*>(user)->HandleListenEvent(listenHandle, ip, port, command, registration);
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
        auto delegate = id == listenIDs_.end() ? listeners_.end() : listeners_.find(id->second);
        if (connect) {
            if (known != devices_.end()) {
                return;  // one report per address; the first text stays
            }
            devices_[ip] =
                DetectedDevice{ip, static_cast<uint16_t>(port), registration == nullptr ? "" : registration};
            if (delegate == listeners_.end()) {
                return;
            }
        } else {
            if (known == devices_.end() || delegate == listeners_.end()) {
                return;
            }
            devices_.erase(known);
        }
        listener = delegate->second;
        listenID = id->second;
    }
    if (!listener.empty()) {
        listener(listenID, ip, port, connect ? 1 : 0);
    }
}

}  // namespace Devlink
