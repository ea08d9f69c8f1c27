#include "media/recording/CDownloadMultiRecordCtrl.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <future>
#include <thread>

#include "framework/CClosureTask.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LocalPath.h"
#include "media/players/ProductField.h"
#include "media/recording/AwaitedAnswer.h"
#include "media/recording/RecordDownloadRules.h"
#include "media/recording/RecordingPaths.h"
#include "platform/FileNameParts.h"
#include "platform/FileUtf8.h"

namespace Avcore {

namespace {

constexpr int kIdleMs = 50;
constexpr int kCheckMs = 100;
constexpr int kSettleMs = 700;
constexpr uint64_t kWatchMs = 1000;
constexpr int kStallLimitMs = 12000;
constexpr int kStalledDownload = -4;
constexpr int kParseOffset = 100;

bool HasAll(const Json::Value& element) {
    return element.isObject() && element.isMember("Channel") && element.isMember("StartTime") &&
           element.isMember("EndTime") && element.isMember("UTC");
}

std::string TextOf(const Json::Value& value) {
    return value.isString() ? value.asString() : "";
}

int IntOf(const Json::Value& value) {
    return value.isNumeric() ? value.asInt() : 0;
}

// The folder of a path (up to its last separator) and its file name without the extension.
void SplitLinkPath(const std::string& path, std::string& folder, std::string& name) {
    const size_t cut = path.find_last_of("\\/");
    folder = cut == std::string::npos ? "" : path.substr(0, cut);
    name = platform::StemOf(path);
}

}  // namespace

CDownloadMultiRecordCtrl::CDownloadMultiRecordCtrl(const ComponentContext* context)
    : CDownloadRemoteRecordCtrl(context, WithoutPageMethods{}) {
    using C = CDownloadMultiRecordCtrl;
    watchHandler_.bind(this, &C::OnWatchTick);
    multiBindings_.Connect("commonComExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnMultiCommonComExit));
    multiBindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnMultiImplComLoaded));
    using Foundation::MakeComMethod;
    // Page method "DownloadMultiRecords": downloads the records fileInfo lists (with infoEx's times around each) of deviceID one after another, progress sent as "RelateVideoDownProcess" (a logout or a drop of deviceID fails the records left, each with code -3, without asking the device); the batch's number, -1 while a batch runs, -6 for a deviceID that is not logged in, or another negative number for a list it cannot read (-102 also for an infoEx "SaveDir" outside the page folders, -103 for a "Format" holding a separator or "..", -104 for a "localVideoPath" outside them). A local paths (infoEx.SaveDir and fileInfo[].localVideoPath) must lie inside a page folder or come from the file dialog.
    multiBindings_.RegisterMethod("DownloadMultiRecords", 0, MakeComMethod(this, &C::DownloadMultiRecords,
                                                                            "deviceID", "fileInfo", "infoEx"));
    // Page method "StopDownloadMultiRecords": ends the batch at once (its records dropped); true.
    multiBindings_.RegisterMethod("StopDownloadMultiRecords", 0,
                                  MakeComMethod(this, &C::StopDownloadMultiRecords, "requestID"));
}

CDownloadMultiRecordCtrl::~CDownloadMultiRecordCtrl() {
    multiBindings_.Release();
    running_ = false;
    alive_->store(false);
    worker_.Join();
}

void CDownloadMultiRecordCtrl::OnMultiImplComLoaded() {
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    customerInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    fileSystem_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    registrySet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDownloadMgrSet>(&context_, "");
    timerSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
    nameFormats_ = Foundation::QueryInterfaceSetOf<Partsdeck::INameFormatConfigMgrSet>(&context_, "");
    recordQuery_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteInfoQueryingSet>(&context_, "Protocol2");
    remoteDevices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    using C = CDownloadMultiRecordCtrl;
    using DeviceHandler = fastdelegate::FastDelegate1<unsigned int>;
    multiBindings_.Connect("RemoteDeviceReconnectSignal", DeviceHandler(this, &C::OnLoggedIn));
    multiBindings_.Connect("RemoteDevicePreLogoutSignal", DeviceHandler(this, &C::OnPreLogout));
    multiBindings_.Connect("RemoteDeviceDisconnectSignal", DeviceHandler(this, &C::EndBatchOf));
}

void CDownloadMultiRecordCtrl::OnLoggedIn(unsigned int deviceID) {
    loggedIn_.insert(deviceID);
}

void CDownloadMultiRecordCtrl::OnPreLogout(unsigned int deviceID) {
    loggedIn_.erase(deviceID);
    EndBatchOf(deviceID);
}

// The batch's login ended or lost its connection: its running download fails with it, and the records
// left fail one by one without a call to the device.
void CDownloadMultiRecordCtrl::EndBatchOf(unsigned int deviceID) {
    if (deviceID != deviceID_.load()) {
        return;
    }
    std::lock_guard<std::mutex> list(listLock_);
    if (!records_.empty()) {
        loginEndedBatch_ = batch_;
        // The batch is freed at once: its records left (the running one first) fail apart from the
        // next batch, which the page may start as soon as it heard the failure.
        endedRecords_ = std::move(records_);
        records_.clear();
        endedIndex_ = recordIndex_.load();
    }
}

bool CDownloadMultiRecordCtrl::LoginEndedFor(uint64_t batch) {
    std::lock_guard<std::mutex> list(listLock_);
    return loginEndedBatch_ == batch;
}

void CDownloadMultiRecordCtrl::OnMultiCommonComExit() {
    KillWatch();
}

void CDownloadMultiRecordCtrl::KillWatch() {
    if (progressTimer_ != 0 && timerSet_ && !timerSet_->KillTimer.empty()) {
        timerSet_->KillTimer(progressTimer_);
    }
    progressTimer_ = 0;
}

// --- page methods ---

int CDownloadMultiRecordCtrl::DownloadMultiRecords(unsigned int deviceID, const char* fileInfo,
                                                   const char* infoEx) {
    ++requestCounter_;
    {
        std::lock_guard<std::mutex> list(listLock_);
        if (Running() && !records_.empty()) {
            return -1;
        }
        if (loggedIn_.count(deviceID) == 0) {
            return kDeviceNotLoggedIn;
        }
    }
    // Every folder and name part the page gave is checked before anything changes.
    Batch batch;
    const int parsed = Parse(fileInfo, infoEx, batch);
    if (parsed != 0) {
        return parsed - kParseOffset;
    }
    deviceID_ = deviceID;
    {
        std::lock_guard<std::mutex> list(listLock_);
        records_.clear();
        ++batch_;
    }
    recordIndex_ = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        progress_ = 0;
        lastProgress_ = 0;
    }
    const int taken = Take(std::move(batch));
    if (taken != 0) {
        return taken - kParseOffset;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopRequested_ = false;
        stallEnded_ = false;
    }
    eventsMuted_ = false;
    if (!Running()) {
        running_ = true;
        worker_.Start(CDelegateThread::Body(this, &CDownloadMultiRecordCtrl::WorkerLoop));
    }
    return requestCounter_;
}

// The batch ends at once: its records are dropped and the page may start the next batch while the
// worker still winds the stopped record down.
bool CDownloadMultiRecordCtrl::StopDownloadMultiRecords(unsigned int) {
    {
        std::lock_guard<std::mutex> list(listLock_);
        records_.clear();
        ++batch_;
    }
    std::lock_guard<std::mutex> guard(lock_);
    stopRequested_ = true;
    eventsMuted_ = true;
    return true;
}

int CDownloadMultiRecordCtrl::Parse(const char* fileInfo, const char* infoEx, Batch& batch) {
    if (fileInfo == nullptr || infoEx == nullptr || fileInfo[0] == '\0' || infoEx[0] == '\0') {
        return -1;
    }
    Json::Value extra;
    if (!Foundation::ParseJson(infoEx, extra) || !extra.isObject()) {
        return -2;
    }
    if (!extra["Format"].isString()) {
        return -3;
    }
    const std::string format = extra["Format"].asString();
    if (!Foundation::CheckNamePart(format)) {
        return -3;
    }
    const Foundation::LocalPath saveDir = Foundation::CheckLocalPathMember(extra, "SaveDir", Foundation::PathUse::Write);
    if (!saveDir && !saveDir.Empty()) {
        return -2;
    }
    batch.saveDir = saveDir.Path();
    batch.linkToPicture = extra["VideoLinkWithPic"].isBool() && extra["VideoLinkWithPic"].asBool();
    Json::Value list;
    if (!Foundation::ParseJson(fileInfo, list) || !list.isArray() || list.empty()) {
        return -4;
    }
    const int timeSpan = extra["TimeSpan"].isNumeric() ? extra["TimeSpan"].asInt() : 0;
    const bool checkTimes = !IsProductField(customerInfo_.get(), "ZORA");
    for (const Json::Value& element : list) {
        if (!HasAll(element)) {
            continue;
        }
        RelatedRecord record;
        record.channel = IntOf(element["Channel"]);
        record.startTime = TextOf(element["StartTime"]);
        record.endTime = TextOf(element["EndTime"]);
        record.utc = IntOf(element["UTC"]);
        // A record linked to its picture is written beside it: the picture's path is the page's.
        const Foundation::LocalPath linked =
            batch.linkToPicture
                ? Foundation::CheckLocalPathMember(element, "localVideoPath", Foundation::PathUse::Write)
                : Foundation::LocalPath();
        if (batch.linkToPicture && !linked && !linked.Empty()) {
            return -4;
        }
        const std::string& picture = linked.Path();
        if (batch.linkToPicture && !picture.empty()) {
            record.linkPath = std::string(platform::WithoutExtension(picture)) + ".dav";
        }
        record.format = format;
        record.timeSpan = timeSpan;
        record.plateNumber = TextOf(element["PlateNumber"]);
        record.eventName = TextOf(element["Event"]);
        record.checkRecordTimes = checkTimes;
        const Json::Value& begin = element["RecordBeginUTC"];
        const Json::Value& end = element["RecordEndUTC"];
        if (checkTimes && element.isMember("RecordBeginUTC") && element.isMember("RecordEndUTC") &&
            !begin.isString() && !end.isString()) {
            record.recordBegin = IntOf(begin);
            record.recordEnd = IntOf(end);
        }
        batch.records.push_back(record);
    }
    return 0;
}

int CDownloadMultiRecordCtrl::Take(Batch batch) {
    std::lock_guard<std::mutex> guard(listLock_);
    saveDir_ = std::move(batch.saveDir);
    if (!saveDir_.empty() && fileSystem_ && !fileSystem_->CreateDirectoryPath.empty()) {
        fileSystem_->CreateDirectoryPath(saveDir_.c_str(), saveDir_.c_str());
    }
    linkToPicture_ = batch.linkToPicture;
    // The free space of the folder's own file system.
    if (!linkToPicture_ && !saveDir_.empty() && ReportIfDiskFull(context_, saveDir_)) {
        return -5;
    }
    records_ = std::move(batch.records);
    return 0;
}

// --- the worker ---

bool CDownloadMultiRecordCtrl::Sleep(int milliseconds) {
    for (int slept = 0; slept < milliseconds; slept += 10) {
        if (!Running()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Running();
}

bool CDownloadMultiRecordCtrl::OnComponentThread(const std::function<void()>& work) {
    if (context_.RunAndReleaseTask.empty()) {
        work();
        return true;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // The worker waits for the answer, so it comes whether or not the work ran.
    context_.RunAndReleaseTask(Foundation::MakeClosureTask([run = WhileAlive(alive_, work), done] {
        run();
        done->set_value();
    }));
    while (finished.wait_for(std::chrono::milliseconds(kIdleMs)) != std::future_status::ready) {
        if (!Running()) {
            return false;
        }
    }
    return Running();
}

void CDownloadMultiRecordCtrl::WorkerLoop() {
    while (Running()) {
        RelatedRecord record;
        uint64_t batch = 0;
        bool ended = false;
        {
            std::lock_guard<std::mutex> list(listLock_);
            if (!endedRecords_.empty()) {
                record = endedRecords_.front();
                batch = loginEndedBatch_;
                ended = true;
            } else if (!records_.empty()) {
                record = records_.front();
                batch = batch_;
            }
        }
        if (record.format.empty()) {
            Sleep(kIdleMs);
            continue;
        }
        const int index = ended ? ++endedIndex_ : ++recordIndex_;
        const int outcome = LoginEndedFor(batch) ? kNotStarted : HandleRecord(record, index, batch);
        if (!Running()) {
            return;
        }
        // A stop or a new batch came while the record ran: the list is no longer this record's,
        // unless its login ended (the ended batch's records fail on their own list).
        const bool loginEnded = LoginEndedFor(batch);
        if (IsCurrentBatch(batch) || loginEnded) {
            SendOutcome(index, outcome);
        }
        std::lock_guard<std::mutex> list(listLock_);
        if (loginEnded && !endedRecords_.empty()) {
            endedRecords_.pop_front();
        } else if (batch_ == batch && !records_.empty()) {
            records_.pop_front();
        }
    }
}

bool CDownloadMultiRecordCtrl::IsCurrentBatch(uint64_t batch) {
    std::lock_guard<std::mutex> list(listLock_);
    return batch_ == batch;
}

std::string CDownloadMultiRecordCtrl::TargetOf(const std::string& folder, const std::string& name,
                                               const std::string& format) {
    const std::string written = folder.empty() ? FolderFor("", "VideoClips") : folder;
    return JoinRecordingPath(fileSystem_, written, name + "." + format);
}

int CDownloadMultiRecordCtrl::HandleRecord(const RelatedRecord& record, int index, uint64_t batch) {
    std::string folder;
    std::string name;
    bool link = false;
    {
        std::lock_guard<std::mutex> list(listLock_);
        link = linkToPicture_;
        folder = saveDir_;
    }
    if (link && !record.linkPath.empty()) {
        SplitLinkPath(record.linkPath, folder, name);
    } else {
        const time_t utc = record.utc;
        std::tm parts{};
        gmtime_r(&utc, &parts);
        char stamp[64];
        std::snprintf(stamp, sizeof(stamp), "%.4d%.2d%.2d%.2d%.2d%.2d[%d]", parts.tm_year + 1900, parts.tm_mon + 1,
                      parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, record.channel + 1);
        name = record.eventName + "_" + stamp + "_" + record.plateNumber + "_" + std::to_string(index);
    }
    // The download writes into the clips folder when the batch names none.
    std::string file;
    if (!OnComponentThread([&] { file = TargetOf(folder, name, record.format); })) {
        return kQueryFailed;
    }
    // The name is made from the page's texts (event, plate) inside the page's folder: held to the rule again.
    if (!Foundation::CheckLocalPath(file, Foundation::PathUse::Write)) {
        return kQueryFailed;
    }
    if (IsFileInUse(file.c_str()) || IsWritingPath(PartNameOf(file))) {
        return kFileInUse;
    }
    std::string start = record.startTime;
    std::string end = record.endTime;
    // The record search and the download's start go to the device's worker; this thread waits for
    // their answers, the component thread does not.
    auto found = std::make_shared<AwaitedAnswer>();
    if (!OnComponentThread([&] {
            if (record.timeSpan >= 1) {
                const std::string centre = TimeText(static_cast<unsigned int>(record.utc));
                start = ShiftTime(centre, -(record.timeSpan / 2));
                end = ShiftTime(centre, record.timeSpan / 2 + 1);
            }
            if (LoginEndedFor(batch) || !QueryDevice(record, start, end, found)) {
                found->Give(0);
            }
        })) {
        return kQueryFailed;
    }
    int queried = 0;
    std::string foundEnd;
    if (!found->Wait([this] { return Running(); }, queried, foundEnd)) {
        return kQueryFailed;
    }
    if (LoginEndedFor(batch)) {
        return kNotStarted;
    }
    if (queried == 0) {
        return kQueryFailed;
    }
    end = foundEnd;
    char condition[96];
    std::snprintf(condition, sizeof(condition), "[{\"Channel\":%d,\"DownloadMode\":%d}]", record.channel, 2);
    Json::Value fileInfo;
    Foundation::ParseJson(condition, fileInfo);
    auto started = std::make_shared<AwaitedAnswer>();
    OnComponentThread([&] {
        if (LoginEndedFor(batch)) {
            started->Give(0);
            return;
        }
        DownloadByTimeThen(
            fileInfo, folder, name, start.c_str(), end.c_str(), record.format.c_str(),
            [this, started, batch](int id) { TakeStarted(static_cast<unsigned int>(id), batch, *started); });
    });
    int startedID = 0;
    std::string unused;
    if (!started->Wait([this] { return Running(); }, startedID, unused) || startedID == 0) {
        return kNotStarted;
    }
    const auto requestID = static_cast<unsigned int>(startedID);
    const int progress = WaitForDownload(requestID, batch);
    OnComponentThread([&] {
        KillWatch();
        Stop(requestID);
    });
    if (progress == -2 || progress == kStalledDownload) {
        // A stalled recording is no recording; a stopped one keeps its ".part", what came of it.
        if (progress == kStalledDownload) {
            DeleteFileUtf8(PartNameOf(file).c_str());
        }
        std::lock_guard<std::mutex> list(listLock_);
        if (batch_ == batch) {
            records_.clear();
        }
    }
    Sleep(kSettleMs);
    // A download that ended with a failure is reported as one.
    return progress == -1 ? kNotStarted : kFinished;
}

// Until the download ends (1000), fails (-1), is stopped (-2) or stalls (kStalledDownload). A batch that
// changed means a stop came, whether or not the next batch's call has already cleared the stop request.
int CDownloadMultiRecordCtrl::WaitForDownload(unsigned int requestID, uint64_t batch) {
    for (;;) {
        // A batch whose login ended is no stop: its download fails with the login.
        if (!IsCurrentBatch(batch) && !LoginEndedFor(batch)) {
            return -2;
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (stopRequested_) {
                stopRequested_ = false;
                eventsMuted_ = true;
                const bool stalled = stallEnded_;
                stallEnded_ = false;
                return stalled ? kStalledDownload : -2;
            }
        }
        if (!Sleep(kCheckMs)) {
            return -2;
        }
        int progress = 0;
        OnComponentThread([&] { progress = Progress(requestID); });
        {
            std::lock_guard<std::mutex> guard(lock_);
            progress_ = progress;
        }
        if (progress == -1 || progress == 1000) {
            return progress;
        }
    }
}

void CDownloadMultiRecordCtrl::TakeStarted(unsigned int requestID, uint64_t batch, AwaitedAnswer& started) {
    if (requestID == 0) {
        started.Give(0);
        return;
    }
    // A login that ended meanwhile, or a batch's worker that stopped waiting, keeps no download.
    if (LoginEndedFor(batch) || !Running()) {
        started.Give(0);
        Stop(requestID);
        return;
    }
    currentRequestID_ = requestID;
    eventsMuted_ = false;
    if (timerSet_ && !timerSet_->AddTimer.empty()) {
        progressTimer_ = timerSet_->AddTimer(kWatchMs, &watchHandler_);
    }
    if (!started.Give(static_cast<int>(requestID))) {
        KillWatch();
        Stop(requestID);
    }
}

bool CDownloadMultiRecordCtrl::QueryDevice(const RelatedRecord& record, const std::string& start,
                                           const std::string& end,
                                           const std::shared_ptr<AwaitedAnswer>& found) {
    if (record.checkRecordTimes && record.recordBegin == 0 && record.recordEnd == 0) {
        return false;
    }
    if (IsProductField(customerInfo_.get(), "ZORA")) {
        int channel = record.channel;
        if (!remoteDevices_ || remoteDevices_->Slot10.empty() ||
            !remoteDevices_->Slot10(static_cast<int>(deviceID_.load()), &channel)) {
            return false;
        }
    }
    if (!recordQuery_ || recordQuery_->StartRecordQuery.empty() || recordQuery_->FindNextToJson.empty()) {
        return false;
    }
    const int handle = recordQuery_->StartRecordQuery(static_cast<int>(deviceID_.load()), record.channel, 0, 0,
                                                      start.c_str(), end.c_str(), "");
    if (handle == 0) {
        return false;
    }
    auto answered = [this, handle, end, found](int, const char* text) {
        // The query served this record only: the device side lets it go.
        if (!recordQuery_->CancelQuery.empty()) {
            recordQuery_->CancelQuery(handle);
        }
        if (text == nullptr || text[0] == '\0') {
            found->Give(0);
            return;
        }
        found->Give(1, MatchedEnd(text, end));
    };
    if (recordQuery_->FindNextToJsonLater.empty()) {
        answered(0, recordQuery_->FindNextToJson(handle, 1));
        return true;
    }
    query_ = std::make_unique<PendingStart>(answered);
    if (!recordQuery_->FindNextToJsonLater(handle, 1, query_->Answer())) {
        query_->Cancel(0);
    }
    return true;
}

// The end of the record found that ends a second before `end`, when one does; else `end`.
std::string CDownloadMultiRecordCtrl::MatchedEnd(const char* text, const std::string& end) {
    Json::Value found;
    if (!Foundation::ParseJson(text, found) || !found["found"].isNumeric() || !found["infos"].isArray()) {
        return end;
    }
    const std::string wanted = ShiftTime(end, -1);
    const int count = found["found"].asInt();
    for (int i = 0; i < count && i < static_cast<int>(found["infos"].size()); ++i) {
        const Json::Value& endTime = found["infos"][i]["EndTime"];
        if (endTime.isString() && endTime.asString() == wanted) {
            return wanted;
        }
    }
    return end;
}

std::string CDownloadMultiRecordCtrl::TimeText(unsigned int utc) {
    if (!nameFormats_ || nameFormats_->FormatUtcTime.empty()) {
        return "";
    }
    const char* text = nameFormats_->FormatUtcTime(utc);
    return text == nullptr ? "" : text;
}

std::string CDownloadMultiRecordCtrl::ShiftTime(const std::string& text, int seconds) {
    if (!nameFormats_ || nameFormats_->ShiftTimeText.empty()) {
        return "";
    }
    const char* shifted = nameFormats_->ShiftTimeText(text.c_str(), seconds);
    return shifted == nullptr ? "" : shifted;
}

void CDownloadMultiRecordCtrl::SendOutcome(int index, int outcome) {
    if (eventsMuted_) {
        return;
    }
    Json::Value params;
    params["index"] = static_cast<unsigned int>(index);
    params["process"] = outcome == kQueryFailed || outcome == kNotStarted ? 0 : 1000;
    params["code"] = outcome;
    // Page event "RelateVideoDownProcess" {index, process, code}: the record index of a batch at process thousandths; code 0 under way, 1 finished, -1 not found, -2 stalled, -3 not started or failed, -4 its file in use.
    Foundation::FirePageEvent(&context_, "RelateVideoDownProcess", params);
}

int CDownloadMultiRecordCtrl::OnWatchTick(uint64_t) {
    bool stalled = false;
    int progress = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (progress_ == lastProgress_) {
            ++stallTicks_;
            if (stallTicks_ * static_cast<int>(kWatchMs) > kStallLimitMs) {
                stallTicks_ = 0;
                stopRequested_ = true;
                stallEnded_ = true;
                stalled = true;
            }
        } else {
            stallTicks_ = 0;
        }
        lastProgress_ = progress_;
        progress = progress_;
    }
    Json::Value params;
    params["index"] = static_cast<unsigned int>(recordIndex_.load());
    params["process"] = progress;
    params["code"] = stalled ? kStalled : kProgress;
    Foundation::FirePageEvent(&context_, "RelateVideoDownProcess", params);
    return stalled ? -1 : 1;
}

}  // namespace Avcore
