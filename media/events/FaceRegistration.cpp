// Face registration of the event-picture receiver: single faces queued by the page and registered
// on request, and the batch registration of a folder of pictures whose names carry the person's data,
// with its counting step and the copy of the pictures that failed. Each face becomes one person record
// for the device client's AppendFaces and one "FaceInfoRegister" for the page.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "framework/CClosureTask.h"
#include "framework/JsonText.h"
#include "interfaces/DeviceCallWaited.h"
#include "interfaces/types/FaceAppendRecord.h"
#include "media/events/AttributeWords.h"
#include "media/events/CEventPicReceiver.h"
#include "media/events/EventPictureRules.h"
#include "platform/FileUtf8.h"
#include "platform/PathLock.h"
#include "platform/PictureBound.h"
#include "platform/WholeFile.h"

namespace Avcore {

namespace {

// These two statuses are set by RegisterOneFace itself, in place of a device answer, when no
// append is made.
constexpr int kTextTooLong = 0x1134002F;
constexpr int kLibraryFull = 0x11340019;
constexpr int kAppendWaitMs = 3000;
constexpr int kReplySize = 1024;
constexpr int kRequestWaitMs = 20000;
constexpr unsigned kBatchStopWaitMs = 1000;
constexpr size_t kMaxBaseName = 500;
// The name and up to ten marked parts; whatever follows the eleventh part is dropped.
constexpr size_t kMaxNameParts = 11;
constexpr size_t kLongTextRoom = 255;

// A missing key, or a value that is no object, gives a shared null value. Lookups can therefore be
// chained without tests in between, as for "params" and "freeCount". A found member is returned by
// reference and lives only as long as `value`.
const Json::Value& Member(const Json::Value& value, const char* key) {
    static const Json::Value kNull;
    return value.isObject() && value.isMember(key) ? value[key] : kNull;
}

std::string TextOf(const Json::Value& value) {
    // A number or any other type counts as no text, so asString never has to convert.
    return value.isString() ? value.asString() : "";
}

// The code is the word's place in the list, counted from 1, and 0 for a word not in it: "Passport"
// in {"IC", "Passport", "Military"} gives 2. Changing the order of a list changes the codes sent
// to the device.
uint8_t CodeOf(const std::string& word, std::initializer_list<const char*> words) {
    uint8_t code = 1;
    for (const char* candidate : words) {
        if (word == candidate) {
            return code;
        }
        ++code;
    }
    return 0;
}

// A text into a fixed field of `room` bytes; false when it does not fit with its terminator.
bool FitText(const Json::Value& value, char* field, size_t room) {
    const std::string text = TextOf(value);
    // A field of 16 bytes takes at most 15 characters. A longer text is not cut; the field is left
    // untouched and the caller learns of it.
    if (text.size() >= room) {
        return false;
    }
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

// Takes "1990-05-17" and "19900517" alike. A text of neither form leaves 0 for year, month and
// day, and "1990-05" leaves only the day at 0.
void ReadBirthday(const std::string& text, Partsdeck::FaceAppendRecord& record) {
    int year = 0;
    int month = 0;
    int day = 0;
    if (text.find('-') != std::string::npos) {
        std::sscanf(text.c_str(), "%d-%02d-%02d", &year, &month, &day);
    } else if (text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos) {
        // The test above let only eight digits through, so stoi cannot throw here.
        year = std::stoi(text.substr(0, 4));
        month = std::stoi(text.substr(4, 2));
        day = std::stoi(text.substr(6, 2));
    }
    record.birthYear = static_cast<uint16_t>(year);
    record.birthMonth = static_cast<uint8_t>(month);
    record.birthDay = static_cast<uint8_t>(day);
}

// The variable-length texts the record points to, cut to what their one-byte length can say.
struct PersonTexts {
    std::string comment;
    std::string groupID;
    std::string groupName;
    std::string homeAddress;

    static std::string Cut(const Json::Value& value) { return TextOf(value).substr(0, kLongTextRoom); }
};

// Fills the record from the person JSON; false when a fixed text is too long for its field.
bool FillPerson(const Json::Value& person, PersonTexts& texts, Partsdeck::FaceAppendRecord& record) {
    bool fits = FitText(Member(person, "Name"), record.name, sizeof(record.name));
    // FitText stands left of `&& fits` so that it still runs after an earlier text was too long;
    // the other way round, the remaining fields would stay unfilled.
    fits = FitText(Member(person, "ID"), record.certificateNumber, sizeof(record.certificateNumber)) && fits;
    fits = FitText(Member(person, "Province"), record.province, sizeof(record.province)) && fits;
    fits = FitText(Member(person, "City"), record.city, sizeof(record.city)) && fits;
    const Json::Value& token = Member(person, "Token");
    // A missing token becomes 0, and for 0 RegisterOneFace does not ask for free space.
    record.token = token.isInt() ? token.asInt() : 0;
    record.sex = CodeOf(TextOf(Member(person, "Sex")), {"Male", "Female"});
    ReadBirthday(TextOf(Member(person, "Birthday")), record);
    // Takes a code of up to two characters and copies no terminator. A longer country leaves the
    // field as it was and does not count as a text that does not fit.
    if (const std::string country = TextOf(Member(person, "Country")); country.size() < 3) {
        std::memcpy(record.countryCode, country.c_str(), country.size());
    }
    record.certificateType =
        CodeOf(TextOf(Member(person, "CertificateType")), {"IC", "Passport", "Military"});
    if (const Json::Value& important = Member(person, "Important"); important.type() == Json::uintValue) {
        record.important = static_cast<uint8_t>(important.asUInt());
    }
    record.personType =
        CodeOf(TextOf(Member(person, "Type")), {"Normal", "Suspicion", "ArgXT", "VIP", "FateCheck", "Staff"});
    // The UID is cut to its field instead of failing the person, unlike the name, ID, province and
    // city.
    const std::string uid = TextOf(Member(person, "UID")).substr(0, sizeof(record.uid) - 1);
    std::memcpy(record.uid, uid.c_str(), uid.size() + 1);
    texts.comment = PersonTexts::Cut(Member(person, "Comment"));
    texts.groupID = PersonTexts::Cut(Member(person, "GroupID"));
    texts.groupName = PersonTexts::Cut(Member(person, "GroupName"));
    texts.homeAddress = PersonTexts::Cut(Member(person, "HomeAddress"));
    // The record only points into `texts`, so `texts` must outlive each use of the record and must
    // not change meanwhile.
    record.comment = texts.comment.c_str();
    record.groupID = texts.groupID.c_str();
    record.groupName = texts.groupName.c_str();
    record.homeAddress = texts.homeAddress.c_str();
    // Cut has limited these texts to 255 bytes, so the casts to one byte lose nothing.
    record.textSizes[4] = static_cast<uint8_t>(texts.groupID.size());
    record.textSizes[5] = static_cast<uint8_t>(texts.groupName.size());
    record.textSizes[7] = static_cast<uint8_t>(texts.comment.size());
    record.homeAddressSize[0] = static_cast<uint8_t>(texts.homeAddress.size());
    return fits;
}

// Reads the whole picture file: 1 read, 0 not opened (registered without a picture), -1 length
// unknown (the registration ends), -2 not read (the registration fails), as for a file past the
// picture file bound, which is refused before anything of it is read.
int ReadPicture(const std::string& path, std::vector<unsigned char>& bytes) {
    switch (ReadFileUpTo(path.c_str(), platform::kLargestPictureFileBytes, bytes)) {
        case BoundedFileRead::Read:
            return 1;
        case BoundedFileRead::NotOpened:
            return 0;
        case BoundedFileRead::Unmeasured:
            return -1;
        case BoundedFileRead::TooLarge:
        case BoundedFileRead::Failed:
            return -2;
    }
    return -2;
}

const char* const kProvinces[] = {
    "Anhui",  "Beijing",  "Chongqing",    "Fujian",   "Gansu",   "Guangdong", "Guangxi",  "Guizhou",
    "Hainan", "Hebei",    "Heilongjiang", "Henan",    "Hubei",   "Hunan",     "Jiangsu",  "Jiangxi",
    "Jilin",  "Liaoning", "Neimenggu",    "Ningxia",  "Qinghai", "Shaanxi",   "Shandong", "Shanghai",
    "Shanxi", "Sichuan",  "Tianjin",      "Xinjiang", "Xizang",  "Yunnan",    "Zhejiang"};

// Ignores case and returns the spelling of the table, so "hebei" gives "Hebei"; null when the
// value is no province.
const char* ProvinceOf(const std::string& value) {
    for (const char* province : kProvinces) {
        if (strcasecmp(province, value.c_str()) == 0) {
            return province;
        }
    }
    return nullptr;
}

// Empty parts are kept: "Ann#S1##B19900517" gives "Ann", "S1", "" and "B19900517". A closing "#"
// adds an empty last part, and an empty text gives one empty part.
std::vector<std::string> SplitAtHash(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() < kMaxNameParts && start <= text.size()) {
        const size_t hash = text.find('#', start);
        parts.push_back(text.substr(start, hash == std::string::npos ? std::string::npos : hash - start));
        if (hash == std::string::npos) {
            break;
        }
        start = hash + 1;
    }
    return parts;
}

}  // namespace

// --- the queue of single faces ---

bool CEventPicReceiver::RegisterFaceInfo(const char* jsonConfig, const char* name, int operateType) {
    // Only puts the face into the queue; the device hears of it when a synchronisation runs. The
    // JSON is parsed here for its tag and again at registration.
    Json::Value person;
    if (jsonConfig == nullptr || !Foundation::ParseJson(jsonConfig, person)) {
        return false;
    }
    if (const Json::Value& tag = Member(person, "tag"); tag.isString()) {
        // try_emplace keeps the entry already there: a second face with the same tag is ignored
        // while the first is still queued.
        pendingFaces_.try_emplace(
            tag.asString(), FaceRegisterItem{jsonConfig, name == nullptr ? "" : name, operateType, false});
    }
    return true;
}

// Registers the queue on the calling thread and returns when it is empty; each face may wait for
// the device.
bool CEventPicReceiver::SyncFaceRecognitionDB() {
    while (!pendingFaces_.empty()) {
        // A copy, because the queue may be emptied while the face is being registered. The test
        // before the erase has the same reason.
        const FaceRegisterItem item = pendingFaces_.begin()->second;
        RegisterOneFace(item);
        if (!pendingFaces_.empty()) {
            pendingFaces_.erase(pendingFaces_.begin());
        }
    }
    faceFilePath_.clear();
    return true;
}

// Does the same without blocking the caller: a snapshot of the queue goes to a worker, which
// registers face by face, and `finish` then tidies the queue and calls `answer`. An empty queue is
// answered at once.
void CEventPicReceiver::SyncFaceRecognitionDBLater(std::function<void(bool)> answer) {
    std::vector<FaceRegisterItem> items;
    // The stop count at the start marks this run. Each item carries it, so a later stop can be
    // told by comparing numbers.
    const uint64_t stops = syncStops_.load();
    for (const auto& [tag, item] : pendingFaces_) {
        items.push_back(item);
        items.back().fromSync = true;
        items.back().syncStops = stops;
    }
    if (items.empty()) {
        faceFilePath_.clear();
        answer(true);
        return;
    }
    // One synchronisation at a time: a second one finds the first's queue taken and answers at once.
    if (syncThread_.thread.joinable() && !syncThread_.done->load()) {
        answer(true);
        return;
    }
    // The alive flag is held by its own copy, so it can be read even after the receiver is gone;
    // nothing of `this` is touched before that test.
    auto finish = [this, alive = alive_, answer, stops, items] {
        if (!alive->load()) {
            return;
        }
        // After a stop the queue was cleared and may hold newer faces, so nothing is removed from
        // it then. The answer is given all the same.
        if (stops == syncStops_.load()) {
            for (const FaceRegisterItem& item : items) {
                Json::Value person;
                // Removed one by one by tag, not with a clear, so that faces with other tags
                // queued during the run stay for the next one.
                if (Foundation::ParseJson(item.personJson, person) && Member(person, "tag").isString()) {
                    pendingFaces_.erase(person["tag"].asString());
                }
            }
            faceFilePath_.clear();
        }
        answer(true);
    };
    StartFaceThread(syncThread_, [this, items, stops, finish] {
        for (const FaceRegisterItem& item : items) {
            // A stop takes effect between two faces. One already under way runs to its end, and
            // StillWanted holds back its page event.
            if (syncStops_.load() != stops) {
                break;
            }
            RegisterOneFace(item);
        }
        Foundation::ITask* task = Foundation::MakeClosureTask(finish);
        // Without a task runner in the context, the closing step runs right here on the worker.
        if (context_.RunAndReleaseTask.empty()) {
            task->Run();
            task->Release();
        } else {
            context_.RunAndReleaseTask(task);
        }
    });
}

bool CEventPicReceiver::StopSyncFaceRecognitionDB() {
    // Raising the count ends a run on the worker, while clearing the queue ends the loop of
    // SyncFaceRecognitionDB.
    syncStops_.fetch_add(1);
    faceFilePath_.clear();
    pendingFaces_.clear();
    return true;
}

bool CEventPicReceiver::DeleteOneFaceInfo(const char* tag) {
    if (tag != nullptr) {
        // Reaches only the queue: a run on the worker has its own copy of the items and still
        // registers this face.
        pendingFaces_.erase(tag);
    }
    return true;
}

int CEventPicReceiver::LastLogin() {
    return deviceManager_ && !deviceManager_->GetLastLoginResult.empty()
               ? deviceManager_->GetLastLoginResult()
               : 0;
}

// Tells whether the page still waits for this face. A face of a worker run asks the stop count; a
// batch file or a face registered directly asks its list, which still holds the item during
// registration and is empty only after it was cleared.
bool CEventPicReceiver::StillWanted(const FaceRegisterItem& item) {
    if (item.fromSync) {
        return syncStops_.load() == item.syncStops;
    }
    if (item.fromBatch) {
        std::lock_guard<std::mutex> lock(batchMutex_);
        return !batchFiles_.empty();
    }
    return !pendingFaces_.empty();
}

// Registers one face from any of the three ways in: builds the record, reads the picture, asks for
// free space where needed, appends and reports. True only when the device answered 1. It blocks
// for the device, so the workers call it without holding batchMutex_.
bool CEventPicReceiver::RegisterOneFace(const FaceRegisterItem& item) {
    Json::Value person;
    if (!Foundation::ParseJson(item.personJson, person)) {
        return false;
    }
    auto record = std::make_unique<Partsdeck::FaceAppendRecord>();
    record->size = sizeof(Partsdeck::FaceAppendRecord);
    record->operation = item.operateType;
    PersonTexts texts;
    const bool fits = FillPerson(person, texts, *record);
    // A batch item carries the full path of its picture, a single face only a name in the picture
    // folder.
    const std::string path = item.fromBatch ? item.name : JoinPath(PictureFolder(), item.name);
    std::vector<unsigned char> picture;
    const int read = ReadPicture(path, picture);
    // Ends here without a page event and without an entry among the failed files.
    if (read == -1) {
        return false;
    }
    // When the file could not be opened, the record goes out with no picture in it and the append
    // is still tried.
    if (read == 1) {
        record->pictureCount = 1;
        record->pictures[0].offset = 0;
        record->pictures[0].length = static_cast<uint32_t>(picture.size());
        // The record borrows the buffer, so `picture` must not change or go away before
        // AppendFaces returns.
        record->pictureData = picture.data();
        record->pictureDataLength = static_cast<int32_t>(picture.size());
    }
    int status = -1;
    if (!fits) {
        status = kTextTooLong;
    } else if (read == -2) {
        // A picture that cannot be read fails its item: no garbage picture reaches the library.
        status = -1;
    } else {
        bool call = true;
        // Free space is asked for only with operation 1 and a library token. If the question
        // fails, no append is made and the status stays -1.
        if (item.operateType == 1 && record->token != 0) {
            int64_t freeCount = 0;
            int64_t freeSize = 0;
            if (!GetFaceGroupSpaceInfo(LastLogin(), freeCount, freeSize)) {
                call = false;
            } else if (freeSize < 1) {
                status = kLibraryFull;
                call = false;
            }
        }
        if (call) {
            int32_t output[1] = {4};
            // Without a function to call, the status is 0, which does not count as registered
            // either.
            status = snapManager_ && !snapManager_->AppendFaces.empty()
                         ? snapManager_->AppendFaces(loginHandle_.load(), record.get(), output, kAppendWaitMs)
                         : 0;
        }
    }
    Json::Value params(Json::objectValue);
    if (const Json::Value& tag = Member(person, "tag"); tag.isString()) {
        params["Tag"] = tag;
    }
    params["Status"] = status;
    if (item.fromBatch) {
        params["FileName"] = item.name;
    }
    // Asked after the device call, because a stop may have come while this thread was waiting.
    if (StillWanted(item)) {
        // Page event "FaceInfoRegister" {Tag, Status, FileName}: a face registered in the device's library
        // (Status the device's, FileName for a batch).
        SendPageEvent("FaceInfoRegister", params);
    }
    // Any status but 1 puts the file on the list that CopyFailedFiles works from.
    if (item.fromBatch && status != 1) {
        std::lock_guard<std::mutex> lock(batchMutex_);
        failedFiles_.push_back(item.name);
    }
    return status == 1;
}

// True means the device answered with "result" true. Either number can still be -1, when the reply
// has no whole number for it, so CountPictures tests both as well.
bool CEventPicReceiver::GetFaceGroupSpaceInfo(int login, int64_t& freeCount, int64_t& freeSize) {
    if (!remoteDevices_ || remoteDevices_->TransmitInfoOf.empty()) {
        return false;
    }
    // On the device's worker, in its order with the appends; the registering thread waits for it.
    const std::optional<std::string> reply =
        Partsdeck::WaitDeviceCall(remoteDevices_, login, alive_, [](Partsdeck::IDeviceLine& line) {
            char answer[kReplySize] = {};
            line.TransmitInfo(R"({"method": "faceRecognitionServer.getGroupSpaceInfo", "params": null})",
                              answer, kReplySize);
            // Ends the text even if the reply has filled the whole buffer.
            answer[kReplySize - 1] = '\0';
            return std::string(answer);
        });
    Json::Value parsed;
    if (!reply || !Foundation::ParseJson(*reply, parsed)) {
        freeCount = -1;
        freeSize = -1;
        return false;
    }
    const Json::Value& result = Member(parsed, "result");
    if (!result.isBool() || !result.asBool()) {
        return false;
    }
    const Json::Value& params = Member(parsed, "params");
    const Json::Value& count = Member(params, "freeCount");
    const Json::Value& size = Member(params, "freeSize");
    // Whole numbers in 64 bits only (asInt64 refuses others by throwing).
    freeCount = count.isInt64() ? count.asInt64() : -1;
    freeSize = size.isInt64() ? size.asInt64() : -1;
    return true;
}

// --- threads ---

template <class Body>
void CEventPicReceiver::StartFaceThread(WorkerThread& slot, Body body) {
    // Waits without limit for the slot's earlier thread, so one slot never runs two bodies at a
    // time, and starting again can block the caller.
    JoinThread(slot, 0xFFFFFFFFu, lateFaceThreads_);
    // The flag is new for each thread and shared with it, so the thread can still set it after the
    // slot was moved to the late ones or reset.
    slot.done = std::make_shared<std::atomic<bool>>(false);
    slot.thread = std::thread([body, done = slot.done] {
        body();
        // Set as the last step, so once the flag is true a join has next to nothing to wait for.
        done->store(true);
    });
}

// Joins the thread within waitMs, where 0xFFFFFFFF means without limit. A thread that is not done
// in time moves to `late` and keeps running until StopFaceThreads joins it. The slot is free for a
// new thread either way.
void CEventPicReceiver::JoinThread(WorkerThread& slot, unsigned waitMs, std::vector<WorkerThread>& late) {
    if (!slot.thread.joinable()) {
        return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // std::thread has no join with a time limit, so the flag is polled every 2 ms instead.
    while (waitMs != 0xFFFFFFFFu && !slot.done->load() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (waitMs == 0xFFFFFFFFu || slot.done->load()) {
        slot.thread.join();
    } else {
        late.push_back(std::move(slot));
    }
    // Assigning over a slot whose thread is still joinable would end the program, so this comes
    // after the join or the move.
    slot = WorkerThread{};
}

// Tells the loops to end first and joins afterwards; the other way round, the joins would wait for
// whole batches.
void CEventPicReceiver::StopFaceThreads() {
    {
        // The lock ends with this block, because the threads joined below take the same mutex to
        // finish.
        std::lock_guard<std::mutex> lock(batchMutex_);
        batchFiles_.clear();
        failedFiles_.clear();
    }
    syncStops_.fetch_add(1);
    for (WorkerThread* slot : {&countThread_, &batchThread_, &copyThread_, &syncThread_}) {
        JoinThread(*slot, 0xFFFFFFFFu, lateFaceThreads_);
    }
    for (WorkerThread& late : lateFaceThreads_) {
        late.thread.join();
    }
    lateFaceThreads_.clear();
}

bool CEventPicReceiver::FaceThreadsAlive() {
    for (WorkerThread* slot : {&countThread_, &batchThread_, &copyThread_, &syncThread_}) {
        if (slot->thread.joinable() && !slot->done->load()) {
            return true;
        }
    }
    // Late threads count as alive until StopFaceThreads has joined them, even those that have
    // ended.
    return !lateFaceThreads_.empty();
}

// Gives a copy made under the lock, so the caller can walk through it while the batch goes on.
std::vector<std::string> CEventPicReceiver::BatchFiles() {
    std::lock_guard<std::mutex> lock(batchMutex_);
    return batchFiles_;
}

std::vector<std::string> CEventPicReceiver::FailedFiles() {
    std::lock_guard<std::mutex> lock(batchMutex_);
    return failedFiles_;
}

// --- the batch ---

bool CEventPicReceiver::ScanPictureFolder(const char* folder) {
    // The scan has to begin before the thread starts: it drops the files of the last batch and
    // fixes the folder the thread will list.
    const std::string listed = BeginPictureScan(folder);
    const int login = LastLogin();
    StartFaceThread(countThread_, [this, login, listed] { CountPictures(login, ListPictures(listed)); });
    return true;
}

std::string CEventPicReceiver::BeginPictureScan(const char* folder) {
    std::lock_guard<std::mutex> lock(batchMutex_);
    // The closing "/" lets ListPictures append a file name directly.
    batchFolder_ = std::string(folder == nullptr ? "" : folder) + "/";
    // A batch still running finds the list empty and ends after the face it is working on.
    batchFiles_.clear();
    return batchFolder_;
}

// Lists one folder level without entering subfolders. `listed` tells a folder that could not be
// opened from one without pictures.
CEventPicReceiver::PictureListing CEventPicReceiver::ListPictures(const std::string& folder) {
    PictureListing listing;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return listing;
    }
    listing.listed = true;
    for (const auto& entry : entries) {
        // A picture is a regular file with its own extension ".jpg" or ".JPG".
        const std::string name = entry.path().filename().string();
        const std::string extension = FileExtensionOf(name.c_str());
        if (!entry.is_regular_file(error) || (extension != "jpg" && extension != "JPG")) {
            continue;
        }
        listing.files.push_back(folder + name);
        // Each file adds whole KiB, rounded down: 2500 bytes add 2 and 900 bytes add 0.
        listing.totalKiB += (static_cast<uint64_t>(entry.file_size(error)) & 0xFFFFFFFFu) / 1024;
    }
    return listing;
}

// The second way into the count, for a listing made already; it skips the listing on the thread.
void CEventPicReceiver::CountListedPictures(PictureListing listing) {
    const int login = LastLogin();
    StartFaceThread(countThread_,
                    [this, login, listing = std::move(listing)] { CountPictures(login, listing); });
}

// Decides whether the listed pictures fit into the library and tells the page. Status 0 accepts
// them, -1 means the free space is unknown, 1 too few places, 2 too little space and 3 both.
void CEventPicReceiver::CountPictures(int login, const PictureListing& listing) {
    // A folder that could not be listed ends the batch here, and the page gets no count.
    if (!listing.listed) {
        std::lock_guard<std::mutex> lock(batchMutex_);
        batchConfig_.clear();
        batchFolder_.clear();
        return;
    }
    const std::vector<std::string>& files = listing.files;
    int status = 0;
    // Without a library token there is nothing to compare with, so the status stays 0 and the
    // files are accepted.
    if (faceDbToken_.load() > 0) {
        int64_t freeCount = 0;
        int64_t freeSize = 0;
        if (!GetFaceGroupSpaceInfo(login, freeCount, freeSize) || freeCount == -1 || freeSize == -1) {
            status = -1;
        } else {
            if (freeCount < static_cast<int64_t>(files.size())) {
                status += 1;
            }
            // The sum in KiB is divided by 1024 to compare it with freeSize: 51200 KiB become 50
            // and pass with a freeSize of 50. With 120 files and a freeCount of 100, the status is
            // then 1.
            if (static_cast<double>(listing.totalKiB) / 1024.0 > static_cast<double>(freeSize)) {
                status += 2;
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(batchMutex_);
        // Only an accepted count fills the list that RegisterFaces works through.
        batchFiles_ = status == 0 ? files : std::vector<std::string>{};
    }
    // The page gets the number of pictures found even when they were refused.
    FireRegisterResult({"", static_cast<int>(files.size()), status}, 4);
}

// Registers the files the last accepted count left in batchFiles_. The configuration is only
// stored here and parsed on the thread, so a bad one still answers true.
bool CEventPicReceiver::StartBatchRegister(const char* jsonConfig) {
    {
        std::lock_guard<std::mutex> lock(batchMutex_);
        failedFiles_.clear();
        batchConfig_ = jsonConfig == nullptr ? "" : jsonConfig;
    }
    const int login = LastLogin();
    StartFaceThread(batchThread_, [this, login] { RegisterFaces(login); });
    return true;
}

// Reads a person from a file title of "#" parts, each led by a letter for its kind.
// "Ann#S2#B19900517#Phebei" gives the name Ann, sex Female, birthday 19900517, province Hebei and
// country CN. Unknown letters are skipped, and for most kinds a repeated letter overwrites the
// earlier value.
Json::Value CEventPicReceiver::PersonOfPictureName(const std::string& baseName) {
    const std::vector<std::string> parts = SplitAtHash(baseName);
    Json::Value person(Json::objectValue);
    // A title that begins with "#" has no name part, so the whole title becomes the name.
    person["Name"] = parts.empty() || parts[0].empty() ? baseName : parts[0];
    bool provinceCheck = true;
    for (size_t k = 1; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        // "##" leaves an empty part; substr(1) would throw on it.
        if (part.empty()) {
            continue;
        }
        const std::string value = part.substr(1);
        switch (part[0]) {
            case 'A':
            case 'a':
                person["HomeAddress"] = value;
                break;
            case 'B':
            case 'b':
                person["Birthday"] = value;
                break;
            case 'C':
            case 'c':
                person["City"] = value;
                break;
            case 'M':
            case 'm':
                person["ID"] = value;
                break;
            case 'R':
            case 'r':
                person["Comment"] = value;
                break;
            case 'S':
            case 's':
                // "Unknown" is in no word list of FillPerson, so it reaches the device as code 0.
                person["Sex"] = value == "1" ? "Male" : value == "2" ? "Female" : "Unknown";
                break;
            case 'T':
            case 't':
                person["CertificateType"] = value == "1"   ? "IC"
                                            : value == "2" ? "Passport"
                                            : value == "3" ? "Military"
                                                           : "Unknown";
                break;
            case 'N':
            case 'n':
                // A foreign country ends the province check; a country a province has set stays.
                if (!value.empty() && strcasecmp(value.c_str(), "CN") != 0) {
                    provinceCheck = false;
                }
                if (!person.isMember("Country")) {
                    person["Country"] = value;
                }
                break;
            case 'P':
            case 'p':
                // The order of the parts matters: "#NUS#PHebei" gives country US and no province,
                // while "#PHebei#NUS" keeps Hebei and CN.
                if (!provinceCheck) {
                    break;
                }
                if (const char* province = ProvinceOf(value)) {
                    person["Province"] = province;
                    person["Country"] = "CN";
                } else {
                    // A number on purpose of type: FillPerson takes only texts, so the record's
                    // province stays empty.
                    person["Province"] = 0;
                }
                break;
            default:
                break;
        }
    }
    return person;
}

// Works through batchFiles_ from the front until it is empty, whether all files are done or a stop
// has cleared it. The lock is held only around the list and never during a registration, so a stop
// can get in between.
void CEventPicReceiver::RegisterFaces(int /*login*/) {
    std::string config;
    {
        std::lock_guard<std::mutex> lock(batchMutex_);
        if (batchConfig_.empty() && batchFiles_.empty()) {
            return;
        }
        config = batchConfig_;
    }
    Json::Value batch;
    // A configuration that is not JSON ends the run before the first file, and the list stays as
    // it is.
    if (!Foundation::ParseJson(config, batch)) {
        return;
    }
    for (;;) {
        std::string path;
        {
            std::lock_guard<std::mutex> lock(batchMutex_);
            if (batchFiles_.empty()) {
                batchConfig_.clear();
                batchFolder_.clear();
                return;
            }
            // The file stays in the list while it is registered, because StillWanted takes an
            // empty list for a stopped batch. It is removed after that.
            path = batchFiles_.front();
        }
        const std::string base = FileTitleOf(path.c_str());
        if (base.size() > kMaxBaseName) {
            return;
        }
        Json::Value person = PersonOfPictureName(base);
        // The group is passed on only when both its ID and its name are texts.
        if (Member(batch, "GroupID").isString() && Member(batch, "GroupName").isString()) {
            person["GroupID"] = batch["GroupID"];
            person["GroupName"] = batch["GroupName"];
        }
        // Read anew for each file, so a changed token counts from the next face on.
        person["Token"] = faceDbToken_.load();
        // Operation 1 with a token makes RegisterOneFace ask for free space before each file, so a
        // library that fills up during the batch is noticed.
        RegisterOneFace({Foundation::WriteFastJson(person), path, 1, true});
        std::lock_guard<std::mutex> lock(batchMutex_);
        // A stop may have cleared the list during the registration, and erasing from an empty
        // vector is undefined.
        if (!batchFiles_.empty()) {
            batchFiles_.erase(batchFiles_.begin());
        }
    }
}

// Clearing the list is the stop signal; the thread sees it after the current face. Without a
// thread nothing is changed.
bool CEventPicReceiver::StopBatchRegister() {
    if (!batchThread_.thread.joinable()) {
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(batchMutex_);
        // Failed files are dropped only when the batch was cut short. After a batch that ran to
        // its end they stay for CopyFailedFiles.
        if (!batchFiles_.empty()) {
            batchFiles_.clear();
            failedFiles_.clear();
        }
    }
    // An append may take up to three seconds, so after one second the thread is left to the late
    // ones and the caller goes on. The mutex must be free here, as the thread needs it to finish.
    JoinThread(batchThread_, kBatchStopWaitMs, lateFaceThreads_);
    std::lock_guard<std::mutex> lock(batchMutex_);
    batchConfig_.clear();
    batchFolder_.clear();
    return true;
}

bool CEventPicReceiver::CopyFailedFiles(const char* folder) {
    // The thread works on this snapshot and holds no pointer to the receiver, so a new batch can
    // change the lists while it copies.
    FailedCopy copy = BeginFailedCopy(folder);
    StartFaceThread(copyThread_, [copy = std::move(copy)] { CopyFailed(copy); });
    return true;
}

CEventPicReceiver::FailedCopy CEventPicReceiver::BeginFailedCopy(const char* folder) {
    std::lock_guard<std::mutex> lock(batchMutex_);
    failCopyFolder_ = folder == nullptr ? "" : folder;
    return FailedCopy{failedFiles_, failCopyFolder_};
}

void CEventPicReceiver::CopyFailed(const FailedCopy& copy) {
    // With no failed file or no target folder there is nothing to do, and no path such as
    // "/name.jpg" is formed from an empty folder.
    if (copy.files.empty() || copy.folder.empty()) {
        return;
    }
    for (const std::string& file : copy.files) {
        // Only the base name lands in the page's folder.
        const std::string name = std::filesystem::path(file).filename().string();
        if (name.empty() || name == "." || name == "..") {
            continue;
        }
        const std::string target = JoinPath(copy.folder, name);
        // Held for one file at a time and released at the end of each round.
        platform::PathLock lock(target);
        platform::CopyWholeFile(file, target);
    }
}

}  // namespace Avcore
