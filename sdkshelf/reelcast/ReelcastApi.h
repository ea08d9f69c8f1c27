#pragma once
// The play library's C interface, shared by the library stand-in and by its callers: records,
// callback types and the exported functions. Callers never link the library; they resolve each
// function by name and call it through the matching pointer type (`ReelcastApi::Fn::...`).
// Every function answers an int: nonzero is success unless a function says otherwise.
// Records that hold pointers are laid out for 64-bit; the others keep their fixed layout.
#include <cstddef>
#include <cstdint>

namespace ReelcastApi {

// Ports that callers use without asking for a free one: talkback sound and the watermark check.
constexpr int kTalkbackPort = 99;
constexpr int kWatermarkPort = 90;
constexpr int kMaxPort = 511;

// REEL_SetStreamOpenMode.
constexpr int kStreamModeLive = 0;
constexpr int kStreamModeFile = 1;

// REEL_QueryInfo kinds.
constexpr int kQueryFrameTime = 1;      // FrameTime of the frame shown; fails before the first frame
constexpr int kQueryStampInterval = 2;  // int32: milliseconds between the last two frames
constexpr int kQueryPictureSize = 3;    // PictureInfo (a buffer of 24 bytes or more)
constexpr int kQueryFrameStamp = 4;     // int32: the key (stream stamp, ms) of the frame being drawn

// REEL_GetBufferValue kinds.
constexpr int kBufferSourceBytes = 1;    // bytes waiting in the source buffer
constexpr int kBufferDecodedFrames = 3;  // frames decoded but not yet shown

// REEL_StartDataRecord / REEL_StartDataRecordEx container codes.
constexpr int kContainerOwn = 0;
constexpr int kContainerAvi = 1;
constexpr int kContainerAsf = 2;
constexpr int kContainerMp4 = 5;
constexpr int kContainerTs = 9;
constexpr int kContainerPs = 10;
constexpr int kContainerDav = 11;
constexpr int kContainerFlv = 15;

// REEL_SetInt32 keys.
constexpr int kInt32RecordFrameRate = 32769;
constexpr int kInt32RecordAudioRate = 32770;

// REEL_ConvertToJpegFile / REEL_ConvertToBmpFile picture type: planar YUV 4:2:0.
constexpr int kPictureI420 = 3;

// REEL_GetLastErrorEx codes.
enum ErrorCode : int {
    kErrorNone = 0,
    kErrorBadPort = 1,
    kErrorBadArgument = 2,
    kErrorWrongState = 3,
    kErrorBufferFull = 4,
    kErrorNoFrame = 5,
    kErrorFile = 6,
    kErrorBufferTooSmall = 7,
    kErrorNoGroup = 8,
    kErrorInjected = 99,
};

// Time of a frame, REEL_QueryInfo kind 1.
struct FrameTime {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
};
static_assert(sizeof(FrameTime) == 24);

// REEL_QueryInfo kind 3: the size of the frame shown.
struct PictureInfo {
    int32_t width;
    int32_t height;
    int32_t frameRate;
    int32_t reserved[3];
};
static_assert(sizeof(PictureInfo) == 24);

// A decoded picture as planar YUV 4:2:0: REEL_GetLastYUVFrame fills it (the caller zeroes it
// first) and the visible-decode callback passes one. Plane pointers stay valid until the port
// decodes its next frame (GetLastYUVFrame: until the next call on the port or its close).
struct DecodedFrame {
    int32_t size;       // sizeof(DecodedFrame)
    int32_t frameType;  // 3: planar YUV 4:2:0
    int32_t reserved0;
    uint8_t* planes[3];
    int32_t pitches[3];
    int32_t widths[3];
    int32_t heights[3];
    int16_t year;
    int16_t month;
    int16_t dayOfWeek;
    int16_t day;
    int16_t hour;
    int16_t minute;
    int16_t second;
    int16_t millisecond;
    int32_t reserved1;
    uint32_t timestampMs;  // stream time of the frame
    uint8_t reserved2[220];
};
static_assert(offsetof(DecodedFrame, planes) == 16);
static_assert(offsetof(DecodedFrame, pitches) == 40);
static_assert(offsetof(DecodedFrame, widths) == 52);
static_assert(offsetof(DecodedFrame, heights) == 64);
static_assert(offsetof(DecodedFrame, year) == 76);
static_assert(offsetof(DecodedFrame, timestampMs) == 96);
static_assert(sizeof(DecodedFrame) == 320);

// Frame facts beside a decoded frame (visible-decode callback): the wall-clock time at byte 40.
struct FrameInfoEx {
    int32_t size;  // sizeof(FrameInfoEx)
    int32_t frameType;
    int32_t width;
    int32_t height;
    int32_t frameRate;
    uint32_t timestampMs;
    uint32_t sequence;
    int32_t reserved0[3];
    int16_t year;
    int16_t month;
    int16_t dayOfWeek;
    int16_t day;
    int16_t hour;
    int16_t minute;
    int16_t second;
    int16_t millisecond;
    int32_t reserved1[2];
};
static_assert(offsetof(FrameInfoEx, year) == 40);
static_assert(sizeof(FrameInfoEx) == 64);

// Facts of a decoded frame for REEL_SetVisibleDecCallBack, REEL_SetDecCallBack and the
// decode-information callback.
struct FrameInfo {
    int32_t width;
    int32_t height;
    uint32_t timestampMs;
    int32_t type;  // 3: planar YUV 4:2:0, luma plane first
    int32_t frameRate;
    int32_t reserved[3];
};
static_assert(sizeof(FrameInfo) == 32);

// Decode information (REEL_SetDecInfoCallBack): a record {type, length, data} per decoded frame.
// A picture gives kDecodeInfoPicture with its FrameInfo. The camera's on-screen display data gives
// its record type: kDecodeInfoOsdTexts with an OsdTextBlock, any other type the fixed-layout display
// items as the stream carried them. The data lives until the callback returns.
constexpr int32_t kDecodeInfoPicture = 0;
constexpr int32_t kDecodeInfoOsdTexts = 13;

struct DecodeInfo {
    int32_t type;
    int32_t length;
    const char* data;
};
static_assert(sizeof(DecodeInfo) == 16);

// The on-screen texts of a frame (decode information of type 13): a count at byte 2448 and up to
// 23 records of 36 bytes from byte 2460, each pointing to its zero-terminated text.
#pragma pack(push, 4)
struct OsdTextRecord {
    int32_t alignment;
    int32_t fontSize;
    int32_t reserved0;
    int32_t y;
    int32_t x;
    int32_t reserved1;
    const char* text;
    int32_t reserved2;
};
struct OsdTextBlock {
    static constexpr int kMaxRecords = 23;
    uint8_t reserved0[2448];
    int32_t count;
    int32_t reserved1[2];
    OsdTextRecord records[kMaxRecords];
};
#pragma pack(pop)
static_assert(sizeof(OsdTextRecord) == 36);
static_assert(offsetof(OsdTextRecord, text) == 24);
static_assert(offsetof(OsdTextBlock, count) == 2448);
static_assert(offsetof(OsdTextBlock, records) == 2460);
static_assert(sizeof(OsdTextBlock) == 3288);

// First description of a demultiplexed frame (demux callback): int at 0 is the kind, int at 8 the
// video encoding.
struct DemuxFrameInfo {
    int32_t kind;  // 1 video, 2 any other frame
    int32_t sequence;
    int32_t encoding;  // the stream's code: 2 for plain JPEG pictures, 13 for pictures with on-screen texts
    int32_t width;
    int32_t height;
    int32_t frameRate;
    uint32_t timestampMs;
    int32_t reserved[5];
};
static_assert(offsetof(DemuxFrameInfo, encoding) == 8);
static_assert(sizeof(DemuxFrameInfo) == 48);

// Second description of a demultiplexed frame; the int at 28 is 0 for a whole frame.
struct DemuxExtraInfo {
    int32_t reserved[7];
    int32_t partial;
    int32_t reserved2[4];
};
static_assert(offsetof(DemuxExtraInfo, partial) == 28);

// Callbacks; each gets the user value given at registration and runs on a library thread.
extern "C" {
using DrawCallback = void (*)(int port, void* deviceContext, void* user);
using DrawCallbackEx = void (*)(int port, void* deviceContext, void* reserved, void* user);
using DecodeInfoCallback = void (*)(int port, const DecodeInfo* info, void* user, int reserved);
// Analysis data that rides the stream: (data, packet type, length, the key of the video frame it
// belongs to (its stream stamp, as REEL_QueryInfo kind 4 gives it), reserved, user).
using IvsCallback = void (*)(char* data, long type, long length, long frameKey, void* reserved, void* user);
using DecodeCallback = void (*)(int port, const char* data, int length, const FrameInfo* info, void* user,
                                int reserved);
using DisplayCallback = void (*)(int port, const char* data, int length, int width, int height, void* user);
using DemuxCallback = void (*)(int port, const char* data, int length, const void* frameInfo,
                               const void* extraInfo, void* user);
using EncTypeChangeCallback = void (*)(int port, void* user);
using EncTypeChangeCallbackEx = void (*)(int port, void* user, int width, int height);
using FileEndCallback = void (*)(int port, void* user);
using PercentCallback = void (*)(int port, int percent, void* user);
// A recording of the port whose file refused a frame: the file is already closed at its last whole
// frame (or gone when it held none), and every later frame is dropped until the stop. Called with the
// port's lock held, on whichever thread wrote the frame: it must not call the port back.
using RecordFailCallback = void (*)(int port, void* user);
using WaterMarkCallback = int (*)(int port, const char* data, uint32_t time, int flag, int unused, int length,
                                  int type, void* user);
using FileRefCallback = void (*)(int port, int success, void* user);
using VisibleDecodeCallback = void (*)(int port, const DecodedFrame* frame, const FrameInfoEx* info,
                                       void* user);
using VisibleDecCallback = void (*)(int port, const char* data, int size, const FrameInfo* info, void* user,
                                    int reserved);
using AudioRecordCallback = void (*)(const char* samples, int byteCount, void* user);
using FishEyeInfoCallback = void (*)(int port, uint8_t flag, uint16_t c, uint16_t d, uint16_t e, int srcWidth,
                                     int srcHeight, int x, int y, uint8_t installKind, void* user);
}

// Every exported function: X(name, parameter list). The library exports each as "MEDIA_REEL_<name>"
// (module "Sdkshelf\Reelcast") or "REEL_<name>" (module "Reelguard").
// clang-format off
#define REELCAST_FUNCTIONS(X)                                                                              \
    X(GetFreePort, (int* port))                                                                            \
    X(ReleasePort, (int port))                                                                             \
    X(SetStreamOpenMode, (int port, int mode))                                                             \
    X(OpenStream, (int port, const char* header, int headerLength, int bufferBytes))                       \
    X(InputData, (int port, const char* data, int length))                                                 \
    X(GetBufferValue, (int port, int kind))                                                                \
    X(ResetSourceBuffer, (int port))                                                                       \
    X(CloseStream, (int port))                                                                             \
    X(OpenFile, (int port, const char* path))                                                              \
    X(CloseFile, (int port))                                                                               \
    X(GetFileTime, (int port))                                                                             \
    X(GetPlayedTimeEx, (int port))                                                                         \
    X(SetPlayedTimeEx, (int port, int milliseconds))                                                       \
    X(SetPlayPos, (int port, float position))                                                              \
    X(SetFileNameEncodeType, (int type))                                                                   \
    X(Play, (int port, intptr_t window))                                                                   \
    X(Stop, (int port))                                                                                    \
    X(Pause, (int port, int pause))                                                                        \
    X(SetPlaySpeed, (int port, float speed))                                                               \
    X(Fast, (int port))                                                                                    \
    X(Slow, (int port))                                                                                    \
    X(OneByOne, (int port))                                                                                \
    X(OneByOneBack, (int port))                                                                            \
    X(SetPlayDirection, (int port, int direction))                                                         \
    X(EnableLargePicAdjustment, (int port, int enable))                                                    \
    X(SetEngine, (int port, int decodeType, int renderType))                                               \
    X(SetDecodeThreadNum, (int port, int count))                                                           \
    X(SetDisplayBuf, (int port, int frames))                                                               \
    X(SetCacheMode, (int port, int mode))                                                                  \
    X(SetColor, (int port, int region, int brightness, int contrast, int saturation, int hue))            \
    X(AntiAliasEnable, (int port, int enable))                                                             \
    X(VerticalSyncEnable, (int port, int enable))                                                          \
    X(SetPicQuality, (int port, int high))                                                                 \
    X(ResolutionScale, (int port, int width, int height))                                                  \
    X(GetPictureSize, (int port, int* width, int* height))                                                 \
    X(QueryInfo, (int port, int kind, char* buffer, int bufferSize, int* returned))                        \
    X(GetCurrentFrameRate, (int port))                                                                     \
    X(SetDisplayRegion, (int port, int region, const int* rect, intptr_t window, int enable))             \
    X(RigisterDrawFun, (int port, ReelcastApi::DrawCallback callback, void* user))                         \
    X(RigisterDrawFunEx, (int port, int region, ReelcastApi::DrawCallbackEx callback, void* user))         \
    X(SetDecInfoCallBack, (int port, ReelcastApi::DecodeInfoCallback callback, void* user))                \
    X(SetIVSCallBack, (int port, ReelcastApi::IvsCallback callback, void* user))                           \
    X(SetDecCallBack, (int port, ReelcastApi::DecodeCallback callback))                                    \
    X(SetDisplayCallBack, (int port, ReelcastApi::DisplayCallback callback, void* user))                   \
    X(SetDemuxCallBack, (int port, ReelcastApi::DemuxCallback callback, void* user))                       \
    X(SetEncTypeChangeCallBack, (int port, ReelcastApi::EncTypeChangeCallback callback, void* user))       \
    X(SetEncTypeChangeCallBackEx, (int port, ReelcastApi::EncTypeChangeCallbackEx callback, void* user))   \
    X(SetFileEndCallBack, (int port, ReelcastApi::FileEndCallback callback, void* user))                   \
    X(SetPercentCallBack, (int port, int reserved1, int reserved2, ReelcastApi::PercentCallback callback,  \
                           void* user))                                                                    \
    X(SetWaterMarkCallBackEx, (int port, ReelcastApi::WaterMarkCallback callback, void* user))             \
    X(SetFileRefCallBackEx, (int port, ReelcastApi::FileRefCallback callback, void* user))                 \
    X(SetVisibleDecodeCallBack, (int port, ReelcastApi::VisibleDecodeCallback callback, void* user))       \
    X(SetVisibleDecCallBack, (int port, ReelcastApi::VisibleDecCallback callback, void* user))             \
    X(PlaySoundShare, (int port))                                                                          \
    X(StopSoundShare, (int port))                                                                          \
    X(ChooseAudio, (int port, int channel, int enable))                                                    \
    X(AdjustWaveAudio, (int port, int volume))                                                             \
    X(OpenAudioRecord, (ReelcastApi::AudioRecordCallback callback, int bits, int sampleRate, int samples,  \
                        int reserved, void* user))                                                         \
    X(CloseAudioRecord, ())                                                                                \
    X(GetPicJPEG, (int port, char* buffer, int size, int* written, int quality))                          \
    X(GetPicBMP, (int port, char* buffer, int size, int* written))                                        \
    X(GetPicBMPEx, (int port, char* buffer, int size, int* written, int width, int height, int flag))     \
    X(GetLastYUVFrame, (int port, ReelcastApi::DecodedFrame* frame))                                       \
    X(ConvertToJpegFile, (const char* data, int width, int height, int type, int quality, const char* path)) \
    X(ConvertToBmpFile, (const char* data, int size, int width, int height, int type, const char* path))   \
    X(StartDataRecord, (int port, const char* path, int container))                                        \
    X(StartDataRecordEx, (int port, const char* path, int container, int reserved1, int reserved2))        \
    X(StopDataRecord, (int port))                                                                          \
    X(SetRecordFailCallBack, (int port, ReelcastApi::RecordFailCallback callback, void* user))             \
    X(SetInt32, (int port, int key, int value))                                                            \
    X(OpenPlayGroup, ())                                                                                   \
    X(AddToPlayGroup, (int group, int port))                                                               \
    X(DelFromPlayGroup, (int group, int port))                                                             \
    X(SetPlayGroupBaseChannel, (int port))                                                                 \
    X(PausePlayGroup, (int group, int pause))                                                              \
    X(SetPlayGroupSpeed, (int group, float speed))                                                         \
    X(SetPlayGroupDirection, (int group, int direction))                                                   \
    X(StepPlayGroup, (int group))                                                                          \
    X(ClosePlayGroup, (int group))                                                                         \
    X(SplitProc, (int port, int mode))                                                                     \
    X(SplitProcUpdate, (int port, const int* record))                                                      \
    X(SetFishEyeInfoCallBack, (int port, ReelcastApi::FishEyeInfoCallback callback, void* user))           \
    X(StartFisheyeEx, (int port, int mode, int kind, int reserved))                                        \
    X(StopFisheye, (int port))                                                                             \
    X(OptFisheyeParams, (int port, int get, void* params))                                                 \
    X(FisheyeSecondRegion, (int port, intptr_t window, void* params, int enable))                          \
    X(FisheyeEptzUpdate, (int port, void* eptz, int secondRegion))                                         \
    X(SetStereoViewMode, (int port, int reserved, int view))                                               \
    X(GetDoubleRegion, (int port, int reserved, int kind, double* value))                                  \
    X(SetStereoRotate, (int port, int reserved, float pitch, float yaw, int reserved2))                    \
    X(SetStereoEyeMoveDistance, (int port, int reserved, int reserved2, float distance))                   \
    X(GetLastErrorEx, ())
// clang-format on

// Function pointer types: ReelcastApi::Fn::OpenStream and so on.
namespace Fn {
#define REELCAST_POINTER_TYPE(name, params) using name = int(*) params;
REELCAST_FUNCTIONS(REELCAST_POINTER_TYPE)
#undef REELCAST_POINTER_TYPE
}  // namespace Fn

}  // namespace ReelcastApi
