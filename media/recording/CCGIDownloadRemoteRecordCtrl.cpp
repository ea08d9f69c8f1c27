#include "media/recording/CCGIDownloadRemoteRecordCtrl.h"

#include <cstring>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LocalPath.h"
#include "framework/MethodRegistry.h"
#include "media/core/UrlConverter.h"
#include "media/core/UrlConverterTable.h"
#include "media/recording/Permille.h"
#include "media/recording/RecordDownloadRules.h"
#include "media/recording/RecordingPaths.h"
#include "platform/FileUtf8.h"

namespace Avcore {

namespace {

constexpr uint64_t kSpaceCheckedPollMs = 1100;
constexpr uint64_t kProductPollMs = 100;
constexpr size_t kMaxFolderText = 1048576;
constexpr size_t kMaxFileInfoText = 1048576;
constexpr size_t kMaxNameText = 256;
constexpr int kPermille = 1000;

bool Longer(const char* text, size_t limit) {
    return text == nullptr || std::strlen(text) > limit;
}

}  // namespace

CCGIDownloadRemoteRecordCtrl::CCGIDownloadRemoteRecordCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CCGIDownloadRemoteRecordCtrl;
    using Handler = fastdelegate::FastDelegate0<>;
    progressCallback_.bind(this, &C::Progress);
    stopCallback_.bind(this, &C::Stop);
    bindings_.Connect("remoteComExitSignal", Handler(this, &C::OnRemoteComExit));
    bindings_.Connect("ImplComLoaded", Handler(this, &C::OnImplComLoaded));
    bindings_.Connect("commonComExitSignal", Handler(this, &C::OnCommonComExit));
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    auto later = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, Foundation::kIdInParamsLevel, method);
    };
    // Page method "DownloadOneVideoFileByCGI" (deviceID, remotePath, prefix, format, id): as below, answered
    // later, once the device's HTTP connection is up or failed: the request ID, or 0.
    later("DownloadOneVideoFileByCGI", MakeComMethod(this, &C::DownloadOneVideoFileByCGILater, "deviceID",
                                                     "remotePath", "prefix", "format", "id"));
    // Page method "DownloadOnePictureFileByCGI" (deviceID, remotePath, prefix, format, id): as below,
    // answered later, once the device's HTTP connection is up or failed: the request ID, or 0.
    later("DownloadOnePictureFileByCGI", MakeComMethod(this, &C::DownloadOnePictureFileByCGILater, "deviceID",
                                                       "remotePath", "prefix", "format", "id"));
    // Page method "DownloadOneRemoteFileByCGI" (deviceID, remotePath, savePath, prefix, format, id): as
    // below, answered later, once the device's HTTP connection is up or failed: the request ID, or 0.
    later("DownloadOneRemoteFileByCGI", MakeComMethod(this, &C::DownloadOneRemoteFileByCGILater, "deviceID",
                                                      "remotePath", "savePath", "prefix", "format", "id"));
    // Page method "DownloadOneVideoFileByCGIKms" (deviceID, remotePath, prefix, format, id): as below,
    // answered later, once the device's HTTP connection is up or failed: the request ID, or 0.
    later("DownloadOneVideoFileByCGIKms", MakeComMethod(this, &C::DownloadOneVideoFileByCGIKmsLater,
                                                        "deviceID", "remotePath", "prefix", "format", "id"));
    // Page method "DownloadByFileEx" (fileInfo, path, saveName, format, id): as below, answered later, once
    // the device's HTTP connection is up or failed: the request ID, or 0.
    later("DownloadByFileEx",
          MakeComMethod(this, &C::DownloadByFileExLater, "fileInfo", "path", "saveName", "format", "id"));
    // Page method "DownloadOneVideoFileByCGI": downloads the device's recording remotePath over HTTP into the
    // "PlaybackRecord" folder as prefix.format (a format "mp4", "ps" or "ts" is written by the play library:
    // under its stand-in, in the stand-in's own frame format); the request ID (progress through
    // "GetDownoadProgress", -1 with "DownLoadError" when the file could not be written whole), or 0 when
    // refused (also for a storage folder outside the page folders, or a prefix or format holding a separator
    // or ".."), the file is in use or the disk is full.
    add("DownloadOneVideoFileByCGI",
        MakeComMethod(this, &C::DownloadOneVideoFileByCGI, "deviceID", "remotePath", "prefix", "format"));
    // Page method "DownloadOnePictureFileByCGI": downloads the device's picture remotePath over HTTP into the
    // "PlaybackSnapshot" folder as prefix.format; the request ID, or 0 (also for a storage folder outside the
    // page folders, or a prefix or format holding a separator or "..").
    add("DownloadOnePictureFileByCGI",
        MakeComMethod(this, &C::DownloadOnePictureFileByCGI, "deviceID", "remotePath", "prefix", "format"));
    // Page method "DownloadOneRemoteFileByCGI": downloads the device's file remotePath over HTTP into
    // savePath as prefix.format; the request ID, or 0 (also for a folder outside the page folders, or a
    // prefix or format holding a separator or ".."). A local path (savePath) must lie inside a page folder or
    // come from the file dialog.
    add("DownloadOneRemoteFileByCGI", MakeComMethod(this, &C::DownloadOneRemoteFileByCGI, "deviceID",
                                                    "remotePath", "savePath", "prefix", "format"));
    // Page method "DownloadOneVideoFileByCGIKms": downloads the key-managed recording remotePath into the
    // "PlaybackRecord" folder as prefix.format; the request ID, or 0.
    add("DownloadOneVideoFileByCGIKms",
        MakeComMethod(this, &C::DownloadOneVideoFileByCGIKms, "deviceID", "remotePath", "prefix", "format"));
    // Page method "DownloadByFileEx": downloads the record file fileInfo ({"FilePath", ...}) of the last
    // login over HTTP into path as saveName.format; the request ID, or 0 (also for a folder outside the page
    // folders, or a saveName or format holding a separator or ".."). A local path (path) must lie inside a
    // page folder or come from the file dialog.
    add("DownloadByFileEx",
        MakeComMethod(this, &C::DownloadByFileEx, "fileInfo", "path", "saveName", "format"));
    // Page method "StopDownloadEx": stops the download requestID and deletes its partial file; true when it
    // existed.
    add("StopDownloadEx", MakeComMethod(this, &C::StopDownloadEx, "requestID"));
}

CCGIDownloadRemoteRecordCtrl::~CCGIDownloadRemoteRecordCtrl() {
    bindings_.Release();
    for (auto& [id, download] : downloads_) {
        download->Reset();
    }
    for (auto& [ticket, start] : starting_) {
        start.download->Reset();  // the page is gone: nobody to answer
    }
}

// --- signals ---

void CCGIDownloadRemoteRecordCtrl::OnImplComLoaded() {
    for (const char* signal : {"RemoteDeviceDisconnectSignal", "RemoteDevicePreLogoutSignal"}) {
        bindings_.Connect(signal, fastdelegate::FastDelegate1<unsigned int>(
                                      this, &CCGIDownloadRemoteRecordCtrl::OnDeviceDisconnect));
    }
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    registry_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDownloadMgrSet>(&context_, "");
    timers_.Use(Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, ""));
}

// The page's close stops every download: what arrived stays as its ".part".
void CCGIDownloadRemoteRecordCtrl::OnRemoteComExit() {
    std::map<unsigned int, std::unique_ptr<CHttpFileDownloader>> stopped;
    stopped.swap(downloads_);
    for (auto& [id, download] : stopped) {
        download->Stop();
    }
    std::map<unsigned int, Starting> starting;
    starting.swap(starting_);
    for (auto& [ticket, start] : starting) {
        start.download->Reset();  // nothing arrived yet: no part stays
    }
}

void CCGIDownloadRemoteRecordCtrl::OnCommonComExit() {
    timers_.KillAll();
}

void CCGIDownloadRemoteRecordCtrl::OnDeviceDisconnect(unsigned int deviceID) {
    std::vector<unsigned int> gone;
    for (const auto& [id, download] : downloads_) {
        if (download->DeviceID() == static_cast<int>(deviceID)) {
            gone.push_back(id);
        }
    }
    // The page hears each failure: its progress is -1 from now on, and "DownLoadError" tells it.
    for (unsigned int id : gone) {
        Discard(id);
        FireDownloadError(context_, kErrorInvalidProgress, 0, id);
    }
    // A download still connecting to that device is refused: its answer is 0.
    for (auto it = starting_.begin(); it != starting_.end();) {
        if (it->second.download->DeviceID() != static_cast<int>(deviceID)) {
            ++it;
            continue;
        }
        Starting start = std::move(it->second);
        it = starting_.erase(it);
        start.download->Reset();
        Foundation::SendLaterAnswer(&context_, start.laterId, 0);
    }
}

// --- helpers ---

bool CCGIDownloadRemoteRecordCtrl::IsPolledProductType() {
    if (!customer_ || customer_->GetProductType.empty()) {
        return false;
    }
    const char* typeText = customer_->GetProductType();
    const char* modelText = customer_->GetProductModel.empty() ? "" : customer_->GetProductModel();
    const std::string type = typeText == nullptr ? "" : typeText;
    const std::string model = modelText == nullptr ? "" : modelText;
    return (type == "IPC" && model == "QX7R") || (type == "XQ" && model == "VW") || type == "XVR";
}

std::string CCGIDownloadRemoteRecordCtrl::StoragePath(const char* key) {
    if (!customer_ || customer_->GetStoragePath.empty()) {
        return "";
    }
    const char* folder = customer_->GetStoragePath(key);
    return folder == nullptr ? "" : folder;
}

// --- starting ---

unsigned int CCGIDownloadRemoteRecordCtrl::StartDownload(unsigned int deviceID, const char* remotePath,
                                                         const std::string& saveFolder, const char* prefix,
                                                         const char* format, const char* urlPrefix,
                                                         bool pollProduct) {
    // The page's folder (or the storage folder it set) and its name parts, held to the rule before
    // anything is made or asked of the device.
    if (prefix == nullptr || format == nullptr || !Foundation::CheckNamePart(prefix) ||
        !Foundation::CheckNamePart(format)) {
        return 0;
    }
    const Foundation::LocalPath checked = Foundation::CheckLocalPath(saveFolder, Foundation::PathUse::Write);
    const std::string& folder = checked.Path();
    if (!checked || !Foundation::CheckLocalPath(
                        JoinRecordingPath(files_, folder, CHttpFileDownloader::FileNameFor(prefix, format)),
                        Foundation::PathUse::Write)) {
        return 0;
    }
    if (!MayBackUp(customer_.get(), static_cast<int>(deviceID))) {
        return 0;
    }
    if (remotePath == nullptr || saveFolder.size() > kMaxFolderText || !files_ ||
        files_->CreateDirectoryPath.empty() || !files_->CreateDirectoryPath(folder.c_str(), folder.c_str())) {
        return 0;
    }
    // The free space of the folder's own file system.
    if (IsSpaceCheckedProduct(customer_.get()) && ReportIfDiskFull(context_, folder)) {
        return 0;
    }
    auto download = std::make_unique<CHttpFileDownloader>(&context_);
    const char* customerText =
        customer_ && !customer_->GetCustomerInfo.empty() ? customer_->GetCustomerInfo() : "";
    std::string url = urlPrefix;
    {
        const std::unique_lock<std::mutex> lock = LockUrlConverterTable();
        Json::Value& table = GetUrlConverterTable();
        ParseUrlConverter(customerText, table);
        GetConfigImportUrl(table, url);
    }
    if (laterId_ != kAnsweredNow) {
        return StartLater(std::move(download), deviceID, remotePath, folder, prefix, format, url,
                          pollProduct);
    }
    if (!download->Start(static_cast<int>(deviceID), remotePath, folder.c_str(), prefix, format,
                         url.c_str())) {
        download->Reset();
        return 0;
    }
    return Register(std::move(download), pollProduct);
}

unsigned int CCGIDownloadRemoteRecordCtrl::StartLater(std::unique_ptr<CHttpFileDownloader> download,
                                                      unsigned int deviceID, const char* remotePath,
                                                      const std::string& folder, const char* prefix,
                                                      const char* format, const std::string& url,
                                                      bool pollProduct) {
    const unsigned int ticket = ++lastTicket_;
    CHttpFileDownloader& started = *download;
    starting_[ticket] = Starting{std::move(download), laterId_, pollProduct};
    laterQueued_ = true;
    if (!started.Start(static_cast<int>(deviceID), remotePath, folder.c_str(), prefix, format, url.c_str(),
                       [this, ticket](bool connected) { OnStarted(ticket, connected); })) {
        starting_.erase(ticket);
        laterQueued_ = false;
        return 0;
    }
    return 0;
}

void CCGIDownloadRemoteRecordCtrl::OnStarted(unsigned int ticket, bool connected) {
    auto found = starting_.find(ticket);
    if (found == starting_.end()) {
        return;
    }
    Starting start = std::move(found->second);
    starting_.erase(found);
    if (!connected) {
        start.download->Reset();
        Foundation::SendLaterAnswer(&context_, start.laterId, 0);
        return;
    }
    const unsigned int requestID = Register(std::move(start.download), start.pollProduct);
    Foundation::SendLaterAnswer(&context_, start.laterId, static_cast<int>(requestID));
}

unsigned int CCGIDownloadRemoteRecordCtrl::Register(std::unique_ptr<CHttpFileDownloader> download,
                                                    bool pollProduct) {
    const unsigned int requestID = registry_ && !registry_->AddDownloadTask.empty()
                                       ? registry_->AddDownloadTask(&progressCallback_, &stopCallback_)
                                       : 0;
    if (requestID == 0) {
        download->Reset();  // nobody could ask for it or stop it
        return 0;
    }
    downloads_[requestID] = std::move(download);
    lastRequestID_ = requestID;
    if (IsSpaceCheckedProduct(customer_.get())) {
        timers_.StartPoll(kSpaceCheckedPollMs);
    }
    if (pollProduct && IsPolledProductType()) {
        timers_.StartPoll(kProductPollMs);
    }
    return requestID;
}

template <class Start>
void CCGIDownloadRemoteRecordCtrl::AnswerLater(int id, Start start) {
    laterId_ = id;
    laterQueued_ = false;
    const unsigned int refused = start();
    laterId_ = kAnsweredNow;
    if (!laterQueued_) {
        // Refused before anything went to the device: answered here.
        Foundation::SendLaterAnswer(&context_, id, static_cast<int>(refused));
    }
}

void CCGIDownloadRemoteRecordCtrl::DownloadOneVideoFileByCGILater(unsigned int deviceID,
                                                                  const char* remotePath, const char* prefix,
                                                                  const char* format, int id) {
    AnswerLater(id, [&] { return DownloadOneVideoFileByCGI(deviceID, remotePath, prefix, format); });
}

void CCGIDownloadRemoteRecordCtrl::DownloadOnePictureFileByCGILater(unsigned int deviceID,
                                                                    const char* remotePath,
                                                                    const char* prefix, const char* format,
                                                                    int id) {
    AnswerLater(id, [&] { return DownloadOnePictureFileByCGI(deviceID, remotePath, prefix, format); });
}

void CCGIDownloadRemoteRecordCtrl::DownloadOneRemoteFileByCGILater(unsigned int deviceID,
                                                                   const char* remotePath,
                                                                   const char* savePath, const char* prefix,
                                                                   const char* format, int id) {
    AnswerLater(id,
                [&] { return DownloadOneRemoteFileByCGI(deviceID, remotePath, savePath, prefix, format); });
}

void CCGIDownloadRemoteRecordCtrl::DownloadOneVideoFileByCGIKmsLater(unsigned int deviceID,
                                                                     const char* remotePath,
                                                                     const char* prefix, const char* format,
                                                                     int id) {
    AnswerLater(id, [&] { return DownloadOneVideoFileByCGIKms(deviceID, remotePath, prefix, format); });
}

void CCGIDownloadRemoteRecordCtrl::DownloadByFileExLater(const char* fileInfo, const char* path,
                                                         const char* saveName, const char* format, int id) {
    AnswerLater(id, [&] { return DownloadByFileEx(fileInfo, path, saveName, format); });
}

unsigned int CCGIDownloadRemoteRecordCtrl::StartVideo(unsigned int deviceID, const char* remotePath,
                                                      const char* prefix, const char* format,
                                                      const char* urlPrefix, bool testInUse) {
    const std::string folder = StoragePath("PlaybackRecord");
    // A file this process is still writing under that name is in use whatever the product.
    if (prefix != nullptr && format != nullptr && !folder.empty() &&
        IsWritingPath(JoinRecordingPath(files_, folder, CHttpFileDownloader::FileNameFor(prefix, format)))) {
        timers_.ReportFileInUse();
        return 0;
    }
    if (testInUse && prefix != nullptr && format != nullptr && !folder.empty() && prefix[0] != '\0' &&
        format[0] != '\0' && IsSpaceCheckedProduct(customer_.get())) {
        const std::string path = folder + "/" + prefix + "." + format;
        if (path.size() <= 259 && IsFileInUse(path.c_str())) {
            // Refused: 0, the number no download bears, and the page hears why shortly after.
            timers_.ReportFileInUse();
            return 0;
        }
    }
    return StartDownload(deviceID, remotePath, folder, prefix, format, urlPrefix);
}

unsigned int CCGIDownloadRemoteRecordCtrl::DownloadOneVideoFileByCGI(unsigned int deviceID,
                                                                     const char* remotePath,
                                                                     const char* prefix, const char* format) {
    return StartVideo(deviceID, remotePath, prefix, format, kLoadFilePrefix, true);
}

unsigned int CCGIDownloadRemoteRecordCtrl::DownloadOneVideoFileByCGIKms(unsigned int deviceID,
                                                                        const char* remotePath,
                                                                        const char* prefix,
                                                                        const char* format) {
    return StartVideo(deviceID, remotePath, prefix, format, kAttachStreamPrefix, false);
}

unsigned int CCGIDownloadRemoteRecordCtrl::DownloadOnePictureFileByCGI(unsigned int deviceID,
                                                                       const char* remotePath,
                                                                       const char* prefix,
                                                                       const char* format) {
    return StartDownload(deviceID, remotePath, StoragePath("PlaybackSnapshot"), prefix, format,
                         kLoadFilePrefix);
}

unsigned int CCGIDownloadRemoteRecordCtrl::DownloadOneRemoteFileByCGI(unsigned int deviceID,
                                                                      const char* remotePath,
                                                                      const char* savePath,
                                                                      const char* prefix,
                                                                      const char* format) {
    if (savePath == nullptr) {
        return 0;
    }
    return StartDownload(deviceID, remotePath, savePath, prefix, format, kLoadFilePrefix);
}

unsigned int CCGIDownloadRemoteRecordCtrl::DownloadByFileEx(const char* fileInfo, const char* path,
                                                            const char* saveName, const char* format) {
    Json::Value info;
    if (Longer(fileInfo, kMaxFileInfoText) || !Foundation::ParseJson(fileInfo, info) || !info.isObject() ||
        !info["FilePath"].isString() || format == nullptr || Longer(path, kMaxNameText) ||
        Longer(saveName, kMaxNameText)) {
        return 0;
    }
    const int device = devices_ && !devices_->GetLastLoginResult.empty() ? devices_->GetLastLoginResult() : 0;
    if (device == 0) {
        return 0;
    }
    const std::string remotePath = info["FilePath"].asString();
    return StartDownload(static_cast<unsigned int>(device), remotePath.c_str(), path, saveName, format,
                         kLoadFilePrefix, true);
}

bool CCGIDownloadRemoteRecordCtrl::StopDownloadEx(unsigned int requestID) {
    return Discard(requestID);
}

// --- the registry's questions ---

int CCGIDownloadRemoteRecordCtrl::Progress(unsigned int requestID) {
    if (finished_.count(requestID) != 0) {
        return kPermille;
    }
    auto found = downloads_.find(requestID);
    if (found == downloads_.end()) {
        return -1;
    }
    const DownloadStatus status = found->second->GetStatus();
    const bool complete = status.bodyBytes == status.totalBytes && status.totalBytes != 0;
    if (status.failed && !complete) {
        return -1;
    }
    if (!status.started) {
        return 0;
    }
    if (complete) {
        return Complete(requestID) ? kPermille : -1;
    }
    return PermilleOf(status.bodyBytes, status.totalBytes);
}

// The body arrived: the download ends, whole only when its file could be completed.
bool CCGIDownloadRemoteRecordCtrl::Complete(unsigned int requestID) {
    auto found = downloads_.find(requestID);
    if (found == downloads_.end()) {
        return false;
    }
    std::unique_ptr<CHttpFileDownloader> download = std::move(found->second);
    downloads_.erase(found);
    if (!download->Finish()) {
        return false;
    }
    finished_.insert(requestID);
    return true;
}

bool CCGIDownloadRemoteRecordCtrl::Stop(unsigned int requestID) {
    std::unique_ptr<CHttpFileDownloader> download = TakeDownload(requestID);
    return download && download->Stop();
}

bool CCGIDownloadRemoteRecordCtrl::Discard(unsigned int requestID) {
    std::unique_ptr<CHttpFileDownloader> download = TakeDownload(requestID);
    return download && download->Reset();
}

std::unique_ptr<CHttpFileDownloader> CCGIDownloadRemoteRecordCtrl::TakeDownload(unsigned int requestID) {
    auto found = downloads_.find(requestID);
    if (found == downloads_.end()) {
        return nullptr;
    }
    std::unique_ptr<CHttpFileDownloader> download = std::move(found->second);
    downloads_.erase(found);
    return download;
}

// --- timers ---

int CCGIDownloadRemoteRecordCtrl::OnPoll(uint64_t) {
    if (downloads_.empty()) {
        timers_.PollEnded();
        return -1;
    }
    for (auto it = downloads_.begin(); it != downloads_.end();) {
        const unsigned int id = it->first;
        const DownloadStatus status = it->second->GetStatus();
        ++it;  // the entry may go below
        if (status.failed || !status.started) {
            continue;
        }
        int permille = 0;
        if (status.bodyBytes == status.totalBytes) {
            if (!Complete(id)) {
                continue;  // its file could not be completed: the failure is reported
            }
            permille = kPermille;
        } else {
            permille = PermilleOf(status.bodyBytes, status.totalBytes);
            if (permille < 0 || permille > kPermille) {
                FireDownloadError(context_, kErrorInvalidProgress, 0, id);
            }
        }
        FireDownloadPos(context_, permille, static_cast<int>(status.speed), id);
    }
    return 1;
}

}  // namespace Avcore
