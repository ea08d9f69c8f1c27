/*
 * Searches a device's recordings through SDK functions looked up by name, in three ways: a month's
 * calendar as text, paged queries held in a table by id, and find handles handed straight to the
 * SDK. A paged query is started first; each batch fetched as JSON then moves its start time
 * forward and adds the records to a list kept under the same id. The waiting and the "Later" forms
 * share static workers that differ in where functions come from: the component context or the
 * device line of a posted call. Posted work reaches the manager's own state only in its completion
 * step.
 */
#include "device/CRemoteInfoQueryingMgr.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <json/json.h>

#include "device/CRemoteDeviceMgr.h"
#include "device/DeviceStartCall.h"
#include "device/RecordTimeText.h"
#include "device/SdkBinding.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"

namespace Devlink {

namespace {

constexpr int32_t kCalendarWaitMs = 100000;
constexpr int32_t kQueryWaitMs = 60000;
constexpr int kCalendarDays = 31;
const char kEmptyText[] = "";

// RunQuery casts a buffer of one type to the other and gives the SDK a byte size computed from
// this side's struct, so the two must be the same size. The check doesn't cover field order: a
// change to either struct needs both compared.
static_assert(sizeof(RecordFileInfo) == sizeof(WirelinkApi::RecordFileInfo));

}  // namespace

// Setup comes in two steps: one signal binds the slots, the other fetches the device manager.
// Until the second has fired deviceMgr_ is empty, and slots that need a login answer as if the
// device were not logged in.
CRemoteInfoQueryingMgr::CRemoteInfoQueryingMgr(const ComponentContext* context) : context_(context) {
    Foundation::ConnectHostSignal(
        context_, "InterfaceInstantiationSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteInfoQueryingMgr::OnInterfaceInstantiation));
    Foundation::ConnectHostSignal(
        context_, "ImplComLoaded",
        fastdelegate::FastDelegate0<>(this, &CRemoteInfoQueryingMgr::OnImplComLoaded));
}

// Completion steps of posted calls hold their own reference to the flag, so they can still read it
// once this object is gone. The flag is a plain bool and the query tables have no lock, so
// completions must run on the thread that uses and destroys the manager.
CRemoteInfoQueryingMgr::~CRemoteInfoQueryingMgr() {
    *alive_ = false;
    Foundation::DisconnectHostSignal(
        context_, "InterfaceInstantiationSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteInfoQueryingMgr::OnInterfaceInstantiation));
    Foundation::DisconnectHostSignal(
        context_, "ImplComLoaded",
        fastdelegate::FastDelegate0<>(this, &CRemoteInfoQueryingMgr::OnImplComLoaded));
}

void CRemoteInfoQueryingMgr::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteInfoQueryingSet>(context_, "Protocol2");
    if (!set) {
        return;
    }
    set->QueryRecordStatus.bind(this, &CRemoteInfoQueryingMgr::QueryRecordStatus);
    set->StartRecordQuery.bind(this, &CRemoteInfoQueryingMgr::StartRecordQuery);
    set->FindNextToJson.bind(this, &CRemoteInfoQueryingMgr::FindNextToJson);
    set->FindNextToJsonLater.bind(this, &CRemoteInfoQueryingMgr::FindNextToJsonLater);
    set->QueryRecordStatusLater.bind(this, &CRemoteInfoQueryingMgr::QueryRecordStatusLater);
    set->QuickQueryRecordFile.bind(this, &CRemoteInfoQueryingMgr::QuickQueryRecordFile);
    set->CancelQuery.bind(this, &CRemoteInfoQueryingMgr::CancelQuery);
    set->FindFile.bind(this, &CRemoteInfoQueryingMgr::FindFile);
    set->FindClose.bind(this, &CRemoteInfoQueryingMgr::FindClose);
    set->GetTotalFileCount.bind(this, &CRemoteInfoQueryingMgr::GetTotalFileCount);
    set->SetFindingJumpOption.bind(this, &CRemoteInfoQueryingMgr::SetFindingJumpOption);
    set->FindNextFile.bind(this, &CRemoteInfoQueryingMgr::FindNextFile);
}

void CRemoteInfoQueryingMgr::OnImplComLoaded() {
    deviceMgr_ = Foundation::QueryInterfaceSetOf<CRemoteDeviceMgr>(context_, "Protocol2");
}

// A device that is not logged in has no login to ask with: its searches make no device call.
DeviceRecord* CRemoteInfoQueryingMgr::LoggedInDevice(int deviceID) const {
    // Missing manager, no device found and zero login all give null, so callers need one test. A
    // non-null result also proves deviceMgr_ is set, which QueryRecordStatusLater relies on when
    // it posts.
    DeviceRecord* device = deviceMgr_ ? deviceMgr_->FindDevice(deviceID) : nullptr;
    return device != nullptr && device->loginHandle.load() != 0 ? device : nullptr;
}

// Drops the top four bits of the SDK's error, so 0x80000007 is reported as 7.
int CRemoteInfoQueryingMgr::MaskedLastError() const {
    return GetSdkLastError(context_) & 0x0FFFFFFF;
}

std::string CRemoteInfoQueryingMgr::Calendar(const SdkLookup& sdk, int32_t login, int channel, int recordType,
                                             int year, int month, const std::string& card) {
    // This one-character text is the answer when the function is missing or the request is
    // refused, so it can be told from a full calendar of 31 characters.
    char text[32] = "0";
    uint8_t status[96] = {};
    const WirelinkApi::RecordTime monthTime{year, month, 0, 0, 0, 0};
    auto query = reinterpret_cast<WirelinkApi::Fn::QueryRecordStatus>(sdk("QueryRecordStatus"));
    if (query != nullptr &&
        query(login, channel, recordType, &monthTime, card.c_str(), status, kCalendarWaitMs) != 0) {
        // The text reads from the last day down to the first.
        for (int k = 0; k < kCalendarDays; ++k) {
            // Day 1 (k = 0) lands at index 30 and day 31 (k = 30) at index 0. Only the value 1
            // marks a day; anything else reads as '0'. The text is 31 characters long for shorter
            // months too.
            text[kCalendarDays - 1 - k] = status[k] == 1 ? '1' : '0';
        }
        text[kCalendarDays] = '\0';
    }
    return text;
}

// The returned pointer refers to resultText_, so it holds only until the next calendar, JSON batch
// or quick query call on this object; a caller that needs the text longer must copy it. Empty text
// means no login, while "0" means the device gave no calendar.
const char* CRemoteInfoQueryingMgr::QueryRecordStatus(int deviceID, int channel, int recordType, int year,
                                                      int month, const char* card) {
    DeviceRecord* device = LoggedInDevice(deviceID);
    if (device == nullptr) {
        return kEmptyText;
    }
    resultText_ = Calendar(ContextLookup(), device->loginHandle, channel, recordType, year, month,
                           card == nullptr ? "" : card);
    return resultText_.c_str();
}

bool CRemoteInfoQueryingMgr::QueryRecordStatusLater(int deviceID, int channel, int recordType, int year,
                                                    int month, const char* card,
                                                    const Partsdeck::LaterAnswer* answer) {
    DeviceRecord* device = LoggedInDevice(deviceID);
    if (device == nullptr || answer == nullptr) {
        return false;
    }
    // The login is taken now and compared again when the call runs. The card text is copied into
    // the call as well, because the caller's pointer need not last that long.
    const int32_t login = device->loginHandle;
    // A login that ended or changed before the call runs is asked nothing.
    auto run = [login, channel, recordType, year, month,
                card = std::string(card == nullptr ? "" : card)](Partsdeck::IDeviceLine& line) {
        if (line.LoginHandle() != login) {
            return std::string();
        }
        const SdkLookup sdk = [&line](const char* name) { return line.SdkFunction(name); };
        return Calendar(sdk, login, channel, recordType, year, month, card);
    };
    auto done = [alive = alive_, to = *answer](const std::string& text, bool loginHeld) {
        // The flag is tested before the receiver is asked. A login lost on the way is answered
        // with 0 and empty text; a refused calendar still counts as an answer, with 1 and "0".
        if (*alive && to.Wanted()) {
            to.done(loginHeld ? 1 : 0, loginHeld ? text.c_str() : kEmptyText);
        }
        return true;
    };
    return deviceMgr_->PostDeviceCall(deviceID, MakeDeviceStart(run, done, [](const std::string&) {}));
}

int CRemoteInfoQueryingMgr::StartRecordQuery(int deviceID, int channel, int streamType, int recordType,
                                             const char* start, const char* end, const char* card) {
    // Counted before the login check, so a refused start uses up an id too. The first id is 1,
    // which leaves 0 free to mean failure.
    const int32_t queryID = ++queryCounter_;
    DeviceRecord* device = LoggedInDevice(deviceID);
    if (device == nullptr) {
        return 0;
    }
    // Shared ownership lets a batch already posted keep working on the query after CancelQuery has
    // removed it from the table. Starting makes no device call; the first batch does.
    auto open = std::make_shared<OpenQuery>();
    RecordQuery& query = open->query;
    query.deviceID = static_cast<uint32_t>(deviceID);
    query.loginHandle = device->loginHandle;
    query.channel = channel;
    query.recordType = recordType;
    query.startTime = RecordTimeFromText(start);
    query.endTime = RecordTimeFromText(end);
    query.card = card == nullptr ? "" : card;
    query.streamType = streamType;
    queries_[queryID] = std::move(open);
    return queryID;
}

CRemoteInfoQueryingMgr::SdkLookup CRemoteInfoQueryingMgr::ContextLookup() const {
    const ComponentContext* context = context_;
    // Adds the prefix that callers leave out: "QueryRecordStatus" is resolved as
    // "WIRELINK_QueryRecordStatus". The device line's lookup takes the bare name, so the workers
    // can use either.
    return [context](const char* name) {
        return ResolveSdk<void*>(context, (std::string("WIRELINK_") + name).c_str());
    };
}

bool CRemoteInfoQueryingMgr::RunQuery(const RecordQuery& query, const SdkLookup& sdk, RecordFileInfo* buffer,
                                      int* count) {
    // The stream type is set on the login, not passed with the search, so it is set again before
    // every search in case another query on the same login chose a different one. Its result is
    // ignored: the search goes ahead even if the mode couldn't be set.
    if (auto setMode = reinterpret_cast<WirelinkApi::Fn::SetDeviceMode>(sdk("SetDeviceMode"))) {
        int32_t streamType = query.streamType;
        setMode(query.loginHandle, WirelinkApi::kModeRecordStreamType, &streamType);
    }
    auto quickQuery = reinterpret_cast<WirelinkApi::Fn::QuickQueryRecordFile>(sdk("QuickQueryRecordFile"));
    if (quickQuery == nullptr) {
        return false;
    }
    // The size given is always that of 16 records, so the buffer must have room for that many
    // whatever the caller wants.
    const int32_t ok = quickQuery(
        query.loginHandle, query.channel, query.recordType, SdkTime(&query.startTime),
        SdkTime(&query.endTime), query.card.c_str(), reinterpret_cast<WirelinkApi::RecordFileInfo*>(buffer),
        kBatchRecords * static_cast<int32_t>(sizeof(RecordFileInfo)), count, kQueryWaitMs, 0);
    // A search that succeeds but finds nothing is also false, so callers can't tell the end of the
    // results from a failure.
    return ok != 0 && count != nullptr && *count > 0;
}

// Reads the query's current position without moving it: repeated calls search the same range until
// a JSON batch advances it. It also clears resultText_, which ends the life of text returned
// earlier.
bool CRemoteInfoQueryingMgr::QuickQueryRecordFile(int queryID, RecordFileInfo* buffer, int* count) {
    resultText_.clear();
    auto found = queries_.find(queryID);
    if (found == queries_.end()) {
        return false;
    }
    RecordQuery query;
    {
        std::lock_guard<std::mutex> lock(found->second->mutex);
        query = found->second->query;
    }
    return RunQuery(query, ContextLookup(), buffer, count);
}

CRemoteInfoQueryingMgr::Batch CRemoteInfoQueryingMgr::NextBatch(OpenQuery& open, const SdkLookup& sdk,
                                                                bool sameLogin) {
    Batch batch;
    std::memset(batch.records, 0, sizeof(batch.records));
    // Works on a copy taken under the lock, so the lock isn't held during an SDK call that may
    // wait up to 60000 ms.
    RecordQuery query;
    {
        std::lock_guard<std::mutex> lock(open.mutex);
        query = open.query;
    }
    if (!sameLogin) {
        return batch;
    }
    batch.count = kBatchRecords;
    batch.ok = RunQuery(query, sdk, batch.records, &batch.count);
    if (!batch.ok) {
        return batch;
    }
    // The next batch continues after the last record of this one.
    const int received = std::min(batch.count, kBatchRecords);
    std::lock_guard<std::mutex> lock(open.mutex);
    open.query.startTime = batch.records[received - 1].endTime;
    return batch;
}

std::string CRemoteInfoQueryingMgr::Absorb(int32_t queryID, int32_t channel, const Batch& batch) {
    std::vector<RecordFileInfo>& found = foundRecords_[queryID];
    // File indexes carry on from earlier batches: with 16 records already held, the next batch
    // starts at 16. Each index equals the record's position in the list, which GetFoundRecord
    // depends on, so the list must only ever grow at its end.
    const size_t before = found.size();
    const int received = std::min(batch.count, kBatchRecords);
    Json::Value result(Json::objectValue);
    // Gives the SDK's own count, which can be larger than the number of entries in "infos", capped
    // at 16.
    result["found"] = batch.count;
    Json::Value& infos = result["infos"];
    infos = Json::Value(Json::arrayValue);
    for (int i = 0; i < received; ++i) {
        Json::Value info(Json::objectValue);
        info["StartTime"] = RecordTimeText(batch.records[i].startTime);
        info["EndTime"] = RecordTimeText(batch.records[i].endTime);
        info["Channel"] = channel;
        info["FileIndex"] = static_cast<int>(before) + i;
        info["QueryID"] = static_cast<Json::UInt>(queryID);
        info["DeviceID"] = static_cast<Json::UInt>(queryID);
        infos.append(info);
        found.push_back(batch.records[i]);
    }
    return Foundation::WriteStyledJson(result);
}

// The count argument is ignored; a batch holds up to 16 records. Empty text stands for an unknown
// query, a failed search and no more records alike.
const char* CRemoteInfoQueryingMgr::FindNextToJson(int queryID, int /*count*/) {
    resultText_.clear();
    auto found = queries_.find(queryID);
    if (found == queries_.end()) {
        return kEmptyText;
    }
    std::shared_ptr<OpenQuery> open = found->second;
    const Batch batch = NextBatch(*open, ContextLookup(), true);
    if (!batch.ok) {
        return kEmptyText;
    }
    resultText_ = Absorb(queryID, open->query.channel, batch);
    return resultText_.c_str();
}

bool CRemoteInfoQueryingMgr::FindNextToJsonLater(int queryID, int /*count*/,
                                                 const Partsdeck::LaterAnswer* answer) {
    auto found = queries_.find(queryID);
    if (found == queries_.end() || answer == nullptr || !deviceMgr_) {
        return false;
    }
    std::shared_ptr<OpenQuery> open = found->second;
    // Read without the lock because these fields don't change once the query has started; only
    // startTime moves. Code that changes any of them later would have to take the lock here too.
    const int deviceID = static_cast<int>(open->query.deviceID);
    const int32_t login = open->query.loginHandle;
    const int32_t channel = open->query.channel;
    // A login that ended or changed since the query started is asked nothing.
    auto run = [open, login](Partsdeck::IDeviceLine& line) {
        const SdkLookup sdk = [&line](const char* name) { return line.SdkFunction(name); };
        return NextBatch(*open, sdk, line.LoginHandle() == login);
    };
    auto done = [this, alive = alive_, queryID, channel, to = *answer](const Batch& batch, bool loginHeld) {
        if (!*alive || !to.Wanted()) {
            return true;
        }
        // A query stopped meanwhile answers nothing more.
        const bool open = loginHeld && batch.ok && queries_.count(queryID) != 0;
        const std::string text = open ? Absorb(queryID, channel, batch) : std::string();
        // The text is local to this step, so the receiver must copy it to keep it beyond the call.
        to.done(open ? 1 : 0, text.c_str());
        return true;
    };
    return deviceMgr_->PostDeviceCall(deviceID, MakeDeviceStart(run, done, [](const Batch&) {}));
}

// The query ends: no further batch comes of it; false for a query that is not open. Its found records stay,
// so a record found by it can still be played by its query and index.
bool CRemoteInfoQueryingMgr::CancelQuery(int queryID) {
    return queries_.erase(queryID) != 0;
}

bool CRemoteInfoQueryingMgr::GetFoundRecord(int queryID, int fileIndex, RecordFileInfo& record) const {
    auto found = foundRecords_.find(queryID);
    // The cast turns a negative index into a huge one, -1 into 4294967295, so a single comparison
    // rejects both ends.
    if (found == foundRecords_.end() ||
        static_cast<size_t>(static_cast<unsigned>(fileIndex)) >= found->second.size()) {
        return false;
    }
    record = found->second[static_cast<unsigned>(fileIndex)];
    return true;
}

// A result above 0 is an open handle that the caller must end with FindClose. The error is written
// only when the SDK search was tried or its function was missing; without a login the result is 0
// and the error is left untouched.
int CRemoteInfoQueryingMgr::FindFile(int deviceID, int kind, void* condition, int waitMs, int* error) {
    DeviceRecord* device = LoggedInDevice(deviceID);
    if (device == nullptr) {
        return 0;
    }
    auto findFile = DEVLINK_SDK(context_, FindFileEx);
    const int32_t handle =
        findFile == nullptr ? 0 : findFile(device->loginHandle, kind, condition, nullptr, waitMs);
    if (handle > 0) {
        return handle;
    }
    if (error != nullptr) {
        *error = MaskedLastError();
    }
    return handle;
}

bool CRemoteInfoQueryingMgr::FindClose(int findHandle) {
    // Lets a caller pass on the result of a failed FindFile without reaching the SDK.
    if (findHandle <= 0) {
        return false;
    }
    auto findClose = DEVLINK_SDK(context_, FindCloseEx);
    return findClose != nullptr && findClose(findHandle) != 0;
}

// The error is written only on a failure past the handle check, so a caller should set it
// beforehand if it wants to tell a bad handle from an SDK failure.
bool CRemoteInfoQueryingMgr::GetTotalFileCount(int findHandle, int* total, int waitMs, int* error) {
    if (findHandle <= 0) {
        return false;
    }
    auto getTotal = DEVLINK_SDK(context_, GetTotalFileCount);
    if (getTotal != nullptr && getTotal(findHandle, total, nullptr, waitMs) != 0) {
        return true;
    }
    if (error != nullptr) {
        *error = MaskedLastError();
    }
    return false;
}

bool CRemoteInfoQueryingMgr::SetFindingJumpOption(int findHandle, void* option, int waitMs, int* error) {
    if (findHandle <= 0 || option == nullptr) {
        return false;
    }
    auto jump = DEVLINK_SDK(context_, SetFindingJumpOption);
    if (jump != nullptr && jump(findHandle, option, nullptr, waitMs) != 0) {
        return true;
    }
    if (error != nullptr) {
        *error = MaskedLastError();
    }
    return false;
}

// Returns the SDK's result unchanged. A zero count or buffer size gives 0 with the error
// untouched, while a 0 or negative result from the search itself also fills in the error.
int CRemoteInfoQueryingMgr::FindNextFile(int findHandle, int count, void* buffer, int bufferSize, int waitMs,
                                         int* error) {
    if (findHandle <= 0 || count == 0 || bufferSize == 0) {
        return 0;
    }
    auto findNext = DEVLINK_SDK(context_, FindNextFileEx);
    const int32_t result =
        findNext == nullptr ? 0 : findNext(findHandle, count, buffer, bufferSize, nullptr, waitMs);
    if (result < 1 && error != nullptr) {
        *error = MaskedLastError();
    }
    return result;
}

}  // namespace Devlink
