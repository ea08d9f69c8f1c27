#pragma once
// The event records that the snap manager hands to the media component's event-picture worker, one
// per alarm type. Both sides use these declarations; the consumer copies sizeof(record) bytes during
// the delivery call. Records without pointers keep their byte layout exactly.
#include <cstddef>
#include <cstdint>

#include "interfaces/types/FileNameTime.h"

namespace Partsdeck {

// Year, month, day, hour, minute, second, as a device's "Time" text gives them.
using SnapTimeGroup = ::FileNameTime;

// Alarm type 517: the time of a manual snapshot.
struct SnapManualRecord {
    SnapTimeGroup time;
    int32_t reserved[3];
};
static_assert(offsetof(SnapManualRecord, reserved) == 24);
static_assert(sizeof(SnapManualRecord) == 36);

// Alarm types of the records above and of the JSON text of every other event code.
constexpr int kSnapAlarmJsonText = 1;
constexpr int kSnapAlarmManualSnap = 517;

}  // namespace Partsdeck
