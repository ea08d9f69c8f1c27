#pragma once
// One numbered calibration point of a video window, and the fixed-size copy of a window's points
// that the drawing thread reads.
#include <cstdint>

#include "framework/CBigNumber.h"
#include "interfaces/types/wpRect.h"

namespace Avcore {

// Where a point is in its life over the window.
enum CalibrationPointState : int32_t {
    kPointPending = 0,     // added without a position; the next left click places it; not drawn
    kPointPlaced = 2,      // has a position; can be picked and dragged
    kPointPressed = 3,     // the left button went down on it (or the click just placed it)
    kPointDragging = 4,    // moving with the left button held
    kPointDetermined = 5,  // fixed by the owner; cannot be picked
};

struct CalibrationPoint {
    int32_t state = kPointPending;
    float x = 0;  // pixels of the window's video area
    float y = 0;
    wpRect box{0, 0, 0, 0};  // the 30 x 30 hit box; zero while pending
    int32_t id = 0;
    int32_t type = 0;
    Foundation::CBigNumber seq;  // order of the last add; the list is kept greatest first
    float colour[4] = {0, 0, 0, 0};
    char label[260] = "";
};

struct PointSnapshot {
    static constexpr int kMaxPoints = 20;
    struct Entry {
        float x;
        float y;
        wpRect box;
        int32_t state;
        int32_t id;
        int32_t type;
    };
    Entry points[kMaxPoints];
    int32_t count;
    float locationX;
    float locationY;
};

}  // namespace Avcore
