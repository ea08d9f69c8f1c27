/*
 * Registers work-suit pictures from a local folder in a device's library, in two steps the page
 * drives. A count lists the folder's JPEG files, checks them against the library's free space when
 * a token is set, and leaves them in pictures_; a batch then sends pictures_ one by one and
 * removes each as it goes. Both steps use the one thread worker_, with busy_ refusing page calls
 * that would change the list, folder or config meanwhile. mutex_ guards those fields and the
 * token, and is not held while a picture is read or a device is asked. Results reach the page as
 * events, not as return values.
 */
#include "media/ptz/CWorkSuitCompare.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "framework/CClosureTask.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LocalPath.h"
#include "framework/LogWriter.h"
#include "framework/MethodRegistry.h"
#include "interfaces/DeviceCallWaited.h"
#include "interfaces/types/WorkSuitAppendRecord.h"
#include "platform/FileNameParts.h"

namespace Avcore {
namespace {

// Cuts after the last separator of either kind: "C:\pics/a.jpg" gives "a.jpg". A path without a
// separator comes back whole, one that ends in a separator gives an empty name.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only these two spellings match: "a.jpg" and "a.JPG" are taken, "a.Jpg" and "a.jpeg" are not.
bool IsJpegExtension(const std::filesystem::path& name) {
    const std::string_view extension = platform::ExtensionOf(name.native());
    return extension == ".jpg" || extension == ".JPG";
}

// The pointer leads into request's own storage, so request must outlive its use unchanged. A
// missing key reads as a JSON null and gives nullptr, the same as a value that is not text.
const char* TextOrNull(const Json::Value& request, const char* key) {
    return request[key].isString() ? request[key].asCString() : nullptr;
}

}  // namespace

CWorkSuitCompare::CWorkSuitCompare(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using Handler = fastdelegate::FastDelegate0<>;
    // The page methods do not exist yet at this point; OnImplComLoaded registers them after
    // looking up the interfaces they use.
    bindings_.Connect("ImplComLoaded", Handler(this, &CWorkSuitCompare::OnImplComLoaded));
    bindings_.Connect("ImplComPreRelease", Handler(this, &CWorkSuitCompare::OnRelease));
    bindings_.Connect("localFuncOPExitSignal", Handler(this, &CWorkSuitCompare::OnRelease));
}

CWorkSuitCompare::~CWorkSuitCompare() {
    bindings_.Release();
    // The thread uses this object's members and has to be joined before they go; a std::thread
    // destroyed while joinable also ends the process.
    StopJob();
    alive_->store(false);
}

void CWorkSuitCompare::OnImplComLoaded() {
    snapMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::ISnapManagerSet>(&context_, "");
    remoteDevice_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    pageWorker_ = Foundation::QueryInterfaceSetOf<CPageWorker>(&context_, "");
    deviceMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    RegisterMethods();
}

void CWorkSuitCompare::RegisterMethods() {
    // A repeated "ImplComLoaded" looks the interfaces up again but must not register the methods a
    // second time.
    if (methodsRegistered_) {
        return;
    }
    methodsRegistered_ = true;
    using C = CWorkSuitCompare;
    using Foundation::MakeComMethod;
    // Page method "StartWorkSuitBatchRegister": registers the work-suit pictures of the counted folder (or the one picture chosen) in the device's library as jsonConfig describes, each result sent as "WorkSuitInfoRegister"; false while a job runs.
    bindings_.RegisterMethod("StartWorkSuitBatchRegister", 0,
                             MakeComMethod(this, &C::StartWorkSuitBatchRegister, "JsonConfig"));
    // Page method "GetWorkSuitPicFileNum" (szFilePath, id): counts the pictures in the folder szFilePath, the
    // count sent as "WorkSuitRegPicNum"; answered later, once the folder was listed on the page's worker (the
    // count may come before the answer): true, false for a folder outside the permitted ones or while a job
    // runs.
    bindings_.RegisterMethod("GetWorkSuitPicFileNum", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::GetWorkSuitPicFileNumLater, "szFilePath", "id"));
    // Page method "GetWorkSuitPicFileNum" (szFilePath): the same for a caller that waits (the page host, the
    // older interface).
    bindings_.RegisterMethod("GetWorkSuitPicFileNum", 0,
                             MakeComMethod(this, &C::GetWorkSuitPicFileNum, "szFilePath"));
    // Page method "SetWorkSuitDBToken": the work-suit library token the registrations use; false for 0.
    bindings_.RegisterMethod("SetWorkSuitDBToken", 0, MakeComMethod(this, &C::SetWorkSuitDBToken, "nToken"));
    // Page method "RegisterOneWorkSuit": the one picture filename the next registration sends; false for a path outside the permitted ones or while a job runs.
    bindings_.RegisterMethod("RegisterOneWorkSuit", 0,
                             MakeComMethod(this, &C::RegisterOneWorkSuit, "filename"));
}

// Gives 0 when the device manager or its slot is absent.
int CWorkSuitCompare::LastLogin() const {
    return deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty() ? deviceMgr_->GetLastLoginResult() : 0;
}

// Page methods.

bool CWorkSuitCompare::SetWorkSuitDBToken(int token) {
    if (token == 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    token_ = token;
    return true;
}

// Replaces the whole list, including one a count left, with this single picture. The file is not
// opened here: one that proves unreadable is skipped later by RegisterWorkSuit.
bool CWorkSuitCompare::RegisterOneWorkSuit(const Foundation::ReadPath& fileName) {
    if (!fileName) {
        return false;
    }
    const std::string& path = fileName.Path();
    if (busy_.load()) {
        // The running job owns the picture list until it ends.
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    pictures_.assign(1, path);
    return true;
}

// True only means that the count has begun; the number arrives with the event.
bool CWorkSuitCompare::GetWorkSuitPicFileNum(const Foundation::FolderPath& folder) {
    if (!folder) {
        return false;
    }
    const std::string& path = folder.Path();
    if (busy_.load()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // ListPictures joins folder and file name without adding a separator, so the slash has to
        // be here.
        folder_ = path + "/";
    }
    StartJob([this] { CountJob(); });
    return true;
}

void CWorkSuitCompare::GetWorkSuitPicFileNumLater(const Foundation::FolderPath& folder, int id) {
    if (!folder || busy_.load()) {
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    const std::string listed = folder.Path() + "/";
    {
        std::lock_guard<std::mutex> lock(mutex_);
        folder_ = listed;
    }
    // The count has begun: a batch or another count asked meanwhile is refused, as while its job runs.
    busy_.store(true);
    // Captures just its own copy of the path: ListPictures uses no members, so the listing needs
    // neither the lock nor this object.
    auto run = [listed] { return ListPictures(listed); };
    auto done = [this, id](Listing listing) {
        // The rest goes to the job thread because CountListed may wait for the device's answer to
        // the space query.
        StartJob([this, listing = std::move(listing)] { CountListed(listing); });
        Foundation::SendLaterAnswer(&context_, id, true);
    };
    if (!PostPageWork(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
        // Gives back the claim made above; no job will run to do it, and later calls would stay
        // refused.
        EndJob();
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

// The config is stored as text and parsed on the job thread, so true says only that the batch
// started. With an empty picture list or text that does not parse, the batch ends without any
// event.
bool CWorkSuitCompare::StartWorkSuitBatchRegister(const char* jsonConfig) {
    if (busy_.load()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        config_ = jsonConfig == nullptr ? "" : jsonConfig;
    }
    StartJob([this] { BatchJob(); });
    return true;
}

// Jobs.

void CWorkSuitCompare::StartJob(std::function<void()> job) {
    // A finished job leaves its thread joinable, and assigning a new thread over a joinable one
    // ends the process. The join is normally short, since busy_ was already cleared, but it does
    // wait for the old job's last event to be sent.
    if (worker_.joinable()) {
        worker_.join();
    }
    // Fixed once per job and set before the thread starts, so a login during a batch does not send
    // the remaining pictures to another device.
    device_ = LastLogin();
    stop_.store(false);
    busy_.store(true);
    worker_ = std::thread(std::move(job));
}

// Only lifts the refusal of page calls; the thread itself is joined by the next StartJob or by
// StopJob. Called both with and without mutex_ held.
void CWorkSuitCompare::EndJob() {
    busy_.store(false);
}

// The batch looks at stop_ between pictures, so the join can last as long as the registration in
// progress.
void CWorkSuitCompare::StopJob() {
    stop_.store(true);
    if (worker_.joinable()) {
        worker_.join();
    }
}

int CWorkSuitCompare::Token() {
    std::lock_guard<std::mutex> lock(mutex_);
    return token_;
}

std::vector<std::string> CWorkSuitCompare::Pictures() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pictures_;
}

// False means no usable answer: no device slot, a failed call, or a reply whose result is not
// true. A reply that lacks a number still gives true with that number as 0, which callers treat as
// a full library.
bool CWorkSuitCompare::QueryWorkSuitSpace(int device, unsigned& freeCount, unsigned& freeSize) {
    if (!remoteDevice_ || remoteDevice_->TransmitInfoOf.empty()) {
        return false;
    }
    Json::Value request;
    request["method"] = "WorkSuitCompareServer.getGroupSpaceInfo";
    request["params"] = Json::Value(Json::objectValue);
    // On the device's worker, in its order; this job's own thread waits for it.
    const std::optional<std::string> reply = Partsdeck::WaitDeviceCall(
        remoteDevice_, device, alive_,
        [text = Foundation::WriteFastJson(request)](Partsdeck::IDeviceLine& line) {
            // The extra zero byte keeps the answer terminated even when the reply fills all
            // kReplySize bytes.
            std::vector<char> answer(kReplySize + 1, '\0');
            return line.TransmitInfo(text.c_str(), answer.data(), kReplySize) ? std::string(answer.data())
                                                                              : std::string();
        });
    Json::Value parsed;
    if (!reply || reply->empty() || !Foundation::ParseJson(*reply, parsed) || !parsed.isObject() ||
        !parsed["result"].isBool() || !parsed["result"].asBool() || !parsed["params"].isObject()) {
        return false;
    }
    const Json::Value& params = parsed["params"];
    freeCount = params["freeCount"].isUInt() ? params["freeCount"].asUInt() : 0;
    freeSize = params["freeSize"].isUInt() ? params["freeSize"].asUInt() : 0;
    return true;
}

// Copies the folder out first, so that mutex_ is free while the directory is read.
void CWorkSuitCompare::CountJob() {
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        folder = folder_;
    }
    CountListed(ListPictures(folder));
}

// Lists the JPEG files directly in folder, which must end in a separator. listed tells an
// unreadable folder from an empty one: the first ends the count silently, the second is reported
// with num 0.
CWorkSuitCompare::Listing CWorkSuitCompare::ListPictures(const std::string& folder) {
    Listing listing;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return listing;
    }
    listing.listed = true;
    std::vector<std::filesystem::directory_entry> files;
    for (const auto& entry : entries) {
        std::error_code kind;
        if (entry.is_regular_file(kind) && IsJpegExtension(entry.path().filename())) {
            files.push_back(entry);
        }
    }
    // The directory is iterated in no defined order; sorting by name makes the order of
    // registration repeatable.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : files) {
        std::error_code sizeError;
        const auto bytes = entry.file_size(sizeError);
        listing.found.push_back(folder + entry.path().filename().string());
        // Each file is rounded down to whole KiB before adding: 1500 bytes count as 1, 1000 bytes
        // as 0. A file whose size cannot be taken adds 0 but stays in the list.
        listing.sizeKiB += static_cast<uint32_t>(sizeError ? 0 : bytes) >> 10;
    }
    return listing;
}

void CWorkSuitCompare::CountListed(const Listing& listing) {
    // An unreadable folder ends the job with no event, and pictures_ keeps what it held before.
    if (!listing.listed) {
        std::lock_guard<std::mutex> lock(mutex_);
        config_.clear();
        folder_.clear();
        EndJob();
        return;
    }
    const int token = Token();
    const int count = static_cast<int>(listing.found.size());
    int status = 0;
    // Without a positive token there is no library to ask about, and status stays 0.
    if (token > 0) {
        unsigned freeCount = 0;
        unsigned freeSize = 0;
        if (!QueryWorkSuitSpace(device_, freeCount, freeSize)) {
            status = -1;
        } else {
            // The two shortages add up: 1 for too few free entries, 2 for too little space, 3 for
            // both. Five pictures of 3000 KiB together against freeCount 4 and freeSize 1 give 1
            // (4 < 5) plus 2 (3000 / 1024 = 2 > 1), so 3. The -1 above stands for a failed space
            // query.
            status += freeCount < static_cast<unsigned>(count) ? 1 : 0;
            status += listing.sizeKiB / 1024 > freeSize ? 2 : 0;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Any status but 0 empties the list, so a batch started after it finds nothing to send.
        pictures_ = status == 0 ? listing.found : std::vector<std::string>();
    }
    Json::Value params;
    params["num"] = count;
    params["status"] = status;
    // Done before the page hears of it: a request the event prompts is taken.
    EndJob();
    // Page event "WorkSuitRegPicNum" {num, status}: the pictures counted in the folder (status -1 when it could not be read).
    SendEvent("WorkSuitRegPicNum", params);
}

// Sends the pictures from the front of the list. Each one is removed after its attempt whatever
// the result, so a failed or skipped picture is not tried again.
void CWorkSuitCompare::BatchJob() {
    Json::Value config;
    int token = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pictures_.empty() || !Foundation::ParseJson(config_, config)) {
            EndJob();
            return;
        }
        // Read once, so a token set during the batch takes effect with the next one.
        token = token_;
    }
    for (;;) {
        std::string path;
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pictures_.empty() || stop_.load()) {
                // Leaving this scope releases mutex_, which the cleanup after the loop locks
                // again.
                break;
            }
            path = pictures_.front();
            last = pictures_.size() == 1;
        }
        Json::Value request(Json::objectValue);
        // The group is passed on only when both texts are present; otherwise the record carries
        // null for both.
        if (config.isObject() && config["GroupID"].isString() && config["GroupName"].isString()) {
            request["GroupID"] = config["GroupID"];
            request["GroupName"] = config["GroupName"];
        }
        request["Token"] = token;
        request["SourceFileName"] = BaseName(path);
        const Json::Value event = RegisterWorkSuit(request, path, last);
        bool finished = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!pictures_.empty() && pictures_.front() == path) {
                pictures_.erase(pictures_.begin());
            }
            finished = pictures_.empty() || stop_.load();
            // The decision is kept in a local because EndJob lets page calls in at once:
            // RegisterOneWorkSuit could fill pictures_ again before the event is sent, and a
            // second look at the list would take that picture into this batch with the old config.
            if (finished) {
                config_.clear();
                folder_.clear();
                EndJob();
            }
        }
        if (!event.isNull()) {
            // Page event "WorkSuitInfoRegister" {FileName, Status}: one work-suit picture registered, with the device's status (0 done).
            SendEvent("WorkSuitInfoRegister", event);
        }
        if (finished) {
            return;
        }
    }
    // Reached when a stop falls between two pictures; those not yet sent stay in pictures_.
    std::lock_guard<std::mutex> lock(mutex_);
    config_.clear();
    folder_.clear();
    EndJob();
}

// Returns the event for the page, or a null value for a picture that is skipped. request and bytes
// must stay in place until AppendWorkSuits returns, as the record holds bare pointers into both.
Json::Value CWorkSuitCompare::RegisterWorkSuit(const Json::Value& request, const std::string& path,
                                               bool last) {
    const int token = request["Token"].isInt() ? request["Token"].asInt() : 0;
    const std::string fileName = request["SourceFileName"].asString();
    Json::Value event;
    event["FileName"] = fileName;
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes;
    if (file) {
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (!file || bytes.empty()) {
        // A picture that cannot be read is not registered (an empty entry would reach the library)
        // and, like one whose length cannot be taken, is skipped without an event.
        Foundation::WriteLogLevel3("Avcore", "an unreadable work-suit picture is skipped: " + fileName,
                                   __FILE__, __LINE__, "Avcore::CWorkSuitCompare::RegisterWorkSuit");
        return Json::Value();
    }
    Partsdeck::WorkSuitAppendRecord record{};
    record.size = sizeof(record);
    record.operation = 1;
    record.groupID = TextOrNull(request, "GroupID");
    record.groupName = TextOrNull(request, "GroupName");
    record.sourceUID = TextOrNull(request, "SourceUID");
    record.sourceFileName = TextOrNull(request, "SourceFileName");
    record.pictureOffset = 0;
    record.pictureLength = static_cast<uint32_t>(bytes.size());
    record.pictureData = bytes.data();
    record.pictureDataLength = static_cast<int32_t>(bytes.size());
    record.token = token;
    // Marks the end of the batch: three pictures carry 0, 0 and 1.
    record.state = last ? 1 : 0;

    // Stays -1 when the space query fails or the append slot is absent; otherwise it becomes
    // kNoRoom or the value AppendWorkSuits returns.
    int status = -1;
    bool room = true;
    bool readable = true;
    // The space is asked again for each picture, as those sent before it have used some. With
    // token 0 the question is left out and the picture is sent directly.
    if (token != 0) {
        unsigned freeCount = 0;
        unsigned freeSize = 0;
        readable = QueryWorkSuitSpace(device_, freeCount, freeSize);
        room = freeSize > 0;
    }
    if (readable) {
        if (!room) {
            status = kNoRoom;
        } else if (snapMgr_ && !snapMgr_->AppendWorkSuits.empty()) {
            unsigned char output[88] = {};
            status = snapMgr_->AppendWorkSuits(device_, &record, output, kAppendWaitMs);
        }
    }
    event["Status"] = status;
    return event;
}

// Called on the job thread, each time after the scope that holds mutex_ has ended.
void CWorkSuitCompare::SendEvent(const char* name, const Json::Value& params) {
    FirePageEventWhileAlive(context_, alive_, name, params);
}

}  // namespace Avcore
