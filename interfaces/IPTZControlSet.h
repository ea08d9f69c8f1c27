#pragma once
// Pan-tilt-zoom control of a device channel.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/DeviceStartLater.h"
#include "interfaces/types/wpRect.h"

namespace Partsdeck {

// What a later request asks of a camera's PTZ service.
struct PtzRequest {
    // kObjectID asks only for the channel's object, in line behind what was queued before it.
    enum Kind : int { kGetPresets, kGotoPreset, kSetPreset, kRemovePreset, kStartTour, kStopTour, kObjectID };
    int kind;
    int index;
    int speed;         // kGotoPreset
    const char* name;  // kSetPreset; copied before the slot returns
};

struct IPTZControlSet {
    // 0: (device ID, channel) -> object id
    fastdelegate::FastDelegate2<int, int, unsigned int> GetObjectID;
    // 1: (device ID); left empty
    fastdelegate::FastDelegate1<int> ReleaseDevice;
    // 2: (device ID, object, first point, second point, window rect, start)
    fastdelegate::FastDelegate6<int, unsigned int, const float*, const float*, const wpRect*, bool, bool>
        PositionByRect;
    // 3: (device ID, object, vertical speed, level speed, start)
    fastdelegate::FastDelegate5<int, unsigned int, int, int, bool, bool> MoveUpperLeft;
    // 4: (device ID, object, vertical speed, start)
    fastdelegate::FastDelegate4<int, unsigned int, int, bool, bool> MoveUpwards;
    // 5
    fastdelegate::FastDelegate5<int, unsigned int, int, int, bool, bool> MoveUpperRight;
    // 6: (device ID, object, level speed, start)
    fastdelegate::FastDelegate4<int, unsigned int, int, bool, bool> MoveLeft;
    // 7
    fastdelegate::FastDelegate4<int, unsigned int, int, bool, bool> MoveRight;
    // 8
    fastdelegate::FastDelegate5<int, unsigned int, int, int, bool, bool> MoveLowerLeft;
    // 9
    fastdelegate::FastDelegate4<int, unsigned int, int, bool, bool> MoveLower;
    // 10
    fastdelegate::FastDelegate5<int, unsigned int, int, int, bool, bool> MoveLowerRight;
    // 11: (device ID, object, multiple, direction, start)
    fastdelegate::FastDelegate5<int, unsigned int, int, int, bool, bool> ControlZoom;
    // 12
    fastdelegate::FastDelegate5<int, unsigned int, int, int, bool, bool> ControlFocus;
    // 13
    fastdelegate::FastDelegate5<int, unsigned int, int, int, bool, bool> ControlAperture;
    // 14: preset list text
    fastdelegate::FastDelegate2<int, unsigned int, const char*> GetPresets;
    // 15: (device ID, channel, request, answer): queued on the device's worker (false: nothing queued);
    // the channel's object is asked for there too when it is not known yet. Answers (1, presets text)
    // for kGetPresets, (object, null) for kObjectID, (1 or 0, null) for the others; 0 when the login
    // ended meanwhile.
    fastdelegate::FastDelegate4<int, int, const PtzRequest*, const LaterAnswer*, bool> RequestLater;
    // 16: (device ID, object, index, speed)
    fastdelegate::FastDelegate4<int, unsigned int, int, int, bool> GotoPreset;
    // 17: (device ID, object, index, name)
    fastdelegate::FastDelegate4<int, unsigned int, int, const char*, bool> SetPreset;
    // 18
    fastdelegate::FastDelegate3<int, unsigned int, int, bool> RemovePreset;
    // 19
    fastdelegate::FastDelegate3<int, unsigned int, int, bool> StartTour;
    // 20
    fastdelegate::FastDelegate3<int, unsigned int, int, bool> StopTour;
};
static_assert(sizeof(IPTZControlSet) == 21 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IPTZControlSet);
