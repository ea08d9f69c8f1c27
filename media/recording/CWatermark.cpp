#include "media/recording/CWatermark.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/HostFileService.h"
#include "framework/JsonText.h"
#include "framework/LocalPath.h"
#include "framework/LogWriter.h"
#include "media/players/CPictureFile.h"
#include "media/players/PlayLibrary.h"
#include "platform/FileNameParts.h"
#include "platform/FileUtf8.h"
#include "platform/FolderScan.h"

namespace Avcore {

namespace {

constexpr const char* kLogModule = "Watermark";
constexpr const char* kLogSource = "Watermark";
constexpr int kPort = ReelcastApi::kWatermarkPort;
constexpr int kSourceBufferBytes = 102400;
constexpr int kChunkBytes = 4096;
constexpr auto kOfferPause = std::chrono::milliseconds(5);
constexpr size_t kMaxWatermarkText = 255;
constexpr size_t kMaxPattern = 259;
constexpr size_t kFilesPerEvent = 10;

// Picture check: where the parts of the watermark block lie, from the marker on.
constexpr int kBlockBytes = 2048;
constexpr int kSegmentOffsetAt = 542;
constexpr int kExtraBlockFlagAt = 556;
constexpr int kCopyTableAt = 1792;
constexpr int kExtraBlockBytes = 256;

// Report types of the play library's watermark callback.
enum ReportType { kFound = 1, kWatermarkError = 2, kFrameDataError = 3, kFrameNumberError = 4 };

// Status values of "WaterMarkPos".
enum PosStatus { kProgress = 0, kFinished = 1, kStopped = -1, kEmptyFile = -2, kReadFailed = -3 };

void Log(int level, const std::string& text, int line, const char* function) {
    switch (level) {
        case 1:
            Foundation::WriteLogLevel1(kLogModule, text, kLogSource, line, function);
            break;
        case 2:
            Foundation::WriteLogLevel2(kLogModule, text, kLogSource, line, function);
            break;
        case 3:
            Foundation::WriteLogLevel3(kLogModule, text, kLogSource, line, function);
            break;
        default:
            Foundation::WriteLogLevel4(kLogModule, text, kLogSource, line, function);
            break;
    }
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The file's length in bytes (64-bit, so large recordings count right); the position is 0 after.
int64_t FileLength(FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const int64_t length = ftello(file);
    std::rewind(file);
    return length;
}

// Reads up to count bytes at the offset; the count read.
size_t ReadAt(FILE* file, int64_t offset, void* buffer, size_t count) {
    if (offset < 0 || fseeko(file, offset, SEEK_SET) != 0) {
        return 0;
    }
    return std::fread(buffer, 1, count, file);
}

bool ReadExactly(FILE* file, int64_t offset, std::vector<uint8_t>& bytes) {
    return ReadAt(file, offset, bytes.data(), bytes.size()) == bytes.size();
}

uint16_t Uint16At(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

int32_t Int32At(const uint8_t* bytes) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                (static_cast<uint32_t>(bytes[2]) << 16) |
                                (static_cast<uint32_t>(bytes[3]) << 24));
}

bool IsPictureName(const std::string& path) {
    const std::string_view extension = platform::ExtensionOf(path);
    return extension == ".jpg" || extension == ".JPG" || extension == ".jpeg" || extension == ".JPEG";
}

std::string LocalTimeText(const char* format, int64_t seconds) {
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&value, &local);
    char text[64];
    std::snprintf(text, sizeof(text), format, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

const char* ReportText(int type) {
    switch (type) {
        case kWatermarkError:
            return "water mark error";
        case kFrameDataError:
            return "frame data check error";
        default:
            return "frame num check error";
    }
}

}  // namespace

CWatermark::CWatermark(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    Log(2, "CWatermark create.", __LINE__, "Avcore::CWatermark::CWatermark");
    using C = CWatermark;
    using Foundation::MakeComMethod;
    // Page method "StartVerifyWatermark": checks the watermarks of the recording or picture fullPath; progress comes as "WaterMarkPos", each mark found as "WaterMarkInfo"; false while a check runs, when it cannot start or for a file outside the page folders.
    bindings_.RegisterMethod("StartVerifyWatermark", 0,
                             MakeComMethod(this, &C::StartVerifyWatermark, "fullPath"));
    // Page method "StopVerifyWatermark": stops the watermark check; true.
    bindings_.RegisterMethod("StopVerifyWatermark", 0, MakeComMethod(this, &C::StopVerifyWatermark));
    // Page method "ListDirectory": lists the files of fileDir that match filter (as "*.dav"), sent as "WaterMarkFilesInfo"; false (nothing sent) for an empty filter, a path too long or a folder outside the page folders. A local path (fileDir) must lie inside a page folder or come from the file dialog.
    bindings_.RegisterMethod("ListDirectory", 0, MakeComMethod(this, &C::ListDirectory, "fileDir", "filter"));
}

CWatermark::~CWatermark() {
    Log(2, "CWatermark destroy.", __LINE__, "Avcore::CWatermark::~CWatermark");
    bindings_.Release();
    running_.store(false);
    worker_.Join();
    alive_->fetch_add(1);  // events still on their way to the component thread are dropped
}

// --- page methods ---

bool CWatermark::StartVerifyWatermark(const Foundation::ReadPath& fullPath) {
    if (!fullPath) {
        return false;
    }
    const std::string& path = fullPath.Path();
    Log(2, "Start:" + path, __LINE__, "Avcore::CWatermark::StartVerifyWatermark");
    if (IsPictureName(path)) {
        return VerifyPicture(path.c_str());
    }
    if (running_.load()) {
        Log(3, "is already runing", __LINE__, "Avcore::CWatermark::StartVerifyWatermark");
        return false;
    }
    worker_.Join();
    found_.store(0);
    running_.store(true);
    path_ = path;
    Log(2, "Start thread.", __LINE__, "Avcore::CWatermark::StartVerifyWatermark");
    if (!worker_.Start(CDelegateThread::Body(this, &CWatermark::ReadFileProc))) {
        running_.store(false);
        return false;
    }
    return true;
}

bool CWatermark::StopVerifyWatermark() {
    Log(2, "Stop Watermark.", __LINE__, "Avcore::CWatermark::StopVerifyWatermark");
    running_.store(false);
    return true;
}

bool CWatermark::ListDirectory(const char* fileDir, const char* filter) {
    if (filter == nullptr || *filter == '\0') {
        return false;
    }
    const std::string folderGiven = fileDir == nullptr ? "" : fileDir;
    const std::string pattern = folderGiven + "\\" + filter;
    if (pattern.size() > kMaxPattern) {
        return false;  // longer than a path the system's search takes
    }
    const std::string normalised = Foundation::HostFileService::NormalizePath(pattern.c_str());
    const size_t split = normalised.rfind('/');
    // The folder listed is the one the filter leads to, held to the rule before it is read.
    const Foundation::LocalPath listed = Foundation::CheckLocalPath(
        split == 0 ? "/" : normalised.substr(0, split), Foundation::PathUse::List);
    if (!listed) {
        return false;
    }
    const std::string& folder = listed.Path();
    const std::vector<platform::FolderEntry> entries =
        platform::FolderScan::entriesMatching(folder, normalised.substr(split + 1));
    if (entries.empty()) {
        return false;
    }
    Json::Value files(Json::arrayValue);
    for (const platform::FolderEntry& entry : entries) {
        Json::Value file;
        file["Name"] = entry.name;
        file["Length"] = std::to_string(static_cast<uint32_t>(entry.size) / 1024);
        file["CreateTime"] = LocalTimeText("%04d-%02d-%02d %02d:%02d:%02d", entry.creationTime);
        files.append(file);
        if (files.size() == kFilesPerEvent) {
            FireFilesInfoEvent(folderGiven.c_str(), files);
            files = Json::Value(Json::arrayValue);
        }
    }
    if (!files.empty()) {
        FireFilesInfoEvent(folderGiven.c_str(), files);
    }
    return true;
}

// --- picture check ---

bool CWatermark::VerifyPicture(const char* path) {
    File file(OpenFileUtf8("rb", path));
    if (!file) {
        return false;
    }
    const int64_t marker = FindPictureExtraInfo(CPictureFile(0, path));
    if (marker < 0) {
        return false;
    }
    const int64_t length = FileLength(file.get());
    if (length <= marker + kCopyTableAt) {
        return false;
    }
    std::vector<uint8_t> block(kBlockBytes, 0);  // a short block reads as zeros behind the file's end
    ReadAt(file.get(), marker, block.data(), block.size());
    int64_t segment = 0;
    if (const uint16_t at = Uint16At(block, kSegmentOffsetAt); at != 0) {
        uint8_t size[2] = {0x02, 0xA4};  // kept where the bytes cannot be read
        ReadAt(file.get(), static_cast<int64_t>(at) + 2, size, sizeof size);
        segment = static_cast<uint16_t>(size[0] * 256 + size[1] + 2);
    }
    uint8_t table[12];
    if (ReadAt(file.get(), marker + kCopyTableAt, table, sizeof table) != sizeof table) {
        return false;
    }
    const int32_t copyAt = Int32At(table);
    const int32_t dataAt = Int32At(table + 4);
    const int32_t count = Int32At(table + 8);
    if (copyAt < 1 || copyAt >= kBlockBytes || dataAt <= 0 || dataAt >= length || count <= 0 ||
        count >= length) {
        return false;
    }
    const int64_t extra = Uint16At(block, kExtraBlockFlagAt) != 0 ? kExtraBlockBytes : 0;
    std::vector<uint8_t> embedded(static_cast<size_t>(count));
    std::vector<uint8_t> copy(static_cast<size_t>(count));
    return ReadExactly(file.get(), segment + dataAt + marker + kBlockBytes + extra, embedded) &&
           ReadExactly(file.get(), marker + kCopyTableAt + copyAt, copy) && embedded == copy;
}

// --- recording check (worker thread) ---

bool CWatermark::OpenCheckPort() {
    const ComponentContext* c = &context_;
    const char* m = kWatermarkLibraryModule;
    return Reel::SetStreamOpenMode.InModule(m, c, kPort, ReelcastApi::kStreamModeFile) != 0 &&
           Reel::OpenStream.InModule(m, c, kPort, nullptr, 0, kSourceBufferBytes) != 0 &&
           Reel::SetDisplayCallBack.InModule(m, c, kPort, nullptr, nullptr) != 0 &&
           Reel::SetDecCallBack.InModule(m, c, kPort, nullptr) != 0 &&
           Reel::Play.InModule(m, c, kPort, intptr_t{0}) != 0 &&
           Reel::SetWaterMarkCallBackEx.InModule(m, c, kPort, &CWatermark::WatermarkCallback, this) != 0;
}

void CWatermark::CloseCheckPort() {
    Reel::Stop.InModule(kWatermarkLibraryModule, &context_, kPort);
    Reel::CloseStream.InModule(kWatermarkLibraryModule, &context_, kPort);
}

void CWatermark::ReadFileProc() {
    const char* function = "Avcore::CWatermark::ReadFileProc";
    Log(2, "ReadFileProc", __LINE__, function);
    if (!OpenCheckPort()) {
        Reel::CloseStream.InModule(kWatermarkLibraryModule, &context_, kPort);
        Log(4, "Init failed!", __LINE__, function);
        running_.store(false);
        return;
    }
    File file(OpenFileUtf8("rb", path_.c_str()));
    if (!file) {
        Log(4, "open file failed, path:" + path_, __LINE__, function);
        FirePosEvent(0, kReadFailed);
        CloseCheckPort();
        running_.store(false);
        Log(2, " abnormal finish.", __LINE__, function);
        return;
    }
    const int64_t size = FileLength(file.get());
    if (size < 1) {
        Log(3, "FileSize error! path:" + path_, __LINE__, function);
        FirePosEvent(0, kEmptyFile);
    } else {
        Log(2, "FileSize:" + std::to_string(size), __LINE__, function);
        FeedFile(file.get(), size);
    }
    file.reset();
    CloseCheckPort();
    running_.store(false);
    Log(2, "finish.", __LINE__, function);
}

void CWatermark::FeedFile(FILE* file, int64_t size) {
    const char* function = "Avcore::CWatermark::ReadFileProc";
    std::vector<char> chunk(kChunkBytes);
    int64_t position = 0;
    int lastPercent = -1;
    while (position <= size) {
        if (!running_.load()) {
            Log(2, "Stop by user.", __LINE__, function);
            FirePosEvent(lastPercent, kStopped);
            return;
        }
        const size_t count = std::fread(chunk.data(), 1, chunk.size(), file);
        if (count == 0) {
            FirePosEvent(position >= size ? 100 : lastPercent, position >= size ? kFinished : kReadFailed);
            return;
        }
        const int percent =
            static_cast<int>(static_cast<double>(position) / static_cast<double>(size) * 100.0);
        if (percent != lastPercent) {
            lastPercent = percent;
            Log(1,
                "Read:" + std::to_string(count) + " Postion:" + std::to_string(position) +
                    " precent:" + std::to_string(percent) + "%",
                __LINE__, function);
            FirePosEvent(percent, kProgress);
        }
        OfferChunk(chunk.data(), static_cast<int>(count));
        position += static_cast<int64_t>(count);
    }
}

// Offers the chunk until the port takes it; gives up when the check is stopped.
bool CWatermark::OfferChunk(const char* chunk, int count) {
    while (Reel::InputData.InModule(kWatermarkLibraryModule, &context_, kPort, chunk, count) == 0) {
        if (!running_.load()) {
            return false;
        }
        std::this_thread::sleep_for(kOfferPause);
    }
    return true;
}

// --- the play library's reports (its thread) ---

int CWatermark::WatermarkCallback(int, const char* data, uint32_t time, int flag, int, int length, int type,
                                  void* user) {
    Log(1, "callback", __LINE__, "Avcore::_WatermarkCB");
    if (user != nullptr) {
        static_cast<CWatermark*>(user)->OnReport(data, time, flag, length, type);
    }
    return 0;
}

void CWatermark::OnReport(const char* data, uint32_t time, int flag, int length, int type) {
    const char* function = "Avcore::_WatermarkCB";
    if (type == kFound) {
        Log(1, "no error", __LINE__, function);
        int expected = 0;
        if (flag != 0 || !found_.compare_exchange_strong(expected, 1)) {
            return;
        }
        const size_t size = data == nullptr || length <= 0
                                ? 0
                                : std::min<size_t>(static_cast<size_t>(length), kMaxWatermarkText);
        FireInfoEvent(std::string(data == nullptr ? "" : data, size), 1, 0, kFound, "");
        return;
    }
    if (type != kWatermarkError && type != kFrameDataError && type != kFrameNumberError) {
        return;
    }
    Log(1, ReportText(type), __LINE__, function);
    const int count = errorCount_.fetch_add(1) + 1;
    // Frame-number errors go to the page like the others, so it learns of every error it counts.
    FireInfoEvent("", 0, count, type, LocalTimeText("%d-%02d-%02d %02d:%02d:%02d", time));
}

// --- page events ---

template <class Emit>
void CWatermark::HandOver(Emit emit) {
    RunInSession(&context_, alive_, [emit](uint64_t) { emit(); });
}

void CWatermark::FirePosEvent(int pos, int status) {
    Json::Value params;
    params["pos"] = pos;
    params["total"] = 100;
    params["status"] = status;
    Log(2, "FirePosEvent:" + Foundation::WriteFastJson(params), __LINE__, "Avcore::CWatermark::FirePosEvent");
    // Page event "WaterMarkPos" {pos, total, status}: how far the watermark check is (pos of total 100) and its state.
    HandOver([this, params] { Foundation::FirePageEvent(&context_, "WaterMarkPos", params); });
}

void CWatermark::FireInfoEvent(const std::string& waterMark, int number, int errorNumber, int errorType,
                               const std::string& time) {
    Json::Value params;
    params["waterMark"] = waterMark;
    params["waterMarkNo"] = number;
    params["errNo"] = errorNumber;
    params["errType"] = errorType;
    params["time"] = time;
    Log(2, "FireInfoEvent:" + Foundation::WriteFastJson(params), __LINE__,
        "Avcore::CWatermark::FireInfoEvent");
    // Page event "WaterMarkInfo" {waterMark, waterMarkNo, errNo, errType, time}: a watermark read, or a frame whose mark is wrong (errNo, errType), with its time.
    HandOver([this, params] { Foundation::FirePageEvent(&context_, "WaterMarkInfo", params); });
}

void CWatermark::FireFilesInfoEvent(const char* fileDir, const Json::Value& files) {
    Json::Value params;
    params["WaterMarkDir"] = fileDir;
    params["Files"] = files;
    Log(2, "FireFilesInfoEvent:" + Foundation::WriteFastJson(params), __LINE__,
        "Avcore::CWatermark::FireFilesInfoEvent");
    // Page event "WaterMarkFilesInfo" {WaterMarkDir, Files}: the files of a folder a watermark check may open.
    Foundation::FirePageEvent(&context_, "WaterMarkFilesInfo", params);
}

}  // namespace Avcore
