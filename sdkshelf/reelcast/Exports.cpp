// The library's exported functions. Built twice from this file: with the prefix "MEDIA_" as
// Sdkshelf/Reelcast.so and without one as Reelguard.so. Each call is logged, may fail by a test's
// injection, and then goes to the library's state; a failure sets the last error.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "sdkshelf/reelcast/FisheyeDewarp.h"
#include "sdkshelf/reelcast/Library.h"
#include "sdkshelf/reelcast/Pictures.h"
#include "sdkshelf/reelcast/ReelcastApi.h"
#include "sdkshelf/reelcast/ReelcastSim.h"
#include "sdkshelf/streamformat/JpegCodec.h"

#ifndef REELCAST_EXPORT_PREFIX
#define REELCAST_EXPORT_PREFIX
#endif
// Two steps are needed because ## pastes its operands unexpanded: the outer macro lets the prefix
// expand first. With the prefix MEDIA_, REEL_EXPORT_NAME(Play) gives MEDIA_REEL_Play, and with an
// empty one REEL_Play.
#define REELCAST_CAT3_(a, b, c) a##b##c
#define REELCAST_CAT3(a, b, c) REELCAST_CAT3_(a, b, c)
#define REEL_EXPORT_NAME(name) REELCAST_CAT3(REELCAST_EXPORT_PREFIX, REEL_, name)
// Keeps a function exported even when the library is built with hidden symbols by default.
#define REEL_VISIBLE __attribute__((visibility("default")))

// Every function with the parameters the shared declaration gives it, so a definition below that
// differs does not compile.
extern "C" {
// The list macro calls this one with a name and its parameter list. The check works because
// functions with C linkage cannot be overloaded: a definition with other parameters clashes with
// the declaration instead of adding a second function.
#define REELCAST_DECLARE_EXPORT(name, params) REEL_VISIBLE int REEL_EXPORT_NAME(name) params;
REELCAST_FUNCTIONS(REELCAST_DECLARE_EXPORT)
#undef REELCAST_DECLARE_EXPORT
REEL_VISIBLE int REEL_EXPORT_NAME(Sim_Reset)();
REEL_VISIBLE int REEL_EXPORT_NAME(Sim_GetCallLog)(char* buffer, int size);
REEL_VISIBLE int REEL_EXPORT_NAME(Sim_ClearCallLog)();
REEL_VISIBLE int REEL_EXPORT_NAME(Sim_InjectFailure)(const char* function, int errorCode);
REEL_VISIBLE int REEL_EXPORT_NAME(Sim_GetPortState)(int port, ReelcastSim::PortState* state);
REEL_VISIBLE int REEL_EXPORT_NAME(Sim_GetLibraryState)(ReelcastSim::LibraryState* state);
REEL_VISIBLE int REEL_EXPORT_NAME(Sim_GetShownFrames)(int port, uint32_t* sequences, int capacity);
REEL_VISIBLE int REEL_EXPORT_NAME(Sim_GetShownPicture)(int port, uint8_t* rgb, int size, int* width,
                                                       int* height);
REEL_VISIBLE int REEL_EXPORT_NAME(Sim_GetGroup)(int port, int* group, int* basePort);
REEL_VISIBLE int REEL_EXPORT_NAME(Sim_GetDisplayRegion)(int port, int region,
                                                        ReelcastSim::DisplayRegion* out);
REEL_VISIBLE int REEL_EXPORT_NAME(Sim_HoldDecoding)(int port, int hold);
REEL_VISIBLE int REEL_EXPORT_NAME(Sim_HoldNewPorts)(int hold);
}

namespace {

using Reelcast::Library;
using Reelcast::PlayPort;
using namespace ReelcastApi;

std::string Text(int value) {
    return std::to_string(value);
}
std::string Text(long value) {
    return std::to_string(value);
}
// %g keeps up to six significant digits and drops trailing zeros, so a speed of 2.0 is logged as 2
// and one of 0.5 as 0.5.
std::string Text(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}
// Taken for const char* only, which must end in a zero byte because it is read as text. A plain
// char* output buffer matches the template below better and is logged by its address, so its unset
// contents are never read. The quotes tell a null pointer from the text "null".
std::string Text(const char* value) {
    return value == nullptr ? "null" : std::string("\"") + value + "\"";
}
// Takes the remaining pointers, callbacks included; reinterpret_cast is there because static_cast
// does not turn a function pointer into a const void*.
template <class T>
std::string Text(T* value) {
    if (value == nullptr) {
        return "null";
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%p", reinterpret_cast<const void*>(value));
    return text;
}

// Binary data is logged by its address, never read as text.
const void* Bytes(const char* data) {
    // The new type is the whole effect: a const void* no longer fits the text overload and goes to
    // the pointer template instead.
    return data;
}

// Ints in brackets: "[1,2,3]".
std::string RecordText(const int* values, int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        text += (i == 0 ? "" : ",") + std::to_string(values[i]);
    }
    return text + "]";
}

// Joins the values from left to right, so 3 and a path a.mp4 become 3,"a.mp4". An empty text marks
// the first value, which works because no Text overload returns an empty string; a new overload
// has to keep to that. With no values at all the result is empty.
template <class... A>
std::string Args(const A&... values) {
    std::string text;
    ((text += (text.empty() ? "" : ",") + Text(values)), ...);
    return text;
}

// Turns a result into the 1 or 0 of the exported calls. The last error is written on failure only,
// so a success leaves an older error standing and the code means something only right after a call
// that answered 0. Callers that name no error report kErrorWrongState.
int Done(bool ok, int error = kErrorWrongState) {
    if (!ok) {
        Library::SetLastError(error);
    }
    return ok ? 1 : 0;
}

Library& Lib() {
    return Library::Instance();
}

// Copies a picture file's bytes to the caller's buffer: false (and the size needed in written)
// when it does not fit.
int CopyOut(const std::vector<uint8_t>& bytes, char* buffer, int size, int* written) {
    if (written != nullptr) {
        *written = static_cast<int>(bytes.size());
    }
    if (bytes.empty()) {
        return Done(false, kErrorNoFrame);
    }
    // The sign is tested before the cast: -1 as a size_t would be a huge number and pass the
    // comparison. Since the size was stored above, a caller may pass a null buffer first, read the
    // size needed and call again with enough room.
    if (buffer == nullptr || size < 0 || static_cast<size_t>(size) < bytes.size()) {
        return Done(false, kErrorBufferTooSmall);
    }
    std::memcpy(buffer, bytes.data(), bytes.size());
    return 1;
}

// Runs one action on the ports of a group and answers 1 only if it succeeded on all of them. The
// list holds shared pointers, so a port released meanwhile by another thread stays alive until the
// loop is done with it. A refusal is reported as kErrorWrongState, whatever its reason.
template <class F>
int OnGroup(int group, F&& apply) {
    std::vector<std::shared_ptr<PlayPort>> ports;
    if (!Lib().GroupPorts(group, ports)) {
        return 0;
    }
    bool ok = true;
    for (const auto& port : ports) {
        // The action stands before ok so that && cannot skip it: when the second of three ports
        // refuses, the third is still called and the answer is 0.
        ok = apply(*port) && ok;
    }
    return Done(ok);
}

}  // namespace

// Logs the call and answers 0 when a failure was injected for it.
#define REEL_BEGIN(name, ...)                                \
    if (Lib().BeginCall("REEL_" #name, Args(__VA_ARGS__))) { \
        return 0;                                            \
    }
// The port object `p`, or 0 for a port not in use.
#define REEL_PORT(port)        \
    auto p = Lib().Port(port); \
    if (!p) {                  \
        return 0;              \
    }
// The usual body of a per-port call.
#define REEL_ON_PORT(name, port, ...)     \
    REEL_BEGIN(name, port, ##__VA_ARGS__) \
    REEL_PORT(port)

extern "C" {

// Ports and streams.
int REEL_EXPORT_NAME(GetFreePort)(int* port) {
    // The macro returns from the function itself, so nothing below it runs when a failure was
    // injected. The name it logs is REEL_GetFreePort in both builds, because the export prefix is
    // not part of it.
    REEL_BEGIN(GetFreePort, port)
    return Done(Lib().AllocatePort(port), kErrorBadPort);
}
int REEL_EXPORT_NAME(ReleasePort)(int port) {
    // The dewarp state is kept under the port number and not in the port object, so releasing the
    // port alone would not drop it. It goes first, while the number still belongs to this caller.
    REEL_BEGIN(ReleasePort, port)
    Reelcast::FisheyeDewarp::Forget(port);
    return Done(Lib().ReleasePort(port), kErrorBadPort);
}
int REEL_EXPORT_NAME(SetStreamOpenMode)(int port, int mode) {
    // The call is logged before the port is looked up, so a call on a port not in use shows in the
    // log too, and an injected failure wins over a missing port. After this line p is the port
    // object and not null.
    REEL_ON_PORT(SetStreamOpenMode, port, mode)
    return Done(p->SetStreamOpenMode(mode), kErrorBadArgument);
}
// The header and its length go no further than the log; the port is given only the buffer size.
int REEL_EXPORT_NAME(OpenStream)(int port, const char* header, int headerLength, int bufferBytes) {
    REEL_ON_PORT(OpenStream, port, Bytes(header), headerLength, bufferBytes)
    return Done(p->OpenStream(bufferBytes));
}
// A length of zero or less is refused before the cast to size_t, which would turn -1 into a huge
// count.
int REEL_EXPORT_NAME(InputData)(int port, const char* data, int length) {
    REEL_ON_PORT(InputData, port, Bytes(data), length)
    if (data == nullptr || length <= 0) {
        return Done(false, kErrorBadArgument);
    }
    const int taken = p->InputData(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(length));
    // Three outcomes share one answer: 1 means the data was taken, 0 that the buffer is full, and
    // another value that the port is in the wrong state. The caller sees 0 for the last two and
    // tells them apart by the last error.
    return Done(taken == 1, taken == 0 ? kErrorBufferFull : kErrorWrongState);
}
int REEL_EXPORT_NAME(GetBufferValue)(int port, int kind) {
    REEL_ON_PORT(GetBufferValue, port, kind)
    const int64_t value = p->BufferValue(kind);
    if (value < 0) {
        return Done(false, kErrorBadArgument);
    }
    // The port counts in 64 bits and the caller gets an int, so a larger value is capped:
    // 3000000000 is returned as 2147483647 and not as a negative number. A negative value from the
    // port was already turned into kErrorBadArgument above.
    return static_cast<int>(std::min<int64_t>(value, 0x7FFFFFFF));
}
int REEL_EXPORT_NAME(ResetSourceBuffer)(int port) {
    REEL_ON_PORT(ResetSourceBuffer, port)
    return Done(p->ResetSourceBuffer());
}
int REEL_EXPORT_NAME(CloseStream)(int port) {
    REEL_ON_PORT(CloseStream, port)
    return Done(p->CloseStream());
}

// Files.
int REEL_EXPORT_NAME(OpenFile)(int port, const char* path) {
    // The null test has to come first, since && then keeps OpenFile from being called with no
    // path. Both cases end as kErrorFile.
    REEL_ON_PORT(OpenFile, port, path)
    return Done(path != nullptr && p->OpenFile(path), kErrorFile);
}
int REEL_EXPORT_NAME(CloseFile)(int port) {
    REEL_ON_PORT(CloseFile, port)
    return Done(p->CloseFile());
}
// Answers the number itself rather than 1 or 0, as GetPlayedTimeEx and GetCurrentFrameRate do. A 0
// can therefore be a real value, a port not in use or an injected failure.
int REEL_EXPORT_NAME(GetFileTime)(int port) {
    REEL_ON_PORT(GetFileTime, port)
    return p->FileTimeSeconds();
}
int REEL_EXPORT_NAME(GetPlayedTimeEx)(int port) {
    REEL_ON_PORT(GetPlayedTimeEx, port)
    return p->PlayedTimeMs();
}
int REEL_EXPORT_NAME(SetPlayedTimeEx)(int port, int milliseconds) {
    REEL_ON_PORT(SetPlayedTimeEx, port, milliseconds)
    return Done(p->SetPlayedTimeMs(milliseconds), kErrorBadArgument);
}
int REEL_EXPORT_NAME(SetPlayPos)(int port, float position) {
    REEL_ON_PORT(SetPlayPos, port, static_cast<double>(position))
    return Done(p->SetPlayPosition(position), kErrorBadArgument);
}
// Holds for the whole library, so there is no port to look up and no value is refused here.
int REEL_EXPORT_NAME(SetFileNameEncodeType)(int type) {
    REEL_BEGIN(SetFileNameEncodeType, type)
    Lib().SetFileNameEncodeType(type);
    return 1;
}

// Play.
int REEL_EXPORT_NAME(Play)(int port, intptr_t window) {
    REEL_ON_PORT(Play, port, static_cast<long>(window))
    return Done(p->Play(window));
}
int REEL_EXPORT_NAME(Stop)(int port) {
    REEL_ON_PORT(Stop, port)
    return Done(p->Stop());
}
// Any nonzero value pauses and zero resumes; PausePlayGroup reads its flag the same way.
int REEL_EXPORT_NAME(Pause)(int port, int pause) {
    REEL_ON_PORT(Pause, port, pause)
    return Done(p->Pause(pause != 0));
}
int REEL_EXPORT_NAME(SetPlaySpeed)(int port, float speed) {
    REEL_ON_PORT(SetPlaySpeed, port, static_cast<double>(speed))
    return Done(p->SetSpeed(speed), kErrorBadArgument);
}
// Doubles the speed the port has now, and Slow halves it: from 1 two calls of Fast ask for 2 and
// then 4, and one of Slow then returns to 2. The limits are those of SetSpeed, and a step it
// refuses is reported as kErrorBadArgument.
int REEL_EXPORT_NAME(Fast)(int port) {
    REEL_ON_PORT(Fast, port)
    return Done(p->SetSpeed(p->Speed() * 2.0f), kErrorBadArgument);
}
int REEL_EXPORT_NAME(Slow)(int port) {
    REEL_ON_PORT(Slow, port)
    return Done(p->SetSpeed(p->Speed() / 2.0f), kErrorBadArgument);
}
int REEL_EXPORT_NAME(OneByOne)(int port) {
    REEL_ON_PORT(OneByOne, port)
    return Done(p->Step(false));
}
// The argument of Step is the backward switch: true here, false in OneByOne and StepPlayGroup.
int REEL_EXPORT_NAME(OneByOneBack)(int port) {
    REEL_ON_PORT(OneByOneBack, port)
    return Done(p->Step(true));
}
int REEL_EXPORT_NAME(SetPlayDirection)(int port, int direction) {
    REEL_ON_PORT(SetPlayDirection, port, direction)
    return Done(p->SetDirection(direction), kErrorBadArgument);
}
// The flag goes to the log only; the answer is 1 for a port in use.
int REEL_EXPORT_NAME(EnableLargePicAdjustment)(int port, int enable) {
    REEL_ON_PORT(EnableLargePicAdjustment, port, enable)
    return 1;
}

// Display settings the stand-in accepts without changing its picture.
int REEL_EXPORT_NAME(SetEngine)(int port, int decodeType, int renderType) {
    // Checked but not stored: both codes must lie between 0 and 5, so (5, 0) is accepted and (6,
    // 0) fails with kErrorBadArgument. The settings below work alike, each with its own range or
    // with none.
    REEL_ON_PORT(SetEngine, port, decodeType, renderType)
    return Done(decodeType >= 0 && decodeType <= 5 && renderType >= 0 && renderType <= 5, kErrorBadArgument);
}
int REEL_EXPORT_NAME(SetDecodeThreadNum)(int port, int count) {
    REEL_ON_PORT(SetDecodeThreadNum, port, count)
    return Done(count > 0, kErrorBadArgument);
}
int REEL_EXPORT_NAME(SetDisplayBuf)(int port, int frames) {
    REEL_ON_PORT(SetDisplayBuf, port, frames)
    return Done(frames > 0, kErrorBadArgument);
}
int REEL_EXPORT_NAME(SetCacheMode)(int port, int mode) {
    REEL_ON_PORT(SetCacheMode, port, mode)
    return Done(mode >= 0 && mode <= 3, kErrorBadArgument);
}
int REEL_EXPORT_NAME(SetColor)(int port, int region, int brightness, int contrast, int saturation, int hue) {
    REEL_ON_PORT(SetColor, port, region, brightness, contrast, saturation, hue)
    return 1;
}
int REEL_EXPORT_NAME(AntiAliasEnable)(int port, int enable) {
    REEL_ON_PORT(AntiAliasEnable, port, enable)
    return 1;
}
int REEL_EXPORT_NAME(VerticalSyncEnable)(int port, int enable) {
    REEL_ON_PORT(VerticalSyncEnable, port, enable)
    return 1;
}
int REEL_EXPORT_NAME(SetPicQuality)(int port, int high) {
    REEL_ON_PORT(SetPicQuality, port, high)
    return 1;
}
// Unlike the settings around it this one reaches the port, and SetScale decides which sizes are
// accepted.
int REEL_EXPORT_NAME(ResolutionScale)(int port, int width, int height) {
    REEL_ON_PORT(ResolutionScale, port, width, height)
    return Done(p->SetScale(width, height), kErrorBadArgument);
}
int REEL_EXPORT_NAME(GetPictureSize)(int port, int* width, int* height) {
    REEL_ON_PORT(GetPictureSize, port, width, height)
    return Done(p->PictureSize(width, height), kErrorNoFrame);
}
// Whatever makes the port refuse, the caller reads kErrorNoFrame, even when the kind or the buffer
// was the cause.
int REEL_EXPORT_NAME(QueryInfo)(int port, int kind, char* buffer, int bufferSize, int* returned) {
    REEL_ON_PORT(QueryInfo, port, kind, buffer, bufferSize, returned)
    return Done(p->QueryInfo(kind, buffer, bufferSize, returned), kErrorNoFrame);
}
int REEL_EXPORT_NAME(GetCurrentFrameRate)(int port) {
    REEL_ON_PORT(GetCurrentFrameRate, port)
    return p->FrameRate();
}
// The rectangle is logged by its address, not by its four values; a test that needs the stored
// region reads it with Sim_GetDisplayRegion. Region 0 or 1 is the whole range.
int REEL_EXPORT_NAME(SetDisplayRegion)(int port, int region, const int* rect, intptr_t window, int enable) {
    REEL_ON_PORT(SetDisplayRegion, port, region, rect, static_cast<long>(window), enable)
    if (region != 0 && region != 1) {
        return Done(false, kErrorBadArgument);
    }
    p->SetDisplayRegion(region, rect, window, enable != 0);
    return 1;
}

// Callbacks: (port, 0, 0) clears one.
#define REEL_SET_HOOK(member, callback, user) \
    p->SetHook(&PlayPort::Callbacks::member, callback, callback == nullptr ? nullptr : user)

// The macro names the hook by a member pointer and passes callback and user pointer in one call.
// When the callback is null the user pointer is replaced by null as well, so clearing a hook
// leaves no pointer to an object the caller may be about to delete.
int REEL_EXPORT_NAME(RigisterDrawFun)(int port, DrawCallback callback, void* user) {
    REEL_ON_PORT(RigisterDrawFun, port, callback, user)
    REEL_SET_HOOK(draw, callback, user);
    return 1;
}
// The region goes to the log only: a call for region 1 sets the same drawEx hook as one for region
// 0.
int REEL_EXPORT_NAME(RigisterDrawFunEx)(int port, int region, DrawCallbackEx callback, void* user) {
    REEL_ON_PORT(RigisterDrawFunEx, port, region, callback, user)
    REEL_SET_HOOK(drawEx, callback, user);
    return 1;
}
int REEL_EXPORT_NAME(SetDecInfoCallBack)(int port, DecodeInfoCallback callback, void* user) {
    REEL_ON_PORT(SetDecInfoCallBack, port, callback, user)
    REEL_SET_HOOK(decodeInfo, callback, user);
    return 1;
}
int REEL_EXPORT_NAME(SetIVSCallBack)(int port, IvsCallback callback, void* user) {
    REEL_ON_PORT(SetIVSCallBack, port, callback, user)
    REEL_SET_HOOK(ivs, callback, user);
    return 1;
}
// This callback type comes without a user pointer, so null is stored in its place.
int REEL_EXPORT_NAME(SetDecCallBack)(int port, DecodeCallback callback) {
    REEL_ON_PORT(SetDecCallBack, port, callback)
    REEL_SET_HOOK(decode, callback, nullptr);
    return 1;
}
int REEL_EXPORT_NAME(SetDisplayCallBack)(int port, DisplayCallback callback, void* user) {
    REEL_ON_PORT(SetDisplayCallBack, port, callback, user)
    REEL_SET_HOOK(display, callback, user);
    return 1;
}
int REEL_EXPORT_NAME(SetDemuxCallBack)(int port, DemuxCallback callback, void* user) {
    REEL_ON_PORT(SetDemuxCallBack, port, callback, user)
    REEL_SET_HOOK(demux, callback, user);
    return 1;
}
int REEL_EXPORT_NAME(SetEncTypeChangeCallBack)(int port, EncTypeChangeCallback callback, void* user) {
    REEL_ON_PORT(SetEncTypeChangeCallBack, port, callback, user)
    REEL_SET_HOOK(encTypeChange, callback, user);
    return 1;
}
// Held apart from the hook of SetEncTypeChangeCallBack: setting or clearing one leaves the other
// as it is.
int REEL_EXPORT_NAME(SetEncTypeChangeCallBackEx)(int port, EncTypeChangeCallbackEx callback, void* user) {
    REEL_ON_PORT(SetEncTypeChangeCallBackEx, port, callback, user)
    REEL_SET_HOOK(encTypeChangeEx, callback, user);
    return 1;
}
int REEL_EXPORT_NAME(SetFileEndCallBack)(int port, FileEndCallback callback, void* user) {
    REEL_ON_PORT(SetFileEndCallBack, port, callback, user)
    REEL_SET_HOOK(fileEnd, callback, user);
    return 1;
}
// The hook is called under the port's lock, so clearing it (or a stop) waits for a call in progress.
int REEL_EXPORT_NAME(SetRecordFailCallBack)(int port, RecordFailCallback callback, void* user) {
    REEL_ON_PORT(SetRecordFailCallBack, port, callback, user)
    REEL_SET_HOOK(recordFail, callback, user);
    return 1;
}
int REEL_EXPORT_NAME(SetPercentCallBack)(int port, int reserved1, int reserved2, PercentCallback callback,
                                         void* user) {
    REEL_ON_PORT(SetPercentCallBack, port, reserved1, reserved2, callback, user)
    REEL_SET_HOOK(percent, callback, user);
    return 1;
}
int REEL_EXPORT_NAME(SetWaterMarkCallBackEx)(int port, WaterMarkCallback callback, void* user) {
    REEL_ON_PORT(SetWaterMarkCallBackEx, port, callback, user)
    REEL_SET_HOOK(waterMark, callback, user);
    return 1;
}
int REEL_EXPORT_NAME(SetFileRefCallBackEx)(int port, FileRefCallback callback, void* user) {
    REEL_ON_PORT(SetFileRefCallBackEx, port, callback, user)
    REEL_SET_HOOK(fileRef, callback, user);
    return 1;
}
int REEL_EXPORT_NAME(SetVisibleDecodeCallBack)(int port, VisibleDecodeCallback callback, void* user) {
    REEL_ON_PORT(SetVisibleDecodeCallBack, port, callback, user)
    REEL_SET_HOOK(visibleDecode, callback, user);
    return 1;
}
// Not another name for SetVisibleDecodeCallBack: the two fill different hooks with different
// callback types, and a port can have both set.
int REEL_EXPORT_NAME(SetVisibleDecCallBack)(int port, VisibleDecCallback callback, void* user) {
    REEL_ON_PORT(SetVisibleDecCallBack, port, callback, user)
    REEL_SET_HOOK(visibleDec, callback, user);
    return 1;
}

// Sound.
int REEL_EXPORT_NAME(PlaySoundShare)(int port) {
    REEL_ON_PORT(PlaySoundShare, port)
    p->SetSoundShared(true);
    return 1;
}
// The old state is read before it is cleared, because it decides the answer: a stop without
// sharing on, such as a second stop in a row, returns 0 with kErrorWrongState. PlaySoundShare can
// be repeated and answers 1 each time.
int REEL_EXPORT_NAME(StopSoundShare)(int port) {
    REEL_ON_PORT(StopSoundShare, port)
    const bool wasShared = p->SoundShared();
    p->SetSoundShared(false);
    return Done(wasShared);
}
int REEL_EXPORT_NAME(ChooseAudio)(int port, int channel, int enable) {
    REEL_ON_PORT(ChooseAudio, port, channel, enable)
    if (channel != 0 && channel != 1) {
        return Done(false, kErrorBadArgument);
    }
    p->ChooseAudio(channel, enable != 0);
    return 1;
}
// The scale runs from -100 up to 0, both included; 1 and -101 are refused and leave the port's
// volume as it was.
int REEL_EXPORT_NAME(AdjustWaveAudio)(int port, int volume) {
    REEL_ON_PORT(AdjustWaveAudio, port, volume)
    if (volume > 0 || volume < -100) {
        return Done(false, kErrorBadArgument);
    }
    p->SetVolume(volume);
    return 1;
}
// Sound capture belongs to the library and not to a port, so one capture runs at a time. Start
// gives a single false for a running capture and for bad arguments, so 8 bits per sample is also
// reported as kErrorWrongState. The reserved value is only logged.
int REEL_EXPORT_NAME(OpenAudioRecord)(AudioRecordCallback callback, int bits, int sampleRate, int samples,
                                      int reserved, void* user) {
    REEL_BEGIN(OpenAudioRecord, callback, bits, sampleRate, samples, reserved, user)
    return Done(Lib().Capture().Start(callback, bits, sampleRate, samples, user));
}
// Waits for a block being delivered, so the callback's data may be freed once this returns. Called
// from inside the callback it cannot wait and returns at once, and the data must then last until
// the callback ends.
int REEL_EXPORT_NAME(CloseAudioRecord)() {
    REEL_BEGIN(CloseAudioRecord)
    return Done(Lib().Capture().Stop());
}

// Pictures.
int REEL_EXPORT_NAME(GetPicJPEG)(int port, char* buffer, int size, int* written, int quality) {
    REEL_ON_PORT(GetPicJPEG, port, buffer, size, written, quality)
    Streamformat::Picture picture;
    if (!p->CurrentPicture(picture)) {
        return Done(false, kErrorNoFrame);
    }
    // The quality is brought into range, not refused: 0 encodes as 1 and 250 as 100. The encoding
    // runs before the buffer is looked at, so asking only for the size costs as much as fetching
    // the picture, and a newer picture may need a different size by the next call.
    return CopyOut(Streamformat::JpegCodec::Encode(picture, std::clamp(quality, 1, 100)), buffer, size,
                   written);
}
int REEL_EXPORT_NAME(GetPicBMP)(int port, char* buffer, int size, int* written) {
    REEL_ON_PORT(GetPicBMP, port, buffer, size, written)
    Streamformat::Picture picture;
    if (!p->CurrentPicture(picture)) {
        return Done(false, kErrorNoFrame);
    }
    return CopyOut(Reelcast::EncodeBmp(picture), buffer, size, written);
}
int REEL_EXPORT_NAME(GetPicBMPEx)(int port, char* buffer, int size, int* written, int width, int height,
                                  int flag) {
    REEL_ON_PORT(GetPicBMPEx, port, buffer, size, written, width, height, flag)
    Streamformat::Picture picture;
    if (!p->CurrentPicture(picture)) {
        return Done(false, kErrorNoFrame);
    }
    // One missing side is enough to drop both: for a 1920x1080 picture, a request of 0 x 240 gives
    // 1920x1080 and not a width fitted to the height. The flag has no part in this and is only
    // logged.
    if (width <= 0 || height <= 0) {
        width = picture.Width();
        height = picture.Height();
    }
    return CopyOut(Reelcast::EncodeBmp(Reelcast::Resample(picture, width, height)), buffer, size, written);
}
int REEL_EXPORT_NAME(GetLastYUVFrame)(int port, DecodedFrame* frame) {
    REEL_ON_PORT(GetLastYUVFrame, port, frame)
    if (frame == nullptr) {
        return Done(false, kErrorBadArgument);
    }
    return Done(p->LastYuvFrame(*frame), kErrorNoFrame);
}
int REEL_EXPORT_NAME(ConvertToJpegFile)(const char* data, int width, int height, int type, int quality,
                                        const char* path) {
    REEL_BEGIN(ConvertToJpegFile, Bytes(data), width, height, type, quality, path)
    Streamformat::Picture picture;
    // The order matters: the sides are known to be positive before ByteCount is worked out from
    // them. There is no size parameter, so the caller vouches for the length of the data: an I420
    // picture of 640x480 takes 640 * 480 * 3 / 2 = 460800 bytes.
    if (type != kPictureI420 || path == nullptr || width <= 0 || height <= 0 ||
        !Reelcast::I420ToRgb(reinterpret_cast<const uint8_t*>(data),
                             Reelcast::I420Picture::ByteCount(width, height), width, height, picture)) {
        return Done(false, kErrorBadArgument);
    }
    const std::vector<uint8_t> jpeg = Streamformat::JpegCodec::Encode(picture, std::clamp(quality, 1, 100));
    // An empty encoding stops here, before WriteFile, so a failed encoding does not leave an empty
    // file behind.
    return Done(!jpeg.empty() && Reelcast::WriteFile(path, jpeg), kErrorFile);
}
int REEL_EXPORT_NAME(ConvertToBmpFile)(const char* data, int size, int width, int height, int type,
                                       const char* path) {
    REEL_BEGIN(ConvertToBmpFile, Bytes(data), size, width, height, type, path)
    Streamformat::Picture picture;
    // Here the caller states the size, and a negative one is refused before the cast. The sides
    // are left to I420ToRgb, whose refusal ends as the same kErrorBadArgument.
    if (type != kPictureI420 || path == nullptr || size < 0 ||
        !Reelcast::I420ToRgb(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(size), width, height,
                             picture)) {
        return Done(false, kErrorBadArgument);
    }
    return Done(Reelcast::WriteFile(path, Reelcast::EncodeBmp(picture)), kErrorFile);
}

// Recording: every container code writes the received stream in our own frame container.
int REEL_EXPORT_NAME(StartDataRecord)(int port, const char* path, int container) {
    REEL_ON_PORT(StartDataRecord, port, path, container)
    return Done(path != nullptr && p->StartRecord(path, container), kErrorFile);
}
int REEL_EXPORT_NAME(StartDataRecordEx)(int port, const char* path, int container, int reserved1,
                                        int reserved2) {
    // Does the same as StartDataRecord; the two reserved values appear in the log and nowhere
    // else.
    REEL_ON_PORT(StartDataRecordEx, port, path, container, reserved1, reserved2)
    return Done(path != nullptr && p->StartRecord(path, container), kErrorFile);
}
int REEL_EXPORT_NAME(StopDataRecord)(int port) {
    // StopRecord answers with an error code instead of a bool, so the last error carries the
    // port's own reason. With kErrorNone the call returns 1 and the last error is not touched.
    REEL_ON_PORT(StopDataRecord, port)
    const ErrorCode error = p->StopRecord();
    return Done(error == kErrorNone, error);
}
int REEL_EXPORT_NAME(SetInt32)(int port, int key, int value) {
    REEL_ON_PORT(SetInt32, port, key, value)
    p->SetInt32(key, value);
    return 1;
}

// Play groups.
int REEL_EXPORT_NAME(OpenPlayGroup)() {
    // Returns the group number, which the other group calls take. 0 stands for no group, as
    // Sim_GetGroup reads it too.
    REEL_BEGIN(OpenPlayGroup)
    return Lib().OpenGroup();
}
int REEL_EXPORT_NAME(AddToPlayGroup)(int group, int port) {
    REEL_BEGIN(AddToPlayGroup, group, port)
    return Done(Lib().AddToGroup(group, port), kErrorNoGroup);
}
int REEL_EXPORT_NAME(DelFromPlayGroup)(int group, int port) {
    REEL_BEGIN(DelFromPlayGroup, group, port)
    return Done(Lib().RemoveFromGroup(group, port), kErrorNoGroup);
}
// Takes the port alone: the library finds the group from the port's membership, so the port has to
// be added to one first.
int REEL_EXPORT_NAME(SetPlayGroupBaseChannel)(int port) {
    REEL_BEGIN(SetPlayGroupBaseChannel, port)
    return Done(Lib().SetGroupBase(port), kErrorNoGroup);
}
int REEL_EXPORT_NAME(PausePlayGroup)(int group, int pause) {
    REEL_BEGIN(PausePlayGroup, group, pause)
    return OnGroup(group, [&](PlayPort& port) { return port.Pause(pause != 0); });
}
// A speed that a port refuses is reported as kErrorWrongState here, while SetPlaySpeed reports
// kErrorBadArgument for it, because OnGroup uses the default error. Ports that accepted the speed
// keep it.
int REEL_EXPORT_NAME(SetPlayGroupSpeed)(int group, float speed) {
    REEL_BEGIN(SetPlayGroupSpeed, group, static_cast<double>(speed))
    return OnGroup(group, [&](PlayPort& port) { return port.SetSpeed(speed); });
}
int REEL_EXPORT_NAME(SetPlayGroupDirection)(int group, int direction) {
    REEL_BEGIN(SetPlayGroupDirection, group, direction)
    return OnGroup(group, [&](PlayPort& port) { return port.SetDirection(direction); });
}
int REEL_EXPORT_NAME(StepPlayGroup)(int group) {
    REEL_BEGIN(StepPlayGroup, group)
    return OnGroup(group, [&](PlayPort& port) { return port.Step(false); });
}
int REEL_EXPORT_NAME(ClosePlayGroup)(int group) {
    REEL_BEGIN(ClosePlayGroup, group)
    return Done(Lib().CloseGroup(group), kErrorNoGroup);
}

// Split views: the mode and the latest update record, as long as the mode's layout needs.
int REEL_EXPORT_NAME(SplitProc)(int port, int mode) {
    // Modes 0 to 8 are taken. The mode has to be set before SplitProcUpdate is called, since it
    // decides how many ints of the record are read.
    REEL_ON_PORT(SplitProc, port, mode)
    if (mode < 0 || mode > 8) {
        return Done(false, kErrorBadArgument);
    }
    p->SetSplitMode(mode);
    return 1;
}
// The record is logged by its ints, as many as the port's mode takes, so a test sees the regions.
int REEL_EXPORT_NAME(SplitProcUpdate)(int port, const int* record) {
    // The port is looked up ahead of the log entry because the record's length depends on it,
    // which is why this call does not use REEL_ON_PORT. A record of four ints on port 1 is logged
    // as 1,[0,0,320,240]. For a port not in use the length is unknown, so the address is logged
    // and nothing is read through it.
    const auto known = Lib().Port(port);
    const std::string logged =
        known && record != nullptr ? RecordText(record, known->SplitRecordLength()) : Text(record);
    if (Lib().BeginCall("REEL_SplitProcUpdate", Args(port) + "," + logged)) {
        return 0;
    }
    REEL_PORT(port)
    if (record == nullptr) {
        return Done(false, kErrorBadArgument);
    }
    p->SetSplitRecord(record);
    return 1;
}

// Fisheye state.
int REEL_EXPORT_NAME(SetFishEyeInfoCallBack)(int port, FishEyeInfoCallback callback, void* user) {
    REEL_ON_PORT(SetFishEyeInfoCallBack, port, callback, user)
    REEL_SET_HOOK(fishEyeInfo, callback, user);
    return 1;
}
// Fisheye state lives in two places, the port object and the dewarp's own table by port number,
// and both have to be told. StopFisheye does the same in the same order; a change to one side
// alone would leave them disagreeing.
int REEL_EXPORT_NAME(StartFisheyeEx)(int port, int mode, int kind, int reserved) {
    REEL_ON_PORT(StartFisheyeEx, port, mode, kind, reserved)
    p->SetFisheye(true, mode, kind);
    Reelcast::FisheyeDewarp::Start(port, mode, kind);
    return 1;
}
int REEL_EXPORT_NAME(StopFisheye)(int port) {
    REEL_ON_PORT(StopFisheye, port)
    p->SetFisheye(false, 0, 0);
    Reelcast::FisheyeDewarp::Stop(port);
    return 1;
}
int REEL_EXPORT_NAME(OptFisheyeParams)(int port, int get, void* params) {
    REEL_ON_PORT(OptFisheyeParams, port, get, params)
    if (params == nullptr) {
        return Done(false, kErrorBadArgument);
    }
    // The caller must pass a Fisheye::DewarpParams, since the cast cannot check it. The same
    // record serves both ways: with get at 0 it is read, and with another value it is filled in.
    auto* record = static_cast<Fisheye::DewarpParams*>(params);
    // The library knows the source size from the decoded pictures, before the first one from the
    // lens data in the parameters.
    const int width = 0;
    const int height = 0;
    if (get == 0) {
        p->SetFisheyeInstall(record->installMode, record->displayCode);
        return Done(Reelcast::FisheyeDewarp::SetParams(port, *record, width, height), kErrorBadArgument);
    }
    return Done(Reelcast::FisheyeDewarp::GetParams(port, *record, width, height), kErrorNoFrame);
}
// Works on region 1, the second of the two that SetDisplayRegion knows. The params may be null and
// are passed on as a pointer, unlike in OptFisheyeParams, where null is refused.
int REEL_EXPORT_NAME(FisheyeSecondRegion)(int port, intptr_t window, void* params, int enable) {
    REEL_ON_PORT(FisheyeSecondRegion, port, static_cast<long>(window), params, enable)
    const int whole[4] = {0, 0, 0, 0};
    // Removed from the screen first (waiting for a drawing in progress), then forgotten.
    p->SetDisplayRegion(1, whole, window, enable != 0);
    Reelcast::FisheyeDewarp::SetSecondRegion(port, static_cast<const Fisheye::DewarpParams*>(params),
                                             enable != 0);
    return 1;
}
int REEL_EXPORT_NAME(FisheyeEptzUpdate)(int port, void* eptz, int secondRegion) {
    REEL_ON_PORT(FisheyeEptzUpdate, port, eptz, secondRegion)
    if (eptz == nullptr) {
        return Done(false, kErrorBadArgument);
    }
    // Update answers a number, and only 0 counts as a failure. The record goes in by reference and
    // must be a Fisheye::EptzRecord that stays valid for the length of the call.
    return Done(Reelcast::FisheyeDewarp::Update(port, *static_cast<Fisheye::EptzRecord*>(eptz), 0, 0,
                                                secondRegion) != 0,
                kErrorBadArgument);
}
// The stereo calls keep their values in the dewarp by port number; the port object is looked up
// only to make sure the port is in use.
int REEL_EXPORT_NAME(SetStereoViewMode)(int port, int reserved, int view) {
    REEL_ON_PORT(SetStereoViewMode, port, reserved, view)
    return Done(Reelcast::FisheyeDewarp::SetStereoView(port, view), kErrorBadArgument);
}
int REEL_EXPORT_NAME(GetDoubleRegion)(int port, int reserved, int kind, double* value) {
    REEL_ON_PORT(GetDoubleRegion, port, reserved, kind, value)
    if (value == nullptr) {
        return Done(false, kErrorBadArgument);
    }
    // StereoValue writes through the reference, so the null test above has to come before the
    // pointer is followed.
    return Done(Reelcast::FisheyeDewarp::StereoValue(port, kind, *value), kErrorBadArgument);
}
int REEL_EXPORT_NAME(SetStereoRotate)(int port, int reserved, float pitch, float yaw, int reserved2) {
    REEL_ON_PORT(SetStereoRotate, port, reserved, static_cast<double>(pitch), static_cast<double>(yaw),
                 reserved2)
    Reelcast::FisheyeDewarp::SetStereoRotate(port, pitch, yaw);
    return 1;
}
int REEL_EXPORT_NAME(SetStereoEyeMoveDistance)(int port, int reserved, int reserved2, float distance) {
    REEL_ON_PORT(SetStereoEyeMoveDistance, port, reserved, reserved2, static_cast<double>(distance))
    Reelcast::FisheyeDewarp::SetStereoEyeDistance(port, distance);
    return 1;
}

// Neither logged nor open to injected failures, so reading the error leaves both the log and the
// error as they were. The code itself is returned, not 1 or 0.
int REEL_EXPORT_NAME(GetLastErrorEx)() {
    return Library::LastError();
}

// Test control.
int REEL_EXPORT_NAME(Sim_Reset)() {
    // The Sim_ calls skip REEL_BEGIN, so a test's own probing neither shows in the call log nor
    // uses up an injected failure. The dewarp needs its own reset because its state is held
    // outside the Library object.
    Lib().Reset();
    Reelcast::FisheyeDewarp::ForgetAll();
    return 1;
}
int REEL_EXPORT_NAME(Sim_GetCallLog)(char* buffer, int size) {
    const std::string text = Lib().CallLogText();
    if (buffer != nullptr && size > 0) {
        // One byte is kept for the closing zero. The return value is the full length without that
        // zero: for a log of 25 characters and a size of 10, nine characters are copied and 25 is
        // returned, so a second call needs a size of 26.
        const size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, text.data(), count);
        buffer[count] = '\0';
    }
    return static_cast<int>(text.size());
}
int REEL_EXPORT_NAME(Sim_ClearCallLog)() {
    Lib().ClearCallLog();
    return 1;
}
int REEL_EXPORT_NAME(Sim_InjectFailure)(const char* function, int errorCode) {
    if (function == nullptr) {
        return 0;
    }
    Lib().InjectFailure(function, errorCode);
    return 1;
}
int REEL_EXPORT_NAME(Sim_GetPortState)(int port, ReelcastSim::PortState* state) {
    if (state == nullptr) {
        return 0;
    }
    *state = ReelcastSim::PortState{};
    auto p = Lib().Port(port);
    // The caller's record was set to its defaults before this test, so a port not in use leaves no
    // values from an earlier call in it.
    if (!p) {
        return 0;
    }
    *state = p->State();
    int base = 0;
    // Group membership is kept by the library, so it is filled in after the port's own state has
    // overwritten the record. The base port is fetched only because GroupOf asks for a place to
    // put it.
    Lib().GroupOf(port, &state->group, &base);
    return 1;
}
int REEL_EXPORT_NAME(Sim_GetLibraryState)(ReelcastSim::LibraryState* state) {
    if (state == nullptr) {
        return 0;
    }
    *state = Lib().State();
    return 1;
}
int REEL_EXPORT_NAME(Sim_GetShownFrames)(int port, uint32_t* sequences, int capacity) {
    auto p = Lib().Port(port);
    if (!p) {
        return 0;
    }
    const std::vector<uint32_t> shown = p->ShownSequences();
    // Copies no more than fits but returns the full count: with 50 frames shown and a capacity of
    // 16, the first 16 are copied and 50 is returned. A null array just asks for the count.
    if (sequences != nullptr && capacity > 0) {
        std::copy_n(shown.begin(), std::min(shown.size(), static_cast<size_t>(capacity)), sequences);
    }
    return static_cast<int>(shown.size());
}
int REEL_EXPORT_NAME(Sim_GetShownPicture)(int port, uint8_t* rgb, int size, int* width, int* height) {
    auto p = Lib().Port(port);
    Streamformat::Picture picture;
    if (!p || !p->CurrentPicture(picture)) {
        return 0;
    }
    // The sides are stored before the buffer is checked, so a call with a null buffer returns 0
    // and still tells the caller how large the picture is.
    if (width != nullptr) {
        *width = picture.Width();
    }
    if (height != nullptr) {
        *height = picture.Height();
    }
    if (rgb == nullptr || size < 0 || static_cast<size_t>(size) < picture.Pixels().size()) {
        return 0;
    }
    std::memcpy(rgb, picture.Pixels().data(), picture.Pixels().size());
    return 1;
}
int REEL_EXPORT_NAME(Sim_GetGroup)(int port, int* group, int* basePort) {
    if (group == nullptr || basePort == nullptr) {
        return 0;
    }
    Lib().GroupOf(port, group, basePort);
    return *group != 0;
}
int REEL_EXPORT_NAME(Sim_GetDisplayRegion)(int port, int region, ReelcastSim::DisplayRegion* out) {
    auto p = Lib().Port(port);
    // The port and the region are both tested before DisplayRegionOf is called, and on failure the
    // caller's record is left untouched.
    if (out == nullptr || !p || (region != 0 && region != 1)) {
        return 0;
    }
    *out = p->DisplayRegionOf(region);
    return 1;
}

int REEL_EXPORT_NAME(Sim_HoldDecoding)(int port, int hold) {
    auto p = Lib().Port(port);
    if (!p) {
        return 0;
    }
    p->HoldDecoding(hold != 0);
    return 1;
}

int REEL_EXPORT_NAME(Sim_HoldNewPorts)(int hold) {
    // Set on the library and not on a port, so a test can call it before it has allocated one;
    // Sim_HoldDecoding needs a port already in use.
    Lib().HoldNewPorts(hold != 0);
    return 1;
}

}  // extern "C"
