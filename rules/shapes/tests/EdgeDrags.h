#pragma once
// Whole drags that bring a part spanning (100, 100) .. (500, 400) of a 960 x 540 window exactly onto
// each edge of the window, for the tests of composites whose parts move with their main part.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace RulepenTesting {

struct EdgeDrag {
    const char* name;
    int dx;
    int dy;
};

inline const EdgeDrag kDragsOntoEachEdge[] = {
    {"Left", -100, 0},
    {"Top", 0, -100},
    {"Right", 460, 0},
    {"Bottom", 0, 140},
};

inline void PrintTo(const EdgeDrag& drag, std::ostream* out) {
    *out << drag.name << " (" << drag.dx << ", " << drag.dy << ")";
}

inline std::string EdgeName(const ::testing::TestParamInfo<EdgeDrag>& info) {
    return info.param.name;
}

// The same drag stopped one pixel short of the edge.
inline EdgeDrag OnePixelShort(const EdgeDrag& drag) {
    const auto shorter = [](int value) { return value > 0 ? value - 1 : (value < 0 ? value + 1 : 0); };
    return EdgeDrag{drag.name, shorter(drag.dx), shorter(drag.dy)};
}

}  // namespace RulepenTesting
