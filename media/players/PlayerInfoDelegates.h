#pragma once
// The queries and settings a window player answers for the player manager.
#include <cstdint>

#include "framework/FastDelegate.h"
#include "interfaces/types/WinTypes.h"

namespace Avcore {

struct PlayerInfoDelegates {
    fastdelegate::FastDelegate0<int> deviceId;                 // 0
    fastdelegate::FastDelegate2<int*, int*, int> pictureSize;  // 1: (width, height)
    fastdelegate::FastDelegate0<int> playState;                // 2
    fastdelegate::FastDelegate1<int32_t*, int> streamInfo;     // 3: six ints, date and time shown
    fastdelegate::FastDelegate0<int> playPort;                 // 4
    fastdelegate::FastDelegate0<HWND> windowHandle;            // 5
    fastdelegate::FastDelegate0<int> channel;                  // 6
    fastdelegate::FastDelegate0<int> decodeType;               // 7
    fastdelegate::FastDelegate1<int*, bool> setCacheLevel;     // 8
    fastdelegate::FastDelegate1<int*, bool> setColor;  // 9: region, brightness, contrast, saturation, hue
    fastdelegate::FastDelegate1<int, bool> changeDecodeType;  // 10
    fastdelegate::FastDelegate1<bool, bool> verticalSync;     // 11
    fastdelegate::FastDelegate1<bool, bool> pictureQuality;   // 12
    fastdelegate::FastDelegate0<int> streamType;              // 13
};
static_assert(sizeof(PlayerInfoDelegates) == 14 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Avcore
