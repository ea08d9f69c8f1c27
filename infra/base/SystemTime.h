#pragma once
// A broken-down local time with milliseconds, in the order the library keeps it.

namespace General::Infra {

struct SystemTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int dayOfWeek = 0;  // 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};
static_assert(sizeof(SystemTime) == 8 * sizeof(int));

// The local time now, with milliseconds.
SystemTime getLocalSystemTime();

}  // namespace General::Infra
