#pragma once
// One guard line of the radar's configuration, its points on the 0..8192 grid.
#include <string>
#include <vector>

#include "media/core/RectHelpers.h"

namespace Avcore {

struct RadarGuardLine {
    std::string Name;
    std::string Direction;  // "Both", "LeftToRight", "RightToLeft", "Enter" or "Leave"
    std::string LineType;   // "CrossLineDetection" is an open polyline, anything else a polygon
    std::vector<wpPoint> Polygon;
    bool Enable = false;
};

}  // namespace Avcore
