/*
 * Opens, steers and stops playback streams of device recordings through the device SDK, and passes
 * the stream's blocks and positions on to the caller's delegates. Each start runs in two steps:
 * the slot's parameters and JSON text become a PlaybackOrder, and Play turns that order into one
 * of three SDK calls. A direct start makes both steps in the caller's call and returns the handle.
 * PlayBackLater makes the order at once, posts the SDK call to the device, and keeps copied
 * delegates in laterStreams_ until StopPlayBack drops them. The slots are bound on one host signal
 * and the device managers are found on another; until the second, starts are refused.
 */
#include "device/CRemoteRecordStreamMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/CRemoteDeviceMgr.h"
#include "device/CRemoteInfoQueryingMgr.h"
#include "device/DeviceStartCall.h"
#include "device/JsonRead.h"
#include "device/RecordTimeText.h"
#include "device/SdkBinding.h"
#include "framework/ComponentHelpers.h"

namespace Devlink {

namespace {

using Request = Partsdeck::IRemoteFileStreamMgrSet::PlaybackRequest;

// Goes into the waitTime of a start by file info, the one order that carries a wait of its own.
constexpr int32_t kPlayWaitMs = 10000;
// Second argument of SeekPlayBack, beside a position in KiB as the third.
constexpr uint32_t kSeekByOffset = 0xFFFFFFFFu;
// Clears the top bit, so that an SDK error reaches the delegates as a non-negative int.
constexpr uint32_t kErrorMask = 0x7FFFFFFFu;

// A text "%04ld-%02ld-%02ld %02ld:%02ld:%02ld"; the fields the text does not fill stay as they are.
void ScanTime(const char* text, RecordTime& time) {
    if (text == nullptr) {
        return;
    }
    // The fields start from what `time` holds, which lets a second text refine a first one. A
    // locate text with only a date replaces year, month and day and keeps the hour, minute and
    // second of the start time already scanned.
    long fields[6] = {time.year, time.month, time.day, time.hour, time.minute, time.second};
    std::sscanf(text, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld", &fields[0], &fields[1], &fields[2], &fields[3],
                &fields[4], &fields[5]);
    time = {static_cast<int32_t>(fields[0]), static_cast<int32_t>(fields[1]),
            static_cast<int32_t>(fields[2]), static_cast<int32_t>(fields[3]),
            static_cast<int32_t>(fields[4]), static_cast<int32_t>(fields[5])};
}

// Seconds counted from day 0 of the month, with year and month left out, so only the difference of
// two times of the same month has a meaning. Day 2 at 01:00:00 gives (2 * 24 + 1) * 3600 = 176400.
// The day is widened first, which keeps the whole sum in 64 bits.
int64_t SecondsOfMonth(const RecordTime& time) {
    return ((static_cast<int64_t>(time.day) * 24 + time.hour) * 60 + time.minute) * 60 + time.second;
}

bool IsInt32(const Json::Value& value) {
    return value.isInt();
}

}  // namespace

// Only the two signals are hooked here. The set's slots and the other managers are looked up when
// the host says that they exist, so a stream can't be started from the constructor on.
CRemoteRecordStreamMgr::CRemoteRecordStreamMgr(const ComponentContext* context) : context_(context) {
    Foundation::ConnectHostSignal(
        context_, "InterfaceInstantiationSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteRecordStreamMgr::OnInterfaceInstantiation));
    Foundation::ConnectHostSignal(
        context_, "ImplComLoaded",
        fastdelegate::FastDelegate0<>(this, &CRemoteRecordStreamMgr::OnImplComLoaded));
}

// The flag is lowered before anything else, so a start that comes back from now on is not entered
// in laterStreams_. The signals are disconnected with delegates equal to those of the constructor,
// since a delegate is found by its object and method.
CRemoteRecordStreamMgr::~CRemoteRecordStreamMgr() {
    *alive_ = false;
    // A stream started later whose holder never stopped it would call back into delegates that go now.
    while (!laterStreams_.empty()) {
        // StopPlayBack erases the handle even when the SDK refuses the stop, and that is what ends
        // this loop.
        StopPlayBack(laterStreams_.begin()->first);
    }
    Foundation::DisconnectHostSignal(
        context_, "InterfaceInstantiationSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteRecordStreamMgr::OnInterfaceInstantiation));
    Foundation::DisconnectHostSignal(
        context_, "ImplComLoaded",
        fastdelegate::FastDelegate0<>(this, &CRemoteRecordStreamMgr::OnImplComLoaded));
}

// Binds this object to the slots of the "Protocol2" set. Without that set the object stays
// unreachable from outside, and nothing else is affected.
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
    set->PlayBackLater.bind(this, &CRemoteRecordStreamMgr::PlayBackLater);
}

// Both pointers stay empty until this signal. Till then LoginHandleOf answers -1, which makes
// every order fail before the SDK is asked.
void CRemoteRecordStreamMgr::OnImplComLoaded() {
    queryMgr_ = Foundation::QueryInterfaceSetOf<CRemoteInfoQueryingMgr>(context_, "Protocol2");
    deviceMgr_ = Foundation::QueryInterfaceSetOf<CRemoteDeviceMgr>(context_, "Protocol2");
}

// A missing manager and an unknown device both give -1, and the order builders refuse negative
// handles. A handle of 0 passes them; PlayBackLater turns it away itself.
int32_t CRemoteRecordStreamMgr::LoginHandleOf(int deviceID) const {
    DeviceRecord* device = deviceMgr_ ? deviceMgr_->FindDevice(deviceID) : nullptr;
    return device == nullptr ? -1 : device->loginHandle.load();
}

// `user` is the caller's own delegate for a direct start, and the copy inside LaterHandlers for a
// later one. It is read on each callback, so it has to live until the stream has stopped.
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

// The result tells the SDK whether the block was taken: 1 for taken, 0 for refused, in which case
// the SDK offers it again. Without a delegate pointer blocks count as taken and are dropped. With
// an empty delegate they are refused, and a bound one decides by its own result.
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

// Holds values only, none of the caller's pointers, so a copy can travel to another thread after
// the slot has returned. `kind` decides which of the fields Play reads; `seek` and `seekTo` count
// for a record file alone.
struct CRemoteRecordStreamMgr::PlaybackOrder {
    int kind = Request::ByFileInfo;
    int32_t login = 0;
    int32_t channel = -1;
    WirelinkApi::PlayBackByTimeIn byTime{};  // ByFileInfo
    RecordFileInfo record{};                 // ByRecordFile
    bool seek = false;
    uint32_t seekTo = 0;
    RecordTime start{};  // ByTime
    RecordTime end{};
};

// Turns a found record's JSON text into a start by time span. It fails on unreadable text, a
// device without a login handle, or a start or end time that is not a string; a missing channel is
// no failure and stays -1.
bool CRemoteRecordStreamMgr::OrderByFileInfo(int deviceID, const char* fileInfo, const char* locateTime,
                                             PlaybackOrder& order) {
    Json::Value info;
    if (!ParseJsonText(fileInfo, info)) {
        return false;
    }
    int32_t channel = -1;
    const Json::Value& queryID = JsonMember(info, "QueryID");
    const Json::Value& fileIndex = JsonMember(info, "FileIndex");
    // The text may name an earlier query and the index of a file in its result, and the channel
    // then comes from that found record. All three numbers must be integers, though the device
    // number is only checked here and not compared with `deviceID`.
    if (IsInt32(JsonMember(info, "DeviceID")) && IsInt32(queryID) && IsInt32(fileIndex) && queryMgr_) {
        RecordFileInfo record{};
        if (queryMgr_->GetFoundRecord(queryID.asInt(), fileIndex.asInt(), record)) {
            channel = record.channel;
        }
    }
    // A channel in the text wins over the found record's. With 3 in the record and 5 in the text,
    // channel 5 is played.
    if (!JsonMember(info, "Channel").isNull()) {
        channel = static_cast<int32_t>(JsonUnsigned(info["Channel"]));
    }
    const int32_t login = LoginHandleOf(deviceID);
    if (login < 0) {
        return false;
    }
    if (!JsonMember(info, "StartTime").isString() || !JsonMember(info, "EndTime").isString()) {
        return false;
    }
    order.kind = Request::ByFileInfo;
    order.login = login;
    order.channel = channel;
    WirelinkApi::PlayBackByTimeIn& request = order.byTime;
    std::memset(&request, 0, sizeof(request));
    RecordTime start{};
    RecordTime end{};
    ScanTime(info["StartTime"].asCString(), start);
    ScanTime(info["EndTime"].asCString(), end);
    // A locate time takes the place of the start, so the stream opens there and needs no seek.
    // With a span from 08:00 to 09:00 and a locate time of 08:30, the device is asked for 08:30 to
    // 09:00.
    if (locateTime != nullptr && *locateTime != '\0') {
        ScanTime(locateTime, start);
    }
    // The times are copied byte for byte into the SDK's own time fields, so RecordTime has to keep
    // the same layout and size as those.
    std::memcpy(&request.startTime, &start, sizeof(start));
    std::memcpy(&request.endTime, &end, sizeof(end));
    request.window = 0;
    request.waitTime = kPlayWaitMs;
    return true;
}

int CRemoteRecordStreamMgr::PlayBackByFileInfo(int deviceID, const char* fileInfo, const char* locateTime,
                                               const DataHandler* data, const PositionHandler* position,
                                               int*) {
    PlaybackOrder order;
    if (!OrderByFileInfo(deviceID, fileInfo, locateTime, order)) {
        return 0;
    }
    // The delegates travel as the SDK's untyped user values, which is why their const is cast
    // away; OnData and OnPosition put it back. The last argument is null because this slot reports
    // no SDK error.
    return Play(order, ContextLookup(), const_cast<DataHandler*>(data), &CRemoteRecordStreamMgr::OnData,
                const_cast<PositionHandler*>(position), &CRemoteRecordStreamMgr::OnPosition, nullptr);
}

// Assumes that the data is spread evenly over the file's time and takes the locate time's share of
// the length. For a file from 10:00 to 11:00 of 4096 KiB and a locate time of 10:15, the offset is
// 900 s, the span 3600 s and the position 900 * 4096 / 3600 = 1024.
bool CRemoteRecordStreamMgr::SeekPosition(const RecordTime& start, const RecordTime& end,
                                          const RecordTime& locate, uint32_t lengthKiB, uint32_t& position) {
    if (end.day - start.day < 0) {
        return false;
    }
    const int64_t offset = SecondsOfMonth(locate) - SecondsOfMonth(start);
    const int64_t span = SecondsOfMonth(end) - SecondsOfMonth(start);
    // The span is a divisor, so zero has to be turned away before it is used. Both ends of the
    // file count as inside: an offset equal to the span gives the full length.
    if (span <= 0 || offset < 0 || offset > span) {
        return false;
    }
    // 64-bit product: offset times length overflows 32 bits for long or large files.
    const uint64_t product = static_cast<uint64_t>(offset) * lengthKiB;
    position = static_cast<uint32_t>(static_cast<double>(product) / static_cast<double>(span));
    return true;
}

// Needs a login, a file path and a non-empty locate time, else no order is made. A locate time
// that lies outside the file is no failure: `seek` stays false and the stream plays from the
// file's beginning.
bool CRemoteRecordStreamMgr::OrderByRecordFile(int deviceID, const char* fileInfo, const char* locateTime,
                                               PlaybackOrder& order) {
    const int32_t login = LoginHandleOf(deviceID);
    Json::Value info;
    if (login < 0 || !ParseJsonText(fileInfo, info) || JsonMember(info, "FilePath").isNull() ||
        locateTime == nullptr || *locateTime == '\0') {
        return false;
    }
    order.kind = Request::ByRecordFile;
    order.login = login;
    RecordFileInfo& record = order.record;
    std::memset(&record, 0, sizeof(record));
    record.channel =
        JsonMember(info, "Channel").isNull() ? -1 : static_cast<int32_t>(JsonUnsigned(info["Channel"]));
    if (info["FilePath"].isString()) {
        // One byte less than the field is copied, and the record was zeroed before, so a path too
        // long for the field is cut but still ends in a terminator.
        std::strncpy(record.filePath, info["FilePath"].asCString(), sizeof(record.filePath) - 1);
    }
    // The factor is 1/1024: the text gives the length in bytes, the record and SeekPosition take
    // KiB. A length of 3072 becomes 3, and a remainder below 1024 is dropped.
    record.length = static_cast<uint32_t>(JsonUnsigned(JsonMember(info, "Length")) * 0.0009765625);
    if (info["StartTime"].isString()) {
        ScanTime(info["StartTime"].asCString(), record.startTime);
    }
    if (info["EndTime"].isString()) {
        ScanTime(info["EndTime"].asCString(), record.endTime);
    }
    record.disk = JsonSigned(JsonMember(info, "Disk"), -1);
    record.startCluster = JsonSigned(JsonMember(info, "Cluster"), -1);
    RecordTime locate{};
    ScanTime(locateTime, locate);
    // Comes last because it reads the times and the length filled in above. Without times in the
    // text both ends stay zero, the span is 0 and no seek is made.
    order.seek = SeekPosition(record.startTime, record.endTime, locate, record.length, order.seekTo);
    return true;
}

int CRemoteRecordStreamMgr::PlayBackByRecordFile(int deviceID, const char* fileInfo, const char* locateTime,
                                                 const DataHandler* data, const PositionHandler* position,
                                                 int* error) {
    PlaybackOrder order;
    if (!OrderByRecordFile(deviceID, fileInfo, locateTime, order)) {
        return 0;
    }
    return Play(order, ContextLookup(), const_cast<DataHandler*>(data), &CRemoteRecordStreamMgr::OnData,
                const_cast<PositionHandler*>(position), &CRemoteRecordStreamMgr::OnPosition, error);
}

// The JSON text is optional here and can only change the channel; text that can't be parsed leaves
// the parameter in force. The times are copied out of the caller's structs, and a null one leaves
// zeros in the order.
bool CRemoteRecordStreamMgr::OrderByTime(int deviceID, int channel, const char* fileInfo,
                                         const RecordTime* start, const RecordTime* end,
                                         PlaybackOrder& order) {
    const int32_t login = LoginHandleOf(deviceID);
    if (login < 0) {
        return false;
    }
    Json::Value info;
    if (ParseJsonText(fileInfo, info)) {
        const Json::Value& own = JsonMember(info, "Channel");
        if (own.isIntegral() || own.isBool()) {
            // The text may be one object or a list of them. An own "Channel" is preferred, and for
            // a list the first element's stands for the whole span.
            channel = static_cast<int>(JsonUnsigned(own));
        } else if (info.isArray() && !info.empty() && JsonMember(info[0], "Channel").isIntegral()) {
            channel = static_cast<int>(JsonUnsigned(info[0]["Channel"]));
        }
    }
    order.kind = Request::ByTime;
    order.login = login;
    order.channel = channel;
    if (start != nullptr) {
        order.start = *start;
    }
    if (end != nullptr) {
        order.end = *end;
    }
    return true;
}

int CRemoteRecordStreamMgr::PlayBackByTime(int deviceID, int channel, const char* fileInfo,
                                           const RecordTime* start, const RecordTime* end,
                                           const DataHandler* data, const PositionHandler* position, int*) {
    PlaybackOrder order;
    if (!OrderByTime(deviceID, channel, fileInfo, start, end, order)) {
        return 0;
    }
    return Play(order, ContextLookup(), const_cast<DataHandler*>(data), &CRemoteRecordStreamMgr::OnData,
                const_cast<PositionHandler*>(position), &CRemoteRecordStreamMgr::OnPosition, nullptr);
}

// The lookup takes names without their prefix, as a device line's SdkFunction does, so Play works
// with either: "SeekPlayBack" is resolved here as "WIRELINK_SeekPlayBack". It captures the context
// pointer and not this object.
CRemoteRecordStreamMgr::SdkLookup CRemoteRecordStreamMgr::ContextLookup() const {
    const ComponentContext* context = context_;
    return [context](const char* name) {
        return ResolveSdk<void*>(context, (std::string("WIRELINK_") + name).c_str());
    };
}

// Static and free of members, so a posted start can run it while the manager goes away. It returns
// the SDK's handle, or 0 when the SDK function can't be resolved; in that case `error` is not
// written.
int32_t CRemoteRecordStreamMgr::Play(const PlaybackOrder& order, const SdkLookup& sdk, void* dataUser,
                                     WirelinkApi::PlaybackDataCallback onData, void* positionUser,
                                     WirelinkApi::PlaybackPosCallback onPosition, int* error) {
    // Asks for the error right after the call that failed, before another SDK call can replace it.
    // When the error function itself can't be resolved, the caller gets 0.
    auto lastError = [&sdk, error] {
        auto last = reinterpret_cast<WirelinkApi::Fn::GetLastError>(sdk("GetLastError"));
        if (error != nullptr) {
            *error = (last == nullptr ? 0 : last()) & 0x7FFFFFFF;
        }
    };
    if (order.kind == Request::ByFileInfo) {
        auto play = reinterpret_cast<WirelinkApi::Fn::PlayBackByTimeEx2>(sdk("PlayBackByTimeEx2"));
        // A copy, because the order is const and the callbacks differ between a direct and a later
        // start; they are filled in only now.
        WirelinkApi::PlayBackByTimeIn request = order.byTime;
        request.posCallback = onPosition;
        request.posUser = positionUser;
        request.dataCallback = onData;
        request.dataUser = dataUser;
        WirelinkApi::PlayBackByTimeOut reply;
        std::memset(&reply, 0, sizeof(reply));
        return play == nullptr ? 0 : play(order.login, order.channel, &request, &reply);
    }
    if (order.kind == Request::ByTime) {
        auto play = reinterpret_cast<WirelinkApi::Fn::PlayBackByTimeEx>(sdk("PlayBackByTimeEx"));
        return play == nullptr ? 0
                               : play(order.login, order.channel, SdkTime(&order.start), SdkTime(&order.end),
                                      0, onPosition, positionUser, onData, dataUser);
    }
    auto play = reinterpret_cast<WirelinkApi::Fn::PlayBackByRecordFileEx>(sdk("PlayBackByRecordFileEx"));
    if (play == nullptr) {
        return 0;
    }
    const int32_t handle =
        play(order.login, reinterpret_cast<const WirelinkApi::RecordFileInfo*>(&order.record), 0, onPosition,
             positionUser, onData, dataUser);
    // Anything up to 0 is a refused start. It is returned as it came, after the error has been
    // noted, and no seek is tried.
    if (handle <= 0) {
        lastError();
        return handle;
    }
    if (!order.seek) {
        return handle;
    }
    auto seek = reinterpret_cast<WirelinkApi::Fn::SeekPlayBack>(sdk("SeekPlayBack"));
    // A failed seek does not end the stream: the caller still gets the handle, plays from the
    // beginning and can tell from `error` that the position was not reached.
    if (seek == nullptr || seek(handle, kSeekByOffset, order.seekTo) == 0) {
        lastError();
    }
    return handle;
}

// Maps a request's kind to the builder that the matching direct slot uses, so both ways of
// starting accept and refuse the same parameters. An unknown kind makes no order.
bool CRemoteRecordStreamMgr::OrderOf(const Request& request, PlaybackOrder& order) {
    switch (request.kind) {
        case Request::ByFileInfo:
            return OrderByFileInfo(request.deviceID, request.fileInfo, request.locateTime, order);
        case Request::ByRecordFile:
            return OrderByRecordFile(request.deviceID, request.fileInfo, request.locateTime, order);
        case Request::ByTime:
            return OrderByTime(request.deviceID, request.channel, request.fileInfo, request.start,
                               request.end, order);
        default:
            return false;
    }
}

// True means that the start was posted, not that a stream runs; the handle comes later through the
// answer. The order and the delegates are copied first, so nothing in the request has to outlive
// this call.
bool CRemoteRecordStreamMgr::PlayBackLater(const Request* request, const Partsdeck::LaterAnswer* answer) {
    PlaybackOrder order;
    std::shared_ptr<DeviceRecord> device =
        deviceMgr_ ? deviceMgr_->SharedDevice(request ? request->deviceID : 0) : nullptr;
    // Resolved before the start: a stream that could not be stopped again is not opened. letGo
    // keeps the plain function pointer and so works without the manager.
    auto stop = DEVLINK_SDK(context_, StopPlayBack);
    if (!device || answer == nullptr || stop == nullptr || !OrderOf(*request, order) || order.login == 0) {
        return false;
    }
    auto handlers = std::make_shared<LaterHandlers>();
    handlers->data = request->data != nullptr ? *request->data : DataHandler();
    handlers->position = request->position != nullptr ? *request->position : PositionHandler();
    // A login that ended or changed before the call runs is asked nothing.
    auto run = [order, handlers](Partsdeck::IDeviceLine& line) -> int32_t {
        if (line.LoginHandle() != order.login) {
            return 0;
        }
        const SdkLookup sdk = [&line](const char* name) { return line.SdkFunction(name); };
        // The SDK gets a raw pointer to the handlers. The closures hold them until the start is
        // settled, and after that laterStreams_ does too. The Later callbacks are used because
        // blocks may come before the handle has been given out.
        return Play(order, sdk, handlers.get(), &CRemoteRecordStreamMgr::OnLaterData, handlers.get(),
                    &CRemoteRecordStreamMgr::OnLaterPosition, nullptr);
    };
    // Decides who owns the stream. False leaves it to letGo, which stops it: the manager is gone,
    // the answer is no longer wanted, the start failed or the login ended meanwhile.
    auto keep = [this, alive = alive_, handlers, to = *answer](int32_t handle, bool loginHeld) {
        if (!*alive || !to.Wanted()) {
            return false;
        }
        const bool kept = handle > 0 && loginHeld;
        if (kept) {
            // The stream is entered before handedOver is raised, so a callback reaches the
            // delegates only once StopPlayBack can find and release them.
            laterStreams_[handle] = handlers;
            handlers->handedOver.store(true);
        }
        // The holder hears a positive handle only for a stream that is kept. A handle of 7 whose
        // login has ended is reported as 0, while a refusal of -3 passes through as -3.
        to.done(kept ? handle : std::min(handle, 0), nullptr);
        return kept;
    };
    // The handlers go with the call, after the stop: the SDK has returned from the last callback then.
    auto letGo = [stop, handlers](int32_t handle) {
        if (handle > 0) {
            stop(handle);
        }
    };
    return deviceMgr_->PostDeviceCall(request->deviceID, MakeDeviceStart(run, keep, letGo));
}

// A position that arrives before the handover is skipped, since the holder has no handle yet to
// match it with.
void CRemoteRecordStreamMgr::OnLaterPosition(int32_t playHandle, int32_t total, int32_t received,
                                             void* user) {
    auto* handlers = static_cast<LaterHandlers*>(user);
    if (handlers == nullptr || !handlers->handedOver.load()) {
        return;
    }
    OnPosition(playHandle, total, received, &handlers->position);
}

// Returning 0 before the handover refuses the block instead of losing it, so the stream's first
// data still reaches the holder.
int32_t CRemoteRecordStreamMgr::OnLaterData(int32_t playHandle, int32_t dataType, const uint8_t* data,
                                            int32_t length, void* user) {
    auto* handlers = static_cast<LaterHandlers*>(user);
    if (handlers == nullptr || !handlers->handedOver.load()) {
        return 0;
    }
    return OnData(playHandle, dataType, data, length, &handlers->data);
}

// Handle 0 is what a failed start returns, so it is turned away without asking the SDK. False also
// stands for an unresolved function or a refusal.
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

// Stops stay on the calling thread: the stream's callbacks never wait on the component thread (they
// hand on a block or refuse it and return), so the stop waits for one in flight briefly.
bool CRemoteRecordStreamMgr::StopPlayBack(int playHandle) {
    // The stop comes before the erase because the callbacks use a raw pointer into the erased
    // entry. The handle of a direct start is not in the map, and erasing it does nothing.
    auto stop = DEVLINK_SDK(context_, StopPlayBack);
    const bool stopped = playHandle != 0 && stop != nullptr && stop(playHandle) != 0;
    // The SDK calls back no more: the delegates of a stream started later can go.
    laterStreams_.erase(playHandle);
    return stopped;
}

}  // namespace Devlink
