/*
 * Compares a local folder of sample pictures with the room a device has left, and uploads such a
 * folder picture by picture. A page method checks its arguments, stops and joins whatever ran
 * before, stores the job's inputs in members and starts a thread. Both jobs list the folder into
 * the same pictures_ without a lock, which works because StopAll precedes each start, so one job
 * thread at a time touches it. Device calls go through WaitDeviceCall while the job thread waits,
 * and results leave through SendEvent. The service sets are looked up at ImplComLoaded; until then
 * device queries fail.
 */
#include "media/ptz/ClibrarySamplesMgr.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "framework/CClosureTask.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LocalPath.h"
#include "interfaces/DeviceCallWaited.h"
#include "platform/FileNameParts.h"

namespace Avcore {
namespace {

bool HasText(const char* text) {
    // Tests only for null, so an empty string counts as text.
    return text != nullptr;
}

std::string BaseName(const std::string& path) {
    // Both separators are searched because ScanSampleFolder joins with "/" while the folder itself
    // may be written with backslashes: "D:\pics/a.jpg" gives "a.jpg".
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsJpegExtension(const std::filesystem::path& name) {
    const std::string_view extension = platform::ExtensionOf(name.native());
    // Compares exactly two spellings, so "a.Jpg" and "a.jpeg" are not taken as samples.
    return extension == ".jpg" || extension == ".JPG";
}

unsigned int UnsignedOf(const Json::Value& value) {
    // A missing, negative or non-numeric value reads as 0, so a device that leaves out a figure
    // counts as having no room.
    return value.isUInt() ? value.asUInt() : 0;
}

}  // namespace

ClibrarySamplesMgr::ClibrarySamplesMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = ClibrarySamplesMgr;
    using Foundation::MakeComMethod;
    // Page method "StatisticsSampleLibrarySpaceInfo": counts the sample pictures of materialDir and asks the last login's device for its library's room, the answer sent as "SampleLibSpaceInfo"; false for an empty name or a folder outside the permitted ones.
    bindings_.RegisterMethod(
        "StatisticsSampleLibrarySpaceInfo", 0,
        MakeComMethod(this, &C::StatisticsSampleLibrarySpaceInfo, "svrName", "materialDir"));
    // Page method "StatisticaSampleLibrarySpaceInfo": the same as StatisticsSampleLibrarySpaceInfo.
    bindings_.RegisterMethod(
        "StatisticaSampleLibrarySpaceInfo", 0,
        MakeComMethod(this, &C::StatisticsSampleLibrarySpaceInfo, "svrName", "materialDir"));
    // Page method "UploadLibrarySamples": uploads the sample pictures of materialDir into the library group config names ({"GroupID", "GroupName"}) with token, each result sent as "UploadLibrarySmapleResult"; false for missing values or a folder outside the permitted ones.
    bindings_.RegisterMethod(
        "UploadLibrarySamples", 0,
        MakeComMethod(this, &C::UploadLibrarySamples, "svrName", "materialDir", "token", "config"));
    using Handler = fastdelegate::FastDelegate0<>;
    bindings_.Connect("ImplComLoaded", Handler(this, &C::OnImplComLoaded));
    bindings_.Connect("commonComExitSignal", Handler(this, &C::OnCommonComExit));
}

ClibrarySamplesMgr::~ClibrarySamplesMgr() {
    bindings_.Release();
    // The exit signal normally stopped the jobs; a host that did not send it still gets no thread
    // running into a destroyed object.
    StopAll();
    // Cleared only after the threads are joined, since the jobs pass this flag to their device
    // waits; from here on, events still queued for the component thread are dropped.
    alive_->store(false);
    pictures_.clear();
}

void ClibrarySamplesMgr::OnImplComLoaded() {
    remoteDevice_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    deviceMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
}

// Jobs and their threads.

bool ClibrarySamplesMgr::StopAll() {
    // The running flags mean "started and not yet joined": a job that ends by itself leaves its
    // flag set, and the join happens here at the next request or at shutdown. Statistics has no
    // stop flag, so this waits for the whole job, including its device query.
    if (statisticsRunning_) {
        statisticsThread_.Join();
    }
    statisticsRunning_ = false;
    StopUpload();
    return true;
}

void ClibrarySamplesMgr::StopUpload() {
    if (!uploadRunning_) {
        return;
    }
    // UploadJob reads the flag only between pictures, so the join below can last as long as the
    // picture being sent.
    stopUpload_.store(true);
    uploadThread_.Join();
    uploadRunning_ = false;
    // The job reads these members without a lock, for example uploadServer_ in each event, so they
    // are cleared only after the join.
    config_.clear();
    groupId_.clear();
    token_ = 0;
    uploadFolder_.clear();
    uploadServer_.clear();
    groupName_.clear();
}

bool ClibrarySamplesMgr::StatisticsSampleLibrarySpaceInfo(const char* svrName,
                                                          const Foundation::FolderPath& materialDir) {
    if (!HasText(svrName) || !materialDir) {
        return false;
    }
    const std::string& folder = materialDir.Path();
    // Reached only once the arguments have passed, so a refused request leaves a running job
    // alone. It also has to come before the assignments below, because the old job may still be
    // reading folder_ and statisticsServer_.
    StopAll();
    folder_ = folder;
    statisticsServer_ = svrName;
    // Taken here: the device manager lives on the component thread.
    statisticsDevice_ =
        deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty() ? deviceMgr_->GetLastLoginResult() : 0;
    statisticsRunning_ = true;
    statisticsThread_.Start(CDelegateThread::Body(this, &ClibrarySamplesMgr::StatisticsJob));
    return true;
}

bool ClibrarySamplesMgr::UploadLibrarySamples(const char* svrName, const Foundation::FolderPath& materialDir,
                                              unsigned int token, const char* config) {
    // A token of 0 is refused as missing; it is also the value StopUpload leaves behind.
    if (!HasText(svrName) || !materialDir || !HasText(config) || token == 0) {
        return false;
    }
    Json::Value parsed;
    if (!Foundation::ParseJson(config, parsed) || !parsed.isObject() || !parsed["GroupID"].isString() ||
        !parsed["GroupName"].isString()) {
        return false;
    }
    const std::string& folder = materialDir.Path();
    // Must run before the members are filled: StopUpload clears the group, token, server, folder
    // and config, and would wipe the new values if it came later.
    StopAll();
    groupId_ = parsed["GroupID"].asString();
    groupName_ = parsed["GroupName"].asString();
    token_ = token;
    uploadServer_ = svrName;
    folder_ = folder;
    uploadFolder_ = folder;
    config_ = config;
    // StopUpload leaves the flag true. Without this reset the new job would skip its loop and
    // report a failure at index 0.
    stopUpload_.store(false);
    uploadRunning_ = true;
    // Read once per job, so a login to another device during the upload does not redirect the
    // remaining pictures.
    device_ = deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty() ? deviceMgr_->GetLastLoginResult() : 0;
    uploadThread_.Start(CDelegateThread::Body(this, &ClibrarySamplesMgr::UploadJob));
    return true;
}

bool ClibrarySamplesMgr::ScanSampleFolder(const std::string& folder, std::vector<std::string>& pictures,
                                          int& count, double& sizeKiB) {
    pictures.clear();
    count = 0;
    sizeKiB = 0;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return false;
    }
    std::vector<std::filesystem::directory_entry> files;
    for (const auto& entry : entries) {
        std::error_code kind;
        // Only the folder itself is searched, not its subfolders. An entry whose type cannot be
        // read makes is_regular_file return false and is passed over.
        if (entry.is_regular_file(kind) && IsJpegExtension(entry.path().filename())) {
            files.push_back(entry);
        }
    }
    // Directory iteration has no defined order; sorting by file name fixes the upload order and
    // with it the index each picture gets in the events.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : files) {
        std::error_code sizeError;
        const auto bytes = entry.file_size(sizeError);
        pictures.push_back(folder + "/" + entry.path().filename().string());
        ++count;
        // Each file is rounded down to whole KiB before adding: 2500 bytes add 2, and two files of
        // 1000 bytes add 0. A file whose size cannot be read adds 0 but is still listed and
        // counted.
        sizeKiB += static_cast<double>((static_cast<uint32_t>(sizeError ? 0 : bytes)) >> 10);
    }
    return true;
}

// Statistics.

bool ClibrarySamplesMgr::QueryGroupSpace(int device, Json::Value& space) {
    // Fills space only on success; on any failure the caller's object stays as it was, which lets
    // StatisticsJob report zeros for the device.
    if (!remoteDevice_ || remoteDevice_->TransmitInfoOf.empty()) {
        return false;
    }
    Json::Value request;
    request["method"] = "ExperienceRegistry.getGroupSpaceInfo";
    request["params"]["GroupType"] = "IVSFilterEvent";
    // On the device's worker, in its order; this job's own thread waits for it.
    const std::optional<std::string> reply = Partsdeck::WaitDeviceCall(
        remoteDevice_, device, alive_,
        [text = Foundation::WriteFastJson(request)](Partsdeck::IDeviceLine& line) {
            // The buffer has one zero byte more than the length passed on, so the text stays
            // terminated even when all kReplySize bytes are filled.
            std::vector<char> answer(kReplySize + 1, '\0');
            return line.TransmitInfo(text.c_str(), answer.data(), kReplySize) ? std::string(answer.data())
                                                                              : std::string();
        });
    Json::Value parsed;
    if (!reply || reply->empty() || !Foundation::ParseJson(*reply, parsed) || !parsed.isObject() ||
        !parsed["result"].isBool() || !parsed["result"].asBool()) {
        return false;
    }
    // A positive result without a params object becomes an empty object, so each figure later
    // reads as 0; with at least one local picture that ends as errorCode 3.
    space = parsed["params"].isObject() ? parsed["params"] : Json::Value(Json::objectValue);
    return true;
}

void ClibrarySamplesMgr::StatisticsJob() {
    int count = 0;
    double size = 0;
    int errorCode = 0;
    Json::Value space(Json::objectValue);
    // The first failing check sets the code, and the later ones are skipped. With 50 pictures and
    // a FreeCount of 40 the result is 3, whatever the sizes are.
    if (!ScanSampleFolder(folder_, pictures_, count, size)) {
        errorCode = 1;
    } else if (!QueryGroupSpace(statisticsDevice_, space)) {
        errorCode = 2;
    } else if (UnsignedOf(space["FreeCount"]) < static_cast<unsigned>(count)) {
        // FreeSize is scaled by 1024 to match the KiB of the local sum: a FreeSize of 2 stands for
        // 2048, so a folder of 2100 KiB gives errorCode 4. The event below scales its device sizes
        // the same way.
        errorCode = 3;
    } else if (static_cast<double>(UnsignedOf(space["FreeSize"])) * 1024 < size) {
        errorCode = 4;
    }
    Json::Value params;
    params["svrName"] = statisticsServer_;
    params["materialPah"] = folder_;
    params["localFileSize"] = size;
    params["localFileCnt"] = count;
    params["devFileTotal"] = static_cast<int>(UnsignedOf(space["TotalCount"]));
    params["devFileFree"] = static_cast<int>(UnsignedOf(space["FreeCount"]));
    params["devTotalSize"] = static_cast<double>(UnsignedOf(space["TotalSize"])) * 1024;
    params["devFreeSize"] = static_cast<double>(UnsignedOf(space["FreeSize"])) * 1024;
    params["errorCode"] = errorCode;
    // Page event "SampleLibSpaceInfo" {svrName, materialPah, localFileSize, localFileCnt, devFileTotal, devFileFree, devTotalSize, devFreeSize, errorCode}: the sample folder's count and size beside the library's room (errorCode 1 folder unreadable, 2 no answer, 3 too many files, 4 too large).
    SendEvent("SampleLibSpaceInfo", params);
}

// Upload.

bool ClibrarySamplesMgr::ReadPicture(const std::string& path, std::vector<char>& bytes) const {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff length = file.tellg();
    // Refuses an empty file as well as a failed tellg, which returns -1.
    if (length <= 0) {
        return false;
    }
    file.seekg(0, std::ios::beg);
    bytes.resize(static_cast<size_t>(length));
    file.read(bytes.data(), length);
    // A short read, for example of a file that shrank after its length was taken, counts as
    // unreadable.
    return file.gcount() == length;
}

void ClibrarySamplesMgr::UploadJob() {
    int count = 0;
    double size = 0;
    // A folder that cannot be listed or holds no matching picture ends the job without an event.
    if (!ScanSampleFolder(uploadFolder_, pictures_, count, size) || count == 0) {
        return;
    }
    // One request object serves the whole run; each round replaces PicInfo[0], and State turns
    // true only for the last picture.
    Json::Value request;
    request["method"] = "ExperienceRegistry.multiAppend";
    request["params"]["Info"]["Token"] = token_;
    request["params"]["Info"]["State"] = false;
    request["params"]["Info"]["DetectWay"] = 2;
    int index = 0;
    bool failed = false;
    std::string current;
    while (!pictures_.empty() && !stopUpload_.load()) {
        current = pictures_.front();
        ++index;
        if (index == count) {
            request["params"]["Info"]["State"] = true;
        }
        std::vector<char> bytes;
        if (!ReadPicture(current, bytes)) {
            // A picture that cannot be read ends the job; the failure event below names it.
            failed = true;
            break;
        }
        Json::Value picture;
        // The length has to be taken here, because bytes is moved into the device call below.
        picture["Image"]["Length"] = static_cast<int>(bytes.size());
        picture["Image"]["Offset"] = 0u;
        picture["GroupID"] = groupId_;
        picture["BigName"] = BaseName(current);
        request["params"]["PicInfo"][0] = picture;
        // The device call itself yields an optional inside the optional of the wait; value_or
        // flattens them. No service, an empty slot, a wait without result and a failed transfer
        // all end up as an empty reply.
        const std::optional<std::string> reply =
            remoteDevice_ && !remoteDevice_->TransmitInfoExOf.empty()
                ? Partsdeck::WaitDeviceCall(
                      remoteDevice_, device_, alive_,
                      [text = Foundation::WriteFastJson(request),
                       bytes = std::move(bytes)](Partsdeck::IDeviceLine& line) {
                          std::vector<char> answer(kReplySize + 1, '\0');
                          return line.TransmitInfoEx(text.c_str(), answer.data(), kReplySize, bytes.data(),
                                                     static_cast<int>(bytes.size()), nullptr, kDeviceWaitMs)
                                     ? std::optional<std::string>(answer.data())
                                     : std::nullopt;
                      })
                      .value_or(std::nullopt)
                : std::nullopt;
        if (!reply) {
            failed = true;
            break;
        }
        // Returns false only for a reply that cannot be understood. A picture the device turns
        // down is reported with result false, and the loop goes on with the next one.
        if (!ReportPictureResult(reply->c_str(), current, count, index)) {
            failed = true;
            break;
        }
        // Removed only after its result was reported, so pictures_ holds what is still to be sent
        // and its front is the next picture.
        pictures_.erase(pictures_.begin());
    }
    // The last picture's failure is told too: the page waits for an event with state true.
    if (failed || index < count) {
        SendPictureEvent(current, count, index, false, kUploadFailed, true);
    }
}

int ClibrarySamplesMgr::ErrorCodeOf(const Json::Value& reply) {
    // Stays 8 when the reply carries neither field, even if its result is true. The reply must be
    // an object, which ReportPictureResult checks first.
    int errorCode = kUploadFailed;
    const Json::Value& codes =
        reply["params"].isObject() ? reply["params"]["ErrCode"] : Json::Value::nullSingleton();
    if (codes.isArray() && !codes.empty() && codes[0].isInt()) {
        errorCode = codes[0].asInt();
    }
    // Read second, so an error code replaces ErrCode[0] when the reply has both. Only codes from
    // here are mapped to 9 and 10; ErrCode[0] is passed on unchanged.
    const Json::Value& error = reply["error"];
    if (error.isObject() && error["code"].isNumeric()) {
        const Json::Value& code = error["code"];
        errorCode = code.isInt() ? code.asInt() : static_cast<int>(code.isUInt() ? code.asUInt() : 0);
        if (static_cast<unsigned>(errorCode) == kDeviceNoRoom) {
            errorCode = 9;
        } else if (static_cast<unsigned>(errorCode) == kDeviceTooMany) {
            errorCode = 10;
        }
    }
    return errorCode;
}

bool ClibrarySamplesMgr::ReportPictureResult(const char* reply, const std::string& path, int count,
                                             int index) {
    Json::Value parsed;
    // No event is sent for such a reply; UploadJob then ends the run and sends the closing failure
    // event itself.
    if (!Foundation::ParseJson(reply, parsed) || !parsed.isObject() || !parsed["result"].isBool()) {
        return false;
    }
    SendPictureEvent(path, count, index, parsed["result"].asBool(), ErrorCodeOf(parsed), index == count);
    return true;
}

void ClibrarySamplesMgr::SendPictureEvent(const std::string& path, int count, int index, bool result,
                                          int errorCode, bool last) {
    Json::Value params;
    params["svrName"] = uploadServer_;
    params["meterialName"] = path;
    params["totalCnt"] = count;
    params["curIndex"] = index;
    params["result"] = result;
    params["errorCode"] = errorCode;
    params["state"] = last;
    // Page event "UploadLibrarySmapleResult" {svrName, meterialName, totalCnt, curIndex, result, errorCode, state}: one sample picture uploaded (state true for the last).
    SendEvent("UploadLibrarySmapleResult", params);
}

void ClibrarySamplesMgr::SendEvent(const char* name, const Json::Value& params) {
    FirePageEventWhileAlive(context_, alive_, name, params);
}

}  // namespace Avcore
