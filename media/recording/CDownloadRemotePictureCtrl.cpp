/*
 * Downloads a page's list of device pictures into a work folder, then names, places and cuts up
 * each finished one and reports progress to the page. A request is parsed into a batch, made the
 * current one and handed to the device client, whose reports queue the index of each finished
 * picture. One worker thread takes these indices, works from a copy of the batch's data and counts
 * the pictures until the batch is complete. queueLock_ guards the batch and the queue,
 * handlingLock_ spans the handling of one picture and is taken before queueLock_, and startLock_
 * keeps reports back until the handle is known. A picture to be shown at once follows the same
 * path, but a second one waits, under showLock_, until the first has ended.
 */
#include "media/recording/CDownloadRemotePictureCtrl.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/MethodRegistry.h"
#include "framework/HostFileService.h"
#include "framework/JsonText.h"
#include "framework/LocalPath.h"
#include "framework/Settings.h"
#include "media/core/utils/CCodeConverter.h"
#include "media/players/ProductField.h"
#include "media/recording/RecordDownloadRules.h"
#include "platform/FileNameParts.h"
#include "platform/FileUtf8.h"
#include "platform/ModulePath.h"
#include "platform/WholeFile.h"

namespace Avcore {

namespace {

constexpr uint64_t kProgressMs = 1000;
// The wait is 1000 ms when no show timer has been set before, and kNextShowWaitMs when a further
// request replaces the timer.
constexpr uint64_t kFirstShowWaitMs = 1000;
constexpr uint64_t kNextShowWaitMs = 100;
// Upper limit of one wait of the worker: even without a notification it looks at the queue and at
// its stop flag again after 30 ms.
constexpr auto kWorkerIdle = std::chrono::milliseconds(30);
constexpr const char* kShowPictureName = "zoradownloadshowpic.jpg";
// Used when the device type selects no format or the lookup gives none.
constexpr const char* kDefaultNamingFormat = "%y%M%d%h%m%s%S_%27_%09";
constexpr size_t kMaxPathLength = 247;
// The cut leaves room for the four characters of ".jpg": 243 + 4 = 247, which is kMaxPathLength.
constexpr size_t kCutPathLength = 243;

// Offsets of the picture information block.
constexpr size_t kFaceOrPlate = 372;
constexpr size_t kNamingMarker = 532;
constexpr size_t kFaceOrPlateKind = 563;
constexpr size_t kBinarizedPlate = 1468;
constexpr size_t kCar = 1476;
// The three non-motor offsets are parallel tables of kNonMotorFaces entries: four 4-byte values
// from 1484, four more from 1500 (1484 + 16), then one flag byte each from 1516 (1500 + 16). A
// change of the count must fit this layout.
constexpr size_t kNonMotorFirst = 1484;
constexpr size_t kNonMotorSecond = 1500;
constexpr size_t kNonMotorPresent = 1516;
constexpr size_t kMainDriver = 2468;
constexpr size_t kAssistantDriver = 2476;
constexpr int kNonMotorFaces = 4;

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. Nothing
// checks the range: the block must hold at least offset + 4 bytes.
int32_t Int32At(const std::vector<uint8_t>& block, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, block.data() + offset, sizeof(value));
    return value;
}

uint32_t UInt32At(const std::vector<uint8_t>& block, size_t offset) {
    return static_cast<uint32_t>(Int32At(block, offset));
}

// An integer member; 0 when it is absent or not an integer in range.
int IntOf(const Json::Value& value) {
    if (value.isInt()) {
        return value.asInt();
    }
    // A fraction is cut toward zero (3.9 gives 3). The comparisons keep the cast defined:
    // 3000000000 lies above the int limit and ends as 0, and so does a NaN, which fails both of
    // them.
    if (value.isDouble() && value.asDouble() >= std::numeric_limits<int>::min() &&
        value.asDouble() <= std::numeric_limits<int>::max()) {
        return static_cast<int>(value.asDouble());
    }
    return 0;
}

int64_t Int64Of(const Json::Value& value) {
    if (value.isInt64()) {
        return value.asInt64();
    }
    if (value.isUInt64()) {
        return static_cast<int64_t>(value.asUInt64());
    }
    // The bounds stay a little inside the 64-bit limits (about 9.223e18), because a double near
    // the limit could round to a value whose cast is undefined.
    if (value.isDouble() && value.asDouble() >= -9.2e18 && value.asDouble() <= 9.2e18) {
        return static_cast<int64_t>(value.asDouble());
    }
    return 0;
}

// Absent members and members of another type both become an empty text, so callers test for
// emptiness alone.
std::string TextOf(const Json::Value& value) {
    return value.isString() ? value.asString() : "";
}

// Copies at most size - 1 characters and ends the text.
void CopyText(char* target, size_t size, const std::string& text) {
    // Clearing the whole target supplies the ending zero and leaves no old bytes behind a shorter
    // text. The size must be at least 1, as size - 1 would wrap at 0.
    std::memset(target, 0, size);
    std::memcpy(target, text.data(), std::min(text.size(), size - 1));
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Free bytes of the file system that holds the folder, or would hold it once created.
uint64_t FreeBytesFor(const std::string& folder) {
    std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    std::error_code error;
    // Climbs until a folder exists: for "/data/a/b/" with just "/data" present it goes through
    // "/data/a/b" and "/data/a" to "/data". The other two conditions end the loop at the root and
    // at an emptied relative path.
    while (!std::filesystem::exists(path, error) && path.has_relative_path() && path != path.parent_path()) {
        path = path.parent_path();
    }
    // A relative folder of which no part exists climbs to an empty path, which stands for the
    // current folder.
    return GetDiskFreeBytes(path.empty() ? "." : path.c_str());
}

// The path with a part inserted before its last '.' (at the end when it has none in its name).
std::string InsertBeforeExtension(const std::string& path, const std::string& part) {
    // For example "/p/a.jpg" with ".plate" gives "/p/a.plate.jpg", so a cut-out lies beside its
    // picture and keeps its type.
    return std::string(platform::WithoutExtension(path)) + part + std::string(platform::ExtensionOf(path));
}

// A picture's own name when nobody names it: its time (UTC), its channel and its record number.
std::string DefaultName(const Partsdeck::PictureFileEntry& entry) {
    const time_t utc = static_cast<time_t>(entry.utc);
    // gmtime_r writes into the caller's own structure, where gmtime would share one between
    // threads; the worker thread runs this.
    std::tm parts{};
    gmtime_r(&utc, &parts);
    char name[96];
    // An entry with time 0, channel 0 and record number 7 becomes "19700101000000_1_7": the
    // channel is written counted from one.
    std::snprintf(name, sizeof(name), "%04d%02d%02d%02d%02d%02d_%d_%d", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  entry.channel + 1, entry.recNo);
    return name;
}

// Moves the file, across file systems too; an existing target is replaced.
bool MoveFile(const std::string& from, const std::string& to) {
    std::error_code error;
    // Within one file system a rename replaces the target in one step. Whatever error it returns
    // leads to the copy below, not just a move across file systems.
    std::filesystem::rename(from, to, error);
    if (!error) {
        return true;
    }
    // Across file systems the copy is whole or not made: a full disk keeps the earlier target.
    if (!platform::CopyWholeFile(from, to)) {
        return false;
    }
    // A source that cannot be removed does not turn the move into a failure, because the target is
    // complete by now.
    std::filesystem::remove(from, error);
    return true;
}

// Several names lead to the same flag and unknown names are passed over. Flags are raised and not
// lowered here, so the caller hands in fresh kinds; without an array they stay as they are.
void SetKinds(const Json::Value& names, CDownloadRemotePictureCtrl::PictureKinds& kinds) {
    if (!names.isArray()) {
        return;
    }
    for (const Json::Value& name : names) {
        const std::string kind = TextOf(name);
        if (kind == "LicenseCutout" || kind == "PlatePic" || kind == "LicensePicture") {
            kinds.plate = true;
        } else if (kind == "DriverFace") {
            kinds.mainDriver = true;
        } else if (kind == "Aface") {
            kinds.assistantDriver = true;
        } else if (kind == "BinarizedPlate") {
            kinds.binarizedPlate = true;
        } else if (kind == "CarCapture" || kind == "Feature") {
            kinds.car = true;
        } else if (kind == "NonMotorFace") {
            kinds.nonMotorFace = true;
        } else if (kind == "HumanFace" || kind == "PedestrianFacePictures") {
            kinds.humanFace = true;
        }
    }
}

// Fails just for an element that is no object. Missing or mistyped members become 0 or an empty
// text, and texts longer than their field are cut.
bool ReadEntry(const Json::Value& element, Partsdeck::PictureFileEntry& entry) {
    if (!element.isObject()) {
        return false;
    }
    std::memset(&entry, 0, sizeof(entry));
    entry.channel = IntOf(element["Channel"]);
    entry.length = IntOf(element["Length"]);
    entry.groupID = IntOf(element["GroupID"]);
    entry.utc = Int64Of(element["UTC"]);
    entry.recNo = IntOf(element["RecNo"]);
    CopyText(entry.path, sizeof(entry.path), TextOf(element["Path"]));
    CopyText(entry.customFileName, sizeof(entry.customFileName), TextOf(element["CustomFileName"]));
    return true;
}

}  // namespace

CDownloadRemotePictureCtrl::CDownloadRemotePictureCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CDownloadRemotePictureCtrl;
    workDir_ = WorkFolder();
    progressHandler_.bind(this, &C::OnProgressTick);
    showHandler_.bind(this, &C::OnShowTick);
    pictureHandler_.bind(this, &C::OnPictureProgress);
    // The interface sets are not looked up here but when "ImplComLoaded" arrives, which is why the
    // methods test these pointers, and the slots in them, before they call.
    bindings_.Connect("commonComExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnCommonComExit));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    using Foundation::MakeComMethod;
    // Page method "StartPictureDownload": downloads the device pictures strFilesInfo lists (a JSON text from
    // the picture search) into the snapshot folder; false for a "SavedDir" outside the page folders or a
    // "CustomFileName" that leads out of it; progress comes as "PicDownloadProgress", each picture's details
    // as "PicDownloadExtraInfo"; true when started. A local path (strFilesInfo.SavedDir) must lie inside a
    // page folder or come from the file dialog. Page method "StartPictureDownload" (strFilesInfo, id):
    // answers later with the same value as without id, once the device took or refused the batch.
    bindings_.RegisterMethod("StartPictureDownload", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::StartPictureDownloadLater, "strFilesInfo", "id"));
    bindings_.RegisterMethod("StartPictureDownload", 0,
                             MakeComMethod(this, &C::StartPictureDownload, "strFilesInfo"));
    // Page method "StopPictureDownload": stops the picture download; true when one was running.
    bindings_.RegisterMethod("StopPictureDownload", 0, MakeComMethod(this, &C::StopPictureDownload));
    // Page method "GetPictureDownloadMsg": the picture download's state by mode: 0 percent, 1 kilobytes done,
    // 2 kilobytes in all, 3 files done.
    bindings_.RegisterMethod("GetPictureDownloadMsg", 0,
                             MakeComMethod(this, &C::GetPictureDownloadMsg, "mode"));
    // Page method "PrePictureDownload": readies the file naming for the next picture download; true.
    bindings_.RegisterMethod("PrePictureDownload", 0, MakeComMethod(this, &C::PrePictureDownload, "config"));
}

CDownloadRemotePictureCtrl::~CDownloadRemotePictureCtrl() {
    // The bindings go first, so that no page call or signal starts new work while the rest is
    // taken down.
    bindings_.Release();
    // Raising the session count outdates the events that were handed to the component thread under
    // the earlier count and have not run yet.
    session_->fetch_add(1);
    starting_.reset();  // a start that comes back now is stopped by the device client
    if (handle_ != 0) {
        StopRunning();  // no report reaches this object once it is gone
    }
    // The flag must fall before the notification and the join: the worker leaves its loop when it
    // sees it, after the picture it has in hand. The members it uses have to outlive it, hence the
    // join here.
    workerStarted_ = false;
    queueChanged_.notify_all();
    worker_.Join();
}

std::string CDownloadRemotePictureCtrl::WorkFolder() {
    // The address of this very function finds the folder of the module that contains it, and the
    // settings are loaded for that folder.
    const std::string install = platform::ModulePath::folderOfAddress(
        reinterpret_cast<const void*>(&CDownloadRemotePictureCtrl::WorkFolder));
    const Foundation::CSettings settings = Foundation::CSettings::LoadFor(install.empty() ? "." : install);
    const char* temporary = std::getenv("TMPDIR");
    // A relative TMPDIR is ignored, as the folder would then depend on the current directory. With
    // neither the variable nor the setting the result is "/tmp/pushport/SDCardDownload/".
    const std::string base = temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp";
    std::string folder = Foundation::HostFileService::NormalizePath(
        settings.GetString(kWorkFolderSetting, base + "/pushport/SDCardDownload").c_str());
    // The result ends in a slash, as the batch's save folder does.
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// --- signals ---

void CDownloadRemotePictureCtrl::OnImplComLoaded() {
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    timers_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
    downloads_ =
        Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileDownloadMgrSet>(&context_, "Protocol2");
    nameFormats_ = Foundation::QueryInterfaceSetOf<Partsdeck::INameFormatConfigMgrSet>(&context_, "");
    // The work folder is made here because the constructor, which chose its path, has no file
    // system set yet.
    if (files_ && !files_->CreateDirectoryPath.empty()) {
        files_->CreateDirectoryPath(workDir_.c_str(), workDir_.c_str());
    }
}

// Stops the download while the timers still exist, then kills them. Zeroing the ids lets a later
// start add a progress timer again; the worker thread stays until the destructor.
void CDownloadRemotePictureCtrl::OnCommonComExit() {
    StopPictureDownload();
    if (timers_ && !timers_->KillTimer.empty()) {
        if (progressTimer_ != 0) {
            timers_->KillTimer(progressTimer_);
        }
        if (showTimer_ != 0) {
            timers_->KillTimer(showTimer_);
        }
    }
    progressTimer_ = 0;
    showTimer_ = 0;
}

// --- page methods ---

bool CDownloadRemotePictureCtrl::StartPictureDownload(const char* filesInfo) {
    // With later = false, StartRequest calls the answer before it returns on each of its paths, so
    // the lambda may hold a reference to this local variable.
    bool started = false;
    StartRequest(
        filesInfo, [&started](bool ok) { started = ok; }, false);
    return started;
}

void CDownloadRemotePictureCtrl::StartPictureDownloadLater(const char* filesInfo, int id) {
    // The answer can run after this method has returned, so the lambda takes the context's address
    // and the id by value.
    const ComponentContext* context = &context_;
    StartRequest(
        filesInfo, [context, id](bool ok) { Foundation::SendLaterAnswer(context, id, ok); }, true);
}

// Takes a request from text to start, and calls `started` once with the outcome. A show that meets
// another one in progress is parked in waiting_ for OnShowTick; anything else replaces the
// download that is running. `later` chooses between a start that blocks and one that is answered
// afterwards.
void CDownloadRemotePictureCtrl::StartRequest(const char* filesInfo, const Started& started, bool later) {
    const bool show = IsShowRequest(filesInfo);
    if (show) {
        std::lock_guard<std::mutex> lock(showLock_);
        if (showBusy_) {
            // Only the latest request waits for the picture being shown.
            waiting_ = PictureBatch();
            // A failed Parse can leave the batch half filled, so it is emptied again: OnShowTick
            // takes a batch without exactly one entry as nothing waiting.
            if (!Parse(filesInfo, waiting_)) {
                waiting_ = PictureBatch();
            }
            if (timers_ && !timers_->AddTimer.empty()) {
                // For example, the first parked request is looked at after 1000 ms; one that
                // follows it gets a new timer of 100 ms, and the old timer is killed.
                if (showTimer_ != 0) {
                    const uint64_t next = timers_->AddTimer(kNextShowWaitMs, &showHandler_);
                    if (!timers_->KillTimer.empty()) {
                        timers_->KillTimer(showTimer_);
                    }
                    showTimer_ = next;
                } else {
                    showTimer_ = timers_->AddTimer(kFirstShowWaitMs, &showHandler_);
                }
            }
            // A parked show is answered with true at once, before the device has been asked for
            // it.
            started(true);
            return;
        }
    }
    // A start still on its way is replaced (its show, if it was one, ends) before this one counts.
    CancelStart();
    // Raised after CancelStart, not before: the cancelled start's answer runs EndShow and would
    // lower the flag of this request. CancelStart must also stay outside showLock_, since EndShow
    // takes that lock itself.
    if (show) {
        std::lock_guard<std::mutex> lock(showLock_);
        showBusy_ = true;
    }
    PictureBatch batch;
    // Holds `started` by value because the later start keeps this lambda beyond the end of the
    // method.
    auto finish = [this, show, started](bool ok) {
        if (!ok && show) {
            EndShow();  // a show that never comes keeps no later one waiting
        }
        started(ok);
    };
    if (!Parse(filesInfo, batch)) {
        finish(false);
        return;
    }
    if (!later) {
        finish(StartBatch(batch));
        return;
    }
    StartBatchLater(batch, finish);
}

// Cancels a start on its way before it stops the running batch, so that its answer cannot set
// handle_ afterwards. The cancel runs before showLock_ is taken because the answer may take that
// lock. A parked show is dropped as well.
bool CDownloadRemotePictureCtrl::StopPictureDownload() {
    CancelStart();
    const bool stopped = StopRunning();
    std::lock_guard<std::mutex> lock(showLock_);
    showBusy_ = false;
    waiting_ = PictureBatch();
    return stopped;
}

int CDownloadRemotePictureCtrl::GetPictureDownloadMsg(int mode) {
    switch (mode) {
        case 0:
            return percent_;
        case 1:
            // doneBytes_ grows when a file ends, so the file under way is not included. The shift
            // rounds down: 1536 bytes count as 1 kilobyte.
            return static_cast<int>(doneBytes_.load() >> 10);
        case 2:
            return static_cast<int>(totalBytes_.load() >> 10);
        case 3:
            return filesDone_;
        default:
            return 0;
    }
}

// The config argument is not read, and the answer is true even when there is no naming set to
// call.
bool CDownloadRemotePictureCtrl::PrePictureDownload(const char*) {
    if (nameFormats_ && !nameFormats_->Slot5.empty()) {
        nameFormats_->Slot5();
    }
    return true;
}

// --- requests ---

bool CDownloadRemotePictureCtrl::IsShowRequest(const char* filesInfo) {
    // Reads the JSON apart from Parse, because StartRequest has to know whether this is a show
    // before it decides to park the request or replace the running batch. Text that cannot be read
    // is no show and fails later in Parse.
    if (!IsProductField(customer_.get(), "ZORA")) {
        return false;
    }
    Json::Value root;
    if (!Foundation::ParseJson(filesInfo, root) || !root.isObject()) {
        return false;
    }
    const Json::Value& files = root["Files"];
    const Json::Value& custom = root["CustomFileName"];
    // The name may contain more than the fixed part, a folder in front of it for instance.
    return files.isArray() && files.size() == 1 && custom.isString() &&
           Contains(custom.asString(), kShowPictureName);
}

// A custom name is written inside the batch's folder: the two together must be a permitted path.
bool CDownloadRemotePictureCtrl::PermittedCustomName(const std::string& saveDir, const std::string& custom) {
    // The two are joined without a separator, so saveDir must already end in a slash. An empty
    // custom name passes, as the picture is then named later.
    return custom.empty() || Foundation::CheckLocalPath(saveDir + custom, Foundation::PathUse::Write);
}

// Expects a fresh batch, since the sizes are added up in it, and returns false at the first rule
// that is broken, leaving it partly filled. Besides reading, it reports a full disk to the page
// and makes the save folder.
bool CDownloadRemotePictureCtrl::Parse(const char* filesInfo, PictureBatch& batch) {
    Json::Value root;
    if (!Foundation::ParseJson(filesInfo, root) || !root.isObject()) {
        return false;
    }
    const Json::Value& files = root["Files"];
    if (!files.isArray() || files.empty()) {
        return false;
    }
    batch.customFileName = TextOf(root["CustomFileName"]);
    batch.openOneTrafficPic = root["OpenOneTrafficPic"].isBool() && root["OpenOneTrafficPic"].asBool();
    batch.entries.resize(files.size());
    for (Json::ArrayIndex i = 0; i < files.size(); ++i) {
        if (!ReadEntry(files[i], batch.entries[i])) {
            return false;
        }
        batch.totalBytes += batch.entries[i].length;
    }
    // The device type serves to choose a naming format, so it is set when neither the batch nor
    // its first entry brings a name. An unknown type counts as "Camera"; left empty, it leads
    // NamingFormat to the default.
    if (batch.customFileName.empty() && batch.entries[0].customFileName[0] == '\0') {
        const std::string type = TextOf(root["DeviceType"]);
        batch.deviceType = type == "Camera" || type == "ZORA" ? type : "Camera";
    }
    Partsdeck::PictureRequest& request = batch.request;
    request.fileCount = static_cast<int32_t>(batch.entries.size());
    request.hasSubClass = !TextOf(root["subClassID"]).empty() ? 1 : 0;
    // These three members are required with their types, whereas the other ones read here fall
    // back to empty, false or zero.
    if (!root["NameCaps"].isString() || !root["AttrTimeType"].isInt() || !root["SavedDir"].isString()) {
        return false;
    }
    CopyText(request.nameCaps, sizeof(request.nameCaps), root["NameCaps"].asString());
    request.attrTimeType = root["AttrTimeType"].asInt();
    // The folder as the page wrote it is kept for the disk report, while the checked path is used
    // for the files.
    const std::string given = root["SavedDir"].asString();
    // The folder and every custom name in it are held to the rule before anything is made.
    const Foundation::LocalPath savedDir =
        Foundation::CheckLocalPathMember(root, "SavedDir", Foundation::PathUse::Write);
    std::string saveDir = savedDir.Path();
    // Besides a refused folder, paths of one or two characters are turned down, such as "/" or
    // "/a".
    if (!savedDir || saveDir.size() <= 2) {
        return false;
    }
    if (saveDir.back() != '/') {
        saveDir += '/';
    }
    if (!PermittedCustomName(saveDir, batch.customFileName)) {
        return false;
    }
    for (const Partsdeck::PictureFileEntry& entry : batch.entries) {
        if (!PermittedCustomName(saveDir, entry.customFileName)) {
            return false;
        }
    }
    // The field also needs room for its ending zero, so a path exactly as long as the field is
    // already too long.
    if (saveDir.size() >= sizeof(request.saveDir)) {
        return false;  // cut, it would name another folder
    }
    // The free space of the folder's own file system.
    if (!Contains(batch.customFileName, kShowPictureName) &&
        ReportIfDiskFull(context_, FreeBytesFor(saveDir), given)) {
        return false;
    }
    CopyText(request.saveDir, sizeof(request.saveDir), saveDir);
    // The folder is made after the last check that can refuse the request, so a refused one leaves
    // no folder behind.
    if (files_ && !files_->CreateDirectoryPath.empty()) {
        files_->CreateDirectoryPath(request.saveDir, request.saveDir);
    }
    // The device client writes its temporary files to the work folder; the save folder receives a
    // picture when the worker places it.
    CopyText(request.downloadDir, sizeof(request.downloadDir), workDir_);
    SetKinds(root["SnapArr"], batch.kinds);
    return true;
}

// Replaces the current batch and resets its counters. The order matters: the pending start is
// cancelled with no lock held, because its answer takes startLock_ and perhaps showLock_;
// handlingLock_ then waits for the picture in the worker's hands; StopRunning takes queueLock_
// itself and so must come before it is taken here.
void CDownloadRemotePictureCtrl::MakeCurrent(PictureBatch& batch) {
    CancelStart();
    std::lock_guard<std::mutex> handling(handlingLock_);
    if (handle_ != 0) {
        StopRunning();
    }
    std::lock_guard<std::mutex> queue(queueLock_);
    batch_ = std::move(batch);
    // The request points into the entries, so the pointer is set again after the move: one taken
    // from another copy of the batch would refer to that copy's entries.
    batch_.request.files = batch_.entries.data();
    batch_.request.fileCount = static_cast<int32_t>(batch_.entries.size());
    finished_.clear();
    // Jobs carry the serial of their batch, and CountHandled leaves out a job whose serial is no
    // longer the current one.
    ++batchSerial_;
    fileCount_ = batch_.request.fileCount;
    totalBytes_ = batch_.totalBytes;
    percent_ = 0;
    filesDone_ = 0;
    doneBytes_ = 0;
    currentFileBytes_ = 0;
    receivedBytes_ = 0;
    reportedBytes_ = 0;
}

// Starts the batch and returns when the client has answered. The caller's batch is moved from and
// cannot be used again.
bool CDownloadRemotePictureCtrl::StartBatch(PictureBatch& batch) {
    MakeCurrent(batch);
    StartWorkerAndTimer();
    // Held across the client's call, so a report that arrives on another thread meanwhile waits in
    // OnPictureProgress until handle_ is set, instead of being turned away for an unknown handle.
    // The client must therefore not report on the calling thread within the call.
    std::lock_guard<std::mutex> start(startLock_);
    const int handle = downloads_ && !downloads_->DownloadPictures.empty()
                           ? downloads_->DownloadPictures(&batch_.request, &pictureHandler_)
                           : 0;
    handle_ = handle;
    downloading_ = handle != 0;
    return handle != 0;
}

void CDownloadRemotePictureCtrl::StartBatchLater(PictureBatch& batch, Started started) {
    // A device client without the later start (a test's) starts as before.
    if (!downloads_ || downloads_->DownloadPicturesLater.empty()) {
        started(StartBatch(batch));
        return;
    }
    MakeCurrent(batch);
    StartWorkerAndTimer();
    // The device client holds the batch's reports until this answer ran, so handle_ is set first.
    starting_ = std::make_unique<Avcore::PendingStart>([this, started](int handle, const char*) {
        // Taking the pointer out first leaves starting_ empty, so a CancelStart reached from the
        // answer finds nothing to cancel; `done` holds the object until the lambda ends. After
        // CancelStart the pointer is already null here.
        auto done = std::move(starting_);
        {
            // The inner block releases startLock_ before `started` runs, so the caller's answer
            // does not run under it.
            std::lock_guard<std::mutex> start(startLock_);
            handle_ = handle > 0 ? handle : 0;
            downloading_ = handle > 0;
        }
        started(handle > 0);
    });
    if (!downloads_->DownloadPicturesLater(&batch_.request, &pictureHandler_, starting_->Answer())) {
        // A refused call is answered through the same lambda with handle 0, so the caller hears
        // false and handle_ is cleared.
        starting_->Cancel(0);
    }
}

void CDownloadRemotePictureCtrl::CancelStart() {
    if (starting_) {
        // Moved out before the cancel, because the answer that runs within it also looks at
        // starting_.
        std::unique_ptr<Avcore::PendingStart> pending = std::move(starting_);
        pending->Cancel(0);
    }
}

void CDownloadRemotePictureCtrl::StartWorkerAndTimer() {
    if (!workerStarted_) {
        // Set before the thread starts: WorkerLoop tests the flag first and would leave at once.
        // The worker and the timer are made once and serve later batches too.
        workerStarted_ = true;
        worker_.Start(CDelegateThread::Body(this, &CDownloadRemotePictureCtrl::WorkerLoop));
    }
    if (progressTimer_ == 0 && timers_ && !timers_->AddTimer.empty()) {
        progressTimer_ = timers_->AddTimer(kProgressMs, &progressHandler_);
    }
}

bool CDownloadRemotePictureCtrl::StopRunning() {
    // Silences the progress tick before the device is asked to stop.
    downloading_ = false;
    const int handle = handle_;
    if (handle == 0) {
        // Without a handle nothing has to be stopped, and the answer is true.
        return true;
    }
    const bool stopped =
        downloads_ && !downloads_->StopLoadMultiFile.empty() && downloads_->StopLoadMultiFile(handle);
    // From here on OnPictureProgress turns reports away, and HandleFinished deletes the temporary
    // files of pictures still in the queue instead of placing them.
    handle_ = 0;
    // The pictures after the last finished one may have been written in part.
    std::lock_guard<std::mutex> queue(queueLock_);
    if (!finished_.empty()) {
        const int last = finished_.back();
        // With 10 pictures and index 4 as the last one queued, the temporary files 4, 5 and 6 are
        // deleted. Nothing is deleted for an empty queue, for index 0 or for the batch's last
        // index.
        if (last != 0 && last < fileCount_ - 1) {
            for (int index = last; index < last + 3; ++index) {
                DeleteTemporary(index);
            }
        }
    }
    return stopped;
}

void CDownloadRemotePictureCtrl::EndShow() {
    // Lowering the flag lets the next OnShowTick start a parked show. The lock is taken here, so
    // callers must not hold it.
    std::lock_guard<std::mutex> lock(showLock_);
    showBusy_ = false;
}

// Builds the path from batch_, so the caller holds queueLock_.
void CDownloadRemotePictureCtrl::DeleteTemporary(int index) {
    if (files_ && !files_->DeleteFile.empty()) {
        files_->DeleteFile(Partsdeck::PictureTemporaryPath(batch_.request, index).c_str());
    }
}

// --- the device client's reports ---

int CDownloadRemotePictureCtrl::OnPictureProgress(int handle, const Partsdeck::PictureProgress* progress) {
    {
        std::lock_guard<std::mutex> start(startLock_);
        // Turns away reports of an earlier batch, and those that come after a stop, when handle_
        // is 0.
        if (handle == 0 || handle != handle_) {
            return -1;
        }
    }
    if (progress == nullptr) {
        return -2;
    }
    // A count of -1 marks the end of the file. For a file of 1000 bytes reported as 400, 900 and
    // then -1, receivedBytes_ grows by 400, 500 and 100, the last step being the size less what
    // was counted; doneBytes_ grows by the 900 last reported.
    if (progress->bytesDone == -1) {
        const int64_t current = currentFileBytes_.exchange(0);
        doneBytes_ += current;
        receivedBytes_ += progress->fileSize - current;
        {
            std::lock_guard<std::mutex> queue(queueLock_);
            finished_.push_back(progress->fileIndex);
        }
        queueChanged_.notify_all();
        return 0;
    }
    // bytesDone is the file's running count, so what is added is its difference from the previous
    // report.
    receivedBytes_ += progress->bytesDone - currentFileBytes_.exchange(progress->bytesDone);
    const int64_t total = totalBytes_;
    if (total > 0) {
        // Multiplies before dividing to keep the fraction: 3000 bytes done plus 500 of this file,
        // out of 10000, give 35. A total of 0 leaves the percent unchanged.
        percent_ = static_cast<int>((doneBytes_ + progress->bytesDone) * 100 / total);
    }
    return 0;
}

// --- timers ---

int CDownloadRemotePictureCtrl::OnProgressTick(uint64_t timerID) {
    // Once all pictures are counted the tick stays silent, as CountHandled sends the closing
    // progress itself.
    if (timerID == progressTimer_ && downloading_ && filesDone_ < fileCount_) {
        SendProgress();
    }
    return 1;
}

int CDownloadRemotePictureCtrl::OnShowTick(uint64_t) {
    PictureBatch next;
    {
        std::lock_guard<std::mutex> lock(showLock_);
        // The show in progress has not ended: the parked request stays where it is for a later
        // tick.
        if (showBusy_) {
            return 1;
        }
        if (waiting_.entries.size() != 1) {
            return -1;
        }
        // Raised under the same lock as the test above, so no other request can begin a show in
        // between.
        showBusy_ = true;
        next = waiting_;
    }
    // Runs after showLock_ is released, because the answer may come at once and its EndShow takes
    // that lock.
    StartBatchLater(next, [this](bool started) {
        if (!started) {
            EndShow();
        }
    });
    return -1;
}

// --- the worker ---

void CDownloadRemotePictureCtrl::WorkerLoop() {
    // The wait holds queueLock_ alone and gives it up before handlingLock_ is taken. Taking them
    // the other way round could deadlock with MakeCurrent, which holds handlingLock_ while it
    // takes queueLock_.
    while (workerStarted_) {
        {
            std::unique_lock<std::mutex> queue(queueLock_);
            queueChanged_.wait_for(queue, kWorkerIdle,
                                   [this] { return !finished_.empty() || !workerStarted_; });
            if (finished_.empty()) {
                continue;
            }
        }
        std::lock_guard<std::mutex> handling(handlingLock_);
        PictureJob job;
        // The batch may have been replaced and its queue cleared between the two locks, so TakeJob
        // looks at the queue again.
        if (TakeJob(job)) {
            HandleFinished(job);
        }
    }
}

// Copies all that the handling needs from the batch under queueLock_, so the slow file work runs
// without that lock.
bool CDownloadRemotePictureCtrl::TakeJob(PictureJob& job) {
    std::lock_guard<std::mutex> queue(queueLock_);
    if (finished_.empty()) {
        return false;
    }
    job.index = finished_.front();
    finished_.pop_front();
    job.batch = batchSerial_;
    job.temporaryPath = Partsdeck::PictureTemporaryPath(batch_.request, job.index);
    // The index comes from the device client's report and is checked against the entries before it
    // is used; an index outside them gives a job that is not known.
    job.known = job.index >= 0 && static_cast<size_t>(job.index) < batch_.entries.size();
    if (job.known) {
        job.entry = batch_.entries[static_cast<size_t>(job.index)];
    }
    job.saveDir = batch_.request.saveDir;
    job.nameCaps = batch_.request.nameCaps;
    job.attrTimeType = batch_.request.attrTimeType;
    job.customFileName = batch_.customFileName;
    job.deviceType = batch_.deviceType;
    job.openOneTrafficPic = batch_.openOneTrafficPic;
    job.kinds = batch_.kinds;
    return true;
}

void CDownloadRemotePictureCtrl::HandleFinished(const PictureJob& job) {
    // Returns without CountHandled, so a picture dropped here does not bring the batch nearer to
    // its end.
    if (handle_ == 0 || !job.known) {
        // Stopped, or a picture the batch does not hold: nothing is made of it.
        if (files_ && !files_->DeleteFile.empty()) {
            files_->DeleteFile(job.temporaryPath.c_str());
        }
        return;
    }
    // Stays true when the file cannot be opened or measured (-1), or when the path's length rules
    // out the look at it; a size of exactly 0 clears it.
    bool handled = true;
    const size_t length = job.temporaryPath.size();
    if (length >= 4 && length <= 260 && files_ && !files_->OpenFile.empty()) {
        FILE* file = files_->OpenFile("", "", job.temporaryPath.c_str(), "rb");
        if (file != nullptr) {
            const long size = files_->GetFileSize.empty() ? -1 : files_->GetFileSize(file);
            if (!files_->CloseFile.empty()) {
                files_->CloseFile(file);
            }
            handled = size != 0;  // an empty picture is counted, not handled
        }
    }
    if (handled) {
        // The time is set on the temporary file, before HandlePicture moves it away from that
        // path.
        if (job.attrTimeType == 1) {
            SetPictureTime(job.temporaryPath);
        }
        HandlePicture(job);
    }
    // Empty pictures count too, otherwise filesDone_ would not reach fileCount_ and the batch
    // would not end.
    CountHandled(job);
}

void CDownloadRemotePictureCtrl::CountHandled(const PictureJob& job) {
    {
        std::lock_guard<std::mutex> queue(queueLock_);
        // The serial is compared first, so a job of an older batch does not raise the counter. In
        // a batch of three, the first two pictures return here and the third goes on.
        if (job.batch != batchSerial_ || ++filesDone_ != fileCount_) {
            return;
        }
    }
    // Lowered before the closing progress is sent, so the tick stops reporting this batch. handle_
    // stays set until the next StopRunning clears it.
    downloading_ = false;
    percent_ = 100;
    SendProgress();
    EndShow();  // the batch is over, whatever became of its pictures
}

void CDownloadRemotePictureCtrl::SetPictureTime(const std::string& path) {
    int32_t parts[6] = {};
    // Without a time for the picture the file keeps the times it has.
    if (!nameFormats_ || nameFormats_->GetPictureTime.empty() ||
        !nameFormats_->GetPictureTime(path.c_str(), parts)) {
        return;
    }
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 2024 and 5 become 124 and 4.
    local.tm_year = parts[0] - 1900;
    local.tm_mon = parts[1] - 1;
    local.tm_mday = parts[2];
    local.tm_hour = parts[3];
    local.tm_min = parts[4];
    local.tm_sec = parts[5];
    // A negative value lets mktime find out whether daylight saving applied; the parts are read as
    // local time.
    local.tm_isdst = -1;
    const time_t when = std::mktime(&local);
    if (when == static_cast<time_t>(-1)) {
        return;
    }
    // Access and write times; the file system keeps no settable creation time.
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void CDownloadRemotePictureCtrl::HandlePicture(const PictureJob& job) {
    // Starts as zeros, so a block that nobody fills has marker 0 and empty cut-out values. The
    // size must reach past the last pair read, at 2476 + 8 = 2484 bytes.
    std::vector<uint8_t> info(kInfoBlockSize, 0);
    if (nameFormats_ && !nameFormats_->GetPictureInfo.empty()) {
        nameFormats_->GetPictureInfo(job.temporaryPath.c_str(), info.data());
    }
    std::string path = FinalPath(job, info);
    if (path.size() > kMaxPathLength) {
        // A path of 300 characters keeps its first 243 and ends in ".jpg" again, whatever
        // extension it had.
        path = path.substr(0, kCutPathLength) + ".jpg";
    }
    const bool show = Contains(job.customFileName, kShowPictureName) || job.openOneTrafficPic;
    const bool placed = PlacePicture(job, path, show);
    if (show) {
        if (IsProductField(customer_.get(), "ZORA")) {
            Json::Value params;
            // A show consists of one picture, so its event carries fixed values: one file, 100
            // percent. No picture details are sent for it.
            params["Progress"]["FileCount"] = 1;
            params["Progress"]["FileSize"] = 100;
            // Page event "PicDownloadProgress" {Progress}: files saved so far (FileCount), the percent
            // (FileSize) and the speed.
            SendOnComponentThread("PicDownloadProgress", params);
            // Ends the show before the cut-outs are made, so a parked one need not wait for them.
            EndShow();
        }
    } else if (placed && IsValidUtf8(path.c_str())) {
        // The path goes to the page as JSON text, so a picture whose path is not valid UTF-8 is
        // placed but not announced.
        SendExtraInfo(job.entry, path);
    }
    // The cut-outs are read from the placed picture, so this follows PlacePicture, which may also
    // have changed the path.
    CutOut(job, path, info);
}

std::string CDownloadRemotePictureCtrl::FinalPath(const PictureJob& job, const std::vector<uint8_t>& info) {
    // The batch's name goes before the entry's own. Either is used as it stands, without a ".jpg"
    // added.
    const std::string custom = !job.customFileName.empty() ? job.customFileName : job.entry.customFileName;
    if (!custom.empty()) {
        return job.saveDir + custom;
    }
    const std::string format = NamingFormat(job.deviceType, info[kNamingMarker]);
    char name[260] = {};
    if (nameFormats_ && !nameFormats_->FormatPictureName.empty()) {
        Partsdeck::INameFormatConfigMgrSet::NameFormatRecord record{};
        CopyText(record.tempPath, sizeof(record.tempPath), job.temporaryPath);
        CopyText(record.saveFolder, sizeof(record.saveFolder), job.saveDir);
        CopyText(record.namingFormat, sizeof(record.namingFormat), format);
        CopyText(record.nameCaps, sizeof(record.nameCaps), job.nameCaps);
        // The entry counts channels from zero, the naming record from one.
        record.channel = job.entry.channel + 1;
        nameFormats_->FormatPictureName(&record, name);
        name[sizeof(name) - 1] = '\0';
    }
    // Unnamed pictures would all become ".jpg": they keep a name of their own.
    const std::string text = name[0] != '\0' ? std::string(name) : DefaultName(job.entry);
    return job.saveDir + text + ".jpg";
}

// "Camera" asks for code 5; "ZORA" for 3 when the marker is 0 or the character '2', and for 4
// otherwise. An empty type asks for none and gets the default, as does a null or empty answer.
std::string CDownloadRemotePictureCtrl::NamingFormat(const std::string& deviceType, uint8_t marker) {
    int code = 0;
    if (deviceType == "Camera") {
        code = 5;
    } else if (deviceType == "ZORA") {
        code = marker != 0 && marker != '2' ? 4 : 3;
    }
    const char* text = nullptr;
    if (code != 0 && nameFormats_ && !nameFormats_->GetNamingFormat.empty()) {
        text = nameFormats_->GetNamingFormat(code);
    }
    return text != nullptr && text[0] != '\0' ? text : kDefaultNamingFormat;
}

// The path goes both ways: the naming set receives it in a buffer and may write another one back,
// which the caller then reports and cuts from. In that case the answer is true; without the set it
// tells whether the move succeeded.
bool CDownloadRemotePictureCtrl::PlacePicture(const PictureJob& job, std::string& path, bool show) {
    if (nameFormats_ && !nameFormats_->PlacePicture.empty()) {
        char buffer[260] = {};
        CopyText(buffer, sizeof(buffer), path);
        nameFormats_->PlacePicture(job.temporaryPath.c_str(), buffer, show);
        buffer[sizeof(buffer) - 1] = '\0';
        path = buffer;
        return true;
    }
    // Nobody places it: the picture moves to its final path, or the page is told of no file.
    return MoveFile(job.temporaryPath, path);
}

void CDownloadRemotePictureCtrl::CutOut(const PictureJob& job, const std::string& path,
                                        const std::vector<uint8_t>& info) {
    const PictureKinds& kinds = job.kinds;
    const int32_t faceFirst = Int32At(info, kFaceOrPlate);
    const int32_t faceSecond = Int32At(info, kFaceOrPlate + 4);
    const auto both = [&info](size_t offset) {
        return UInt32At(info, offset) != 0 && UInt32At(info, offset + 4) != 0;
    };
    // One wanted kind with values in the block is enough to go on, and otherwise the picture is
    // left alone. Non-motor faces pass on the wish alone, because their values are tested one by
    // one in the loop at the end.
    const bool any = (faceFirst >= 1 && faceSecond >= 1 && (kinds.plate || kinds.humanFace)) ||
                     (both(kMainDriver) && kinds.mainDriver) ||
                     (both(kAssistantDriver) && kinds.assistantDriver) ||
                     (both(kBinarizedPlate) && kinds.binarizedPlate) ||
                     (UInt32At(info, kCar + 4) != 0 && kinds.car) || kinds.nonMotorFace;
    if (!any || !nameFormats_ || nameFormats_->CutOutPicture.empty()) {
        return;
    }
    const auto cut = [&](int first, int second, const std::string& part) {
        nameFormats_->CutOutPicture(path.c_str(), first, second, InsertBeforeExtension(path, part).c_str());
    };
    // Plate and human face share the same pair of values; this byte tells which one they describe,
    // 0 for a plate and 1 for a face. If the other kind was asked for, this pair is not cut.
    const uint8_t kind = info[kFaceOrPlateKind];
    if (kinds.plate && kind == 0) {
        cut(faceFirst, faceSecond, ".plate");
    } else if (kinds.humanFace && kind == 1) {
        cut(faceFirst, faceSecond, ".Humanface");
    }
    const auto cutPair = [&](bool wanted, size_t offset, const char* part) {
        if (wanted) {
            cut(Int32At(info, offset), Int32At(info, offset + 4), part);
        }
    };
    cutPair(kinds.mainDriver, kMainDriver, ".MainDriver");
    cutPair(kinds.assistantDriver, kAssistantDriver, ".AssistantDriver");
    cutPair(kinds.car, kCar, ".Car");
    cutPair(kinds.binarizedPlate, kBinarizedPlate, ".binarizedPlate");
    if (!kinds.nonMotorFace) {
        return;
    }
    for (int i = 0; i < kNonMotorFaces; ++i) {
        // For i = 2 the values come from 1484 + 8 = 1492 and 1500 + 8 = 1508, and the flag from
        // 1518. The number in the file name keeps several faces of one picture apart.
        const int32_t first = Int32At(info, kNonMotorFirst + 4 * static_cast<size_t>(i));
        const int32_t second = Int32At(info, kNonMotorSecond + 4 * static_cast<size_t>(i));
        if (info[kNonMotorPresent + static_cast<size_t>(i)] == 1 && first != 0 && second != 0) {
            cut(first, second, "_NonMotor_face" + std::to_string(i));
        }
    }
}

// --- events ---

void CDownloadRemotePictureCtrl::SendProgress() {
    const int64_t received = receivedBytes_;
    // The exchange reads and replaces the last reported count in one step, as both the timer and
    // the worker send progress. With 300000 bytes received and 95200 reported before, 204800
    // remain, and the speed is sent as 200 kilobytes since the last event.
    const int64_t since = received - reportedBytes_.exchange(received);
    Json::Value params;
    params["Progress"]["FileCount"] = filesDone_.load();
    params["Progress"]["FileSize"] = percent_.load();
    params["Progress"]["Speed"] = static_cast<Json::UInt>(static_cast<uint64_t>(since) >> 10);
    SendOnComponentThread("PicDownloadProgress", params);
}

void CDownloadRemotePictureCtrl::SendExtraInfo(const Partsdeck::PictureFileEntry& entry,
                                               const std::string& path) {
    Json::Value params;
    Json::Value& extra = params["ExtraInfo"];
    extra["Channel"] = entry.channel;
    extra["GroupID"] = entry.groupID;
    // The page receives the low 32 bits of the time, which the entry holds in 64.
    extra["UTC"] = static_cast<Json::UInt>(static_cast<uint32_t>(entry.utc));
    extra["RecNo"] = entry.recNo;
    extra["localFilePath"] = path;
    // Page event "PicDownloadExtraInfo" {ExtraInfo}: one downloaded picture: its Channel, GroupID, UTC, RecNo
    // and localFilePath.
    SendOnComponentThread("PicDownloadExtraInfo", params);
}

void CDownloadRemotePictureCtrl::SendOnComponentThread(const char* event, const Json::Value& params) {
    // The name and the parameters are copied into the task, since it can run after the caller's
    // own values are gone; the worker thread sends its events this way too.
    const std::string name = event;
    RunInSession(&context_, session_, [this, name, params](uint64_t) {
        Foundation::FirePageEvent(&context_, name.c_str(), params);
    });
}

}  // namespace Avcore
