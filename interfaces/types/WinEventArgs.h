#pragma once
// The window-event record handed to window-event handlers. The first integer is the event kind
// (5 left press, 6 left release, 7 double click, 8 right press, 9 right release, 10 move, 11 and 14
// further pointer kinds, 12 wheel, 15 key); the third is the window key the handler tables look up.
#include <cstddef>
#include <cstdint>

#include "interfaces/types/wpRect.h"

struct WinEventArgs {
    int32_t kind;
    int32_t viewId;     // put in by the window library
    int32_t windowKey;  // node index of the window
    int32_t viewIndex;
    wpRect windowRect;  // window pixels
    wpRect secondRect;
    int32_t x;
    int32_t y;
    double wheelDelta;
    uint16_t keyCode;  // key events
};
static_assert(offsetof(WinEventArgs, windowKey) == 8);
static_assert(offsetof(WinEventArgs, wheelDelta) == 56);
static_assert(sizeof(WinEventArgs) == 72);
