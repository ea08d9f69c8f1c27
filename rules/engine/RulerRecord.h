#pragma once
// One calibration ruler as the global analysis record keeps it: 152 bytes, no pointers.
#include <cstddef>
#include <cstdint>

namespace Ruledraw {

struct RulerRecord {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    double length;       // written as 0.0
    char typeName[128];  // "Horizontal" or "Vertical", NUL-padded
};
static_assert(sizeof(RulerRecord) == 152);
static_assert(offsetof(RulerRecord, length) == 16);
static_assert(offsetof(RulerRecord, typeName) == 24);

}  // namespace Ruledraw
