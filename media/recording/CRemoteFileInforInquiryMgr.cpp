#include "media/recording/CRemoteFileInforInquiryMgr.h"

#include <string>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/LocalPath.h"
#include "framework/MethodRegistry.h"
#include "interfaces/ICustomerInfoSet.h"

namespace Avcore {

CRemoteFileInforInquiryMgr::CRemoteFileInforInquiryMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using Handler = fastdelegate::FastDelegate0<>;
    using C = CRemoteFileInforInquiryMgr;
    bindings_.Connect("remoteComExitSignal", Handler(this, &C::OnRemoteComExit));
    bindings_.Connect("ImplComLoaded", Handler(this, &C::OnImplComLoaded));
    bindings_.Connect("PluginInitializedSignal", Handler(this, &C::OnPluginInitialized));
    RegisterMethods();
}

CRemoteFileInforInquiryMgr::~CRemoteFileInforInquiryMgr() {
    bindings_.Release();
}

void CRemoteFileInforInquiryMgr::RegisterMethods() {
    using Foundation::MakeComMethod;
    using C = CRemoteFileInforInquiryMgr;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "QueryRecordFileBitmap": which days of year and month have records of recordType on channel
    // of deviceID, as the device's JSON text ("" when unknown).
    // Page method "QueryRecordFileBitmap" (deviceID, channel, recordType, year, month, cardInfo, id): answers
    // later with the same text as without id, once the device answered ("" also after a logout meanwhile).
    bindings_.RegisterMethod("QueryRecordFileBitmap", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::QueryRecordFileBitmapLater, "deviceID", "channel",
                                           "recordType", "year", "month", "cardInfo", "id"));
    add("QueryRecordFileBitmap", MakeComMethod(this, &C::QueryRecordFileBitmap, "deviceID", "channel",
                                               "recordType", "year", "month", "cardInfo"));
    // Page method "StartRecordInfoQuerying": starts a search of the device's records in a span; the search
    // handle for "FindNextRecordInfo", or 0.
    add("StartRecordInfoQuerying",
        MakeComMethod(this, &C::StartRecordInfoQuerying, "deviceID", "channel", "streamType", "recordType",
                      "startTime", "endTime", "cardInfo"));
    // Page method "FindNextRecordInfo" (handle, count, id): answers later with the same text as without id,
    // once the device sent the batch ("" also after a stop, a logout or the page's exit meanwhile; one
    // search's batches answer in the order asked).
    bindings_.RegisterMethod("FindNextRecordInfo", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::FindNextRecordInfoLater, "handle", "count", "id"));
    // Page method "FindNextRecordInfo": up to count records of the search as JSON text {"infos": [...]}; ""
    // once none is left, and for a search that was stopped or whose login ended.
    add("FindNextRecordInfo", MakeComMethod(this, &C::FindNextRecordInfo, "handle", "count"));
    // Page method "StopRecordInfoQuerying": ends the search of handle; false for a handle that is not an open
    // search (stopped, unknown, or its login ended).
    add("StopRecordInfoQuerying", MakeComMethod(this, &C::StopRecordInfoQuerying, "handle"));
    // Page method "DownloadFile": copies the device file RemotePath of the last login into LocalPath; answered
    // later, once the file came: true when copied, false for a path outside the page folders and when the login
    // ended meanwhile (which leaves no file of the name).
    bindings_.RegisterMethod("DownloadFile", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::DownloadFileLater, "RemotePath", "LocalPath", "id"));
    // Page method "DownloadFile" (RemotePath, LocalPath): the same for a caller that waits (the page host, the
    // older interface).
    add("DownloadFile", MakeComMethod(this, &C::DownloadFile, "RemotePath", "LocalPath"));
    // Page method "UploadFile": sends LocalPath (inside a folder a page may use) to the last login's device
    // as RemotePath/szRemoteFileName; answered later, once the device took it: true when sent, false for a path
    // outside those folders and when the login ended meanwhile.
    bindings_.RegisterMethod("UploadFile", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::UploadFileLater, "LocalPath", "RemotePath", "szRemoteFileName",
                                           "id"));
    // Page method "UploadFile" (LocalPath, RemotePath, szRemoteFileName): the same for a caller that waits.
    add("UploadFile", MakeComMethod(this, &C::UploadFile, "LocalPath", "RemotePath", "szRemoteFileName"));
    // Page method "SubcontractUploadFile": sends LocalPath (inside a folder a page may use) to the device in
    // pieces of size bytes as RemotePath/RemoteFileName; answered later, once the last piece went: the device's
    // result, 0 on failure, for a path outside those folders and when the login ended meanwhile.
    bindings_.RegisterMethod("SubcontractUploadFile", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::SubcontractUploadFileLater, "LocalPath", "RemotePath",
                                           "RemoteFileName", "size", "id"));
    // Page method "SubcontractUploadFile" (LocalPath, RemotePath, RemoteFileName, size): the same for a caller
    // that waits.
    add("SubcontractUploadFile",
        MakeComMethod(this, &C::SubcontractUploadFile, "LocalPath", "RemotePath", "RemoteFileName", "size"));
    // Page method "SubcontractDownloadFile": copies the device file RemotePath in pieces into LocalPath; answered
    // later, once the last piece came: 1 when copied, else 0 (also for a path outside the page folders and when
    // the login ended meanwhile, which leaves no file of the name).
    bindings_.RegisterMethod("SubcontractDownloadFile", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::SubcontractDownloadFileLater, "RemotePath", "LocalPath", "id"));
    // Page method "SubcontractDownloadFile" (RemotePath, LocalPath): the same for a caller that waits.
    add("SubcontractDownloadFile",
        MakeComMethod(this, &C::SubcontractDownloadFile, "RemotePath", "LocalPath"));
}

// --- signals ---

void CRemoteFileInforInquiryMgr::OnImplComLoaded() {
    bindings_.Connect("RemoteDevicePreLogoutSignal", fastdelegate::FastDelegate1<unsigned int>(
                                                         this, &CRemoteFileInforInquiryMgr::OnPreLogout));
    CopyQuerySlots("Protocol3");
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    fileManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileManagerSet>(&context_, "");
}

// The page chose its protocol before it announced its initialisation; later changes do not count.
void CRemoteFileInforInquiryMgr::OnPluginInitialized() {
    auto customer = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    if (!customer || customer->GetNetProtocolType.empty()) {
        return;
    }
    const char* name = customer->GetNetProtocolType();
    if (name != nullptr && name[0] != '\0') {
        CopyQuerySlots(name);
    }
}

void CRemoteFileInforInquiryMgr::CopyQuerySlots(const char* objectName) {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteInfoQueryingSet>(&context_, objectName);
    querySlots_ = set ? *set : Partsdeck::IRemoteInfoQueryingSet{};
}

void CRemoteFileInforInquiryMgr::CancelFinds(const std::function<bool(uint32_t handle)>& which) {
    std::vector<int> ids;
    for (const auto& [id, find] : finds_) {
        if (which(find.handle)) {
            ids.push_back(id);
        }
    }
    for (int id : ids) {
        auto found = finds_.find(id);
        if (found != finds_.end()) {
            found->second.pending->Cancel(0);
        }
    }
}

// Every query still open is cancelled on the device.
void CRemoteFileInforInquiryMgr::OnRemoteComExit() {
    CancelFinds([](uint32_t) { return true; });
    for (const auto& [handle, deviceId] : openQueries_) {
        CancelOnDevice(handle);
    }
    openQueries_.clear();
}

// A query keeps the login it started with: it ends with that login, so that no later batch asks the
// device with a handle the logout ended.
void CRemoteFileInforInquiryMgr::OnPreLogout(unsigned int deviceID) {
    CancelFinds([this, deviceID](uint32_t handle) {
        auto found = openQueries_.find(handle);
        return found != openQueries_.end() && found->second == deviceID;
    });
    for (auto it = openQueries_.begin(); it != openQueries_.end();) {
        if (it->second != deviceID) {
            ++it;
            continue;
        }
        CancelOnDevice(it->first);
        it = openQueries_.erase(it);
    }
    CancelTransfers(deviceID);
}

// A transfer waiting on a device whose login ends answers its failure now; its file is not named.
void CRemoteFileInforInquiryMgr::CancelTransfers(unsigned int deviceID) {
    std::vector<int> ids;
    for (const auto& [id, transfer] : transfers_) {
        if (transfer.deviceID == static_cast<int>(deviceID)) {
            ids.push_back(id);
        }
    }
    for (int id : ids) {
        auto found = transfers_.find(id);
        if (found != transfers_.end()) {
            found->second.pending->Cancel(0);
        }
    }
}

bool CRemoteFileInforInquiryMgr::CancelOnDevice(uint32_t handle) {
    return !querySlots_.CancelQuery.empty() && querySlots_.CancelQuery(static_cast<int>(handle));
}

// --- record queries ---

const char* CRemoteFileInforInquiryMgr::QueryRecordFileBitmap(unsigned int deviceID, int channel,
                                                              int recordType, int year, int month,
                                                              const char* cardInfo) {
    if (querySlots_.QueryRecordStatus.empty()) {
        return "";
    }
    return querySlots_.QueryRecordStatus(static_cast<int>(deviceID), channel, recordType, year, month,
                                         cardInfo);
}

void CRemoteFileInforInquiryMgr::QueryRecordFileBitmapLater(unsigned int deviceID, int channel,
                                                            int recordType, int year, int month,
                                                            const char* cardInfo, int id) {
    if (querySlots_.QueryRecordStatusLater.empty()) {
        Foundation::SendLaterAnswer(
            &context_, id,
            std::string(QueryRecordFileBitmap(deviceID, channel, recordType, year, month, cardInfo)));
        return;
    }
    if (calendars_.count(id) != 0) {
        Foundation::SendLaterAnswer(&context_, id, std::string());
        return;
    }
    auto finish = [this, id](int, const char* text) {
        auto done = std::move(calendars_[id]);
        calendars_.erase(id);
        Foundation::SendLaterAnswer(&context_, id, std::string(text == nullptr ? "" : text));
    };
    std::unique_ptr<PendingStart>& pending = calendars_[id];
    pending = std::make_unique<PendingStart>(finish);
    if (!querySlots_.QueryRecordStatusLater(static_cast<int>(deviceID), channel, recordType, year, month,
                                            cardInfo, pending->Answer())) {
        pending->Cancel(0);
    }
}

unsigned int CRemoteFileInforInquiryMgr::StartRecordInfoQuerying(unsigned int deviceID, int channel,
                                                                 int streamType, int recordType,
                                                                 const char* startTime, const char* endTime,
                                                                 const char* cardInfo) {
    if (querySlots_.StartRecordQuery.empty()) {
        return 0;
    }
    const auto handle = static_cast<uint32_t>(querySlots_.StartRecordQuery(
        static_cast<int>(deviceID), channel, streamType, recordType, startTime, endTime, cardInfo));
    if (handle != 0) {
        openQueries_[handle] = deviceID;
    }
    return handle;
}

// Only a query this page started and that is still open reaches the device.
const char* CRemoteFileInforInquiryMgr::FindNextRecordInfo(unsigned int handle, int count) {
    if (querySlots_.FindNextToJson.empty() || openQueries_.count(handle) == 0) {
        return "";
    }
    return querySlots_.FindNextToJson(static_cast<int>(handle), count);
}

void CRemoteFileInforInquiryMgr::FindNextRecordInfoLater(unsigned int handle, int count, int id) {
    if (querySlots_.FindNextToJsonLater.empty()) {
        Foundation::SendLaterAnswer(&context_, id, std::string(FindNextRecordInfo(handle, count)));
        return;
    }
    if (openQueries_.count(handle) == 0 || finds_.count(id) != 0) {
        Foundation::SendLaterAnswer(&context_, id, std::string());
        return;
    }
    auto finish = [this, id](int, const char* text) {
        finds_.erase(id);
        Foundation::SendLaterAnswer(&context_, id, std::string(text == nullptr ? "" : text));
    };
    PendingFind& find = finds_[id];
    find.handle = handle;
    find.pending = std::make_unique<PendingStart>(finish);
    if (!querySlots_.FindNextToJsonLater(static_cast<int>(handle), count, find.pending->Answer())) {
        find.pending->Cancel(0);
    }
}

bool CRemoteFileInforInquiryMgr::StopRecordInfoQuerying(unsigned int handle) {
    CancelFinds([handle](uint32_t of) { return of == handle; });
    if (openQueries_.erase(handle) == 0) {
        return false;
    }
    CancelOnDevice(handle);
    return true;
}

// --- files of the device logged in last ---

int CRemoteFileInforInquiryMgr::LastLogin() const {
    if (!deviceManager_ || deviceManager_->GetLastLoginResult.empty()) {
        return 0;
    }
    return deviceManager_->GetLastLoginResult();
}

const Partsdeck::IRemoteFileManagerSet* CRemoteFileInforInquiryMgr::Files() const {
    return fileManager_ ? fileManager_.get() : nullptr;
}

bool CRemoteFileInforInquiryMgr::DownloadFile(const char* remotePath,
                                              const Foundation::WritePath& localPath) {
    if (!localPath) {
        return false;
    }
    const auto* files = Files();
    return files != nullptr && !files->DownloadFile.empty() &&
           files->DownloadFile(LastLogin(), remotePath, localPath.c_str());
}

bool CRemoteFileInforInquiryMgr::UploadFile(const Foundation::ReadPath& localPath, const char* remotePath,
                                            const char* remoteFileName) {
    if (!localPath) {
        return false;
    }
    const auto* files = Files();
    return files != nullptr && !files->UploadFile.empty() &&
           files->UploadFile(LastLogin(), localPath.c_str(), remotePath, remoteFileName);
}

int CRemoteFileInforInquiryMgr::SubcontractUploadFile(const Foundation::ReadPath& localPath,
                                                      const char* remotePath, const char* remoteFileName,
                                                      unsigned int size) {
    if (!localPath) {
        return 0;
    }
    const auto* files = Files();
    if (files == nullptr || files->SubcontractUploadFile.empty()) {
        return 0;
    }
    // No progress is asked for.
    const Partsdeck::IRemoteFileManagerSet::ProgressHandler noProgress;
    return files->SubcontractUploadFile(LastLogin(), localPath.c_str(), remotePath, remoteFileName, size,
                                        &noProgress);
}

int CRemoteFileInforInquiryMgr::SubcontractDownloadFile(const char* remotePath,
                                                        const Foundation::WritePath& localPath) {
    if (!localPath) {
        return 0;
    }
    const auto* files = Files();
    if (files == nullptr || files->DownloadPiece.empty()) {
        return 0;
    }
    return files->DownloadPiece(LastLogin(), remotePath, localPath.c_str()) ? 1 : 0;
}

// A later transfer: answer(result) for the page, once; start(device ID, answer) hands it to the file
// set's later slot, or without one waiting() answers as for a caller that waits. One call id waits
// once.
void CRemoteFileInforInquiryMgr::TransferLater(
    int id, bool noLater, const std::function<int()>& waiting, const std::function<void(int)>& answer,
    const std::function<bool(int, const Partsdeck::LaterAnswer*)>& start) {
    if (noLater) {
        answer(waiting());
        return;
    }
    if (transfers_.count(id) != 0) {
        answer(0);
        return;
    }
    const int deviceID = LastLogin();
    auto finish = [this, id, answer](int result, const char*) {
        auto done = std::move(transfers_[id].pending);
        transfers_.erase(id);
        answer(result);
    };
    PendingTransfer& transfer = transfers_[id];
    transfer.deviceID = deviceID;
    transfer.pending = std::make_unique<PendingStart>(finish);
    if (!start(deviceID, transfer.pending->Answer())) {
        transfer.pending->Cancel(0);
    }
}

void CRemoteFileInforInquiryMgr::DownloadFileLater(const char* remotePath,
                                                   const Foundation::WritePath& localPath, int id) {
    const auto* files = Files();
    TransferLater(
        id, !localPath || files == nullptr || files->DownloadFileLater.empty(),
        [&] { return DownloadFile(remotePath, localPath) ? 1 : 0; },
        [this, id](int result) { Foundation::SendLaterAnswer(&context_, id, result == 1); },
        [&](int deviceID, const Partsdeck::LaterAnswer* answer) {
            return files->DownloadFileLater(deviceID, remotePath, localPath.c_str(), answer);
        });
}

void CRemoteFileInforInquiryMgr::UploadFileLater(const Foundation::ReadPath& localPath,
                                                 const char* remotePath, const char* remoteFileName, int id) {
    const auto* files = Files();
    TransferLater(
        id, !localPath || files == nullptr || files->UploadFileLater.empty(),
        [&] { return UploadFile(localPath, remotePath, remoteFileName) ? 1 : 0; },
        [this, id](int result) { Foundation::SendLaterAnswer(&context_, id, result == 1); },
        [&](int deviceID, const Partsdeck::LaterAnswer* answer) {
            return files->UploadFileLater(deviceID, localPath.c_str(), remotePath, remoteFileName, answer);
        });
}

void CRemoteFileInforInquiryMgr::SubcontractUploadFileLater(const Foundation::ReadPath& localPath,
                                                            const char* remotePath,
                                                            const char* remoteFileName, unsigned int size,
                                                            int id) {
    const auto* files = Files();
    TransferLater(
        id, !localPath || files == nullptr || files->SubcontractUploadFileLater.empty(),
        [&] { return SubcontractUploadFile(localPath, remotePath, remoteFileName, size); },
        [this, id](int result) { Foundation::SendLaterAnswer(&context_, id, result); },
        [&](int deviceID, const Partsdeck::LaterAnswer* answer) {
            return files->SubcontractUploadFileLater(deviceID, localPath.c_str(), remotePath, remoteFileName,
                                                     size, answer);
        });
}

void CRemoteFileInforInquiryMgr::SubcontractDownloadFileLater(const char* remotePath,
                                                              const Foundation::WritePath& localPath,
                                                              int id) {
    const auto* files = Files();
    TransferLater(
        id, !localPath || files == nullptr || files->DownloadPieceLater.empty(),
        [&] { return SubcontractDownloadFile(remotePath, localPath); },
        [this, id](int result) { Foundation::SendLaterAnswer(&context_, id, result == 1 ? 1 : 0); },
        [&](int deviceID, const Partsdeck::LaterAnswer* answer) {
            return files->DownloadPieceLater(deviceID, remotePath, localPath.c_str(), answer);
        });
}

}  // namespace Avcore
