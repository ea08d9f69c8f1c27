#pragma once
// The pointer event that a window fires into the engine: twelve 32-bit words, zero-filled by the
// window before it sets the fields.
#include <cstddef>
#include <cstdint>

struct _VIDEOLAYER_EVENT_PARAM {
    // 1 left press, 2 left release, 3 double click, 4 right press, 5 right release, 6 and 7 pointer
    // tracking, 9 move, 11 key; any other value only updates the cursor kind.
    int32_t type;
    // Echoed as the first value of the press notice (output type 15).
    int32_t value;
    int32_t reserved2;
    float x;  // window pixels of the video area
    float y;
    int16_t reserved5;
    int16_t keyCode;  // for type 11; 27 is Escape
    int32_t reserved6[6];
};
static_assert(sizeof(_VIDEOLAYER_EVENT_PARAM) == 48);
static_assert(offsetof(_VIDEOLAYER_EVENT_PARAM, x) == 12);
static_assert(offsetof(_VIDEOLAYER_EVENT_PARAM, keyCode) == 22);
