#pragma once
// Pan-tilt-zoom control of a device channel.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/types/wpRect.h"

namespace Partsdeck {

struct IPTZControlSet {
    fastdelegate::FastDelegate2<int, int, unsigned int> GetObjectID;  // 0: (device ID, channel) -> object id
    fastdelegate::FastDelegate1<int> ReleaseDevice;                   // 1: (device ID); left empty
    fastdelegate::FastDelegate6<int, unsigned int, const float*, const float*, const wpRect*, bool, bool>
        PositionByRect;  // 2: (device ID, object, first point, second point, window rect, start)
    fastdelegate::FastDelegate5<int, unsigned int, int, int, bool, bool>
        MoveUpperLeft;  // 3: (device ID, object, vertical speed, level speed, start)
    fastdelegate::FastDelegate4<int, unsigned int, int, bool, bool>
        MoveUpwards;  // 4: (device ID, object, vertical speed, start)
    fastdelegate::FastDelegate5<int, unsigned int, int, int, bool, bool> MoveUpperRight;  // 5
    fastdelegate::FastDelegate4<int, unsigned int, int, bool, bool>
        MoveLeft;  // 6: (device ID, object, level speed, start)
    fastdelegate::FastDelegate4<int, unsigned int, int, bool, bool> MoveRight;            // 7
    fastdelegate::FastDelegate5<int, unsigned int, int, int, bool, bool> MoveLowerLeft;   // 8
    fastdelegate::FastDelegate4<int, unsigned int, int, bool, bool> MoveLower;            // 9
    fastdelegate::FastDelegate5<int, unsigned int, int, int, bool, bool> MoveLowerRight;  // 10
    fastdelegate::FastDelegate5<int, unsigned int, int, int, bool, bool>
        ControlZoom;  // 11: (device ID, object, multiple, direction, start)
    fastdelegate::FastDelegate5<int, unsigned int, int, int, bool, bool> ControlFocus;     // 12
    fastdelegate::FastDelegate5<int, unsigned int, int, int, bool, bool> ControlAperture;  // 13
    fastdelegate::FastDelegate2<int, unsigned int, const char*> GetPresets;  // 14: preset list text
    fastdelegate::FastDelegate0<> GetPresetName;                             // 15: left empty
    fastdelegate::FastDelegate4<int, unsigned int, int, int, bool>
        GotoPreset;  // 16: (device ID, object, index, speed)
    fastdelegate::FastDelegate4<int, unsigned int, int, const char*, bool>
        SetPreset;  // 17: (device ID, object, index, name)
    fastdelegate::FastDelegate3<int, unsigned int, int, bool> RemovePreset;  // 18
    fastdelegate::FastDelegate3<int, unsigned int, int, bool> StartTour;     // 19
    fastdelegate::FastDelegate3<int, unsigned int, int, bool> StopTour;      // 20
};
static_assert(sizeof(IPTZControlSet) == 21 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IPTZControlSet);
