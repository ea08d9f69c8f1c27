#pragma once
// The device network SDK's C interface, shared by the SDK stand-in and by its callers: records,
// callback types, error codes and the exported functions. Callers never link the SDK; they resolve
// each function by name and cast it to the matching pointer type below (`WirelinkApi::Fn::...`).
// Records that hold pointers are laid out for 64-bit; the others keep their fixed layout.
#include <cstddef>
#include <cstdint>

namespace WirelinkApi {

// Error codes of WIRELINK_GetLastError; the top bit marks an SDK error.
constexpr uint32_t kErrorBase = 0x80000000u;
constexpr uint32_t kErrorNone = 0;
constexpr uint32_t kErrorNotInitialised = kErrorBase | 1;
constexpr uint32_t kErrorInvalidHandle = kErrorBase | 4;
constexpr uint32_t kErrorNetwork = kErrorBase | 2;
constexpr uint32_t kErrorTimeout = kErrorBase | 3;
constexpr uint32_t kErrorBadArgument = kErrorBase | 7;
constexpr uint32_t kErrorBufferTooSmall = kErrorBase | 22;
constexpr uint32_t kErrorNoSuchChannel = kErrorBase | 24;
constexpr uint32_t kErrorNoSuchStream = kErrorBase | 25;
constexpr uint32_t kErrorNotSupported = kErrorBase | 26;
constexpr uint32_t kErrorNotFound = kErrorBase | 27;
constexpr uint32_t kErrorBusy = kErrorBase | 28;
// A download's file could not be written whole (the disk did not take a write or the close).
constexpr uint32_t kErrorWriteFile = kErrorBase | 29;
constexpr uint32_t kErrorInjected = kErrorBase | 99;
// A failed login sets the last error to kErrorLoginBase + its login code.
constexpr uint32_t kErrorLoginBase = kErrorBase | 100;

// Login codes written to the caller's error value (0 = success).
enum LoginCode : int32_t {
    kLoginOk = 0,
    kLoginBadPassword = 1,
    kLoginNoSuchUser = 2,
    kLoginTimeout = 3,
    kLoginAlreadyLoggedIn = 4,
    kLoginLocked = 5,
    kLoginBlacklisted = 6,
    kLoginNoResources = 7,
    kLoginSubConnectionFailed = 8,
    kLoginMainConnectionFailed = 9,
    kLoginTooManyConnections = 10,
    kLoginNotSupported = 11,
    kLoginBadInformation = 12,
    kLoginNoPermission = 13,
    kLoginBadParameter = 14,
    kLoginInternalError = 15,
};

// Stream types of WIRELINK_RealPlayEx.
enum StreamType : int32_t {
    kStreamDefault = 0,  // the main stream
    kStreamMulti = 1,    // multi-picture preview, not offered by simulated devices
    kStreamMain = 2,
    kStreamExtra1 = 3,
    kStreamExtra2 = 4,
    kStreamExtra3 = 5,
};

// Data type of live and playback data callbacks: blocks of the simulated stream format.
constexpr int32_t kDataStream = 0;

// Connection events of the connection callbacks.
constexpr int32_t kConnectionLost = 0;
constexpr int32_t kConnectionRestored = 1;

// Listen callback commands.
constexpr int32_t kListenConnect = 1;
constexpr int32_t kListenDisconnect = -1;

// Device modes of WIRELINK_SetDeviceMode.
constexpr int32_t kModeTalkFormat = 2;
constexpr int32_t kModeRecordStreamType = 6;
constexpr int32_t kModeTalkTransfer = 11;

#pragma pack(push, 4)

// Handed to WIRELINK_InitEx: size 1028, then 1024 bytes whose first 32-bit field is the version.
struct InitParam {
    int32_t size;
    int32_t version;
    uint8_t reserved[1020];
};
static_assert(sizeof(InitParam) == 1028);

// Twelve time-outs and limits for WIRELINK_SetNetworkParam.
struct NetworkParam {
    int32_t values[12];
};
static_assert(sizeof(NetworkParam) == 48);
// Indexes into NetworkParam::values.
constexpr int kNetWaitTime = 0;
constexpr int kNetConnectTime = 1;

// Device information written by the plain and registered-device logins.
struct DeviceInfo {
    char serialNumber[48];
    uint8_t alarmInputs;
    uint8_t alarmOutputs;
    uint8_t disks;
    uint8_t deviceType;
    uint8_t channels;  // byte 52
    uint8_t reserved[7];
};
static_assert(sizeof(DeviceInfo) == 60);
static_assert(offsetof(DeviceInfo, channels) == 52);

#pragma pack(pop)

// In record of WIRELINK_LoginWithHighLevelSecurity (fields in the SDK's order, 64-bit layout).
struct LoginSecurityIn {
    int32_t size;  // sizeof(LoginSecurityIn)
    char ip[64];
    int32_t port;
    char user[64];
    char password[64];
    int32_t specCap;            // 40
    int32_t reserved;           // 0
    const int32_t* capability;  // points to 22
    int32_t tlsType;
};
static_assert(offsetof(LoginSecurityIn, ip) == 4);
static_assert(offsetof(LoginSecurityIn, port) == 68);
static_assert(offsetof(LoginSecurityIn, user) == 72);
static_assert(offsetof(LoginSecurityIn, password) == 136);
static_assert(offsetof(LoginSecurityIn, specCap) == 200);
static_assert(offsetof(LoginSecurityIn, capability) == 208);
static_assert(offsetof(LoginSecurityIn, tlsType) == 216);
static_assert(sizeof(LoginSecurityIn) == 224);

// Out record of WIRELINK_LoginWithHighLevelSecurity: the login code at offset 104.
struct LoginSecurityOut {
    int32_t size;  // 240
    DeviceInfo deviceInfo;
    int32_t reserved[10];
    int32_t error;
    uint8_t trailing[132];
};
static_assert(offsetof(LoginSecurityOut, error) == 104);
static_assert(sizeof(LoginSecurityOut) == 240);

// The user-rights block filled by WIRELINK_QueryUserInfoNew. Every record starts with its size.
struct RightRecord {
    int32_t size;  // 72
    int32_t id;
    char name[64];
};
static_assert(sizeof(RightRecord) == 72);

struct GroupRecord {
    int32_t size;  // 4156
    uint8_t body[4152];
};
static_assert(sizeof(GroupRecord) == 4156);

constexpr int kMaxRightsPerUser = 1041;
struct UserRecord {
    int32_t size;  // 4436
    int32_t id;
    int32_t groupId;
    char name[128];  // offset 12
    uint8_t reserved[128];
    int32_t rightCount;                   // offset 268
    int32_t rightIds[kMaxRightsPerUser];  // offset 272
};
static_assert(offsetof(UserRecord, name) == 12);
static_assert(offsetof(UserRecord, rightCount) == 268);
static_assert(offsetof(UserRecord, rightIds) == 272);
static_assert(sizeof(UserRecord) == 4436);

struct TrailingRecord {
    int32_t size;  // 4268
    uint8_t body[4264];
};
static_assert(sizeof(TrailingRecord) == 4268);

constexpr int kMaxRights = 1024;
constexpr int kMaxGroups = 20;
constexpr int kMaxUsers = 200;
constexpr int kMaxTrailing = 20;
struct UserRightsBlock {
    int32_t size;  // 1,129,684
    int32_t rightCount;
    RightRecord rights[kMaxRights];
    uint8_t unread0[4];
    GroupRecord groups[kMaxGroups];
    int32_t userCount;
    UserRecord users[kMaxUsers];
    uint8_t unread1[260];
    TrailingRecord trailing[kMaxTrailing];
};
static_assert(offsetof(UserRightsBlock, rightCount) == 4);
static_assert(offsetof(UserRightsBlock, rights) == 8);
static_assert(offsetof(UserRightsBlock, groups) == 73740);
static_assert(offsetof(UserRightsBlock, userCount) == 156860);
static_assert(offsetof(UserRightsBlock, users) == 156864);
static_assert(offsetof(UserRightsBlock, trailing) == 1044324);
static_assert(sizeof(UserRightsBlock) == 1129684);

// Writes the size fields of an empty block, as the SDK expects before it fills it.
inline void PrepareRightsBlock(UserRightsBlock& block) {
    block.size = sizeof(UserRightsBlock);
    for (auto& right : block.rights) {
        right.size = sizeof(RightRecord);
    }
    for (auto& group : block.groups) {
        group.size = sizeof(GroupRecord);
    }
    for (auto& user : block.users) {
        user.size = sizeof(UserRecord);
    }
    for (auto& record : block.trailing) {
        record.size = sizeof(TrailingRecord);
    }
}

// JSON-RPC carrier records.
struct Notification {
    const char* data;  // JSON text, then the attachment
    int32_t unread;
    int32_t textLength;
    int32_t attachmentLength;
};
static_assert(sizeof(Notification) == 24);

using SubscriptionCallback = int32_t (*)(int32_t attachHandle, const Notification* notification, void* user);

struct AttachIn {
    int32_t size;
    SubscriptionCallback callback;
    void* user;
    const char* request;
    int32_t requestLength;
    int32_t reserved;
};
static_assert(offsetof(AttachIn, callback) == 8 && sizeof(AttachIn) == 40);

struct AttachOut {
    int32_t size;
    char* reply;
    int32_t replySize;
    int32_t reserved0;
    int32_t reserved1;
};
static_assert(offsetof(AttachOut, reply) == 8 && sizeof(AttachOut) == 32);

struct DetachIn {
    int32_t size;
    const char* request;
    int32_t requestLength;
};
static_assert(sizeof(DetachIn) == 24);

struct DetachOut {
    int32_t size;
    char* reply;
    int32_t replySize;
    int32_t reserved;
};
static_assert(sizeof(DetachOut) == 24);

struct TransmitExIn {
    int32_t size;
    int32_t type;  // 1
    const char* request;
    int32_t requestLength;
    const uint8_t* attachment;
    int32_t attachmentLength;
    int32_t reserved;
};
static_assert(offsetof(TransmitExIn, attachment) == 24 && sizeof(TransmitExIn) == 40);

struct TransmitExOut {
    int32_t size;
    uint8_t* buffer;  // reply text, then the reply attachment
    int32_t bufferSize;
    int32_t textLength;        // out
    int32_t attachmentLength;  // out
};
static_assert(offsetof(TransmitExOut, buffer) == 8 && sizeof(TransmitExOut) == 32);

// Record search and playback.
struct RecordTime {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
};
static_assert(sizeof(RecordTime) == 24);

struct RecordFileInfo {
    int32_t channel;
    char filePath[124];
    int32_t recordType;
    int32_t length;  // in units of 1024 bytes
    RecordTime startTime;
    RecordTime endTime;
    int32_t disk;
    int32_t startCluster;
    int32_t flags;
};
static_assert(offsetof(RecordFileInfo, length) == 132);
static_assert(offsetof(RecordFileInfo, startTime) == 136);
static_assert(offsetof(RecordFileInfo, endTime) == 160);
static_assert(offsetof(RecordFileInfo, disk) == 184);
static_assert(offsetof(RecordFileInfo, startCluster) == 188);
static_assert(sizeof(RecordFileInfo) == 196);

// Find-handle search: query kind, condition and jump option of WIRELINK_FindFileEx and its siblings.
constexpr int32_t kFindRecordFiles = 1;
struct FindRecordCondition {
    int32_t size;  // sizeof(FindRecordCondition)
    int32_t channel;
    int32_t recordType;  // 0: any
    RecordTime startTime;
    RecordTime endTime;
};
struct FindJumpOption {
    int32_t size;    // sizeof(FindJumpOption)
    int32_t offset;  // index of the next entry to return
};

using RealDataCallback = void (*)(int32_t playHandle, int32_t dataType, const uint8_t* data, int32_t length,
                                  void* user);
// Answers 0 when the block was not accepted; the SDK offers it again.
using PlaybackDataCallback = int32_t (*)(int32_t playHandle, int32_t dataType, const uint8_t* data,
                                         int32_t length, void* user);
// (total, received so far); received == total or -1 ends the stream, kPlaybackBroken reports that the
// device broke the stream off (it ends then too).
constexpr int32_t kPlaybackBroken = -2;
using PlaybackPosCallback = void (*)(int32_t playHandle, int32_t total, int32_t received, void* user);

struct PlayBackByTimeIn {
    RecordTime startTime;
    RecordTime endTime;
    intptr_t window;
    PlaybackPosCallback posCallback;
    void* posUser;
    PlaybackDataCallback dataCallback;
    void* dataUser;
    int32_t reserved;
    int32_t waitTime;
    uint8_t trailing[1012];
};
static_assert(offsetof(PlayBackByTimeIn, window) == 48 && offsetof(PlayBackByTimeIn, waitTime) == 92);

struct PlayBackByTimeOut {
    uint8_t reserved[1024];
};

// Downloads. A record download whose file the disk does not take whole reports `done`
// kDownloadFailed once, with kErrorWriteFile as WIRELINK_GetLastError on the reporting thread, and
// deletes the file; nothing follows that report.
constexpr int32_t kDownloadFailed = -1;
using DownloadPosCallback = void (*)(int32_t handle, int32_t total, int32_t done, void* user);
using TimeDownloadPosCallback = void (*)(int32_t handle, int32_t total, int32_t done, int32_t index,
                                         RecordFileInfo record, void* user);
// (handle, file index, file size, bytes done or -1 when the file is complete, the file's error code
// (kErrorWriteFile when its file could not be written whole, which leaves no file; 0 when whole),
// user, reserved)
using MultiFileCallback = void (*)(int32_t handle, int32_t fileIndex, int32_t fileSize, int32_t done,
                                   int32_t error, void* user, int32_t reserved2);

struct MultiFileEntry {
    int32_t size;  // 532
    int32_t index;
    int32_t value;
    char remoteName[260];
    char localPath[260];
};
static_assert(sizeof(MultiFileEntry) == 532);

struct MultiFileRequest {
    int32_t size;
    int32_t count;
    MultiFileEntry* entries;
    MultiFileCallback callback;
    void* user;
    int32_t reserved0;
    int32_t reserved1;
    int32_t reserved2;
    int32_t value;
    int32_t reserved3;
};
static_assert(offsetof(MultiFileRequest, entries) == 8 && sizeof(MultiFileRequest) == 56);

struct MultiFileResult {
    int32_t size;  // 8
    int32_t handle;
};

// Talk.
struct TalkFormat {
    int32_t encodeType;
    int32_t bitsPerSample;
    int32_t sampleRate;
    uint8_t reserved[64];
};
static_assert(sizeof(TalkFormat) == 76);

struct TalkTransfer {
    int32_t size;  // 8
    int32_t mode;
};

// What the simulated microphone captures: blocks of 16-bit PCM, byte i of each block as given.
constexpr size_t kMicrophoneBlockBytes = 640;
inline uint8_t MicrophoneByte(size_t i) {
    return static_cast<uint8_t>((i * 7 + 3) & 0xFF);
}

// flag 0: captured locally, 1: received from the device.
using TalkCallback = void (*)(int32_t talkHandle, const uint8_t* data, int32_t length, int32_t flag,
                              void* user);
// The channel reported with received serial data is the channel's handle.
using SerialCallback = void (*)(int32_t channelHandle, int32_t channel, const uint8_t* data, int32_t length,
                                void* user);
using ListenCallback = int32_t (*)(int32_t listenHandle, const char* ip, int32_t port, int32_t command,
                                   const char* registration, int32_t registrationLength, void* user);
using ConnectionCallback = void (*)(int32_t loginHandle, int32_t event, int32_t port, intptr_t user);

}  // namespace WirelinkApi

// Declared visible so that the stand-in exports exactly these names.
#define WIRELINK_API __attribute__((visibility("default")))

extern "C" {
// Set-up.
WIRELINK_API int32_t WIRELINK_InitEx(WirelinkApi::ConnectionCallback onConnection, void* user,
                                     const WirelinkApi::InitParam* param);
WIRELINK_API void WIRELINK_SetNetworkParam(const WirelinkApi::NetworkParam* param);
WIRELINK_API void WIRELINK_SetAutoReconnect(WirelinkApi::ConnectionCallback onReconnect, void* user);
WIRELINK_API void WIRELINK_SetDVRMessCallBack(void* callback, void* user);
WIRELINK_API void WIRELINK_Cleanup();
WIRELINK_API int32_t WIRELINK_GetLastError();

// Login.
WIRELINK_API int32_t WIRELINK_LoginEx(const char* ip, int32_t port, const char* user, const char* password,
                                      int32_t loginType, void* reserved, WirelinkApi::DeviceInfo* info,
                                      int32_t* error);
WIRELINK_API int32_t WIRELINK_LoginEx2(const char* ip, int32_t port, const char* user, const char* password,
                                       int32_t loginType, const char* registration,
                                       WirelinkApi::DeviceInfo* info, int32_t* error);
WIRELINK_API int32_t WIRELINK_LoginWithHighLevelSecurity(const WirelinkApi::LoginSecurityIn* in,
                                                         WirelinkApi::LoginSecurityOut* out);
WIRELINK_API int32_t WIRELINK_Logout(int32_t loginHandle);
WIRELINK_API int32_t WIRELINK_QueryUserInfoNew(int32_t loginHandle, WirelinkApi::UserRightsBlock* block,
                                               void* reserved, int32_t waitTime);
WIRELINK_API int32_t WIRELINK_GetDevConfig(int32_t loginHandle, int32_t command, int32_t channel,
                                           void* buffer, int32_t size, int32_t* returned, int32_t waitTime);
WIRELINK_API int32_t WIRELINK_SetDeviceMode(int32_t loginHandle, int32_t mode, const void* value);

// JSON-RPC.
WIRELINK_API int32_t WIRELINK_TransmitInfoForWeb(int32_t loginHandle, const char* request,
                                                 int32_t requestLength, char* reply, int32_t replySize,
                                                 int32_t reserved, int32_t waitTime);
WIRELINK_API int32_t WIRELINK_TransmitInfoForWebEx(int32_t loginHandle, const WirelinkApi::TransmitExIn* in,
                                                   WirelinkApi::TransmitExOut* out, int32_t waitTime);
WIRELINK_API int32_t WIRELINK_AttachTransmitInfo(int32_t loginHandle, const WirelinkApi::AttachIn* in,
                                                 WirelinkApi::AttachOut* out, int32_t waitTime);
WIRELINK_API int32_t WIRELINK_DetachTransmitInfo(int32_t loginHandle, const WirelinkApi::DetachIn* in,
                                                 WirelinkApi::DetachOut* out, int32_t waitTime);

// Live streams.
WIRELINK_API int32_t WIRELINK_RealPlayEx(int32_t loginHandle, int32_t channel, intptr_t window,
                                         int32_t streamType);
WIRELINK_API int32_t WIRELINK_SetRealDataCallBack(int32_t playHandle, WirelinkApi::RealDataCallback callback,
                                                  void* user);
WIRELINK_API int32_t WIRELINK_StopRealPlay(int32_t playHandle);
WIRELINK_API int64_t WIRELINK_GetStatiscFlux(int32_t loginHandle, int32_t playHandle);

// Listen servers for self-registering devices.
WIRELINK_API int32_t WIRELINK_ListenServer(const char* ip, int32_t port, int32_t timeout,
                                           WirelinkApi::ListenCallback callback, void* user);
WIRELINK_API int32_t WIRELINK_StopListen(int32_t listenHandle);

// Record search.
WIRELINK_API int32_t WIRELINK_QueryRecordStatus(int32_t loginHandle, int32_t channel, int32_t recordType,
                                                const WirelinkApi::RecordTime* month, const char* card,
                                                uint8_t* status, int32_t waitTime);
WIRELINK_API int32_t WIRELINK_QuickQueryRecordFile(int32_t loginHandle, int32_t channel, int32_t recordType,
                                                   const WirelinkApi::RecordTime* start,
                                                   const WirelinkApi::RecordTime* end, const char* card,
                                                   WirelinkApi::RecordFileInfo* buffer, int32_t bufferSize,
                                                   int32_t* count, int32_t waitTime, int32_t reserved);
WIRELINK_API int32_t WIRELINK_FindFileEx(int32_t loginHandle, int32_t kind, const void* condition,
                                         void* reserved, int32_t waitTime);
WIRELINK_API int32_t WIRELINK_FindNextFileEx(int32_t findHandle, int32_t count, void* buffer,
                                             int32_t bufferSize, void* reserved, int32_t waitTime);
WIRELINK_API int32_t WIRELINK_FindCloseEx(int32_t findHandle);
WIRELINK_API int32_t WIRELINK_GetTotalFileCount(int32_t findHandle, int32_t* total, void* reserved,
                                                int32_t waitTime);
WIRELINK_API int32_t WIRELINK_SetFindingJumpOption(int32_t findHandle, const void* option, void* reserved,
                                                   int32_t waitTime);

// Playback streams: frames at the stream's rate, the position after each; a data callback answering
// 0 is offered the same block again.
WIRELINK_API int32_t WIRELINK_PlayBackByTimeEx(int32_t loginHandle, int32_t channel,
                                               const WirelinkApi::RecordTime* start,
                                               const WirelinkApi::RecordTime* end, intptr_t window,
                                               WirelinkApi::PlaybackPosCallback posCallback, void* posUser,
                                               WirelinkApi::PlaybackDataCallback dataCallback,
                                               void* dataUser);
WIRELINK_API int32_t WIRELINK_PlayBackByTimeEx2(int32_t loginHandle, int32_t channel,
                                                const WirelinkApi::PlayBackByTimeIn* in,
                                                WirelinkApi::PlayBackByTimeOut* out);
WIRELINK_API int32_t
WIRELINK_PlayBackByRecordFileEx(int32_t loginHandle, const WirelinkApi::RecordFileInfo* record,
                                intptr_t window, WirelinkApi::PlaybackPosCallback posCallback, void* posUser,
                                WirelinkApi::PlaybackDataCallback dataCallback, void* dataUser);
WIRELINK_API int32_t WIRELINK_SeekPlayBack(int32_t playHandle, uint32_t offsetTime, uint32_t offsetKiB);
WIRELINK_API int32_t WIRELINK_FastPlayBack(int32_t playHandle);
WIRELINK_API int32_t WIRELINK_SlowPlayBack(int32_t playHandle);
WIRELINK_API int32_t WIRELINK_StopPlayBack(int32_t playHandle);

// Downloads: the SDK writes the file itself (frames of the stream format) and reports progress.
WIRELINK_API int32_t WIRELINK_DownLoadMultiFile(int32_t loginHandle,
                                                const WirelinkApi::MultiFileRequest* request,
                                                WirelinkApi::MultiFileResult* result, int32_t waitTime);
WIRELINK_API int32_t WIRELINK_StopLoadMultiFile(int32_t handle);
WIRELINK_API int32_t WIRELINK_DownloadByRecordFile(int32_t loginHandle,
                                                   const WirelinkApi::RecordFileInfo* record,
                                                   const char* savePath,
                                                   WirelinkApi::DownloadPosCallback callback, void* user);
WIRELINK_API int32_t WIRELINK_DownloadByTime(int32_t loginHandle, int32_t channel, int32_t recordType,
                                             const WirelinkApi::RecordTime* start,
                                             const WirelinkApi::RecordTime* end, const char* savePath,
                                             WirelinkApi::TimeDownloadPosCallback callback, void* user);
WIRELINK_API int32_t WIRELINK_StopDownload(int32_t handle);

// PTZ: commands 0-9, 32-35 and 51 (position by rectangle).
WIRELINK_API int32_t WIRELINK_QVPTZControlEx(int32_t loginHandle, int32_t channel, int32_t command,
                                             int32_t param1, int32_t param2, int32_t param3, int32_t stop);

// Talk: the talk thread hands blocks from the device (flag 1) and, while local capture runs, blocks
// of the local microphone (flag 0).
WIRELINK_API int32_t WIRELINK_StartTalkEx(int32_t loginHandle, WirelinkApi::TalkCallback callback,
                                          void* user);
WIRELINK_API int32_t WIRELINK_StopTalkEx(int32_t talkHandle);
WIRELINK_API int32_t WIRELINK_TalkSendData(int32_t talkHandle, const uint8_t* data, int32_t length);
WIRELINK_API int32_t WIRELINK_AudioDec(const uint8_t* data, int32_t length);
WIRELINK_API int32_t WIRELINK_RecordStart();
WIRELINK_API int32_t WIRELINK_RecordStop();

// Transparent serial channel: a simulated device's port echoes what it receives.
WIRELINK_API int32_t WIRELINK_CreateTransComChannel(int32_t loginHandle, int32_t portType, int32_t baudRate,
                                                    int32_t dataBits, int32_t stopBits, int32_t parity,
                                                    WirelinkApi::SerialCallback callback, void* user);
WIRELINK_API int32_t WIRELINK_DestroyTransComChannel(int32_t channelHandle);
WIRELINK_API int32_t WIRELINK_SendTransComData(int32_t channelHandle, const uint8_t* data, int32_t length);

// Control functions of the simulation, for tests and demonstrations.
// Devices file: the path (the setter loads it at once) or a JSON text; 1 on success, 0 on a file or
// JSON error (the device list is then empty).
WIRELINK_API int32_t WIRELINK_Sim_SetDevicesFile(const char* path);
WIRELINK_API int32_t WIRELINK_Sim_SetDevicesText(const char* json);
// Ends every login, stream, subscription and listen server; clears faults and the call log.
WIRELINK_API void WIRELINK_Sim_Reset();
// Queues a notification for every subscription of the logins to ip (port 0: any port). Answers the
// number of subscriptions it was queued for; delivery follows on the SDK's event thread.
WIRELINK_API int32_t WIRELINK_Sim_InjectEvent(const char* ip, int32_t port, const char* text,
                                              const uint8_t* attachment, int32_t attachmentLength);
// From now on every WIRELINK_AttachTransmitInfo to the device (port 0: any port) returns only after
// delayMs, with its subscription already in place; with a notification text, that text is also sent
// to the new subscription on the event thread as soon as it is in place (null or "": none). Setting
// the behaviour again ends it and lets waiting attaches return at once; the end of their login (a
// logout, the device's drop, WIRELINK_Cleanup or WIRELINK_Sim_Reset) makes them fail at once with
// kErrorNetwork.
// Answers the number of devices matched.
WIRELINK_API int32_t WIRELINK_Sim_SetAttachBehaviour(const char* ip, int32_t port, int32_t delayMs,
                                                     const char* notification);
// From now on every network call to the device (port 0: any port) waits ms before it answers (logins,
// logouts, JSON-RPC calls, attaches and detaches, record queries, stream starts; the stops do not
// wait), and so does each answer of its HTTP file service; 0 ends it, and calls waiting now move to
// the new time. A logout, the device's drop or WIRELINK_Cleanup lets the waiting calls it ends fail
// at once with kErrorNetwork (a login with login code 3). Answers the number of devices matched.
WIRELINK_API int32_t WIRELINK_Sim_SetSlow(const char* ip, int32_t port, int32_t ms);
// Cuts every login to the device (streams and subscriptions end, a playback stream with a last position
// of kPlaybackBroken, connection callbacks fire) and keeps
// the device unreachable until WIRELINK_Sim_RestoreDevice.
WIRELINK_API int32_t WIRELINK_Sim_DropDevice(const char* ip, int32_t port);
WIRELINK_API int32_t WIRELINK_Sim_RestoreDevice(const char* ip, int32_t port);
// While stalled, the device's playback streams (those running and those opened later) deliver
// neither data nor positions, and its multi-file downloads write no further file; 0 lets them go on. Answers the number of devices matched.
WIRELINK_API int32_t WIRELINK_Sim_StallDevice(const char* ip, int32_t port, int32_t stalled);
// The next call of the named function (e.g. "WIRELINK_RealPlayEx") fails with the given error code;
// for logins the code is the login code. Several calls queue up; a code of 0 lets its call through,
// so that a later call fails.
WIRELINK_API void WIRELINK_Sim_FailNextCall(const char* function, int32_t errorCode);
// The call log: one line per SDK call, "<function> name=value ...". Writes at most size - 1 bytes and a
// terminator; answers the full length.
WIRELINK_API int32_t WIRELINK_Sim_CallLog(char* buffer, int32_t size);
WIRELINK_API void WIRELINK_Sim_ClearCallLog();
// A device connects to (or leaves) a listen server: the listen callback runs on the event thread.
// Answers 1 when a listen server on listenIp:listenPort was found.
WIRELINK_API int32_t WIRELINK_Sim_RegisterDevice(const char* listenIp, int32_t listenPort,
                                                 const char* deviceIp, int32_t devicePort,
                                                 const char* registration);
WIRELINK_API int32_t WIRELINK_Sim_UnregisterDevice(const char* listenIp, int32_t listenPort,
                                                   const char* deviceIp, int32_t devicePort);
// Bytes arriving at the serial ports of a device: handed to its open channels on the event thread.
WIRELINK_API int32_t WIRELINK_Sim_SerialInput(const char* ip, int32_t port, const uint8_t* data,
                                              int32_t length);
// Bytes a talk sent to the device and bytes given to WIRELINK_AudioDec (process-wide); 0 for an unknown talk.
WIRELINK_API int32_t WIRELINK_Sim_TalkCounters(int32_t talkHandle, int64_t* sentToDevice, int64_t* decoded);
// The last block given to WIRELINK_AudioDec: copies at most size bytes, answers its length.
WIRELINK_API int32_t WIRELINK_Sim_LastDecoded(uint8_t* buffer, int32_t size);
// The bytes of a record as the device stores it (what a download by record file writes): copies at
// most size bytes, answers the full length; -1 when the device has no record of that path.
WIRELINK_API int32_t WIRELINK_Sim_RecordBytes(const char* ip, int32_t port, const char* filePath,
                                              uint8_t* buffer, int32_t size);
// Number of live streams running.
WIRELINK_API int32_t WIRELINK_Sim_ActiveStreams();
// Waits until the event thread has delivered everything queued; 1 when idle within the time.
WIRELINK_API int32_t WIRELINK_Sim_WaitEventsIdle(int32_t timeoutMs);
// Sends one event notification of a device to the subscriptions whose filter takes its "Channel" and
// one of its codes: the device's "snapEvents" entry `index`, or the given "info" text. Every
// {"Picture": {"width", "height", "colour"}} becomes a painted JPEG of the attachment ("Offset",
// "Length", "Width", "Height"); "PicID" counts up. Answers the number of subscriptions, -1 for an
// unknown device, script entry or text.
WIRELINK_API int32_t WIRELINK_Sim_SendSnapEvent(const char* ip, int32_t port, int32_t index,
                                                const char* infoText);
// What the device's event services keep, as JSON: {"acks": {PicID: count}, "persons": [...],
// "workSuits": [...]} (each with "PictureBytes" and "PictureFnv1a", the 64-bit FNV-1a digest of its
// picture in hexadecimal). Copies at most size - 1 bytes and a terminator;
// answers the full length, -1 for an unknown device.
WIRELINK_API int32_t WIRELINK_Sim_SnapState(const char* ip, int32_t port, char* buffer, int32_t size);
// How many objects of a service ("HeatMap", "videoStatServer", ...) the device made and has not
// destroyed; -1 for an unknown device.
WIRELINK_API int32_t WIRELINK_Sim_LiveObjects(const char* ip, int32_t port, const char* service);
}

namespace WirelinkApi::Fn {
using InitEx = decltype(&WIRELINK_InitEx);
using SetNetworkParam = decltype(&WIRELINK_SetNetworkParam);
using SetAutoReconnect = decltype(&WIRELINK_SetAutoReconnect);
using SetDVRMessCallBack = decltype(&WIRELINK_SetDVRMessCallBack);
using Cleanup = decltype(&WIRELINK_Cleanup);
using GetLastError = decltype(&WIRELINK_GetLastError);
using LoginEx = decltype(&WIRELINK_LoginEx);
using LoginEx2 = decltype(&WIRELINK_LoginEx2);
using LoginWithHighLevelSecurity = decltype(&WIRELINK_LoginWithHighLevelSecurity);
using Logout = decltype(&WIRELINK_Logout);
using QueryUserInfoNew = decltype(&WIRELINK_QueryUserInfoNew);
using GetDevConfig = decltype(&WIRELINK_GetDevConfig);
using SetDeviceMode = decltype(&WIRELINK_SetDeviceMode);
using TransmitInfoForWeb = decltype(&WIRELINK_TransmitInfoForWeb);
using TransmitInfoForWebEx = decltype(&WIRELINK_TransmitInfoForWebEx);
using AttachTransmitInfo = decltype(&WIRELINK_AttachTransmitInfo);
using DetachTransmitInfo = decltype(&WIRELINK_DetachTransmitInfo);
using RealPlayEx = decltype(&WIRELINK_RealPlayEx);
using SetRealDataCallBack = decltype(&WIRELINK_SetRealDataCallBack);
using StopRealPlay = decltype(&WIRELINK_StopRealPlay);
using GetStatiscFlux = decltype(&WIRELINK_GetStatiscFlux);
using ListenServer = decltype(&WIRELINK_ListenServer);
using StopListen = decltype(&WIRELINK_StopListen);
using QueryRecordStatus = decltype(&WIRELINK_QueryRecordStatus);
using QuickQueryRecordFile = decltype(&WIRELINK_QuickQueryRecordFile);
using FindFileEx = decltype(&WIRELINK_FindFileEx);
using FindNextFileEx = decltype(&WIRELINK_FindNextFileEx);
using FindCloseEx = decltype(&WIRELINK_FindCloseEx);
using GetTotalFileCount = decltype(&WIRELINK_GetTotalFileCount);
using SetFindingJumpOption = decltype(&WIRELINK_SetFindingJumpOption);
using PlayBackByTimeEx = decltype(&WIRELINK_PlayBackByTimeEx);
using PlayBackByTimeEx2 = decltype(&WIRELINK_PlayBackByTimeEx2);
using PlayBackByRecordFileEx = decltype(&WIRELINK_PlayBackByRecordFileEx);
using SeekPlayBack = decltype(&WIRELINK_SeekPlayBack);
using FastPlayBack = decltype(&WIRELINK_FastPlayBack);
using SlowPlayBack = decltype(&WIRELINK_SlowPlayBack);
using StopPlayBack = decltype(&WIRELINK_StopPlayBack);
using DownLoadMultiFile = decltype(&WIRELINK_DownLoadMultiFile);
using StopLoadMultiFile = decltype(&WIRELINK_StopLoadMultiFile);
using DownloadByRecordFile = decltype(&WIRELINK_DownloadByRecordFile);
using DownloadByTime = decltype(&WIRELINK_DownloadByTime);
using StopDownload = decltype(&WIRELINK_StopDownload);
using QVPTZControlEx = decltype(&WIRELINK_QVPTZControlEx);
using StartTalkEx = decltype(&WIRELINK_StartTalkEx);
using StopTalkEx = decltype(&WIRELINK_StopTalkEx);
using TalkSendData = decltype(&WIRELINK_TalkSendData);
using AudioDec = decltype(&WIRELINK_AudioDec);
using RecordStart = decltype(&WIRELINK_RecordStart);
using RecordStop = decltype(&WIRELINK_RecordStop);
using CreateTransComChannel = decltype(&WIRELINK_CreateTransComChannel);
using DestroyTransComChannel = decltype(&WIRELINK_DestroyTransComChannel);
using SendTransComData = decltype(&WIRELINK_SendTransComData);
}  // namespace WirelinkApi::Fn
