#include "media/recording/CVideoFileTransManager.h"

#include <json/json.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/LocalPath.h"
#include "media/core/utils/CCodeConverter.h"
#include "media/players/PlayLibrary.h"
#include "media/recording/RecordingPaths.h"
#include "platform/FileUtf8.h"

namespace Avcore {

namespace {

constexpr const char* kStreamParserModule = "Sdkshelf\\Framesift";
constexpr unsigned kParseWaitMs = 5000;
constexpr auto kLastPercentDelay = std::chrono::milliseconds(1000);
constexpr int kMinimumWidth = 352;
constexpr int kMinimumHeight = 288;
constexpr int kAudioRate = 8000;

struct DestinationType {
    const char* prefix;
    int container;
};
// Matched by their first characters, in this order.
constexpr DestinationType kDestinationTypes[] = {
    {"ps", ReelcastApi::kContainerPs},   {"flv", ReelcastApi::kContainerFlv},
    {"avi", ReelcastApi::kContainerAvi}, {"asf", ReelcastApi::kContainerAsf},
    {"dav", ReelcastApi::kContainerDav}, {"ts", ReelcastApi::kContainerTs},
    {"mp4", ReelcastApi::kContainerMp4},
};

bool Given(const char* text) {
    return text != nullptr && *text != '\0';
}

// The truncated value less its remainder modulo 4.
int DownToFour(int value) {
    return value - value % 4;
}

}  // namespace

CVideoFileTransManager::CVideoFileTransManager(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CVideoFileTransManager;
    using Foundation::MakeComMethod;
    // Page method "StartConvertVideoFile": converts the recording srcFileName into destFileName of destType
    // ("ps", "flv", "avi", "asf", "dav", "ts", "mp4") at width x height, re-encoding when forceEncode;
    // progress comes as "ConvertVideoFileStatus"; 0 when started, 2 on failure (also for either file outside
    // the page folders). Under the play library stand-in the file holds its own frame format whatever the
    // container name (outside players do not read it); the file takes destFileName only once the whole source
    // went in (before 100 is told), an earlier file of that name staying until then; a file error ends the
    // conversion with "process" -1 and keeps nothing. A local paths (srcFileName and destFileName) must lie
    // inside a page folder or come from the file dialog.
    bindings_.RegisterMethod("StartConvertVideoFile", 0,
                             MakeComMethod(this, &C::StartConvertVideoFile, "srcFileName", "destFileName",
                                           "destType", "width", "height", "forceEncode"));
    // Page method "StartConvertVideoFile" (srcFileName, destFileName, destType, width, height, forceEncode,
    // FrameRate): the same at FrameRate frames a second.
    bindings_.RegisterMethod(
        "StartConvertVideoFile", 0,
        MakeComMethod(this, &C::StartConvertVideoFileAtRate, "srcFileName", "destFileName", "destType",
                      "width", "height", "forceEncode", "FrameRate"));
    // Page method "StopConvertVideoFile": stops the conversion and closes the files; true, also for a
    // conversion stopped before its end (which keeps no file, and an earlier file of the name stays); false
    // when a file error ended it ("ConvertVideoFileStatus" "process" -1).
    bindings_.RegisterMethod("StopConvertVideoFile", 0, MakeComMethod(this, &C::StopConvertVideoFile));
}

CVideoFileTransManager::~CVideoFileTransManager() {
    bindings_.Release();
    if (port_ != 0) {
        StopConvertVideoFile();
    }
    alive_->fetch_add(1);  // a status still on its way to the component thread is dropped
}

int CVideoFileTransManager::ContainerCode(const char* destType) {
    if (destType == nullptr) {
        return 0;
    }
    for (const DestinationType& type : kDestinationTypes) {
        if (std::strncmp(destType, type.prefix, std::strlen(type.prefix)) == 0) {
            return type.container;
        }
    }
    return 0;
}

std::pair<int, int> CVideoFileTransManager::OutputSize(int sourceWidth, int sourceHeight, int width,
                                                       int height) {
    const int W = sourceWidth;
    const int H = sourceHeight;
    std::pair<int, int> size{W, H};
    if (W > width && H > height) {
        size = {width, height};
    } else if (W > width) {
        size = {width, DownToFour(H * width / W)};
    } else if (H > height) {
        size = {DownToFour(W * height / H), height};
    }
    if (W <= kMinimumWidth && H <= kMinimumHeight) {
        return {kMinimumWidth, kMinimumHeight};
    }
    if (size.first < kMinimumWidth) {
        return {kMinimumWidth, std::max(std::min(DownToFour(H), height), kMinimumHeight)};
    }
    if (size.second < kMinimumHeight) {
        return {std::max(std::min(DownToFour(W), width), kMinimumWidth), kMinimumHeight};
    }
    return size;
}

// --- page methods ---

int CVideoFileTransManager::StartConvertVideoFile(const char* srcFileName, const char* destFileName,
                                                  const char* destType, int width, int height,
                                                  bool forceEncode) {
    return StartConvertVideoFileAtRate(srcFileName, destFileName, destType, width, height, forceEncode, 0);
}

int CVideoFileTransManager::StartConvertVideoFileAtRate(const char* srcFileName, const char* destFileName,
                                                        const char* destType, int width, int height,
                                                        bool forceEncode, int frameRate) {
    // A finished conversion still holds its port and its output file until stopped: the next start
    // stops whatever is held, not only a conversion still running.
    if (port_ != 0) {
        StopConvertVideoFile();
    }
    if (!Given(srcFileName) || !Given(destFileName) || !Given(destType)) {
        return kFailed;
    }
    // Both files are held to the rule before either is opened.
    const Foundation::LocalPath source = Foundation::CheckLocalPath(srcFileName, Foundation::PathUse::Read);
    const Foundation::LocalPath target =
        source ? Foundation::CheckLocalPath(destFileName, Foundation::PathUse::Write)
               : Foundation::LocalPath();
    if (!source || !target || !ParseSourceSize(source.c_str())) {
        return kFailed;
    }
    // A second writer of the name (a recording, a download) would interleave with this one.
    if (!ClaimWritingPath(target.Path())) {
        return kFailed;
    }
    target_ = target.Path();
    part_ = PartNameOf(target_);
    const std::pair<int, int> size = OutputSize(sourceWidth_.load(), sourceHeight_.load(), width, height);
    {
        // Kept before the file plays, so that no status of it goes out without its name.
        std::lock_guard<std::mutex> lock(destinationMutex_);
        destination_ = destFileName;
    }
    if (!OpenSource(source.Path(), forceEncode, size) ||
        !StartRecording(part_, ContainerCode(destType), frameRate)) {
        StopConvertVideoFile();
        return kFailed;
    }
    converting_.store(true);
    return kStarted;
}

bool CVideoFileTransManager::StopConvertVideoFile() {
    converting_.store(false);
    // A whole output not yet closed (the stop came within the second before 100 is told) is kept.
    const bool kept = CloseOutput(finished_.load()) && !failed_;
    if (fileOpen_) {
        Reel::CloseFile(&context_, port_);
        fileOpen_ = false;
    }
    if (port_ != 0) {
        Reel::ReleasePort(&context_, port_);
        port_ = 0;
    }
    {
        std::lock_guard<std::mutex> lock(destinationMutex_);
        destination_.clear();
    }
    lastPercent_.store(0);
    finished_.store(false);
    fileFailed_.store(false);
    failed_ = false;
    // What this conversion still has on its way to the component thread is not for the next one.
    alive_->fetch_add(1);
    return kept;
}

bool CVideoFileTransManager::CloseOutput(bool keep) {
    bool whole = true;
    if (recordStarted_) {
        whole = Reel::StopDataRecord(&context_, port_) != 0;
        Reel::SetRecordFailCallBack(&context_, port_, nullptr, nullptr);
        recordStarted_ = false;
    }
    whole = whole && !fileFailed_.load();
    if (part_.empty()) {
        return whole;
    }
    const bool kept = keep && whole && KeepWholeStream(part_, target_);
    if (!kept) {
        DeleteFileUtf8(part_.c_str());
    }
    ReleaseWritingPath(target_);
    part_.clear();
    target_.clear();
    return whole && (kept || !keep);
}

// --- the steps of a start ---

// Asks the stream parser for the picture size of the source's first video frames.
bool CVideoFileTransManager::ParseSourceSize(const char* source) {
    if (parsing_.load()) {
        return false;
    }
    CCodeConverter converter;
    const char* path = converter.Utf8ToCodePage(source, "CP936");
    sourceWidth_.store(-1);
    sourceHeight_.store(-1);
    const int handle = InvokeLibraryFunction<int, const char*>(&context_, kStreamParserModule,
                                                               "FS_CreateFileHandle", 0, path);
    if (handle == 0) {
        return false;
    }
    parsing_.store(true);
    const bool started = InvokeLibraryFunction<int, FramesiftApi::FrameHandler, int, void*>(
                             &context_, kStreamParserModule, "FS_FileParser", handle,
                             &CVideoFileTransManager::OnFrame, 0, this) != 0;
    if (started) {
        parseSignal_.Wait(kParseWaitMs);
    }
    InvokeLibraryFunction<int>(&context_, kStreamParserModule, "FS_Destroy", handle);
    parsing_.store(false);
    // A size found just as the wait ran out has signalled too late: that signal is not for the next start.
    while (parseSignal_.Wait(0u)) {
    }
    return sourceWidth_.load() != -1 && sourceHeight_.load() != -1;
}

bool CVideoFileTransManager::OpenSource(const std::string& source, bool force, std::pair<int, int> size) {
    int port = 0;
    if (Reel::GetFreePort(&context_, &port) != 1) {
        return false;
    }
    port_ = port;
    if (Reel::OpenFile(&context_, port_, source.c_str()) == 0) {
        return false;
    }
    fileOpen_ = true;
    return Reel::SetPercentCallBack(&context_, port_, 0, 0, &CVideoFileTransManager::OnPercent, this) != 0 &&
           Reel::SetFileEndCallBack(&context_, port_, &CVideoFileTransManager::OnFileEnd, this) != 0 &&
           (!force || Reel::ResolutionScale(&context_, port_, size.first, size.second) != 0) &&
           Reel::Play(&context_, port_, intptr_t{0}) != 0 && Reel::SetPlaySpeed(&context_, port_, 1.0f) != 0;
}

bool CVideoFileTransManager::StartRecording(const std::string& destination, int container, int frameRate) {
    recordStarted_ =
        Reel::SetRecordFailCallBack(&context_, port_, &CVideoFileTransManager::OnRecordFail, this) != 0 &&
        Reel::StartDataRecordEx(&context_, port_, destination.c_str(), container, 0, 0) != 0;
    if (!recordStarted_) {
        return false;
    }
    if (frameRate >= 1 &&
        Reel::SetInt32(&context_, port_, ReelcastApi::kInt32RecordFrameRate, frameRate) == 0) {
        return false;
    }
    return Reel::SetInt32(&context_, port_, ReelcastApi::kInt32RecordAudioRate, kAudioRate) != 0;
}

// --- handlers of the parser's and the play library's threads ---

int CVideoFileTransManager::OnFrame(int, const FramesiftApi::FrameRecord* record, const char*, int,
                                    void* user) {
    auto* self = static_cast<CVideoFileTransManager*>(user);
    if (self == nullptr || record == nullptr || record->type != FramesiftApi::kFrameVideo ||
        record->length == 0 || record->width == 0 || record->height == 0) {
        return -1;
    }
    self->sourceWidth_.store(record->width);
    self->sourceHeight_.store(record->height);
    if (self->parsing_.exchange(false)) {
        self->parseSignal_.Post();
    }
    return -1;
}

void CVideoFileTransManager::OnPercent(int, int percent, void* user) {
    if (user != nullptr) {
        static_cast<CVideoFileTransManager*>(user)->Percent(percent);
    }
}

void CVideoFileTransManager::OnFileEnd(int, void* user) {
    if (user != nullptr) {
        static_cast<CVideoFileTransManager*>(user)->converting_.store(false);
    }
}

// Called with the port's lock held: the news goes to the component thread.
void CVideoFileTransManager::OnRecordFail(int, void* user) {
    auto* self = static_cast<CVideoFileTransManager*>(user);
    if (self == nullptr || self->fileFailed_.exchange(true)) {
        return;
    }
    self->converting_.store(false);
    RunInSession(&self->context_, self->alive_, [self](uint64_t) { self->EndOnFileError(); });
}

void CVideoFileTransManager::Percent(int percent) {
    if (fileFailed_.load() || lastPercent_.exchange(percent) == percent) {
        return;
    }
    if (percent >= 100) {
        converting_.store(false);
        finished_.store(true);
        std::this_thread::sleep_for(kLastPercentDelay);
    }
    RunInSession(&context_, alive_, [this, percent](uint64_t) {
        if (percent < 100) {
            FireStatus(percent);
            return;
        }
        // The whole file has its name before the page hears 100.
        if (!CloseOutput(true)) {
            EndOnFileError();
            return;
        }
        FireStatus(percent);
    });
}

void CVideoFileTransManager::EndOnFileError() {
    if (failed_) {
        return;
    }
    failed_ = true;
    converting_.store(false);
    if (port_ != 0) {
        Reel::Stop(&context_, port_);
    }
    CloseOutput(false);
    FireStatus(-1);
}

void CVideoFileTransManager::FireStatus(int percent) {
    Json::Value params;
    {
        std::lock_guard<std::mutex> lock(destinationMutex_);
        params["fileName"] = destination_;
    }
    params["process"] = percent;
    // Page event "ConvertVideoFileStatus" {fileName, process}: how far the conversion into fileName is, in
    // percent (100 when done and the file has its name; -1 when a file error ended it and nothing was kept).
    Foundation::FirePageEvent(&context_, "ConvertVideoFileStatus", params);
}

}  // namespace Avcore
