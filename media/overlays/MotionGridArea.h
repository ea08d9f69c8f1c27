#pragma once
// One numbered area of a motion-detection configuration: its colour (0xBBGGRR, red in the low byte),
// its cells, and when it was last made current (the most recent comes first).
#include "framework/CBigNumber.h"
#include "media/overlays/CGridArea.h"

namespace Avcore {

struct MotionGridArea {
    int id = 0;
    int colourValue = 0;
    CGridArea grid;
    Foundation::CBigNumber activation;
};

}  // namespace Avcore
