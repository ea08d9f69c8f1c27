#include "media/recording/CDownloadRemoteRecordCtrl.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include <unistd.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LocalPath.h"
#include "framework/MethodRegistry.h"
#include "media/core/NamedDevice.h"
#include "media/recording/Permille.h"
#include "media/recording/RecordDownloadRules.h"
#include "media/recording/RecordingPaths.h"
#include "platform/FileUtf8.h"

namespace Avcore {

namespace {

constexpr uint64_t kXvrPollMs = 100;
constexpr uint64_t kClipPollMs = 1000;
constexpr int kClipDownloadMode = 2;
constexpr int kPermille = 1000;

bool Longer(const char* text, size_t limit) {
    return text == nullptr || std::strlen(text) > limit;
}

// The text after the last '\' or '/'.
std::string NamePart(const char* path) {
    const std::string text = path == nullptr ? "" : path;
    const size_t cut = text.find_last_of("\\/");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// "%04ld-%02ld-%02ld %02ld:%02ld:%02ld"; fields the text does not fill stay 0.
Devlink::RecordTime ScanTime(const char* text) {
    long fields[6] = {0, 0, 0, 0, 0, 0};
    std::sscanf(text == nullptr ? "" : text, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld", &fields[0], &fields[1],
                &fields[2], &fields[3], &fields[4], &fields[5]);
    return {static_cast<int32_t>(fields[0]), static_cast<int32_t>(fields[1]),
            static_cast<int32_t>(fields[2]), static_cast<int32_t>(fields[3]),
            static_cast<int32_t>(fields[4]), static_cast<int32_t>(fields[5])};
}

}  // namespace

CDownloadRemoteRecordCtrl::CDownloadRemoteRecordCtrl(const ComponentContext* context)
    : CDownloadRemoteRecordCtrl(context, WithoutPageMethods{}) {
    RegisterPageMethods();
}

CDownloadRemoteRecordCtrl::CDownloadRemoteRecordCtrl(const ComponentContext* context, WithoutPageMethods) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CDownloadRemoteRecordCtrl;
    using Handler = fastdelegate::FastDelegate0<>;
    progressCallback_.bind(this, &C::Progress);
    stopCallback_.bind(this, &C::Stop);
    bindings_.Connect("commonComExitSignal", Handler(this, &C::OnCommonComExit));
    bindings_.Connect("remoteComExitSignal", Handler(this, &C::OnRemoteComExit));
    bindings_.Connect("ImplComLoaded", Handler(this, &C::OnImplComLoaded));
    bindings_.Connect("PluginInitializedSignal", Handler(this, &C::OnPluginInitialized));
}

template <auto Body, class... A>
void CDownloadRemoteRecordCtrl::Later(A... args, int id) {
    later_.Run(id, [&] { return (this->*Body)(args...); });
}

void CDownloadRemoteRecordCtrl::RegisterPageMethods() {
    using C = CDownloadRemoteRecordCtrl;
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // The downloads answer later: the device stream starts on the device's worker. Their synchronous
    // siblings, registered after them, serve the page host and the older interface, whose calls wait.
    auto later = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, Foundation::kIdInParamsLevel, method);
    };
    using Text = const char*;
    using Object = const Json::Value&;
    // Page method "DownloadByFile" (fileInfo, path, savedName, format, id): answers later with the same value
    // as without id, once the device stream started or failed (0 also after a logout, a drop or
    // "StopAllDownload" meanwhile).
    later("DownloadByFile", MakeComMethod(this, &C::Later<&C::DownloadByFileObject, Object, Text, Text, Text>,
                                          "fileInfo", "path", "savedName", "format", "id"));
    later("DownloadByFile", MakeComMethod(this, &C::Later<&C::DownloadByFileText, Text, Text, Text, Text>,
                                          "fileInfo", "path", "savedName", "format", "id"));
    // Page method "DownloadByTime" (fileInfo, path, savedName, startTime, endTime, format, id): answers later
    // with the same value as without id.
    later("DownloadByTime",
          MakeComMethod(this, &C::Later<&C::DownloadByTimeObject, Object, Text, Text, Text, Text, Text>,
                        "fileInfo", "path", "savedName", "startTime", "endTime", "format", "id"));
    later("DownloadByTime",
          MakeComMethod(this, &C::Later<&C::DownloadByTimeText, Text, Text, Text, Text, Text, Text>,
                        "fileInfo", "path", "savedName", "startTime", "endTime", "format", "id"));
    // Page method "DownloadOneVideoFile" (deviceID, port, fileInfo, prefix, format, id): answers later with
    // the same value as without id.
    later("DownloadOneVideoFile",
          MakeComMethod(this, &C::Later<&C::DownloadOneVideoFileOfPort, int, int, Text, Text, Text>,
                        "deviceID", "port", "fileInfo", "prefix", "format", "id"));
    // Page method "ClipRemoteVideoFiles" (deviceID, port, fileInfo, startTime, endTime, prefix, format, id):
    // answers later with the same value as without id.
    later(
        "ClipRemoteVideoFiles",
        MakeComMethod(this, &C::Later<&C::ClipRemoteVideoFilesOfPort, int, int, Text, Text, Text, Text, Text>,
                      "deviceID", "port", "fileInfo", "startTime", "endTime", "prefix", "format", "id"));
    // Page method "DownloadOneVideoFile" (deviceID, fileInfo, prefix, format, id): answers later with the
    // same value as without id.
    later("DownloadOneVideoFile",
          MakeComMethod(this, &C::Later<&C::DownloadOneVideoFile, int, Text, Text, Text>, "deviceID",
                        "fileInfo", "prefix", "format", "id"));
    // Page method "ClipRemoteVideoFiles" (deviceID, fileInfo, startTime, endTime, prefix, format, id):
    // answers later with the same value as without id.
    later("ClipRemoteVideoFiles",
          MakeComMethod(this, &C::Later<&C::ClipRemoteVideoFiles, int, Text, Text, Text, Text, Text>,
                        "deviceID", "fileInfo", "startTime", "endTime", "prefix", "format", "id"));
    // Page method "DownloadByFile": downloads the found record fileInfo (an object) from the last login's
    // device into the folder path (empty: the "PlaybackRecord" storage folder) as savedName; the request ID,
    // or 0 (also for a folder outside the page folders, or a savedName or format holding a separator or
    // ".."). A local path (path) must lie inside a page folder or come from the file dialog.
    add("DownloadByFile",
        MakeComMethod(this, &C::DownloadByFileObject, "fileInfo", "path", "savedName", "format"));
    // Page method "DownloadByFile" (fileInfo text, path, savedName, format): the same with fileInfo as a JSON
    // text (0 when it does not parse), keeping only the file name part of savedName.
    add("DownloadByFile",
        MakeComMethod(this, &C::DownloadByFileText, "fileInfo", "path", "savedName", "format"));
    // Page method "DownloadByTime": downloads startTime..endTime of the records fileInfo (a JSON list) from
    // the last login's device into the folder path (empty: the "VideoClips" storage folder) as savedName; the
    // request ID, or 0 (also for a folder outside the page folders, or a savedName or format holding a
    // separator or ".."). A local path (path) must lie inside a page folder or come from the file dialog.
    add("DownloadByTime", MakeComMethod(this, &C::DownloadByTimeObject, "fileInfo", "path", "savedName",
                                        "startTime", "endTime", "format"));
    // Page method "DownloadByTime" (fileInfo text, path, savedName, startTime, endTime, format): the same
    // with fileInfo as a JSON text (0 when it does not parse), keeping only the file name part of savedName.
    add("DownloadByTime", MakeComMethod(this, &C::DownloadByTimeText, "fileInfo", "path", "savedName",
                                        "startTime", "endTime", "format"));
    // Page method "StopAllDownload": stops every record download the page started (a "DownloadMultiRecords"
    // batch ends with "StopDownloadMultiRecords"); true.
    add("StopAllDownload", MakeComMethod(this, &C::StopAllDownload));
    // Page method "DownloadOneVideoFile": downloads the record fileInfo (a JSON text) from the device
    // deviceID (0: the last login; port is not read) into the "PlaybackRecord" folder as prefix.format; the
    // request ID (progress through "GetDownoadProgress"), or 0 (also for a device not logged in, a storage
    // folder outside the page folders, or a prefix or format holding a separator or "..").
    add("DownloadOneVideoFile", MakeComMethod(this, &C::DownloadOneVideoFileOfPort, "deviceID", "port",
                                              "fileInfo", "prefix", "format"));
    // Page method "ClipRemoteVideoFiles": downloads startTime..endTime of the record fileInfo (a JSON text)
    // from the device deviceID (0: the last login; port is not read) into the "VideoClips" folder as
    // prefix.format; the request ID, or 0 (also for a device not logged in, a storage folder outside the page
    // folders, or a prefix or format holding a separator or "..").
    add("ClipRemoteVideoFiles", MakeComMethod(this, &C::ClipRemoteVideoFilesOfPort, "deviceID", "port",
                                              "fileInfo", "startTime", "endTime", "prefix", "format"));
    // Page method "DownloadOneVideoFile" (deviceID, fileInfo, prefix, format): the same download without
    // port.
    add("DownloadOneVideoFile",
        MakeComMethod(this, &C::DownloadOneVideoFile, "deviceID", "fileInfo", "prefix", "format"));
    // Page method "ClipRemoteVideoFiles" (deviceID, fileInfo, startTime, endTime, prefix, format): the same
    // clip without port, but 0 when a file of that name is still being written or in use ("DownLoadError"
    // with type -2 follows); for a camera product it downloads in clip mode and sends the progress.
    add("ClipRemoteVideoFiles", MakeComMethod(this, &C::ClipRemoteVideoFiles, "deviceID", "fileInfo",
                                              "startTime", "endTime", "prefix", "format"));
}

CDownloadRemoteRecordCtrl::~CDownloadRemoteRecordCtrl() {
    bindings_.Release();
    session_->fetch_add(1);
    // Each download stops its device stream before it goes; a start on its way answers nobody.
    downloads_.clear();
    pending_.clear();
}

// --- signals ---

void CDownloadRemoteRecordCtrl::OnImplComLoaded() {
    // A logout fails the device's downloads that still run as a loss does.
    for (const char* signal : {"RemoteDeviceDisconnectSignal", "RemoteDevicePreLogoutSignal"}) {
        bindings_.Connect(signal, fastdelegate::FastDelegate1<unsigned int>(
                                      this, &CDownloadRemoteRecordCtrl::OnDeviceDisconnect));
    }
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    errorInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::IErrorInfoMgrSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    registry_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDownloadMgrSet>(&context_, "");
    timers_.Use(Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, ""));
    CopyStreamSlots("Protocol3");
}

void CDownloadRemoteRecordCtrl::OnPluginInitialized() {
    if (!customer_ || customer_->GetNetProtocolType.empty()) {
        return;
    }
    const char* protocol = customer_->GetNetProtocolType();
    if (protocol != nullptr && protocol[0] != '\0') {
        CopyStreamSlots(protocol);
    }
}

void CDownloadRemoteRecordCtrl::CopyStreamSlots(const char* protocol) {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileStreamMgrSet>(&context_, protocol);
    streamSlots_ = set ? *set : Partsdeck::IRemoteFileStreamMgrSet{};
}

void CDownloadRemoteRecordCtrl::OnCommonComExit() {
    timers_.KillAll();
    StopAll();
}

void CDownloadRemoteRecordCtrl::OnRemoteComExit() {
    StopAll();
}

// Each stopped download keeps its ".part" and answers -1 from then on.
void CDownloadRemoteRecordCtrl::StopAll() {
    // A start on its way answers 0 now; its stream, when it comes, is stopped by the device client.
    std::vector<CRecordStreamDownload*> starting;
    for (auto& [serial, download] : pending_) {
        starting.push_back(download.get());
    }
    for (CRecordStreamDownload* download : starting) {
        download->CancelStart();
    }
    std::map<uint32_t, std::unique_ptr<CRecordStreamDownload>> stopped;
    stopped.swap(downloads_);
    permilles_.clear();
    for (auto& [id, download] : stopped) {
        download->Stop();
    }
}

// A download cut off by its device is not complete: it ends as a failure.
void CDownloadRemoteRecordCtrl::OnDeviceDisconnect(unsigned int deviceID) {
    std::vector<CRecordStreamDownload*> starting;
    for (auto& [serial, download] : pending_) {
        if (download->DeviceID() == static_cast<int>(deviceID)) {
            starting.push_back(download.get());
        }
    }
    for (CRecordStreamDownload* download : starting) {
        download->CancelStart();
    }
    std::vector<uint32_t> gone;
    for (const auto& [id, download] : downloads_) {
        if (download->DeviceID() == static_cast<int>(deviceID)) {
            gone.push_back(id);
        }
    }
    for (uint32_t id : gone) {
        FailDownload(id, kDeviceGone);
    }
}

// --- helpers ---

int CDownloadRemoteRecordCtrl::LatestDevice() {
    return deviceManager_ && !deviceManager_->GetLastLoginResult.empty()
               ? deviceManager_->GetLastLoginResult()
               : 0;
}

int CDownloadRemoteRecordCtrl::NamedDevice(int deviceID) {
    return NamedOrLatestDevice(deviceManager_.get(), deviceID);
}

std::string CDownloadRemoteRecordCtrl::FolderFor(const std::string& path, const char* key) {
    const bool stored = path.empty() || (customer_ && !customer_->HasStoragePath.empty() &&
                                         customer_->HasStoragePath(path.c_str()));
    if (!stored) {
        return path;
    }
    if (!customer_ || customer_->GetStoragePath.empty()) {
        return "";
    }
    const char* folder = customer_->GetStoragePath(key);
    return folder == nullptr ? "" : folder;
}

bool CDownloadRemoteRecordCtrl::PermittedTarget(std::string& folder, const std::string& savedName,
                                                const char* format) {
    // No folder at all is answered below, as before.
    if (folder.empty()) {
        return true;
    }
    const Foundation::LocalPath checked = Foundation::CheckLocalPath(folder, Foundation::PathUse::Write);
    if (!checked || !Foundation::CheckNamePart(savedName) ||
        !Foundation::CheckNamePart(format == nullptr ? "" : format)) {
        return false;
    }
    folder = checked.Path();
    // The name the download is written under, made from the page's parts inside the page's folder.
    const std::string target =
        JoinRecordingPath(files_, folder, savedName + "." + (format == nullptr ? "" : format));
    return static_cast<bool>(Foundation::CheckLocalPath(target, Foundation::PathUse::Write));
}

bool CDownloadRemoteRecordCtrl::CreateFolder(const std::string& path, const std::string& folder) {
    return files_ && !files_->CreateDirectoryPath.empty() &&
           files_->CreateDirectoryPath(path.c_str(), folder.c_str());
}

bool CDownloadRemoteRecordCtrl::UsableFolder(const char* method, const std::string& path,
                                             const std::string& folder) {
    if (CreateFolder(path, folder) && ::access(folder.c_str(), W_OK) == 0) {
        return true;
    }
    if (errorInfo_ && !errorInfo_->SetLastError.empty()) {
        Json::Value text;
        text["method"] = method;
        text["error"] = "the folder " + folder + " cannot be made or is not writable";
        errorInfo_->SetLastError(method, Foundation::WriteFastJson(text).c_str());
    }
    return false;
}

bool CDownloadRemoteRecordCtrl::IsProductType(const char* type) {
    if (!customer_ || customer_->GetProductType.empty()) {
        return false;
    }
    const char* product = customer_->GetProductType();
    return product != nullptr && std::strcmp(product, type) == 0;
}

bool CDownloadRemoteRecordCtrl::ParseText(const char* fileInfo, Json::Value& parsed) const {
    return fileInfo != nullptr && std::strlen(fileInfo) <= kMaxFileInfoText &&
           Foundation::ParseJson(fileInfo, parsed);
}

std::unique_ptr<CRecordStreamDownload> CDownloadRemoteRecordCtrl::NewDownload() {
    auto download = std::make_unique<CRecordStreamDownload>(&context_, streamSlots_, ++nextSerial_);
    download->SetHandlers(
        CRecordStreamDownload::FailureHandler(this, &CDownloadRemoteRecordCtrl::OnDownloadFailed),
        CRecordStreamDownload::DiskFullHandler(this, &CDownloadRemoteRecordCtrl::OnDiskFull));
    return download;
}

unsigned int CDownloadRemoteRecordCtrl::Register(std::unique_ptr<CRecordStreamDownload> download) {
    const unsigned int id = registry_ && !registry_->AddDownloadTask.empty()
                                ? registry_->AddDownloadTask(&progressCallback_, &stopCallback_)
                                : 0;
    if (id == 0) {
        // Nobody could ask for it or stop it: it ends at once, and its first bytes go with it.
        download->MarkFailed(kUnregistered);
        download->Stop();
        return 0;
    }
    downloads_[id] = std::move(download);
    return id;
}

// --- downloads ---

int CDownloadRemoteRecordCtrl::DownloadByFile(const Json::Value& fileInfo, const std::string& path,
                                              const std::string& savedName, const char* format,
                                              int deviceID) {
    if (!(fileInfo.isObject() || fileInfo.isNull()) || path.size() > kMaxPathText ||
        savedName.size() > kMaxPathText || format == nullptr) {
        return 0;
    }
    const int device = NamedDevice(deviceID);
    if (device == 0 || !MayBackUp(customer_.get(), device)) {
        return 0;
    }
    std::string folder = FolderFor(path, "PlaybackRecord");
    if (!PermittedTarget(folder, savedName, format) || !UsableFolder("DownloadByFile", path, folder)) {
        return 0;
    }
    auto start = [device, fileInfo, folder, savedName, format = std::string(format)](
                     CRecordStreamDownload& download, bool later, CRecordStreamDownload::Started started) {
        if (!later) {
            started(download.StartByFile(device, fileInfo, folder, savedName, format));
            return;
        }
        download.StartByFileLater(device, fileInfo, folder, savedName, format, std::move(started));
    };
    return StartDownload(NewDownload(), start, [this](unsigned int id) {
        if (id != 0 && IsProductType("XVR")) {
            timers_.StartPoll(kXvrPollMs);
        }
        return static_cast<int>(id);
    });
}

int CDownloadRemoteRecordCtrl::StartDownload(std::unique_ptr<CRecordStreamDownload> download,
                                             const Starter& start,
                                             const std::function<int(unsigned int)>& registered) {
    const uint64_t serial = download->Serial();
    CRecordStreamDownload& starting = *download;
    pending_[serial] = std::move(download);
    // Answered now (a synchronous call) or later; the download waits among the pending ones meanwhile.
    int now = 0;
    auto answer = given_ ? std::exchange(given_, nullptr) : later_.Defer();
    // now is written only by the synchronous start, inside this call.
    start(starting, static_cast<bool>(answer), [this, serial, answer, registered, &now](bool started) {
        auto found = pending_.find(serial);
        std::unique_ptr<CRecordStreamDownload> own;
        if (found != pending_.end()) {
            own = std::move(found->second);
            pending_.erase(found);
        }
        const int value = started && own ? registered(Register(std::move(own))) : 0;
        if (answer) {
            answer(value);
            return;
        }
        now = value;
    });
    return now;
}

int CDownloadRemoteRecordCtrl::DownloadByTime(const Json::Value& fileInfo, const std::string& path,
                                              const std::string& savedName, const char* startTime,
                                              const char* endTime, const char* format, int deviceID) {
    if (!(fileInfo.isArray() || fileInfo.isNull()) || path.size() > kMaxPathText ||
        savedName.size() > kMaxPathText || Longer(startTime, kMaxTimeText) || Longer(endTime, kMaxTimeText) ||
        Longer(format, kMaxFormatText)) {
        return 0;
    }
    // Clips need the backup right as whole files do.
    const int device = NamedDevice(deviceID);
    if (device == 0 || !MayBackUp(customer_.get(), device)) {
        return 0;
    }
    std::string folder = FolderFor(path, "VideoClips");
    if (!PermittedTarget(folder, savedName, format) || !UsableFolder("DownloadByTime", path, folder)) {
        return 0;
    }
    // The free space of the folder's own file system.
    if (IsSpaceCheckedProduct(customer_.get()) && ReportIfDiskFull(context_, folder)) {
        return 0;
    }
    const Devlink::RecordTime start = ScanTime(startTime);
    const Devlink::RecordTime end = ScanTime(endTime);
    auto begin = [device, fileInfo, start, end, folder, savedName,
                  format = std::string(format == nullptr ? "" : format)](
                     CRecordStreamDownload& download, bool later, CRecordStreamDownload::Started started) {
        if (!later) {
            started(download.StartByTime(device, fileInfo, start, end, folder, savedName, format));
            return;
        }
        download.StartByTimeLater(device, fileInfo, start, end, folder, savedName, format,
                                  std::move(started));
    };
    return StartDownload(NewDownload(), begin, [](unsigned int id) { return static_cast<int>(id); });
}

void CDownloadRemoteRecordCtrl::DownloadByTimeThen(const Json::Value& fileInfo, const std::string& path,
                                                   const std::string& savedName, const char* startTime,
                                                   const char* endTime, const char* format,
                                                   LaterCalls::Answer answer) {
    given_ = std::move(answer);
    const int now = DownloadByTime(fileInfo, path, savedName, startTime, endTime, format);
    // Refused before a start took the answer over.
    if (given_) {
        std::exchange(given_, nullptr)(now);
    }
}

int CDownloadRemoteRecordCtrl::DownloadByFileObject(const Json::Value& fileInfo, const char* path,
                                                    const char* savedName, const char* format) {
    if (path == nullptr || savedName == nullptr) {
        return 0;
    }
    return DownloadByFile(fileInfo, path, savedName, format);
}

int CDownloadRemoteRecordCtrl::DownloadByFileText(const char* fileInfo, const char* path,
                                                  const char* savedName, const char* format) {
    Json::Value parsed;
    if (path == nullptr || savedName == nullptr || format == nullptr || !ParseText(fileInfo, parsed)) {
        return 0;
    }
    return DownloadByFile(parsed, path, NamePart(savedName), format);
}

int CDownloadRemoteRecordCtrl::DownloadByTimeObject(const Json::Value& fileInfo, const char* path,
                                                    const char* savedName, const char* startTime,
                                                    const char* endTime, const char* format) {
    if (path == nullptr || savedName == nullptr) {
        return 0;
    }
    return DownloadByTime(fileInfo, path, savedName, startTime, endTime, format);
}

int CDownloadRemoteRecordCtrl::DownloadByTimeText(const char* fileInfo, const char* path,
                                                  const char* savedName, const char* startTime,
                                                  const char* endTime, const char* format) {
    Json::Value parsed;
    if (path == nullptr || savedName == nullptr || format == nullptr || !ParseText(fileInfo, parsed)) {
        return 0;
    }
    return DownloadByTime(parsed, path, NamePart(savedName), startTime, endTime, format);
}

int CDownloadRemoteRecordCtrl::DownloadOneVideoFileOfPort(int deviceID, int, const char* fileInfo,
                                                          const char* prefix, const char* format) {
    Json::Value parsed;
    if (prefix == nullptr || format == nullptr || !ParseText(fileInfo, parsed)) {
        return 0;
    }
    return DownloadByFile(parsed, "", prefix, format, deviceID);
}

int CDownloadRemoteRecordCtrl::DownloadOneVideoFile(int deviceID, const char* fileInfo, const char* prefix,
                                                    const char* format) {
    return DownloadOneVideoFileOfPort(deviceID, 0, fileInfo, prefix, format);
}

int CDownloadRemoteRecordCtrl::ClipRemoteVideoFilesOfPort(int deviceID, int, const char* fileInfo,
                                                          const char* startTime, const char* endTime,
                                                          const char* prefix, const char* format) {
    Json::Value parsed;
    if (prefix == nullptr || format == nullptr || !ParseText(fileInfo, parsed)) {
        return 0;
    }
    return DownloadByTime(parsed, "", prefix, startTime, endTime, format, deviceID);
}

int CDownloadRemoteRecordCtrl::ClipRemoteVideoFiles(int deviceID, const char* fileInfo, const char* startTime,
                                                    const char* endTime, const char* prefix,
                                                    const char* format) {
    Json::Value parsed;
    if (prefix == nullptr || format == nullptr || !ParseText(fileInfo, parsed)) {
        return 0;
    }
    // A clip this process is still writing under that name is in use whatever the product.
    const std::string clipFolder = FolderFor("", "VideoClips");
    if (!clipFolder.empty() && IsWritingPath(JoinRecordingPath(
                                   files_, clipFolder, PartNameOf(std::string(prefix) + "." + format)))) {
        timers_.ReportFileInUse();
        return 0;
    }
    const bool productAware = IsSpaceCheckedProduct(customer_.get());
    clipMode_ = 1;
    if (productAware) {
        const std::string folder = FolderFor("", "VideoClips");
        const std::string path = folder + "/" + prefix + "." + format;
        if (!folder.empty() && prefix[0] != '\0' && format[0] != '\0' && path.size() <= 259 &&
            IsFileInUse(path.c_str())) {
            // Refused: 0, the number no download bears, and the page hears why shortly after.
            timers_.ReportFileInUse();
            return 0;
        }
        if (parsed.isArray() && !parsed.empty() && (parsed[0].isObject() || parsed[0].isNull())) {
            parsed[0]["DownloadMode"] = kClipDownloadMode;
        }
        clipMode_ = 2;
    }
    auto value = [this, productAware](int result) {
        lastClipResult_ = result;
        if (result > 0 && productAware) {
            timers_.StartPoll(kClipPollMs);
        }
        return result;
    };
    // A later call applies the same to its answer.
    later_.MapValue(value);
    const int result = DownloadByTime(parsed, "", prefix, startTime, endTime, format, deviceID);
    return later_.Active() ? result : value(result);
}

bool CDownloadRemoteRecordCtrl::StopAllDownload() {
    StopAll();
    return true;
}

// --- the registry's questions ---

int CDownloadRemoteRecordCtrl::Progress(unsigned int requestID) {
    if (finished_.count(requestID) != 0) {
        return kPermille;
    }
    auto found = downloads_.find(requestID);
    if (found == downloads_.end()) {
        return -1;  // failed, stopped or never started here
    }
    const CRecordStreamDownload::Progress progress = found->second->ReadProgress();
    if (progress.failure == CRecordStreamDownload::kWriteFailed) {
        FailDownload(requestID, progress.failure);
        return -1;
    }
    if (!progress.valid) {
        return permilles_[requestID];  // no report since the last question
    }
    if (progress.received >= progress.total) {
        if (progress.failure != 0) {
            FailDownload(requestID, progress.failure);
            return -1;
        }
        return Complete(requestID) ? kPermille : -1;
    }
    permilles_[requestID] = PermilleOf(progress.received, progress.total);
    return permilles_[requestID];
}

bool CDownloadRemoteRecordCtrl::Stop(unsigned int requestID) {
    auto found = downloads_.find(requestID);
    if (found == downloads_.end()) {
        return false;
    }
    std::unique_ptr<CRecordStreamDownload> download = std::move(found->second);
    downloads_.erase(found);
    permilles_.erase(requestID);
    download->Stop();
    return true;
}

// The device sent it all: the download ends, and fails when its file could not be completed.
bool CDownloadRemoteRecordCtrl::Complete(unsigned int requestID) {
    auto found = downloads_.find(requestID);
    if (found == downloads_.end()) {
        return false;
    }
    std::unique_ptr<CRecordStreamDownload> download = std::move(found->second);
    downloads_.erase(found);
    permilles_.erase(requestID);
    if (download->Finish()) {
        finished_.insert(requestID);
        return true;
    }
    FireDownloadError(context_, kErrorTransferFailed, CRecordStreamDownload::kWriteFailed, requestID);
    return false;
}

void CDownloadRemoteRecordCtrl::FailDownload(unsigned int requestID, int code) {
    auto found = downloads_.find(requestID);
    if (found == downloads_.end()) {
        return;
    }
    std::unique_ptr<CRecordStreamDownload> download = std::move(found->second);
    downloads_.erase(found);
    permilles_.erase(requestID);
    download->MarkFailed(code);
    download->Stop();
    FireDownloadError(context_, kErrorTransferFailed, code, requestID);
}

// --- timers ---

int CDownloadRemoteRecordCtrl::OnPoll(uint64_t) {
    if (downloads_.empty()) {
        timers_.PollEnded();
        return -1;
    }
    for (auto it = downloads_.begin(); it != downloads_.end();) {
        const uint32_t id = it->first;
        CRecordStreamDownload& download = *it->second;
        ++it;  // the entry may go below
        const CRecordStreamDownload::Progress progress = download.ReadProgress();
        if (progress.failure == CRecordStreamDownload::kWriteFailed) {
            FailDownload(id, progress.failure);
            continue;
        }
        if (!progress.valid || progress.diskFull) {
            continue;
        }
        if (progress.failure != 0) {
            FailDownload(id, progress.failure);
            continue;
        }
        int permille = 0;
        if (progress.received == progress.total || (progress.received == 0xFFFFFFFFu && clipMode_ == 2)) {
            if (!Complete(id)) {
                continue;
            }
            permille = kPermille;
        } else {
            permille = PermilleOf(progress.received, progress.total);
        }
        if (static_cast<unsigned int>(permille) > static_cast<unsigned int>(kPermille)) {
            FireDownloadError(context_, kErrorInvalidProgress, 0, id);
            timers_.PollEnded();
            return -1;
        }
        FireDownloadPos(context_, permille, progress.speed, id);
    }
    return 1;
}

// --- device SDK threads ---

void CDownloadRemoteRecordCtrl::OnDownloadFailed(CRecordStreamDownload* download) {
    const uint64_t serial = download->Serial();
    RunInSession(&context_, session_, [this, serial](uint64_t) { OnFailureReported(serial); });
}

void CDownloadRemoteRecordCtrl::OnFailureReported(uint64_t serial) {
    for (const auto& [id, download] : downloads_) {
        if (download->Serial() == serial) {
            const CRecordStreamDownload::Progress progress = download->ReadProgress();
            FailDownload(id, progress.failure != 0 ? progress.failure : kDeviceGone);
            return;
        }
    }
}

void CDownloadRemoteRecordCtrl::OnDiskFull(const char* folder) {
    Json::Value params;
    params["path"] = folder;
    // Page event "RecordDiskFull" {path}: a download or a local recording stopped because the disk of its
    // folder is full.
    Foundation::FirePageEvent(&context_, "RecordDiskFull", params);
}

}  // namespace Avcore
