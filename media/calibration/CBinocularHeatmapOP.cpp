#include "media/calibration/CBinocularHeatmapOP.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <new>

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/MethodRegistry.h"
#include "framework/SaturatedInt.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/SetDeviceLine.h"
#include "platform/FileUtf8.h"

namespace Avcore {

namespace {

constexpr int kReplyBytes = 1023;
constexpr int kBinaryBytes = 1048576;
constexpr int kDeviceWaitMs = 20000;
constexpr size_t kMaxHistogramValues = 262144;
constexpr auto kWriterPoll = std::chrono::milliseconds(10);

const Json::Value& Member(const Json::Value& object, const char* name) {
    return object.isObject() ? object[name] : Json::Value::null;
}

}  // namespace

std::string SafeBaseName(const std::string& name) {
    const size_t separator = name.find_last_of("/\\");
    const std::string base = separator == std::string::npos ? name : name.substr(separator + 1);
    return base == "." || base == ".." ? "" : base;
}

CBinocularHeatmapOP::CBinocularHeatmapOP(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CBinocularHeatmapOP;
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "SnatchAtHeatmapData": captures totalFrames raw thermal frames of channel (in mode) into a
    // new file in the folder path, progress sent as "binocularHeatmap"; false while a capture runs, when the
    // folder cannot be made or lies outside the page folders.
    add("SnatchAtHeatmapData",
        MakeComMethod(this, &C::SnatchAtHeatmapData, "channel", "totalFrames", "mode", "path"));
    // Page method "StopSnatchAtHeatmapData": stops the thermal capture (its end reported); true.
    add("StopSnatchAtHeatmapData", MakeComMethod(this, &C::StopSnatchAtHeatmapData));
    // Page method "GetHistogramData": the thermal histogram of channel, as a JSON list of values ("null" when
    // the device sent none, "" on failure); answered later, once the device's part is back.
    bindings_.RegisterMethod("GetHistogramData", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::GetHistogramDataLater, "channel", "id"));
    // Page method "GetHistogramData" (channel): the same for a caller that waits (the page host, the older interface).
    add("GetHistogramData", MakeComMethod(this, &C::GetHistogramData, "channel"));
    // Page method "GetBackupGainMap": saves the device's backup gain map of channel into the folder path; the
    // file's path, or "" (also for a folder outside the page folders); answered later, once the device's part
    // is back.
    bindings_.RegisterMethod("GetBackupGainMap", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::GetBackupGainMapLater, "channel", "path", "id"));
    // Page method "GetBackupGainMap" (channel, path): the same for a caller that waits (the page host, the older interface).
    add("GetBackupGainMap", MakeComMethod(this, &C::GetBackupGainMap, "channel", "path"));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncOPExit));
}

CBinocularHeatmapOP::~CBinocularHeatmapOP() {
    alive_->store(false);
    StopThreads();
    bindings_.Release();
}

void CBinocularHeatmapOP::OnImplComLoaded() {
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    remoteDevices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
}

void CBinocularHeatmapOP::OnLocalFuncOPExit() {
    StopThreads();
}

int CBinocularHeatmapOP::LastLogin() const {
    return devices_ && !devices_->GetLastLoginResult.empty() ? devices_->GetLastLoginResult() : 0;
}

void CBinocularHeatmapOP::StopThreads() {
    running_.store(false);
    ++capture_;  // a frame still on the device's worker is dropped when it comes
    frameReady_.notify_all();
    writerThread_.Join();
    CloseCapture();
    std::lock_guard<std::mutex> lock(frameLock_);
    pending_.clear();
}

bool CBinocularHeatmapOP::SnatchAtHeatmapData(unsigned int channel, unsigned int totalFrames,
                                              unsigned int mode, const Foundation::WritePath& path) {
    // One capture at a time: a second start would leave the first one's file open under it.
    if (!path || running_.load()) {
        return false;
    }
    StopThreads();
    const std::string& folder = path.Path();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[64];
    std::snprintf(date, sizeof date, "%d-%d-%d-%d-%d-%d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const std::string name = std::string(date) + "_RadioData_" + std::to_string(totalFrames) + ".dtp";
    if (folder.empty() || !MakeDirectoryPath(folder.c_str()) || !files_ || files_->OpenFile.empty() ||
        files_->WriteFile.empty() || files_->CloseFile.empty()) {
        return false;
    }
    captureWhole_ = std::make_unique<platform::WholeFile>(folder + "/" + name);
    captureFailed_ = false;
    cutBack_ = false;
    wholeBytes_ = 0;
    captureFile_ = files_->OpenFile("", "", captureWhole_->TemporaryPath().c_str(), "wb+");
    if (captureFile_ == nullptr) {
        captureWhole_.reset();
        return false;
    }
    folder_ = folder;
    datePart_ = date;
    capturePath_ = folder + "/" + name;
    channel_ = channel;
    mode_ = Foundation::SaturatedInt(mode);
    totalFrames_ = totalFrames;
    countFrames_.store(0);
    failedFrames_.exchange(0);
    requestDone_.store(false);
    running_.store(true);
    writerThread_.Start(CDelegateThread::Body(this, &CBinocularHeatmapOP::WriterLoop));
    asked_ = 0;
    device_ = LastLogin();
    if (device_ > 0) {
        AskNextFrame(capture_);
    }
    return true;
}

bool CBinocularHeatmapOP::StopSnatchAtHeatmapData() {
    const bool captured = !capturePath_.empty();
    StopThreads();
    if (captured) {
        ReportEnd();
    }
    return true;
}

CBinocularHeatmapOP::Fetched CBinocularHeatmapOP::Fetch(Partsdeck::IDeviceLine& line,
                                                        const Json::Value& request) {
    Fetched fetched;
    try {
        fetched.binary.resize(kBinaryBytes);
    } catch (const std::bad_alloc&) {
        return fetched;
    }
    char buffer[kReplyBytes + 1] = {};
    Partsdeck::IRemoteDeviceMgrSet::TransmitBinary part{fetched.binary.data(),
                                                        static_cast<int32_t>(fetched.binary.size())};
    const std::string text = Json::FastWriter().write(request);
    if (!line.TransmitInfoEx(text.c_str(), buffer, kReplyBytes, nullptr, 0, &part, kDeviceWaitMs)) {
        return fetched;
    }
    fetched.received =
        part.size < 0 || static_cast<size_t>(part.size) > fetched.binary.size() ? 0 : part.size;
    fetched.ok = Json::Reader().parse(buffer, fetched.reply);
    return fetched;
}

void CBinocularHeatmapOP::EndRequests() {
    requestDone_.store(true);
    frameReady_.notify_all();
}

void CBinocularHeatmapOP::AskNextFrame(std::uint64_t capture) {
    if (!running_.load() || capture != capture_ || asked_ >= totalFrames_) {
        EndRequests();
        return;
    }
    ++asked_;
    Json::Value request;
    request["method"] = "RadiometryManager.getHeatMapsDirectly";
    request["params"]["channel"] = channel_;
    request["params"]["condition"]["Mode"] = mode_;
    request["params"]["condition"]["TotalFrames"] = totalFrames_;
    request["params"]["condition"]["FrameID"] = mode_ == 1 ? asked_ : 0u;
    auto run = [request](Partsdeck::IDeviceLine& line) { return Fetch(line, request); };
    auto done = [this, capture](Fetched fetched, bool loginHeld) {
        OnFrame(capture, std::move(fetched), loginHeld);
    };
    if (!Partsdeck::PostDeviceCall(remoteDevices_, device_, alive_, std::move(run), std::move(done))) {
        EndRequests();
    }
}

void CBinocularHeatmapOP::OnFrame(std::uint64_t capture, Fetched fetched, bool loginHeld) {
    if (capture != capture_) {
        return;  // stopped meanwhile
    }
    const Json::Value& reply = fetched.reply;
    if (!loginHeld || !fetched.ok || !Member(reply, "result").isBool() || !reply["result"].asBool()) {
        ++failedFrames_;
        AskNextFrame(capture);
        return;
    }
    const Json::Value& info = Member(Member(reply, "params"), "dataInfo");
    const Json::Value& state = Member(info, "State");
    if (mode_ == 1 && state.isInt() && state.asInt() == 1) {
        EndRequests();
        return;
    }
    // A reader of the file takes the header's length: a frame with less behind it would shift
    // every frame after it.
    const Json::Value& claimed = Member(info, "Length");
    if (claimed.isInt() && claimed.asInt() > fetched.received) {
        ++failedFrames_;
        AskNextFrame(capture);
        return;
    }
    fetched.binary.resize(static_cast<size_t>(fetched.received));
    Frame frame{BuildRadiometryFrameHeader(info), std::move(fetched.binary)};
    {
        std::lock_guard<std::mutex> lock(frameLock_);
        if (pending_.size() >= kPendingFrames) {
            pending_.pop_front();
        }
        pending_.push_back(std::move(frame));
    }
    frameReady_.notify_all();
    AskNextFrame(capture);
}

bool CBinocularHeatmapOP::WriteFrame(const Frame& frame) {
    const int data = static_cast<int>(frame.data.size());
    const bool written = files_->WriteFile(captureFile_, frame.header.data(), 1, 16) == 16 &&
                         files_->WriteFile(captureFile_, frame.header.data() + 16, 1, 112) == 112 &&
                         (data == 0 || files_->WriteFile(captureFile_, frame.data.data(), 1, data) == data);
    // Flushed frame by frame: a frame is counted as written only once the disk took it, so the first
    // frame a full disk refuses ends the capture instead of hiding in the buffer until the close.
    if (!written || std::fflush(captureFile_) != 0 || std::ferror(captureFile_) != 0) {
        return false;
    }
    wholeBytes_ += static_cast<long long>(frame.header.size()) + data;
    return true;
}

// A frame goes in three writes: one the disk refused may leave the first of them in the file, and
// the rest in the stream's buffer. Both go, so that the file ends at its last whole frame.
bool CBinocularHeatmapOP::CutToWholeFrames() {
    __fpurge(captureFile_);
    std::clearerr(captureFile_);
    return ::ftruncate(::fileno(captureFile_), static_cast<off_t>(wholeBytes_)) == 0;
}

void CBinocularHeatmapOP::WriterLoop() {
    while (running_.load() && countFrames_.load() < totalFrames_) {
        std::optional<Frame> frame;
        {
            std::unique_lock<std::mutex> lock(frameLock_);
            if (pending_.empty()) {
                if (requestDone_.load()) {
                    break;
                }
                frameReady_.wait_for(lock, kWriterPoll);
                continue;
            }
            frame = std::move(pending_.front());
            pending_.pop_front();
        }
        if (captureFile_ == nullptr) {
            break;
        }
        if (!WriteFrame(*frame)) {
            // A frame the disk did not take ends the capture; the frames before it are kept, as a
            // capture the device cut short keeps its own.
            captureFailed_ = true;
            cutBack_ = CutToWholeFrames();
            break;
        }
        ++countFrames_;
        Report(false);
    }
    CloseCapture();
    ReportEnd();
    // The capture has ended on its own: a new one may start.
    running_.store(false);
}

void CBinocularHeatmapOP::CloseCapture() {
    if (!captureWhole_) {
        return;
    }
    bool whole = !captureFailed_ || (cutBack_ && countFrames_.load() > 0);
    if (captureFile_ != nullptr) {
        whole = files_ && !files_->CloseFile.empty() && files_->CloseFile(captureFile_) == 0 && whole;
        captureFile_ = nullptr;
    }
    // A capture cut short (by the device, the stop or the disk) is named by the frames it holds.
    if (countFrames_.load() != totalFrames_) {
        captureWhole_->Retarget(folder_ + "/" + datePart_ + "_RadioData_" +
                                std::to_string(countFrames_.load()) + ".dtp");
    }
    if (captureWhole_->CommitWritten(whole)) {
        capturePath_ = captureWhole_->Target();
    } else {
        capturePath_.clear();
    }
    captureWhole_.reset();
}

void CBinocularHeatmapOP::ReportEnd() {
    Report(true);
}

void CBinocularHeatmapOP::Report(bool withFile) {
    Json::Value params;
    params["countFrames"] = countFrames_.load();
    params["totalFrames"] = totalFrames_;
    params["failedFrames"] = failedFrames_.load();
    if (withFile) {
        params["filename"] = capturePath_;
    }
    // Page event "binocularHeatmap" {countFrames, totalFrames, failedFrames, filename}: how far a thermal
    // capture is; filename comes with its end.
    FirePageEventWhileAlive(context_, alive_, "binocularHeatmap", params);
}

Json::Value CBinocularHeatmapOP::HistogramRequest(unsigned int channel) {
    Json::Value request;
    request["method"] = "ThermographyNuc.getRawData";
    request["params"]["channel"] = channel;
    request["params"]["type"] = 3;
    return request;
}

std::string CBinocularHeatmapOP::KeepHistogram(const Fetched& fetched) {
    histogram_.clear();
    if (!fetched.ok) {
        return histogram_;
    }
    const Json::Value& length = Member(Member(Member(fetched.reply, "params"), "dataInfo"), "Length");
    size_t count = length.isInt() && length.asInt() > 0 ? static_cast<size_t>(length.asInt()) / 4 : 0;
    // Never past what the device sent.
    count = std::min({count, kMaxHistogramValues, static_cast<size_t>(fetched.received) / 4});
    if (count == 0) {
        histogram_ = "null\n";
        return histogram_;
    }
    Json::Value values(Json::arrayValue);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = fetched.binary.data() + i * 4;
        const uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        values.append(static_cast<int32_t>(bits));
    }
    Json::Value result;
    result["GrayHistogramData"] = values;
    histogram_ = Json::FastWriter().write(result);
    return histogram_;
}

const char* CBinocularHeatmapOP::GetHistogramData(unsigned int channel) {
    const int device = LastLogin();
    Fetched fetched;
    if (device > 0) {
        Partsdeck::SetDeviceLine line(remoteDevices_.get(), device);
        fetched = Fetch(line, HistogramRequest(channel));
    }
    KeepHistogram(fetched);
    return histogram_.c_str();
}

void CBinocularHeatmapOP::GetHistogramDataLater(unsigned int channel, int id) {
    const int device = LastLogin();
    auto run = [request = HistogramRequest(channel)](Partsdeck::IDeviceLine& line) {
        return Fetch(line, request);
    };
    auto done = [this, id](const Fetched& fetched, bool loginHeld) {
        // A login that ended meanwhile: what the device sent belongs to no login of the page.
        Foundation::SendLaterAnswer(&context_, id, KeepHistogram(loginHeld ? fetched : Fetched{}));
    };
    if (device <= 0 ||
        !Partsdeck::PostDeviceCall(remoteDevices_, device, alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, KeepHistogram(Fetched{}));
    }
}

Json::Value CBinocularHeatmapOP::GainMapRequest(unsigned int channel) {
    Json::Value request;
    request["method"] = "ThermographyNuc.getBackupGainMap";
    request["params"]["channel"] = channel;
    return request;
}

std::string CBinocularHeatmapOP::GainMapFolder(const Foundation::WritePath& path) {
    if (!path || !MakeDirectoryPath(path.Path().c_str())) {
        return {};
    }
    return path.Path();
}

std::string CBinocularHeatmapOP::KeepGainMap(const std::string& folder, const Fetched& fetched) {
    gainMap_.clear();
    if (folder.empty() || !fetched.ok) {
        return gainMap_;
    }
    const Json::Value& params = Member(fetched.reply, "params");
    const Json::Value& fileName = Member(params, "fileName");
    const Json::Value& length = Member(params, "length");
    if (!fileName.isString() || !length.isInt() || length.asInt() <= 0 || length.asInt() > fetched.received) {
        return gainMap_;
    }
    // The device names the file; only its base name is used, inside the page's folder.
    const std::string name = SafeBaseName(fileName.asString());
    if (name.empty()) {
        return gainMap_;
    }
    // The file the device named is held to the rule as a path the page named: its folder was the page's.
    if (!Foundation::CheckLocalPath(folder + "/" + name, Foundation::PathUse::Write)) {
        return gainMap_;
    }
    gainMap_ = folder + "/" + name;
    // A gain map the disk does not take leaves no file and names none.
    if (!platform::WriteWholeFile(gainMap_, fetched.binary.data(),
                                  static_cast<std::size_t>(length.asInt()))) {
        gainMap_.clear();
    }
    return gainMap_;
}

const char* CBinocularHeatmapOP::GetBackupGainMap(unsigned int channel, const Foundation::WritePath& path) {
    const std::string folder = GainMapFolder(path);
    const int device = LastLogin();
    Fetched fetched;
    if (!folder.empty() && device > 0) {
        Partsdeck::SetDeviceLine line(remoteDevices_.get(), device);
        fetched = Fetch(line, GainMapRequest(channel));
    }
    KeepGainMap(folder, fetched);
    return gainMap_.c_str();
}

void CBinocularHeatmapOP::GetBackupGainMapLater(unsigned int channel, const Foundation::WritePath& path,
                                                int id) {
    const std::string folder = GainMapFolder(path);
    const int device = LastLogin();
    auto run = [request = GainMapRequest(channel)](Partsdeck::IDeviceLine& line) {
        return Fetch(line, request);
    };
    auto done = [this, id, folder](const Fetched& fetched, bool loginHeld) {
        Foundation::SendLaterAnswer(&context_, id, KeepGainMap(folder, loginHeld ? fetched : Fetched{}));
    };
    if (folder.empty() || device <= 0 ||
        !Partsdeck::PostDeviceCall(remoteDevices_, device, alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, std::string());
    }
}

}  // namespace Avcore
