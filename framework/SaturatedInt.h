#pragma once
// A page's unsigned value handed to a device as a signed one: above the signed maximum it is the
// signed maximum, never a negative number.
#include <climits>
#include <cstdint>

namespace Foundation {

constexpr int SaturatedInt(unsigned int value) {
    return value > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

constexpr int SaturatedInt(unsigned long value) {
    return value > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

constexpr int SaturatedInt(unsigned long long value) {
    return value > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

}  // namespace Foundation
