/*
 * Starts and stops file downloads that the device SDK carries out itself, on the device that
 * logged in last. Two host signals prepare the object: one binds its methods into the "Protocol2"
 * set, the other fetches the device manager and the login set, and until the second has come a
 * start finds no device and answers 0 or false. Picture batches started at once share one handler
 * behind a mutex. Batches started later each own a LaterPictures, whose state holds back early SDK
 * reports until the caller knows the handle. Handles of both kinds are remembered so that the
 * destructor can stop them.
 */
#include "device/CRemoteFileDownloadMgr.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "device/CRemoteDeviceMgr.h"
#include "device/DeviceStartCall.h"
#include "device/RecordTimeText.h"
#include "device/SdkBinding.h"
#include "framework/ComponentHelpers.h"

namespace Devlink {

namespace {

// The same wait goes to the SDK from all three places that start a batch.
constexpr int32_t kMultiFileWaitMs = 6000;

// The target is zeroed first and at most size - 1 characters are copied, so the text ends in a
// zero even when it was cut. A null text leaves an empty string. `size` must be at least 1, since
// size - 1 is unsigned.
void CopyText(char* target, size_t size, const char* text) {
    std::memset(target, 0, size);
    if (text != nullptr) {
        std::strncpy(target, text, size - 1);
    }
}

}  // namespace

CRemoteFileDownloadMgr::CRemoteFileDownloadMgr(const ComponentContext* context) : context_(context) {
    // The delegates hold a plain pointer to this object, so the destructor has to disconnect the
    // same two again.
    Foundation::ConnectHostSignal(
        context_, "InterfaceInstantiationSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteFileDownloadMgr::OnInterfaceInstantiation));
    Foundation::ConnectHostSignal(
        context_, "ImplComLoaded",
        fastdelegate::FastDelegate0<>(this, &CRemoteFileDownloadMgr::OnImplComLoaded));
}

// The flag goes down before anything is stopped: the keep step of a later batch reads it first,
// and from then on refuses the handle without touching this object.
CRemoteFileDownloadMgr::~CRemoteFileDownloadMgr() {
    *alive_ = false;
    // StopLoadMultiFile erases the entry of its handle, which both ends this loop and invalidates
    // the iterator; that is why begin() is read afresh each round.
    while (!laterPictures_.empty()) {
        StopLoadMultiFile(laterPictures_.begin()->first);
    }
    // These batches report with this object as their user pointer, so they are stopped before its
    // members go. The SDK is called directly, because StopLoadMultiFile would erase from the set
    // while the loop walks it.
    if (auto stop = DEVLINK_SDK(context_, StopLoadMultiFile)) {
        for (int handle : pictureDownloads_) {
            stop(handle);
        }
    }
    Foundation::DisconnectHostSignal(
        context_, "InterfaceInstantiationSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteFileDownloadMgr::OnInterfaceInstantiation));
    Foundation::DisconnectHostSignal(
        context_, "ImplComLoaded",
        fastdelegate::FastDelegate0<>(this, &CRemoteFileDownloadMgr::OnImplComLoaded));
}

void CRemoteFileDownloadMgr::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileDownloadMgrSet>(context_, "Protocol2");
    if (!set) {
        return;
    }
    set->DownloadMultiFile.bind(this, &CRemoteFileDownloadMgr::DownloadMultiFile);
    set->DownloadPictures.bind(this, &CRemoteFileDownloadMgr::DownloadPictures);
    set->StopLoadMultiFile.bind(this, &CRemoteFileDownloadMgr::StopLoadMultiFile);
    set->StopMultiFile.bind(this, &CRemoteFileDownloadMgr::StopMultiFile);
    set->DownloadRecordFile.bind(this, &CRemoteFileDownloadMgr::DownloadRecordFile);
    set->DownloadByTimeSpan.bind(this, &CRemoteFileDownloadMgr::DownloadByTimeSpan);
    set->StopDownload.bind(this, &CRemoteFileDownloadMgr::StopDownload);
    set->DownloadPicturesLater.bind(this, &CRemoteFileDownloadMgr::DownloadPicturesLater);
}

void CRemoteFileDownloadMgr::OnImplComLoaded() {
    // Either lookup may come back empty; LatestLoginDevice tests both before it uses them.
    deviceMgr_ = Foundation::QueryInterfaceSetOf<CRemoteDeviceMgr>(context_, "Protocol2");
    loginSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(context_, "");
}

DeviceRecord* CRemoteFileDownloadMgr::LatestLoginDevice() const {
    // GetLastLoginResult is a slot that another component fills, so it is tested for being bound
    // before it is called. Its answer serves as the device ID for the lookup.
    if (!deviceMgr_ || !loginSet_ || loginSet_->GetLastLoginResult.empty()) {
        return nullptr;
    }
    return deviceMgr_->FindDevice(loginSet_->GetLastLoginResult());
}

// The caller's request goes to the SDK as it is, with whatever callback and user pointer it
// carries. The handle is not remembered here, so the destructor does not stop such a batch.
// `error` is written only when the start itself failed; without a device it keeps its old value.
int CRemoteFileDownloadMgr::DownloadMultiFile(MultiFileRequest* request, int32_t* error) {
    DeviceRecord* device = LatestLoginDevice();
    if (device == nullptr) {
        return 0;
    }
    auto download = DEVLINK_SDK(context_, DownLoadMultiFile);
    // The record carries its own size in front; the handle starts at 0 and is filled in by the
    // SDK.
    WirelinkApi::MultiFileResult result{sizeof(WirelinkApi::MultiFileResult), 0};
    if (download != nullptr && download(device->loginHandle, request, &result, kMultiFileWaitMs) != 0) {
        return result.handle;
    }
    if (error != nullptr) {
        *error = GetSdkLastError(context_);
    }
    return 0;
}

std::vector<WirelinkApi::MultiFileEntry> CRemoteFileDownloadMgr::PictureEntries(
    const Partsdeck::PictureRequest& request) {
    // A negative count or a missing array gives an empty list. Without this a count of -1 would
    // turn into a huge size in the cast below.
    const int count = request.fileCount > 0 && request.files != nullptr ? request.fileCount : 0;
    std::vector<WirelinkApi::MultiFileEntry> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        WirelinkApi::MultiFileEntry& entry = entries[static_cast<size_t>(i)];
        std::memset(&entry, 0, sizeof(entry));
        entry.size = sizeof(entry);
        // The same index picks the temporary path below, so entry, source file and local file stay
        // matched by position.
        entry.index = i;
        entry.value = request.files[i].length;
        const Partsdeck::PictureFileEntry& source = request.files[i];
        // The source path is read to one short of its array's end, so a path without a terminator
        // is not overrun. The memset above supplies the zero after the copied bytes, which relies
        // on remoteName being no smaller than the source array.
        std::memcpy(entry.remoteName, source.path, strnlen(source.path, sizeof(source.path) - 1));
        CopyText(entry.localPath, sizeof(entry.localPath),
                 Partsdeck::PictureTemporaryPath(request, i).c_str());
    }
    return entries;
}

// The request points into the storage of `entries`, so the vector must stay alive and unresized
// until the SDK call that uses the request has returned.
WirelinkApi::MultiFileRequest CRemoteFileDownloadMgr::MultiRequest(
    std::vector<WirelinkApi::MultiFileEntry>& entries, WirelinkApi::MultiFileCallback callback, void* user,
    int value) {
    WirelinkApi::MultiFileRequest multi{};
    multi.size = sizeof(multi);  // the record's own size, laid out for 64 bits
    multi.count = static_cast<int32_t>(entries.size());
    multi.entries = entries.data();
    multi.callback = callback;
    multi.user = user;
    multi.value = value;
    return multi;
}

int CRemoteFileDownloadMgr::DownloadPictures(const Partsdeck::PictureRequest* request,
                                             const PictureHandler* handler) {
    // Without a request the device is not even looked up, and both cases leave by the same return.
    DeviceRecord* device = request == nullptr ? nullptr : LatestLoginDevice();
    if (device == nullptr || device->loginHandle <= 0) {
        return 0;
    }
    {
        // Stored before the SDK is asked, because reports may arrive on its threads before the
        // start call returns. There is one handler for all batches of this kind: a new download
        // replaces it for those still running too.
        std::lock_guard<std::mutex> lock(pictureMutex_);
        pictureHandler_ = handler == nullptr ? PictureHandler() : *handler;
    }
    std::vector<WirelinkApi::MultiFileEntry> entries = PictureEntries(*request);
    const WirelinkApi::MultiFileRequest multi =
        MultiRequest(entries, &CRemoteFileDownloadMgr::OnMultiFileData, this, request->attrTimeType);
    auto download = DEVLINK_SDK(context_, DownLoadMultiFile);
    WirelinkApi::MultiFileResult result{sizeof(WirelinkApi::MultiFileResult), 0};
    if (download == nullptr || download(device->loginHandle, &multi, &result, kMultiFileWaitMs) == 0) {
        return 0;
    }
    // Remembered so that the destructor can stop a batch that still reports to this object.
    pictureDownloads_.insert(result.handle);
    return result.handle;
}

bool CRemoteFileDownloadMgr::DownloadPicturesLater(const Partsdeck::PictureRequest* request,
                                                   const PictureHandler* handler,
                                                   const Partsdeck::LaterAnswer* answer) {
    // The work is split into three steps: `run` starts the batch, `keep` records the handle and
    // answers the caller, and `letGo` frees waiting reports and stops a batch nobody took. A
    // device found here also proves that loginSet_ and deviceMgr_ are set, which the lines below
    // rely on.
    DeviceRecord* device = request == nullptr ? nullptr : LatestLoginDevice();
    auto stop = DEVLINK_SDK(context_, StopLoadMultiFile);
    if (device == nullptr || answer == nullptr || stop == nullptr || device->loginHandle <= 0) {
        return false;
    }
    // Copied now, so that `run` can compare it with the login the line has by then.
    const int32_t login = device->loginHandle;
    const int deviceID = loginSet_->GetLastLoginResult();
    // Shared by the three steps and later by laterPictures_. The SDK gets only the plain pointer,
    // so one of these owners has to hold the object for as long as the batch can report.
    auto pictures = std::make_shared<LaterPictures>();
    pictures->handler = handler == nullptr ? PictureHandler() : *handler;
    // A login that ended or changed before the call runs is asked nothing.
    auto run = [login, pictures, entries = PictureEntries(*request),
                value = request->attrTimeType](Partsdeck::IDeviceLine& line) mutable -> int {
        // The function comes from the line and not from context_: this step does not use the
        // manager, which may be gone by the time it runs.
        auto download =
            reinterpret_cast<WirelinkApi::Fn::DownLoadMultiFile>(line.SdkFunction("DownLoadMultiFile"));
        if (download == nullptr || line.LoginHandle() != login) {
            return 0;
        }
        // MultiRequest needs the captured entries as a changeable reference, which is why the
        // lambda is mutable.
        const WirelinkApi::MultiFileRequest multi =
            MultiRequest(entries, &CRemoteFileDownloadMgr::OnLaterMultiFileData, pictures.get(), value);
        WirelinkApi::MultiFileResult result{sizeof(WirelinkApi::MultiFileResult), 0};
        return download(login, &multi, &result, kMultiFileWaitMs) == 0 ? 0 : result.handle;
    };
    // The lambda owns a share of the flag itself, so the flag can still be read after the manager
    // has gone; `this` is used only once the flag is seen to be up.
    auto keep = [this, alive = alive_, pictures, to = *answer](int handle, bool loginHeld) {
        if (!*alive || !to.Wanted()) {
            return false;
        }
        const bool kept = handle > 0 && loginHeld;
        if (kept) {
            // Entered before the answer is given: a caller that stops the batch from within its
            // answer must find the entry, or reports waiting for the handle would hold up the
            // stop.
            laterPictures_[handle] = pictures;
        }
        to.done(kept ? handle : 0, nullptr);
        // The caller knows the handle now (or stopped the batch in its answer): reports may go on.
        pictures->Leave(LaterPictures::HandedOver);
        return kept;
    };
    // Waiting reports are released first, since the stop could otherwise wait for a callback that
    // itself waits for the state to change. A handle of 0 means that nothing was started.
    auto letGo = [stop, pictures](int handle) {
        pictures->Leave(LaterPictures::LetGo);
        if (handle > 0) {
            stop(handle);
        }
    };
    return deviceMgr_->PostDeviceCall(deviceID, MakeDeviceStart(run, keep, letGo));
}

void CRemoteFileDownloadMgr::LaterPictures::Leave(State to) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // From Waiting both other states can be reached, and LetGo can follow HandedOver.
        // HandedOver after LetGo is ignored, so a batch stopped from within its answer stays
        // stopped when `keep` goes on to hand it over.
        if (state != Waiting && to != LetGo) {
            return;
        }
        state = to;
    }
    // Several reports of one batch may be waiting, so all are woken.
    changed.notify_all();
}

void CRemoteFileDownloadMgr::OnLaterMultiFileData(int32_t first, int32_t second, int32_t third,
                                                  int32_t fourth, int32_t, void* user, int32_t) {
    auto* pictures = static_cast<LaterPictures*>(user);
    if (pictures == nullptr) {
        return;
    }
    // The handler is copied under the lock and called outside it. Stopping the batch from within
    // the handler takes the same mutex in Leave and would deadlock if it were still held.
    PictureHandler handler;
    {
        std::unique_lock<std::mutex> lock(pictures->mutex);
        pictures->changed.wait(lock, [pictures] { return pictures->state != LaterPictures::Waiting; });
        if (pictures->state == LaterPictures::LetGo) {
            return;
        }
        handler = pictures->handler;
    }
    if (handler.empty()) {
        return;
    }
    // The third and fourth values change places: a report of (7, 1, 40, 2) reaches the handler as
    // 7 with {1, 2, 40}.
    const Partsdeck::PictureProgress progress{second, fourth, third};
    handler(first, &progress);
}

// Only changes the state. The entry stays in the map until the stop call has returned, because a
// callback may still be using the object behind it.
void CRemoteFileDownloadMgr::ForgetLater(int handle) {
    auto later = laterPictures_.find(handle);
    if (later != laterPictures_.end()) {
        later->second->Leave(LaterPictures::LetGo);
    }
}

// The order matters: waiting reports are let go, then the SDK stops the batch, and only then is
// the entry its callbacks point to released.
bool CRemoteFileDownloadMgr::StopLoadMultiFile(int handle) {
    pictureDownloads_.erase(handle);
    ForgetLater(handle);
    auto stop = DEVLINK_SDK(context_, StopLoadMultiFile);
    // Only an answer of exactly 1 counts as stopped here. StopMultiFile accepts any answer but 0
    // and keeps handles of 0 or less from the SDK.
    const bool stopped = stop != nullptr && stop(handle) == 1;
    laterPictures_.erase(handle);  // the SDK reports no more
    return stopped;
}

bool CRemoteFileDownloadMgr::StopMultiFile(int handle) {
    pictureDownloads_.erase(handle);
    ForgetLater(handle);
    auto stop = DEVLINK_SDK(context_, StopLoadMultiFile);
    const bool stopped = handle > 0 && stop != nullptr && stop(handle) != 0;
    laterPictures_.erase(handle);
    return stopped;
}

int CRemoteFileDownloadMgr::DownloadRecordFile(const RecordFileInfo* record, const char* savePath, int mode,
                                               const ProgressHandler* progress, int32_t* error) {
    DeviceRecord* device =
        record == nullptr || savePath == nullptr || *savePath == '\0' ? nullptr : LatestLoginDevice();
    if (device == nullptr) {
        return 0;
    }
    // The mode is set on the login, so it has to come before the download starts. Without
    // SetDeviceMode in the SDK the step is skipped and the download still tried.
    if (auto setMode = DEVLINK_SDK(context_, SetDeviceMode)) {
        setMode(device->loginHandle, WirelinkApi::kModeRecordStreamType, &mode);
    }
    // The request carries the start time in the end time too; the caller's record is read-only.
    WirelinkApi::RecordFileInfo request;
    // Copies as many bytes as the SDK's record has, so the caller's record must have the same
    // layout and at least that size.
    std::memcpy(&request, record, sizeof(request));
    // The 24 bytes at offset 136 end at 160, just where the target begins: the ranges touch but do
    // not overlap, as memcpy requires.
    std::memcpy(reinterpret_cast<uint8_t*>(&request) + 160, reinterpret_cast<const uint8_t*>(&request) + 136,
                24);
    // The progress handler is passed by address as the user pointer and is not copied here, so the
    // caller has to keep it alive while the download can report. The cast only satisfies the void
    // pointer; OnDownloadPos takes it back as const.
    auto download = DEVLINK_SDK(context_, DownloadByRecordFile);
    const int32_t handle = download == nullptr ? 0
                                               : download(device->loginHandle, &request, savePath,
                                                          &CRemoteFileDownloadMgr::OnDownloadPos,
                                                          const_cast<ProgressHandler*>(progress));
    if (handle > 0) {
        return handle;
    }
    // The mask drops the top four bits of the SDK's error: 0x80000007 is reported as 7.
    // DownloadMultiFile passes its error on unmasked.
    if (error != nullptr) {
        *error = GetSdkLastError(context_) & 0x0FFFFFFF;
    }
    return 0;
}

int CRemoteFileDownloadMgr::DownloadByTimeSpan(int channel, int recordType, const RecordTime* start,
                                               const RecordTime* end, const char* savePath,
                                               const ProgressHandler* progress, int32_t* error) {
    // The pointers are tested before the first character of the path is read. Invalid arguments
    // end like a missing device, with 0 and `error` untouched.
    const bool valid =
        channel >= 0 && start != nullptr && end != nullptr && savePath != nullptr && *savePath != '\0';
    DeviceRecord* device = valid ? LatestLoginDevice() : nullptr;
    if (device == nullptr) {
        return 0;
    }
    if (auto setMode = DEVLINK_SDK(context_, SetDeviceMode)) {
        setMode(device->loginHandle, WirelinkApi::kModeRecordStreamType, &recordType);
    }
    auto download = DEVLINK_SDK(context_, DownloadByTime);
    // The download call takes the record type one lower than the mode call above: a recordType of
    // 1 is set as mode 1 and requested as 0. As with record files, the progress handler must
    // outlive the download.
    const int32_t handle =
        download == nullptr
            ? 0
            : download(device->loginHandle, channel, recordType - 1, SdkTime(start), SdkTime(end), savePath,
                       &CRemoteFileDownloadMgr::OnTimeDownloadPos, const_cast<ProgressHandler*>(progress));
    if (handle > 0) {
        return handle;
    }
    if (error != nullptr) {
        *error = GetSdkLastError(context_) & 0x0FFFFFFF;
    }
    return 0;
}

// Ends downloads started by DownloadRecordFile or DownloadByTimeSpan. Their handles are not
// remembered, so there is nothing to clear here.
bool CRemoteFileDownloadMgr::StopDownload(int handle) {
    auto stop = DEVLINK_SDK(context_, StopDownload);
    return handle > 0 && stop != nullptr && stop(handle) != 0;
}

// `user` is the ProgressHandler given at the start, not the manager; it may be null when the
// caller wanted no progress.
void CRemoteFileDownloadMgr::OnDownloadPos(int32_t, int32_t value1, int32_t value2, void* user) {
    const auto* handler = static_cast<const ProgressHandler*>(user);
    if (handler == nullptr || handler->empty()) {
        return;
    }
    (*handler)(value1, value2);
}

// Adapts the longer callback form of time span downloads; the index and the record are dropped.
void CRemoteFileDownloadMgr::OnTimeDownloadPos(int32_t handle, int32_t value1, int32_t value2, int32_t,
                                               WirelinkApi::RecordFileInfo, void* user) {
    OnDownloadPos(handle, value1, value2, user);
}

void CRemoteFileDownloadMgr::OnMultiFileData(int32_t first, int32_t second, int32_t third, int32_t fourth,
                                             int32_t, void* user, int32_t) {
    auto* self = static_cast<CRemoteFileDownloadMgr*>(user);
    if (self == nullptr) {
        return;
    }
    // Copied under the lock because DownloadPictures may replace the handler at the same moment.
    // It is called after the lock is released, so a handler may start another picture download
    // without blocking on the mutex.
    PictureHandler handler;
    {
        std::lock_guard<std::mutex> lock(self->pictureMutex_);
        handler = self->pictureHandler_;
    }
    if (handler.empty()) {
        return;
    }
    const Partsdeck::PictureProgress progress{second, fourth, third};
    handler(first, &progress);
}

}  // namespace Devlink
