#include "media/events/CLocalServerCtrl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/HostFileService.h"
#include "framework/JsonText.h"
#include "framework/LogWriter.h"
#include "framework/MethodRegistry.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/SetDeviceLine.h"
#include "media/events/EventPictureRules.h"
#include "platform/FileUtf8.h"

namespace Avcore {

namespace {

constexpr int kEventProc = 1;
constexpr int kReplySize = 1024;
constexpr int kRequestWaitMs = 20000;
constexpr uint64_t kDiskCheckMs = 300000;
constexpr uint64_t kBatchDiskCheckMs = 1200000;
constexpr uint64_t kBatchChannelMs = 100;
constexpr uint64_t kDiskFullMiB = 5120;

bool IsTrafficProduct(const char* product) {
    return product != nullptr && (std::strcmp(product, "Camera") == 0 || std::strcmp(product, "ZORA") == 0);
}

// The non-empty "Channels" array of a batch configuration.
bool BatchChannelsOf(const char* config, Json::Value& channels) {
    Json::Value root;
    if (config == nullptr || config[0] == '\0' || !Foundation::ParseJson(config, root) || !root.isObject()) {
        return false;
    }
    channels = root["Channels"];
    return channels.isArray() && !channels.empty();
}

// A member of an object, or null for any other value; never throws.
const Json::Value& Member(const Json::Value& value, const char* key) {
    static const Json::Value kNull;
    return value.isObject() && value.isMember(key) ? value[key] : kNull;
}

}  // namespace

CLocalServerCtrl::CLocalServerCtrl(const ComponentContext* context) : diskFree_(&GetDiskFreeBytes) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CLocalServerCtrl::OnImplComLoaded));
    bindings_.Connect("ImplComPreRelease",
                      fastdelegate::FastDelegate0<>(this, &CLocalServerCtrl::OnImplComPreRelease));
    bindings_.Connect("localFuncOPExitSignal",
                      fastdelegate::FastDelegate0<>(this, &CLocalServerCtrl::OnLocalFuncExit));
}

CLocalServerCtrl::~CLocalServerCtrl() {
    alive_->store(false);
    bindings_.Release();
    KillTimer(diskTimerId_);
    KillTimer(batchTimerId_);
    if (receiver_) {
        receiver_->StopFaceThreads();
    }
    receiver_.reset();
}

void CLocalServerCtrl::OnImplComLoaded() {
    remoteDevices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    customerInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    timers_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    httpSvr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IHttpSvrSet>(&context_, "");
    snapManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::ISnapManagerSet>(&context_, "");
    pageWorker_ = Foundation::QueryInterfaceSetOf<CPageWorker>(&context_, "");
    bindings_.Connect("RemoteDevicePreLogoutSignal", fastdelegate::FastDelegate1<unsigned int>(
                                                         this, &CLocalServerCtrl::OnRemoteDevicePreLogout));
    RegisterMethods();
    if (!receiver_) {
        receiver_ = std::make_unique<CEventPicReceiver>(&context_);
    }
}

void CLocalServerCtrl::RegisterMethods() {
    // The host keeps the methods of the first load; a second signal adds no second copy.
    if (methodsRegistered_) {
        return;
    }
    methodsRegistered_ = true;
    using Foundation::MakeComMethod;
    using C = CLocalServerCtrl;
    // Page method "SetFaceFilePath" (fileName, id): copies the face picture fileName into the reception
    // folder and sends its loopback address to the page; answered later, once the device named the folder and
    // the picture was decoded and copied on the page's worker: true, or false without a reception folder, for
    // a picture outside the page folders, a file that is no picture or while 4 of the page's decodes wait.
    bindings_.RegisterMethod("SetFaceFilePath", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::SetFaceFilePathLater, "fileName", "id"));
    // Page method "SetFaceFilePath" (fileName): the same for a caller that waits (the page host, the older
    // interface).
    bindings_.RegisterMethod("SetFaceFilePath", 0, MakeComMethod(this, &C::SetFaceFilePath, "fileName"));
    // Page method "ClipFacePicture" (nWidth, nHeight, left, top, right, bottom, id): the face box (left, top,
    // right, bottom in a picture of nWidth x nHeight) cut from the registered face picture and sent to the
    // page; answered later, once the picture was decoded and the cut written on the page's worker: true when
    // taken (also with no reception), false without a face picture, for a picture that does not decode, a box
    // outside it, or while 4 of the page's decodes wait.
    bindings_.RegisterMethod("ClipFacePicture", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::ClipFacePictureLater, "nWidth", "nHeight", "left", "top",
                                           "right", "bottom", "id"));
    // Page method "ClipFacePicture" (nWidth, nHeight, left, top, right, bottom): the same for a caller that
    // waits (the page host, the older interface).
    bindings_.RegisterMethod(
        "ClipFacePicture", 0,
        MakeComMethod(this, &C::ClipFacePicture, "nWidth", "nHeight", "left", "top", "right", "bottom"));
    // Page method "StartRecvFacePic" (nChannel, id): subscribes to the events of nChannel of the last login
    // and saves their pictures in the reception folder, each sent to the page with its address; starts the
    // picture server when none runs; answered later, once the device named the folder and the subscription
    // was asked of its worker: false when the subscription could not be asked, no folder is set, the picture
    // server cannot start, or a stop or the login's end came meanwhile.
    bindings_.RegisterMethod("StartRecvFacePic", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::StartRecvFacePicLater, "nChannel", "id"));
    // Page method "StartRecvFacePic" (nChannel): the same for a caller that waits (the page host, the older
    // interface).
    bindings_.RegisterMethod("StartRecvFacePic", 0, MakeComMethod(this, &C::StartRecvFacePic, "nChannel"));
    // Page method "StartRecvFacePicEx" (pchDeviceIP, pchUsrName, pchUsrPassWord, nChannel, id): the same as
    // StartRecvFacePic for nChannel (the device is the last login's), answered later; false when the
    // subscription could not be asked or the picture server cannot start.
    bindings_.RegisterMethod("StartRecvFacePicEx", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::StartRecvFacePicExLater, "pchDeviceIP", "pchUsrName",
                                           "pchUsrPassWord", "nChannel", "id"));
    // Page method "StartRecvFacePicEx" (pchDeviceIP, pchUsrName, pchUsrPassWord, nChannel): the same for a
    // caller that waits.
    bindings_.RegisterMethod("StartRecvFacePicEx", 0,
                             MakeComMethod(this, &C::StartRecvFacePicEx, "pchDeviceIP", "pchUsrName",
                                           "pchUsrPassWord", "nChannel"));
    // Page method "StopRecvFacePic": ends the event subscription of nChannel; true when it existed.
    bindings_.RegisterMethod("StopRecvFacePic", 0, MakeComMethod(this, &C::StopRecvFacePic, "nChannel"));
    // Page method "RegisterFaceInfo": queues the face JsonConfig describes (its "tag" names it; szName is the
    // name of its picture in the reception folder, false for a name with a separator or "..") for
    // registration with nOperateType; nothing reaches the device before "SyncFaceRecognitionDB", and
    // "StartRecvFacePic" must have run first (its login and folder); true unless JsonConfig is no JSON (a
    // face without a "tag" is not queued).
    bindings_.RegisterMethod(
        "RegisterFaceInfo", 0,
        MakeComMethod(this, &C::RegisterFaceInfo, "JsonConfig", "szName", "nOperateType"));
    // Page method "SyncFaceRecognitionDB" (id): registers the queued faces one after another in the face
    // library of the device of "StartRecvFacePic", on a thread of its own, sending "FaceInfoRegister" per
    // face; answered later, when the queue is done: true ("FaceInfoRegister" events come before the answer).
    bindings_.RegisterMethod("SyncFaceRecognitionDB", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::SyncFaceRecognitionDBLater, "id"));
    // Page method "SyncFaceRecognitionDB": the same for a caller that waits (the page host, the older
    // interface), waiting up to 3 s for each face.
    bindings_.RegisterMethod("SyncFaceRecognitionDB", 0, MakeComMethod(this, &C::SyncFaceRecognitionDB));
    // Page method "StopSyncFaceRecognitionDB": empties the queue of faces not registered yet; true.
    bindings_.RegisterMethod("StopSyncFaceRecognitionDB", 0,
                             MakeComMethod(this, &C::StopSyncFaceRecognitionDB));
    // Page method "GetCarInfoByIndex": the stored vehicle record szIndex of the traffic events, as JSON text
    // ("" when unknown).
    bindings_.RegisterMethod("GetCarInfoByIndex", 0, MakeComMethod(this, &C::GetCarInfoByIndex, "szIndex"));
    // Page method "StartBatchRegister": registers every face picture of the folder "GetPicFileNum" counted in
    // the library group JsonConfig names ({"GroupID", "GroupName"}), progress sent as events; true.
    bindings_.RegisterMethod("StartBatchRegister", 0,
                             MakeComMethod(this, &C::StartBatchRegister, "JsonConfig"));
    // Page method "StopBatchRegister": stops the batch registration; true.
    bindings_.RegisterMethod("StopBatchRegister", 0, MakeComMethod(this, &C::StopBatchRegister, "nChannel"));
    // Page method "GetPicFileNum" (szFilePath, id): counts the pictures in the folder szFilePath for a batch
    // registration, the count sent as "RegPicNum"; answered later, once the folder was listed on the page's
    // worker (the count may come before the answer): true, false (and no count) for a folder outside the
    // page folders.
    bindings_.RegisterMethod("GetPicFileNum", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::GetPicFileNumLater, "szFilePath", "id"));
    // Page method "GetPicFileNum" (szFilePath): the same for a caller that waits (the page host, the older
    // interface).
    bindings_.RegisterMethod("GetPicFileNum", 0, MakeComMethod(this, &C::GetPicFileNum, "szFilePath"));
    // Page method "SaveFailRegisterFile" (szFilePath, id): copies the pictures a batch registration refused
    // into the folder szFilePath; answered later, once they were copied on the page's worker: true, false
    // (nothing copied) for a folder outside the page folders.
    bindings_.RegisterMethod("SaveFailRegisterFile", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::SaveFailRegisterFileLater, "szFilePath", "id"));
    // Page method "SaveFailRegisterFile" (szFilePath): the same for a caller that waits (the page host, the
    // older interface).
    bindings_.RegisterMethod("SaveFailRegisterFile", 0,
                             MakeComMethod(this, &C::SaveFailRegisterFile, "szFilePath"));
    // Page method "DeleteOneFaceInfo": takes the face szTag out of the queue of faces to register (the
    // device's library is not touched); true.
    bindings_.RegisterMethod("DeleteOneFaceInfo", 0, MakeComMethod(this, &C::DeleteOneFaceInfo, "szTag"));
    // Page method "SetFaceDBToken": the face library token the next calls use; false for 0.
    bindings_.RegisterMethod("SetFaceDBToken", 0, MakeComMethod(this, &C::SetFaceDBToken, "nToken"));
    // Page method "SetUnvanishedTrans": whether events of kind event keep arriving while the page is hidden
    // (bUnvanished); true when the device took it.
    bindings_.RegisterMethod("SetUnvanishedTrans", 0,
                             MakeComMethod(this, &C::SetUnvanishedTrans, "event", "bUnvanished"));
    // Page method "SetTrafficStoreFilterType": which traffic events (nType) are saved and sent to the page;
    // true.
    bindings_.RegisterMethod("SetTrafficStoreFilterType", 0,
                             MakeComMethod(this, &C::SetTrafficStoreFilterType, "nType"));
    // Page method "StartBatchRecvFacePic": subscribes to the events of the channels config lists, saving
    // their pictures (the picture server is started when none runs); false for an empty or unreadable list or
    // when the picture server cannot start.
    bindings_.RegisterMethod("StartBatchRecvFacePic", 0,
                             MakeComMethod(this, &C::StartBatchRecvFacePic, "config"));
    // Page method "StopBatchRecvFacePic": ends the event subscriptions of the channels config lists; false
    // for an empty or unreadable list.
    bindings_.RegisterMethod("StopBatchRecvFacePic", 0,
                             MakeComMethod(this, &C::StopBatchRecvFacePic, "config"));
}

// --- the reception folder ---

std::optional<std::string> CLocalServerCtrl::ReceptionFolder(bool fillName, bool productClearsName,
                                                             Separator separator, const char* function) {
    if (fillName) {
        ReceptionName();
    }
    if (productClearsName && customerInfo_ && !customerInfo_->GetProductField.empty() &&
        IsTrafficProduct(customerInfo_->GetProductField())) {
        deviceName_.clear();
    }
    const char* stored = customerInfo_ && !customerInfo_->GetStoragePath.empty()
                             ? customerInfo_->GetStoragePath("LiveSnapshot")
                             : nullptr;
    const std::string base = stored == nullptr ? "" : stored;
    if (base.empty()) {
        return std::nullopt;
    }
    std::string divider = "/";
    if (separator == Separator::RootPath) {
        const char* root = files_ && !files_->GetRootPath.empty() ? files_->GetRootPath() : nullptr;
        divider = root == nullptr ? "" : root;
    }
    const std::string folder = base + divider + deviceName_;
    if (!MakeDirectoryPath(folder.c_str())) {
        Foundation::WriteLogLevel3("Avcore", "CFileOP::MakeDir is Error!", "LocalServerCtrl", __LINE__,
                                   function);
        return std::nullopt;
    }
    if (httpSvr_ && !httpSvr_->setRootPath.empty()) {
        const unsigned int port = httpSvr_->getPort.empty() ? 0 : httpSvr_->getPort();
        httpSvr_->setRootPath(static_cast<int>(port), folder.c_str());
    }
    return folder;
}

std::string CLocalServerCtrl::ReceptionName() {
    if (deviceName_.empty()) {
        deviceName_ = GetDeviceNameAndSerial();
    }
    return deviceName_;
}

// --- page methods ---

bool CLocalServerCtrl::SetFaceFilePath(const Foundation::ReadPath& fileName) {
    if (!fileName || !receiver_) {
        return false;
    }
    const auto folder =
        ReceptionFolder(true, false, Separator::Backslash, "Avcore::CLocalServerCtrl::setFaceFilePath");
    return folder && receiver_->MakeFaceFileUrl(*folder, fileName.Path());
}

void CLocalServerCtrl::SetFaceFilePathLater(const Foundation::ReadPath& fileName, int id) {
    if (!fileName || !receiver_) {
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    WithReceptionName([this, path = fileName.Path(), id](bool loginHeld) {
        const auto folder = loginHeld ? ReceptionFolder(false, false, Separator::Backslash,
                                                        "Avcore::CLocalServerCtrl::setFaceFilePath")
                                      : std::nullopt;
        if (!folder || !receiver_ || !receiver_->CanTakeFaceFiles()) {
            Foundation::SendLaterAnswer(&context_, id, false);
            return;
        }
        // The picture is decoded and copied on the page's worker.
        auto run = [folder = *folder, path] { return CEventPicReceiver::CopyFaceFile(folder, path); };
        auto done = [this, id](const std::optional<std::string>& copy) {
            Foundation::SendLaterAnswer(&context_, id, copy && receiver_ && receiver_->TakeFaceFile(*copy));
        };
        if (!PostPageDecode(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
            Foundation::SendLaterAnswer(&context_, id, false);
        }
    });
}

bool CLocalServerCtrl::ClipFacePicture(int nWidth, int nHeight, int left, int top, int right, int bottom) {
    return !receiver_ || receiver_->ClipFacePicture(nWidth, nHeight, left, top, right, bottom);
}

void CLocalServerCtrl::ClipFacePictureLater(int nWidth, int nHeight, int left, int top, int right, int bottom,
                                            int id) {
    if (!receiver_) {
        Foundation::SendLaterAnswer(&context_, id, true);
        return;
    }
    const auto clip = receiver_->PrepareFaceClip(nWidth, nHeight, left, top, right, bottom);
    if (!clip) {
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    // The face picture is decoded, cut and the cut written on the page's worker.
    auto run = [clip = *clip] { return CEventPicReceiver::CutFaceClip(clip); };
    auto done = [this, id](const std::optional<std::string>& name) {
        Foundation::SendLaterAnswer(&context_, id, name && receiver_ && receiver_->SendFaceClip(*name));
    };
    if (!PostPageDecode(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

// The events' pictures reach the page through the picture server: one is started when none runs.
bool CLocalServerCtrl::EnsurePictureServer() {
    if (httpSvr_ && !httpSvr_->getPort.empty() && httpSvr_->getPort() != 0) {
        return true;
    }
    const auto server = Foundation::QueryInterfaceSetOf<CHTTPServer>(&context_, "");
    return server && server->StartHttpServer() != 0;
}

bool CLocalServerCtrl::StartRecvFacePic(int nChannel) {
    if (!receiver_) {
        return true;
    }
    if (!IsChannelOfLastLogin(nChannel) || !EnsurePictureServer()) {
        return false;
    }
    return StartReceiving(nChannel, true);
}

void CLocalServerCtrl::StartRecvFacePicLater(int nChannel, int id) {
    StartLater(nChannel, id, &CLocalServerCtrl::StartReceiving);
}

// The reception folder is named after the device: its name and serial come from the device's worker
// first; a stop or the login's end meanwhile ends the start.
void CLocalServerCtrl::StartLater(int nChannel, int id, bool (CLocalServerCtrl::*start)(int, bool)) {
    if (!receiver_) {
        Foundation::SendLaterAnswer(&context_, id, true);
        return;
    }
    if (!IsChannelOfLastLogin(nChannel) || !EnsurePictureServer()) {
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    WithReceptionName([this, nChannel, id, start, stops = receptionStops_](bool loginHeld) {
        const bool started =
            loginHeld && stops == receptionStops_ && receiver_ && (this->*start)(nChannel, false);
        Foundation::SendLaterAnswer(&context_, id, started);
    });
}

bool CLocalServerCtrl::StartReceiving(int nChannel, bool fillName) {
    const auto folder =
        ReceptionFolder(fillName, true, Separator::RootPath, "Avcore::CLocalServerCtrl::startRecvFacePic");
    if (!folder) {
        return false;
    }
    const bool ok = receiver_->StartWorker(*folder, nChannel);
    if (ok) {
        ConnectStateSignal();
        endedByLogout_.erase(nChannel);
        channels_.push_back(nChannel);
        currentFolder_ = *folder;
        if (diskTimerId_ == 0) {
            StartDiskTimer(kDiskCheckMs);
        }
    }
    HandChannels();
    // The subscription's own result: a failed one is not reported as success.
    return ok;
}

bool CLocalServerCtrl::StartRecvFacePicEx(const char* /*pchDeviceIP*/, const char* /*pchUsrName*/,
                                          const char* /*pchUsrPassWord*/, int nChannel) {
    if (!receiver_) {
        return true;
    }
    if (!IsChannelOfLastLogin(nChannel) || !EnsurePictureServer()) {
        return false;
    }
    return StartReceivingEx(nChannel, true);
}

void CLocalServerCtrl::StartRecvFacePicExLater(const char* /*pchDeviceIP*/, const char* /*pchUsrName*/,
                                               const char* /*pchUsrPassWord*/, int nChannel, int id) {
    StartLater(nChannel, id, &CLocalServerCtrl::StartReceivingEx);
}

bool CLocalServerCtrl::StartReceivingEx(int nChannel, bool fillName) {
    const auto folder = ReceptionFolder(fillName, false, Separator::Backslash,
                                        "Avcore::CLocalServerCtrl::startRecvFacePicEx");
    if (!folder || !receiver_->StartWorker(*folder, nChannel)) {
        return false;
    }
    endedByLogout_.erase(nChannel);
    return true;
}

bool CLocalServerCtrl::StopRecvFacePic(int nChannel) {
    if (!receiver_) {
        return true;
    }
    const bool endedByLogout = endedByLogout_.erase(nChannel) != 0;
    ++receptionStops_;
    deviceName_.clear();
    const bool ok = receiver_->StopWorker(nChannel);
    if (ok) {
        RemoveFirst(channels_, nChannel);
        StopDiskTimer();
    }
    HandChannels();
    return ok && !endedByLogout;
}

bool CLocalServerCtrl::RegisterFaceInfo(const char* JsonConfig, const Foundation::NamePart& szName,
                                        int nOperateType) {
    if (!szName) {
        return false;
    }
    return !receiver_ || receiver_->RegisterFaceInfo(JsonConfig, szName.c_str(), nOperateType);
}

bool CLocalServerCtrl::SyncFaceRecognitionDB() {
    return !receiver_ || receiver_->SyncFaceRecognitionDB();
}

void CLocalServerCtrl::SyncFaceRecognitionDBLater(int id) {
    if (!receiver_) {
        Foundation::SendLaterAnswer(&context_, id, true);
        return;
    }
    receiver_->SyncFaceRecognitionDBLater(
        [this, id](bool synced) { Foundation::SendLaterAnswer(&context_, id, synced); });
}

bool CLocalServerCtrl::StopSyncFaceRecognitionDB() {
    if (receiver_) {
        receiver_->StopSyncFaceRecognitionDB();
    }
    return true;
}

bool CLocalServerCtrl::StartBatchRegister(const char* JsonConfig) {
    if (receiver_) {
        receiver_->StartBatchRegister(JsonConfig);
    }
    return true;
}

bool CLocalServerCtrl::StopBatchRegister(int /*nChannel*/) {
    if (receiver_) {
        receiver_->StopBatchRegister();
    }
    return true;
}

bool CLocalServerCtrl::GetPicFileNum(const Foundation::FolderPath& szFilePath) {
    if (!szFilePath) {
        return false;
    }
    if (receiver_) {
        receiver_->ScanPictureFolder(szFilePath.c_str());
    }
    return true;
}

bool CLocalServerCtrl::SaveFailRegisterFile(const Foundation::WritePath& szFilePath) {
    if (!szFilePath) {
        return false;
    }
    if (receiver_) {
        receiver_->CopyFailedFiles(szFilePath.c_str());
    }
    return true;
}

void CLocalServerCtrl::GetPicFileNumLater(const Foundation::FolderPath& szFilePath, int id) {
    if (!szFilePath || !receiver_) {
        Foundation::SendLaterAnswer(&context_, id, static_cast<bool>(szFilePath));
        return;
    }
    // The folder is listed on the page's worker; the device's free space is asked on the count's thread.
    auto run = [folder = receiver_->BeginPictureScan(szFilePath.c_str())] {
        return CEventPicReceiver::ListPictures(folder);
    };
    auto done = [this, id](CEventPicReceiver::PictureListing listing) {
        if (receiver_) {
            receiver_->CountListedPictures(std::move(listing));
        }
        Foundation::SendLaterAnswer(&context_, id, true);
    };
    if (!PostPageWork(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

void CLocalServerCtrl::SaveFailRegisterFileLater(const Foundation::WritePath& szFilePath, int id) {
    if (!szFilePath || !receiver_) {
        Foundation::SendLaterAnswer(&context_, id, static_cast<bool>(szFilePath));
        return;
    }
    auto run = [copy = receiver_->BeginFailedCopy(szFilePath.c_str())] {
        CEventPicReceiver::CopyFailed(copy);
        return true;
    };
    auto done = [this, id](bool copied) { Foundation::SendLaterAnswer(&context_, id, copied); };
    if (!PostPageWork(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

bool CLocalServerCtrl::DeleteOneFaceInfo(const char* szTag) {
    if (receiver_) {
        receiver_->DeleteOneFaceInfo(szTag);
    }
    return true;
}

const char* CLocalServerCtrl::GetCarInfoByIndex(const char* szIndex) {
    return receiver_ ? receiver_->GetCarInfoByIndex(szIndex) : "";
}

bool CLocalServerCtrl::SetFaceDBToken(int nToken) {
    deviceName_.clear();
    if (!receiver_ || nToken == 0) {
        return false;
    }
    receiver_->SetFaceDbToken(nToken);
    return true;
}

bool CLocalServerCtrl::SetUnvanishedTrans(const char* event, bool bUnvanished) {
    if (!receiver_ || !snapManager_ || snapManager_->SetStoreFilterType.empty()) {
        return false;
    }
    return snapManager_->SetStoreFilterType(event, bUnvanished);
}

bool CLocalServerCtrl::SetTrafficStoreFilterType(int nType) {
    if (!receiver_) {
        return false;
    }
    receiver_->SetTrafficFilterType(nType);
    return true;
}

bool CLocalServerCtrl::StartBatchRecvFacePic(const char* config) {
    if (config == nullptr || config[0] == '\0' || !receiver_ || !EnsurePictureServer()) {
        return false;
    }
    const auto folder =
        ReceptionFolder(false, true, Separator::RootPath, "Avcore::CLocalServerCtrl::startBatchRecvFacePic");
    if (!folder) {
        return false;
    }
    Json::Value channels;
    if (!BatchChannelsOf(config, channels)) {
        return false;
    }
    // One channel the device does not have refuses the whole list, before any subscription.
    for (const Json::Value& channel : channels) {
        if (channel.isInt() && !IsChannelOfLastLogin(channel.asInt())) {
            return false;
        }
    }
    currentFolder_ = *folder;
    for (const Json::Value& channel : channels) {
        if (channel.isInt()) {
            batchChannels_[channel.asInt()] = true;
        }
    }
    ConnectStateSignal();
    {
        std::lock_guard<std::mutex> lock(batchLock_);
        batchPending_ = true;
    }
    if (diskTimerId_ == 0) {
        StartDiskTimer(kBatchDiskCheckMs);
    }
    if (batchTimerId_ == 0 && timers_ && !timers_->AddTimer.empty()) {
        const Partsdeck::ITimerSet::Handler handler(this, &CLocalServerCtrl::OnBatchChannelTimer);
        batchTimerId_ = timers_->AddTimer(kBatchChannelMs, &handler);
    }
    return true;
}

bool CLocalServerCtrl::StopBatchRecvFacePic(const char* config) {
    if (config == nullptr || config[0] == '\0' || !receiver_) {
        return false;
    }
    deviceName_.clear();
    Json::Value channels;
    if (!BatchChannelsOf(config, channels)) {
        return false;
    }
    std::vector<int> remaining = channels_;
    for (const Json::Value& channel : channels) {
        if (channel.isInt()) {
            batchChannels_[channel.asInt()] = false;
            RemoveFirst(remaining, channel.asInt());
        }
    }
    receiver_->SetActiveChannels(remaining);
    if (remaining.empty()) {
        StopRecvFacePic(-1);
        StopDiskTimer();
    }
    std::lock_guard<std::mutex> lock(batchLock_);
    batchPending_ = true;
    return true;
}

// --- timers ---

bool CLocalServerCtrl::StartDiskTimer(uint64_t intervalMs) {
    CheckDiskSpace(true);
    if (!timers_ || timers_->AddTimer.empty()) {
        return false;
    }
    const Partsdeck::ITimerSet::Handler handler(this, &CLocalServerCtrl::OnDiskTimer);
    diskTimerId_ = timers_->AddTimer(intervalMs, &handler);
    return true;
}

// A reception's end: the next one tells the page of a full folder anew.
void CLocalServerCtrl::StopDiskTimer() {
    KillTimer(diskTimerId_);
    if (receiver_) {
        receiver_->ForgetDiskFullTold();
    }
}

void CLocalServerCtrl::KillTimer(uint64_t& timerId) {
    if (timerId != 0 && timers_ && !timers_->KillTimer.empty()) {
        timers_->KillTimer(timerId);
    }
    timerId = 0;
}

int CLocalServerCtrl::OnDiskTimer(uint64_t /*timerId*/) {
    return CheckDiskSpace(false);
}

int CLocalServerCtrl::CheckDiskSpace(bool atStart) {
    // A folder that reads 0 bytes free is full too; the timer keeps running and tells it each time.
    const uint64_t freeBytes = diskFree_ ? diskFree_(currentFolder_.c_str()) : 0;
    if (freeBytes / (uint64_t{1} << 20) >= kDiskFullMiB) {
        return 1;
    }
    // The page is told once at the reception's start, whether by this check or by the first picture
    // the disk did not take (the two may meet on different threads). Marked before it is sent: a
    // picture the disk does not take next tells it no second time.
    if (receiver_) {
        if (atStart && !receiver_->ClaimDiskFullTold()) {
            return 1;
        }
        receiver_->NoteDiskFullTold();
    }
    Json::Value params;
    params["path"] = currentFolder_;
    Foundation::FirePageEvent(&context_, "RecordDiskFull", params);
    return 1;
}

int CLocalServerCtrl::OnBatchChannelTimer(uint64_t timerId) {
    if (timerId != batchTimerId_ || !receiver_) {
        return 1;
    }
    {
        std::lock_guard<std::mutex> lock(batchLock_);
        const bool pending = batchPending_;
        batchPending_ = false;
        if (!pending || batchChannels_.empty()) {
            return 1;
        }
    }
    for (const auto& [channel, receive] : batchChannels_) {
        if (receive) {
            // Applied again at every change: the earlier subscription goes before the new one.
            receiver_->DetachChannel(channel);
            const bool ok = receiver_->StartWorker(currentFolder_, channel);
            if (ok && std::find(channels_.begin(), channels_.end(), channel) == channels_.end()) {
                channels_.push_back(channel);
            }
            HandChannels();
        } else {
            receiver_->StopWorker(channel);
            RemoveFirst(channels_, channel);
        }
    }
    return 1;
}

// --- signals ---

void CLocalServerCtrl::ConnectStateSignal() {
    if (!remoteDevices_ || remoteDevices_->ConnectStateSignal.empty()) {
        return;
    }
    const Partsdeck::IRemoteDeviceMgrSet::StateHandler handler(this, &CLocalServerCtrl::OnDeviceReconnected);
    remoteDevices_->ConnectStateSignal(&handler);
}

void CLocalServerCtrl::OnDeviceReconnected(unsigned int deviceID) {
    // The device's dropped connection ended its subscriptions: the receiver makes them again.
    if (receiver_) {
        receiver_->Reattach(static_cast<int>(deviceID));
    }
}

void CLocalServerCtrl::OnRemoteDevicePreLogout(unsigned int deviceID) {
    // Another device's logout leaves the event subscriptions of this one as they are.
    if (deviceID != 0 && receiver_ && receiver_->SubscribesOnlyOthers(static_cast<int>(deviceID))) {
        return;
    }
    if (deviceID != 0 && receiver_ && receiver_->SubscribesOthersToo(static_cast<int>(deviceID))) {
        EndReceptionOf(static_cast<int>(deviceID));
        return;
    }
    const std::vector<int> receiving = channels_;
    StopRecvFacePic(-1);
    endedByLogout_.insert(receiving.begin(), receiving.end());
    StopBatchRegister(-1);
    // No face thread outlives the device it works for.
    if (receiver_) {
        receiver_->StopFaceThreads();
    }
    SetFaceDBToken(0);
    KillTimer(batchTimerId_);
}

// The device's channels end; the other devices' events still come. The face threads end as at any
// logout: none outlives the device it may work for.
void CLocalServerCtrl::EndReceptionOf(int deviceID) {
    for (int channel : receiver_->StopDevice(deviceID)) {
        RemoveFirst(channels_, channel);
        endedByLogout_.insert(channel);
    }
    HandChannels();
    StopBatchRegister(-1);
    receiver_->StopFaceThreads();
    SetFaceDBToken(0);
    KillTimer(batchTimerId_);
}

void CLocalServerCtrl::OnLocalFuncExit() {
    OnRemoteDevicePreLogout(0);
    KillTimer(diskTimerId_);
}

// --- channels ---

void CLocalServerCtrl::RemoveFirst(std::vector<int>& channels, int channel) {
    auto found = std::find(channels.begin(), channels.end(), channel);
    if (found != channels.end()) {
        channels.erase(found);
    }
}

void CLocalServerCtrl::HandChannels() {
    if (receiver_) {
        receiver_->SetActiveChannels(channels_);
    }
}

// --- the device's name ---

int CLocalServerCtrl::LastLogin() {
    return deviceManager_ && !deviceManager_->GetLastLoginResult.empty()
               ? deviceManager_->GetLastLoginResult()
               : 0;
}

bool CLocalServerCtrl::IsChannelOfLastLogin(int channel) {
    if (channel < 0) {
        return false;
    }
    if (!remoteDevices_ || remoteDevices_->GetDeviceByte.empty()) {
        return true;
    }
    // A device whose channel count is not known keeps every channel from 0 up.
    const int count = remoteDevices_->GetDeviceByte(LastLogin());
    return count <= 0 || channel < count;
}

bool CLocalServerCtrl::Transmit(Partsdeck::IDeviceLine& line, const std::string& request,
                                Json::Value& reply) {
    char buffer[kReplySize] = {};
    line.TransmitInfo(request.c_str(), buffer, kReplySize);
    buffer[kReplySize - 1] = '\0';
    return Foundation::ParseJson(buffer, reply) && reply.isObject();
}

std::string CLocalServerCtrl::GetDeviceNameAndSerial() {
    const int login = LastLogin();
    if (login < 0 || !remoteDevices_ || remoteDevices_->TransmitInfoOf.empty()) {
        return "";
    }
    Partsdeck::SetDeviceLine line(remoteDevices_.get(), login);
    const DeviceNaming naming = FetchDeviceName(line, configObjectId_);
    configObjectId_ = naming.configObject;
    return naming.name;
}

// The device's machine name and serial; configObject is the configuration's object once known.
CLocalServerCtrl::DeviceNaming CLocalServerCtrl::FetchDeviceName(Partsdeck::IDeviceLine& line,
                                                                 uint32_t configObject) {
    DeviceNaming naming{"", configObject};
    Json::Value reply;
    if (!Transmit(line, R"({"method":"magicBox.factory.instance","params":null})", reply) ||
        !Member(reply, "result").isUInt()) {
        return naming;
    }
    char request[256];
    std::snprintf(request, sizeof(request), R"({"object":%u, "method":"magicBox.getSerialNo","params":null})",
                  reply["result"].asUInt());
    if (!Transmit(line, request, reply)) {
        return naming;
    }
    const Json::Value& sn = Member(Member(reply, "params"), "sn");
    const std::string serial = sn.isString() ? sn.asString() : "";
    if (naming.configObject == 0 &&
        Transmit(line, R"({"method" : "configManager.factory.instance", "params" : null})", reply) &&
        Member(reply, "result").isUInt()) {
        naming.configObject = reply["result"].asUInt();
    }
    std::snprintf(request, sizeof(request),
                  R"({"object": %u, "method":"configManager.getConfig","params":{"name":"General"}})",
                  naming.configObject);
    if (!Transmit(line, request, reply)) {
        return naming;
    }
    const Json::Value& machine = Member(Member(Member(reply, "params"), "table"), "MachineName");
    const std::string name = machine.isString() ? machine.asString() : "";
    // Device texts become one folder level: no separators, no control characters, no dots-only name.
    naming.name = SafeFolderPart(name + "_" + serial);
    return naming;
}

void CLocalServerCtrl::WithReceptionName(std::function<void(bool)> then) {
    const int login = LastLogin();
    if (!deviceName_.empty() || login < 0 || !remoteDevices_ || remoteDevices_->TransmitInfoOf.empty()) {
        then(true);
        return;
    }
    auto run = [known = configObjectId_](Partsdeck::IDeviceLine& line) {
        return FetchDeviceName(line, known);
    };
    // A name asked before a stop is not kept: the stop forgot the reception's name.
    auto done = [this, then, stops = receptionStops_](const DeviceNaming& naming, bool loginHeld) {
        if (loginHeld && stops == receptionStops_) {
            configObjectId_ = naming.configObject;
            if (deviceName_.empty()) {
                deviceName_ = naming.name;
            }
        }
        then(loginHeld);
    };
    // A device the client does not know names nothing, as the waiting road finds.
    if (!Partsdeck::PostDeviceCall(remoteDevices_, login, alive_, std::move(run), std::move(done))) {
        then(true);
    }
}

}  // namespace Avcore
