/*
 * Drives a download from start to end: a start opens the packager's file, then asks the device
 * client for a playback stream, and End stops that stream before closing the file. In between,
 * OnData and OnPosition run on the SDK's threads, writing blocks and putting positions into the
 * ring, while ReadProgress takes them out on the caller's side. The immediate starts get the play
 * handle at once; the later ones park a PendingStart in starting_ until OnStarted delivers it. A
 * nonzero playHandle_ means a stream is running, a non-null packager_ means a file is open, and
 * failureValue_ together with writeFailed_ decides what CloseFile does with that file.
 */
#include "media/recording/CRecordStreamDownload.h"

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/recording/CRecordPackagerFactory.h"
#include "media/recording/RecordDownloadRules.h"
#include "media/recording/RecordingPaths.h"
#include "platform/FileUtf8.h"

namespace Avcore {

CRecordStreamDownload::CRecordStreamDownload(const ComponentContext* context,
                                             const Partsdeck::IRemoteFileStreamMgrSet& streams,
                                             uint64_t serial)
    : serial_(serial), streams_(streams) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    // The starts hand out the addresses of these two members, so the object has to stay where it
    // is while a stream runs.
    dataHandler_.bind(this, &CRecordStreamDownload::OnData);
    positionHandler_.bind(this, &CRecordStreamDownload::OnPosition);
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
}

CRecordStreamDownload::~CRecordStreamDownload() {
    // A start still on its way answers nobody; the device client stops its stream.
    if (starting_) {
        starting_.reset();
        // Stop returns early while playHandle_ is 0, so a file opened for a pending start has to
        // be closed here.
        CloseFile(false);
    }
    Stop();
}

// Both handlers are plain members that the SDK's threads read, so they are to be set before a
// start.
void CRecordStreamDownload::SetHandlers(const FailureHandler& failure, const DiskFullHandler& diskFull) {
    failureHandler_ = failure;
    diskFullHandler_ = diskFull;
}

std::string CRecordStreamDownload::FilePath() const {
    return JoinRecordingPath(files_, folder_, fileName_);
}

std::string CRecordStreamDownload::PartPath() const {
    return JoinRecordingPath(files_, folder_, PartNameOf(fileName_));
}

bool CRecordStreamDownload::OpenFile(const std::string& folder, const std::string& savedName,
                                     const std::string& format) {
    folder_ = folder;
    // For "ch1" and "dav" the final name is "ch1.dav", and the packager is given that name's part
    // form.
    fileName_ = savedName + "." + format;
    packager_.reset(CRecordPackagerFactory().Create(format.c_str(), &context_));
    if (!packager_) {
        return false;
    }
    if (!packager_->Open(folder_.c_str(), PartNameOf(fileName_).c_str())) {
        // A null packager_ is how OnData and CloseFile know that no file is open.
        packager_.reset();
        return false;
    }
    return true;
}

bool CRecordStreamDownload::CloseFile(bool whole) {
    if (!packager_) {
        return true;
    }
    // Both marks are read here, so End may clear them only after this call.
    const bool failed = failureValue_ != 0 || writeFailed_;
    const bool closed = packager_->Close(!failed);
    packager_.reset();
    // Some packagers keep what they wrote whatever they are told: a failed download leaves nothing.
    if (failed || !closed) {
        if (files_ && !files_->DeleteFile.empty()) {
            files_->DeleteFile(PartPath().c_str());
        }
        // A failed download answers true, because removing its file is the expected end; a
        // download that had not failed but whose close did answers false.
        return failed;
    }
    // Without whole the part file stays and the answer is true; with it the answer is whether the
    // rename worked.
    return !whole || KeepWholeStream(PartPath(), FilePath());
}

bool CRecordStreamDownload::Prepare(int device, const std::string& folder, const std::string& savedName,
                                    const std::string& format) {
    // The order of the tests matters: OpenFile would replace the packager and names of a download
    // that is running or starting.
    if (playHandle_ != 0 || starting_ || !OpenFile(folder, savedName, format)) {
        return false;
    }
    deviceID_ = device;
    reportFlag_ = 1;
    writeFailed_ = false;
    spaceChecked_ = IsSpaceCheckedProduct(customer_.get());
    return true;
}

bool CRecordStreamDownload::StartByFile(int device, const Json::Value& fileInfo, const std::string& folder,
                                        const std::string& savedName, const std::string& format) {
    // The file is opened before the stream is asked for, since OnData drops blocks while there is
    // no packager.
    if (!Prepare(device, folder, savedName, format)) {
        return false;
    }
    int ignored = 0;
    const std::string text = Foundation::WriteFastJson(fileInfo);
    playHandle_ = streams_.PlayBackByFileInfo.empty()
                      ? 0
                      : streams_.PlayBackByFileInfo(device, text.c_str(), "", &dataHandler_,
                                                    &positionHandler_, &ignored);
    // A missing slot and a refused stream both give 0; the file Prepare opened is closed again.
    if (playHandle_ == 0) {
        CloseFile(false);
        return false;
    }
    return true;
}

bool CRecordStreamDownload::StartByTime(int device, const Json::Value& fileInfo,
                                        const Devlink::RecordTime& start, const Devlink::RecordTime& end,
                                        const std::string& folder, const std::string& savedName,
                                        const std::string& format) {
    if (!Prepare(device, folder, savedName, format)) {
        return false;
    }
    int ignored = 0;
    const std::string text = Foundation::WriteFastJson(fileInfo);
    playHandle_ = streams_.PlayBackByTime.empty()
                      ? 0
                      : streams_.PlayBackByTime(device, 0, text.c_str(), &start, &end, &dataHandler_,
                                                &positionHandler_, &ignored);
    if (playHandle_ == 0) {
        CloseFile(false);
        return false;
    }
    return true;
}

// Without the later slot, or when Prepare fails, started runs before this function returns.
void CRecordStreamDownload::StartByFileLater(int device, const Json::Value& fileInfo,
                                             const std::string& folder, const std::string& savedName,
                                             const std::string& format, Started started) {
    // A device client without the later start (a test's) starts as before.
    if (streams_.PlayBackLater.empty()) {
        started(StartByFile(device, fileInfo, folder, savedName, format));
        return;
    }
    if (!Prepare(device, folder, savedName, format)) {
        started(false);
        return;
    }
    using Request = Partsdeck::IRemoteFileStreamMgrSet::PlaybackRequest;
    // The request only borrows this text's characters, so the string has to outlive the StartLater
    // call.
    const std::string text = Foundation::WriteFastJson(fileInfo);
    StartLater({Request::ByFileInfo, device, 0, text.c_str(), "", nullptr, nullptr, &dataHandler_,
                &positionHandler_},
               started);
}

void CRecordStreamDownload::StartByTimeLater(int device, const Json::Value& fileInfo,
                                             const Devlink::RecordTime& start, const Devlink::RecordTime& end,
                                             const std::string& folder, const std::string& savedName,
                                             const std::string& format, Started started) {
    if (streams_.PlayBackLater.empty()) {
        started(StartByTime(device, fileInfo, start, end, folder, savedName, format));
        return;
    }
    if (!Prepare(device, folder, savedName, format)) {
        started(false);
        return;
    }
    using Request = Partsdeck::IRemoteFileStreamMgrSet::PlaybackRequest;
    const std::string text = Foundation::WriteFastJson(fileInfo);
    StartLater(
        {Request::ByTime, device, 0, text.c_str(), nullptr, &start, &end, &dataHandler_, &positionHandler_},
        started);
}

void CRecordStreamDownload::StartLater(const Partsdeck::IRemoteFileStreamMgrSet::PlaybackRequest& request,
                                       const Started& started) {
    // The pending start is stored first because the call below needs its Answer. The lambda copies
    // started, as the reference may not last until the device answers.
    starting_ = std::make_unique<PendingStart>(
        [this, started](int handle, const char*) { OnStarted(handle, started); });
    if (!streams_.PlayBackLater(&request, starting_->Answer())) {
        // A start the client would not take is cancelled with handle 0, which OnStarted treats as
        // a failure.
        starting_->Cancel(0);
    }
}

void CRecordStreamDownload::CancelStart() {
    if (starting_) {
        // Moved to a local first, so IsStarting is already false while the cancel is answered.
        std::unique_ptr<PendingStart> pending = std::move(starting_);
        pending->Cancel(0);
    }
}

void CRecordStreamDownload::OnStarted(int handle, const Started& started) {
    // Held until the end of the function: started lives in the callback this object owns, and
    // dropping it earlier would destroy started before its call.
    auto done = std::move(starting_);
    if (handle <= 0) {
        CloseFile(false);
        started(false);
        return;
    }
    // Set before the answer, so a callback that calls Stop finds the stream to end.
    playHandle_ = handle;
    started(true);
}

// Returns true on every path, also for a dropped block: a failure is told through the handlers,
// not through the answer.
bool CRecordStreamDownload::OnData(int, int, unsigned char* buffer, int length) {
    if (packager_ == nullptr || buffer == nullptr || length <= 0) {
        return true;
    }
    // With 4096 bytes free, a block of 8192 is dropped and one of 4096 is still written. The test
    // precedes the writeFailed_ one, so a full disk is reported even after an earlier failed
    // write.
    if (SpaceChecked() && GetDiskFreeBytes(folder_.c_str()) < static_cast<uint64_t>(length)) {
        // A full disk drops the block; the page hears of it once.
        if (reportFlag_.exchange(0) == 1 && !diskFullHandler_.empty()) {
            diskFullHandler_(folder_.c_str());
        }
        FailWrite();
        return true;
    }
    if (writeFailed_) {
        return true;  // the file already lacks a block: nothing after it counts
    }
    if (!packager_->IsWholeWrite(packager_->Write(buffer, length), length)) {
        FailWrite();
    }
    return true;
}

void CRecordStreamDownload::FailWrite() {
    // The exchange lets only the first lost block of a download reach the handler.
    if (!writeFailed_.exchange(true) && !failureHandler_.empty()) {
        failureHandler_(this);
    }
}

void CRecordStreamDownload::OnPosition(int total, int received, int failure) {
    // After a full disk was reported, later positions are ignored, including their failure values.
    if (reportFlag_ == 0 && SpaceChecked()) {
        return;
    }
    Progress entry;
    entry.received = static_cast<uint32_t>(received);
    entry.total = static_cast<uint32_t>(total);
    entry.valid = true;
    entry.failure = failure;
    // Put before the handler runs, so a reader it wakes can find this report.
    ring_.Put(entry);
    if (failure != 0 && !failureHandler_.empty()) {
        failureHandler_(this);
    }
}

CRecordStreamDownload::Progress CRecordStreamDownload::ReadProgress() {
    Progress progress;
    if (!ring_.Take(progress)) {
        // With nothing to take, the defaults apply, and valid stays false.
        progress = Progress{};
    }
    progress.diskFull = reportFlag_ == 0 && SpaceChecked();
    if (writeFailed_) {
        // A lost block outranks the device's own report: a position with failure 0 still reads as
        // -5.
        progress.failure = kWriteFailed;
    }
    // CloseFile sees a failed position report only through this value, not through the ring.
    failureValue_ = progress.failure;
    return progress;
}

bool CRecordStreamDownload::Stop() {
    return End(false);
}

bool CRecordStreamDownload::Finish() {
    return End(true);
}

bool CRecordStreamDownload::End(bool whole) {
    // With no stream running there is nothing to end, so a repeated stop answers true.
    if (playHandle_ == 0) {
        return true;
    }
    // The device stream ends first, so no block reaches a closed file.
    if (!streams_.StopPlayBack.empty()) {
        streams_.StopPlayBack(playHandle_);
    }
    playHandle_ = 0;
    reportFlag_ = 1;
    const bool closed = CloseFile(whole);
    failureValue_ = 0;
    writeFailed_ = false;
    // Otherwise the next download's first read could return this one's last position.
    ring_.Reset();
    return closed;
}

}  // namespace Avcore
