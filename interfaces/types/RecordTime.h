#pragma once
// Start and end times of record searches and downloads of the device client.
#include <cstddef>
#include <cstdint>

namespace Devlink {

struct RecordTime {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
};
static_assert(sizeof(RecordTime) == 24);
static_assert(offsetof(RecordTime, second) == 20);

}  // namespace Devlink
