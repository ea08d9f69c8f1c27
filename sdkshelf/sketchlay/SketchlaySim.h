#pragma once
// The overlay drawer stand-in's own control functions for tests ("SKETCH_Sim_*"): the call log,
// what each port was given, and the target scripts whose steps the drawer's thread reports to the
// per-target callback of a port.
//
// A script is a JSON array of steps, or {"steps": [...], "repeat": true} to play them again and
// again. A step: {"after": milliseconds after the previous step (0), "event": 1 appear, 2 move,
// 3 disappear (or "appear", "move", "disappear"), "object": id, "sub": id, "class": class,
// "box": [x, y, half width, half height] or null, "valid": box valid (true when a box is given)}.
#include <cstdint>

namespace SketchlaySim {

// What a port was given, as SKETCH_Sim_GetPortState reports it.
struct PortState {
    int32_t exists;
    int32_t showTrackType;  // -1 until SKETCH_SetShowTrackType
    int32_t trackCallbackSet;
    int32_t displayRegionSet;
    int32_t displayRegion[4];
    int32_t displayRegionEnable;
    int32_t ruleAlarms;        // rules named by SKETCH_SetRuleTrackAlarm
    int32_t stepsPending;      // script steps not yet reported
    uint64_t targetsReported;  // per-target calls made
};

struct LibraryState {
    int32_t stringEncodeType;  // -1 until SKETCH_SetStringEncodeType
    int32_t ports;
};

// What the analysis overlay of a port holds, as SKETCH_Sim_GetOverlayState reports it.
struct OverlayState {
    int32_t open;           // between SKETCH_Open and SKETCH_Close
    int32_t enables[40];    // SKETCH_SetEnable values by item, -1 when never set
    int32_t pens[32];       // SKETCH_SetPen colours by pen, -1 when never set
    int32_t rules;          // rules of the last rule list
    int32_t tracks;         // objects of the last track packet
    int32_t trackRange;     // 1023 (type 6) or 8191 (type 7), 0 before any
    int32_t alarmBatches;   // SKETCH_InputAlarmDataEx calls
    int32_t alarms;         // alarm records taken
    int32_t jsonTexts;      // SKETCH_InputJsonData calls
    int32_t draws;          // SKETCH_Draw calls
    int32_t translateSet;
    int32_t extraSet;
};

extern "C" {
using GetOverlayStateFn = int (*)(int port, OverlayState* state);
// Queues an extra-draw buffer that the next SKETCH_Draw of the port hands to its extra-draw
// callback after the type-1 buffer of the tracked objects.
using QueueExtraBufferFn = int (*)(int port, int type, const void* buffer, int length);
// Forgets every port and script and clears the log.
using ResetFn = int (*)();
// Copies the call log ("SKETCH_SetShowTrackType(3,0)" lines) into the buffer, cut to size - 1 bytes
// and ended by a 0; answers the log's full length.
using GetCallLogFn = int (*)(char* buffer, int size);
using ClearCallLogFn = int (*)();
using GetPortStateFn = int (*)(int port, PortState* state);
using GetLibraryStateFn = int (*)(LibraryState* state);
// The flag last given for the rule on the port: 0 or 1, -1 when the rule was never named.
using GetRuleTrackAlarmFn = int (*)(int port, const char* rule);
// Queues the script's steps for the port, timed from now; answers how many, -1 for a bad script.
using PlayTargetsFn = int (*)(int port, const char* script);
// Waits until every queued step of the port was reported (a repeating script never is): 1, or 0
// after the time-out.
using WaitTargetsFn = int (*)(int port, int timeoutMs);
}

}  // namespace SketchlaySim
