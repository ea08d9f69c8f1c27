#pragma once
// The play library stand-in's own control functions for tests (exported with the same prefix as
// the library's functions: "MEDIA_REEL_Sim_*" from "Sdkshelf\Reelcast", "REEL_Sim_*" from
// "Reelguard"): the call log, failures injected per function, and what each port showed.
#include <cstdint>

namespace ReelcastSim {

// What a port is doing, as REEL_Sim_GetPortState reports it.
struct PortState {
    int32_t exists;
    int32_t streamMode;
    int32_t streamOpen;
    int32_t fileOpen;
    int32_t playing;
    int32_t paused;
    float speed;
    int32_t direction;
    intptr_t window;
    int32_t group;
    int32_t recording;
    uint64_t recordedFrames;
    uint64_t framesShown;
    uint64_t framesDecoded;
    uint64_t decodeFailures;
    int64_t queuedBytes;
    int32_t width;
    int32_t height;
    uint32_t lastSequence;
    uint64_t lastStampMs;
    int32_t soundShared;
    int32_t leftChannel;
    int32_t rightChannel;
    int32_t volume;
    int32_t splitMode;
    int32_t splitRecord[24];  // the latest update record of the split mode
    int32_t splitRecordLength;
    int32_t fisheyeStarted;
    int32_t fisheyeMode;
    int32_t fisheyeInstall;
    int32_t displayRegion[4];
    intptr_t secondWindow;
    int32_t recordFrameRate;
    int32_t recordAudioRate;
    int32_t callbackClearsWaiting;  // clears of a callback waiting for the port's callbacks to end
};

// The last REEL_SetDisplayRegion of one region of a port, as the caller gave it.
struct DisplayRegion {
    int32_t set;  // 0 until the region was set
    int32_t rect[4];
    intptr_t window;
    int32_t enable;
};

// Library-wide state.
struct LibraryState {
    int32_t fileNameEncodeType;  // -1 until REEL_SetFileNameEncodeType
    int32_t portsInUse;
    int32_t groups;
    int32_t audioRecordOpen;
    uint64_t audioBlocksDelivered;
};

extern "C" {
// Closes every port and group, stops the audio capture, clears the log and the faults.
using ResetFn = int (*)();
// Copies the call log ("REEL_Play(3,0)" lines) into the buffer, cut to size - 1 bytes and ended by
// a 0; answers the log's full length.
using GetCallLogFn = int (*)(char* buffer, int size);
using ClearCallLogFn = int (*)();
// The next call of the function (name as "REEL_InputData") fails with the error code.
using InjectFailureFn = int (*)(const char* function, int errorCode);
using GetPortStateFn = int (*)(int port, PortState* state);
using GetLibraryStateFn = int (*)(LibraryState* state);
// Sequence numbers of the frames the port showed, oldest first; answers how many it showed.
using GetShownFramesFn = int (*)(int port, uint32_t* sequences, int capacity);
// The picture shown last, RGB rows; false before the first or when the buffer is too small.
using GetShownPictureFn = int (*)(int port, uint8_t* rgb, int size, int* width, int* height);
// The group a port belongs to (0 for none) and the group's base port.
using GetGroupFn = int (*)(int port, int* group, int* basePort);
// The display region (0 or 1) of a port; false for an unknown port or region.
using GetDisplayRegionFn = int (*)(int port, int region, DisplayRegion* out);
// A held port takes no frame out of its source (a decoder that is busy): its buffer fills up and
// REEL_InputData refuses; releasing the hold lets it go on.
using HoldDecodingFn = int (*)(int port, int hold);
// While set, every port REEL_GetFreePort hands out starts held (as above): a decoder that never
// delivers its first frame, until REEL_Sim_HoldDecoding releases that port. Sim_Reset clears it.
using HoldNewPortsFn = int (*)(int hold);
}

}  // namespace ReelcastSim
