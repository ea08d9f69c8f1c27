#pragma once

#include <cstdint>

namespace Quill {

// Tremor's fixed-point sample as 16-bit PCM: nine fraction bits dropped, saturated.
inline int16_t SampleFromFixed(int32_t value) {
    const int32_t shifted = value >> 9;
    if (shifted > 32767) {
        return 32767;
    }
    if (shifted < -32768) {
        return -32768;
    }
    return static_cast<int16_t>(shifted);
}

}  // namespace Quill
