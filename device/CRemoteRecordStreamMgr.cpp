#include "device/CRemoteRecordStreamMgr.h"

#include <cstdio>
#include <cstring>

#include "device/CRemoteDeviceMgr.h"
#include "device/CRemoteInfoQueryingMgr.h"
#include "device/JsonRead.h"
#include "device/RecordTimeText.h"
#include "device/SdkBinding.h"
#include "framework/ComponentHelpers.h"

namespace Devlink {

namespace {

constexpr int32_t kPlayWaitMs = 10000;
constexpr uint32_t kSeekByOffset = 0xFFFFFFFFu;
constexpr uint32_t kErrorMask = 0x7FFFFFFFu;

// A text "%04ld-%02ld-%02ld %02ld:%02ld:%02ld"; the fields the text does not fill stay as they are.
void ScanTime(const char* text, RecordTime& time) {
    if (text == nullptr) {
        return;
    }
    long fields[6] = {time.year, time.month, time.day, time.hour, time.minute, time.second};
    std::sscanf(text, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld", &fields[0], &fields[1], &fields[2], &fields[3],
                &fields[4], &fields[5]);
    time = {static_cast<int32_t>(fields[0]), static_cast<int32_t>(fields[1]),
            static_cast<int32_t>(fields[2]), static_cast<int32_t>(fields[3]),
            static_cast<int32_t>(fields[4]), static_cast<int32_t>(fields[5])};
}

int64_t SecondsOfMonth(const RecordTime& time) {
    return ((static_cast<int64_t>(time.day) * 24 + time.hour) * 60 + time.minute) * 60 + time.second;
}

bool IsInt32(const Json::Value& value) {
    return value.isInt();
}

}  // namespace

CRemoteRecordStreamMgr::CRemoteRecordStreamMgr(const ComponentContext* context) : context_(context) {
    Foundation::ConnectHostSignal(
        context_, "InterfaceInstantiationSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteRecordStreamMgr::OnInterfaceInstantiation));
    Foundation::ConnectHostSignal(
        context_, "ImplComLoaded",
        fastdelegate::FastDelegate0<>(this, &CRemoteRecordStreamMgr::OnImplComLoaded));
}

CRemoteRecordStreamMgr::~CRemoteRecordStreamMgr() {
    Foundation::DisconnectHostSignal(
        context_, "InterfaceInstantiationSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteRecordStreamMgr::OnInterfaceInstantiation));
    Foundation::DisconnectHostSignal(
        context_, "ImplComLoaded",
        fastdelegate::FastDelegate0<>(this, &CRemoteRecordStreamMgr::OnImplComLoaded));
}

void CRemoteRecordStreamMgr::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileStreamMgrSet>(context_, "Protocol2");
    if (!set) {
        return;
    }
    set->PlayBackByFileInfo.bind(this, &CRemoteRecordStreamMgr::PlayBackByFileInfo);
    set->PlayBackByRecordFile.bind(this, &CRemoteRecordStreamMgr::PlayBackByRecordFile);
    set->PlayBackByTime.bind(this, &CRemoteRecordStreamMgr::PlayBackByTime);
    set->FastPlayBack.bind(this, &CRemoteRecordStreamMgr::FastPlayBack);
    set->SlowPlayBack.bind(this, &CRemoteRecordStreamMgr::SlowPlayBack);
    set->FastPlayBackEx.bind(this, &CRemoteRecordStreamMgr::FastPlayBackEx);
    set->StopPlayBack.bind(this, &CRemoteRecordStreamMgr::StopPlayBack);
}

void CRemoteRecordStreamMgr::OnImplComLoaded() {
    queryMgr_ = Foundation::QueryInterfaceSetOf<CRemoteInfoQueryingMgr>(context_, "Protocol2");
    deviceMgr_ = Foundation::QueryInterfaceSetOf<CRemoteDeviceMgr>(context_, "Protocol2");
}

int32_t CRemoteRecordStreamMgr::LoginHandleOf(int deviceID) const {
    DeviceRecord* device = deviceMgr_ ? deviceMgr_->FindDevice(deviceID) : nullptr;
    return device == nullptr ? -1 : device->loginHandle.load();
}

void CRemoteRecordStreamMgr::OnPosition(int32_t, int32_t total, int32_t received, void* user) {
    const auto* handler = static_cast<const PositionHandler*>(user);
    if (handler == nullptr || handler->empty()) {
        return;
    }
    // A stream the device broke off ends as a whole one would, with the failure in the third value,
    // so that a download does not take it for complete.
    if (received == WirelinkApi::kPlaybackBroken) {
        (*handler)(total, total, static_cast<int>(WirelinkApi::kErrorNetwork & kErrorMask));
        return;
    }
    (*handler)(total, received, 0);
}

int32_t CRemoteRecordStreamMgr::OnData(int32_t, int32_t dataType, const uint8_t* data, int32_t length,
                                       void* user) {
    const auto* handler = static_cast<const DataHandler*>(user);
    if (handler == nullptr) {
        return 1;
    }
    if (handler->empty()) {
        return 0;
    }
    return (*handler)(dataType, 0, const_cast<unsigned char*>(data), length) ? 1 : 0;
}

int CRemoteRecordStreamMgr::PlayBackByFileInfo(int deviceID, const char* fileInfo, const char* locateTime,
                                               const DataHandler* data, const PositionHandler* position,
                                               int*) {
    Json::Value info;
    if (!ParseJsonText(fileInfo, info)) {
        return 0;
    }
    int32_t channel = -1;
    const Json::Value& queryID = JsonMember(info, "QueryID");
    const Json::Value& fileIndex = JsonMember(info, "FileIndex");
    if (IsInt32(JsonMember(info, "DeviceID")) && IsInt32(queryID) && IsInt32(fileIndex) && queryMgr_) {
        RecordFileInfo record{};
        if (queryMgr_->GetFoundRecord(queryID.asInt(), fileIndex.asInt(), record)) {
            channel = record.channel;
        }
    }
    if (!JsonMember(info, "Channel").isNull()) {
        channel = static_cast<int32_t>(JsonUnsigned(info["Channel"]));
    }
    const int32_t login = LoginHandleOf(deviceID);
    if (login < 0) {
        return 0;
    }
    if (!JsonMember(info, "StartTime").isString() || !JsonMember(info, "EndTime").isString()) {
        return 0;
    }
    WirelinkApi::PlayBackByTimeIn request;
    std::memset(&request, 0, sizeof(request));
    RecordTime start{};
    RecordTime end{};
    ScanTime(info["StartTime"].asCString(), start);
    ScanTime(info["EndTime"].asCString(), end);
    if (locateTime != nullptr && *locateTime != '\0') {
        ScanTime(locateTime, start);
    }
    std::memcpy(&request.startTime, &start, sizeof(start));
    std::memcpy(&request.endTime, &end, sizeof(end));
    request.window = 0;
    request.posCallback = &CRemoteRecordStreamMgr::OnPosition;
    request.posUser = const_cast<PositionHandler*>(position);
    request.dataCallback = &CRemoteRecordStreamMgr::OnData;
    request.dataUser = const_cast<DataHandler*>(data);
    request.waitTime = kPlayWaitMs;
    WirelinkApi::PlayBackByTimeOut reply;
    std::memset(&reply, 0, sizeof(reply));
    auto play = DEVLINK_SDK(context_, PlayBackByTimeEx2);
    return play == nullptr ? 0 : play(login, channel, &request, &reply);
}

bool CRemoteRecordStreamMgr::SeekPosition(const RecordTime& start, const RecordTime& end,
                                          const RecordTime& locate, uint32_t lengthKiB, uint32_t& position) {
    if (end.day - start.day < 0) {
        return false;
    }
    const int64_t offset = SecondsOfMonth(locate) - SecondsOfMonth(start);
    const int64_t span = SecondsOfMonth(end) - SecondsOfMonth(start);
    if (span <= 0 || offset < 0 || offset > span) {
        return false;
    }
    // 64-bit product: offset times length overflows 32 bits for long or large files.
    const uint64_t product = static_cast<uint64_t>(offset) * lengthKiB;
    position = static_cast<uint32_t>(static_cast<double>(product) / static_cast<double>(span));
    return true;
}

int CRemoteRecordStreamMgr::PlayBackByRecordFile(int deviceID, const char* fileInfo, const char* locateTime,
                                                 const DataHandler* data, const PositionHandler* position,
                                                 int* error) {
    const int32_t login = LoginHandleOf(deviceID);
    Json::Value info;
    if (login < 0 || !ParseJsonText(fileInfo, info) || JsonMember(info, "FilePath").isNull() ||
        locateTime == nullptr || *locateTime == '\0') {
        return 0;
    }
    RecordFileInfo record;
    std::memset(&record, 0, sizeof(record));
    record.channel =
        JsonMember(info, "Channel").isNull() ? -1 : static_cast<int32_t>(JsonUnsigned(info["Channel"]));
    if (info["FilePath"].isString()) {
        std::strncpy(record.filePath, info["FilePath"].asCString(), sizeof(record.filePath) - 1);
    }
    record.length = static_cast<uint32_t>(JsonUnsigned(JsonMember(info, "Length")) * 0.0009765625);
    if (info["StartTime"].isString()) {
        ScanTime(info["StartTime"].asCString(), record.startTime);
    }
    if (info["EndTime"].isString()) {
        ScanTime(info["EndTime"].asCString(), record.endTime);
    }
    record.disk = JsonSigned(JsonMember(info, "Disk"), -1);
    record.startCluster = JsonSigned(JsonMember(info, "Cluster"), -1);

    auto play = DEVLINK_SDK(context_, PlayBackByRecordFileEx);
    if (play == nullptr) {
        return 0;
    }
    const int32_t handle = play(login, reinterpret_cast<const WirelinkApi::RecordFileInfo*>(&record), 0,
                                &CRemoteRecordStreamMgr::OnPosition, const_cast<PositionHandler*>(position),
                                &CRemoteRecordStreamMgr::OnData, const_cast<DataHandler*>(data));
    if (handle <= 0) {
        if (error != nullptr) {
            *error = GetSdkLastError(context_) & 0x7FFFFFFF;
        }
        return handle;
    }
    RecordTime locate{};
    ScanTime(locateTime, locate);
    uint32_t seekTo = 0;
    if (!SeekPosition(record.startTime, record.endTime, locate, record.length, seekTo)) {
        return handle;
    }
    auto seek = DEVLINK_SDK(context_, SeekPlayBack);
    if ((seek == nullptr || seek(handle, kSeekByOffset, seekTo) == 0) && error != nullptr) {
        *error = GetSdkLastError(context_) & 0x7FFFFFFF;
    }
    return handle;
}

int CRemoteRecordStreamMgr::PlayBackByTime(int deviceID, int channel, const char* fileInfo,
                                           const RecordTime* start, const RecordTime* end,
                                           const DataHandler* data, const PositionHandler* position, int*) {
    const int32_t login = LoginHandleOf(deviceID);
    if (login < 0) {
        return 0;
    }
    Json::Value info;
    if (ParseJsonText(fileInfo, info)) {
        const Json::Value& own = JsonMember(info, "Channel");
        if (own.isIntegral() || own.isBool()) {
            channel = static_cast<int>(JsonUnsigned(own));
        } else if (info.isArray() && !info.empty() && JsonMember(info[0], "Channel").isIntegral()) {
            channel = static_cast<int>(JsonUnsigned(info[0]["Channel"]));
        }
    }
    auto play = DEVLINK_SDK(context_, PlayBackByTimeEx);
    if (play == nullptr) {
        return 0;
    }
    return play(login, channel, SdkTime(start), SdkTime(end), 0, &CRemoteRecordStreamMgr::OnPosition,
                const_cast<PositionHandler*>(position), &CRemoteRecordStreamMgr::OnData,
                const_cast<DataHandler*>(data));
}

bool CRemoteRecordStreamMgr::FastPlayBack(int playHandle) {
    auto fast = DEVLINK_SDK(context_, FastPlayBack);
    return playHandle != 0 && fast != nullptr && fast(playHandle) != 0;
}

bool CRemoteRecordStreamMgr::SlowPlayBack(int playHandle) {
    auto slow = DEVLINK_SDK(context_, SlowPlayBack);
    return playHandle != 0 && slow != nullptr && slow(playHandle) != 0;
}

bool CRemoteRecordStreamMgr::FastPlayBackEx(int playHandle, int) {
    return FastPlayBack(playHandle);
}

bool CRemoteRecordStreamMgr::StopPlayBack(int playHandle) {
    auto stop = DEVLINK_SDK(context_, StopPlayBack);
    return playHandle != 0 && stop != nullptr && stop(playHandle) != 0;
}

}  // namespace Devlink
