#pragma once
// The records through which results leave the engine, passed by pointer to the output delegate as
// (type, record, 1): type 21 a named JSON text, type 15 the notice of a left press.
#include <cstddef>
#include <cstdint>

namespace Ruledraw {

inline constexpr int kOutputText = 21;
inline constexpr int kOutputPress = 15;
inline constexpr size_t kOutputNameSize = 32;
inline constexpr size_t kOutputTextSize = 5400;

struct OutputTextRecord {
    char name[kOutputNameSize];  // at most 31 characters
    char text[kOutputTextSize];  // at most 5,399 characters
};
static_assert(sizeof(OutputTextRecord) == 5432);

struct OutputPressRecord {
    int32_t value;  // the pointer event's value word
    int32_t zero;
    uint8_t rest[5424];
};
static_assert(sizeof(OutputPressRecord) == 5432);

}  // namespace Ruledraw
