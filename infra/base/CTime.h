#pragma once
// The library's clock: the one monotonic millisecond/microsecond time, and a local calendar record
// with the rules that keep it within valid values.
#include <cstdint>

#include "infra/base/Delegate.h"
#include "infra/base/SystemTime.h"

namespace General::Infra {

class CTime {
  public:
    // Sets the local clock; true on success. The library never sets the machine's clock itself.
    using ClockSetter = bool (*)(const SystemTime& time);
    // Told of every time set: year, month, day, day of week, hour, minute, second, millisecond.
    using TimeChangeProc = TDelegate<void(int, int, int, int, int, int, int, int)>;

    CTime() = default;
    CTime(int year, int month, int day, int hour, int minute, int second);

    // Microseconds since the library was loaded.
    static uint64_t getCurrentMicroSecond();
    // Milliseconds since the library was loaded; never smaller than a value returned before.
    static uint64_t getCurrentMilliSecond();
    static CTime getCurrentTime();

    void normalize();
    bool operator<(const CTime& other) const;
    int64_t toSeconds() const;
    static bool isLeapYear(int year);

    // Sets the local clock unless it is within toleranceSeconds already (0: always set). On failure
    // the thread's last error becomes kErrorSetTimeFailed and the result is false.
    static bool setCurrentTime(const CTime& time, int toleranceSeconds);
    static bool setCurrentTime(const SystemTime& time, int toleranceSeconds);

    // Null restores the default, which refuses (the process may not set the machine's clock).
    static void setClockSetter(ClockSetter setter);
    static bool addTimeChangeCallback(const TimeChangeProc& callback);
    static bool removeTimeChangeCallback(const TimeChangeProc& callback);

    int year = 0;
    int month = 0;
    int day = 0;
    int dayOfWeek = 0;  // 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
    int isdst = -1;  // not read by the library; every constructor sets -1
};
static_assert(sizeof(CTime) == 8 * sizeof(int));

}  // namespace General::Infra
