/*
 * Provides two kinds of time: a monotonic counter measured from library load, and calendar time in
 * local fields. Calendar values are clamped into range, not rolled over, before days or seconds
 * are worked out from them. Setting the clock goes through a replaceable setter function, and the
 * registered callbacks are told only after it succeeds. The setter and the last millisecond are
 * atomics, while the callback list has its own mutex.
 */
#include "infra/base/CTime.h"

#include <atomic>
#include <ctime>
#include <vector>

#include "infra/base/CGuard.h"
#include "infra/base/LastError.h"
#include "infra/base/PrintLog.h"

namespace General::Infra {

namespace {

// Days before each month in a common year, indexed by month - 1; leap days are added separately.
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

uint64_t monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// Taken once when the library is loaded (or at the first read, should that come earlier).
uint64_t loadMicroseconds() {
    static const uint64_t base = monotonicMicroseconds();
    return base;
}
[[maybe_unused]] const uint64_t g_loadMicroseconds = loadMicroseconds();
// Largest millisecond value handed out so far, shared by all threads.
std::atomic<uint64_t> g_lastMillisecond{0};

bool refuseClockSetting(const SystemTime&) {
    return false;
}

// Refuses until setClockSetter installs a real setter, so setting the clock fails by default.
std::atomic<CTime::ClockSetter> g_clockSetter{&refuseClockSetting};

struct TimeChangeRegistry {
    CMutex mutex;
    std::vector<CTime::TimeChangeProc> callbacks;
};

TimeChangeRegistry& timeChangeRegistry() {
    // Never deleted, so callbacks can still be removed while static objects are being destroyed at
    // exit.
    static TimeChangeRegistry* registry = new TimeChangeRegistry();
    return *registry;
}

// Days from 1970-01-01 to the date, with every leap-year rule (2100 is no leap year).
int64_t daysSince1970(const CTime& t) {
    const int64_t y = t.year;
    const int leapDayPassed = t.month > 2 && CTime::isLeapYear(t.year) ? 1 : 0;
    // The three divisions count the leap days of earlier years; leapDayPassed adds the one of this
    // year. For 2000-03-01: 30 * 365 = 10950, plus 7 leap days, 59 days before March, 1 for 29
    // February and 1 - 1 for the day, gives 11017. The month must be 1 to 12, as it indexes the
    // table.
    return (y - 1970) * 365 + (y - 1969) / 4 - (y - 1901) / 100 + (y - 1601) / 400 +
           kDaysBeforeMonth[t.month - 1] + leapDayPassed + t.day - 1;
}

void clampDate(CTime& t) {
    if (t.year < 1970) {
        t.year = 1970;
    } else if (t.year > 2106) {
        t.year = 2106;
    }
    if (t.month < 1) {
        t.month = 1;
    } else if (t.month > 12) {
        t.month = 12;
    }
    // Year and month are already in range here, and the last day depends on both: day 31 in
    // February becomes 28 in 2023 and 29 in 2024.
    int lastDay = kDaysInMonth[t.month - 1];
    if (t.month == 2 && CTime::isLeapYear(t.year)) {
        lastDay = 29;
    }
    if (t.day <= 0) {
        t.day = 1;
    } else if (t.day > lastDay) {
        t.day = lastDay;
    }
}

void clampTime(CTime& t) {
    if (t.hour < 0) {
        t.hour = 0;
    } else if (t.hour > 23) {
        // An hour that is too large moves to the end of the day and takes minute and second along:
        // 25:10:00 becomes 23:59:59. A negative hour becomes 0 and keeps its minutes.
        t.hour = 23;
        t.minute = 59;
        t.second = 59;
    }
    if (t.minute < 0) {
        t.minute = 0;
    } else if (t.minute > 59) {
        t.minute = 59;
    }
    if (t.second < 0) {
        t.second = 0;
    } else if (t.second > 59) {
        t.second = 59;
    }
}

int dayOfWeekOf(const CTime& t) {
    // 1970-01-01 was a Thursday.
    return static_cast<int>((daysSince1970(t) + 4) % 7);
}

SystemTime toSystemTime(const CTime& t, int millisecond) {
    SystemTime s;
    s.year = t.year;
    s.month = t.month;
    s.day = t.day;
    s.dayOfWeek = t.dayOfWeek;
    s.hour = t.hour;
    s.minute = t.minute;
    s.second = t.second;
    s.millisecond = millisecond;
    return s;
}

CTime fromSystemTime(const SystemTime& s) {
    // CTime has no milliseconds, so setCurrentTime passes them to setClock separately.
    CTime t(s.year, s.month, s.day, s.hour, s.minute, s.second);
    t.dayOfWeek = s.dayOfWeek;
    return t;
}

bool withinTolerance(const CTime& target, int toleranceSeconds) {
    // A tolerance of 0 switches the check off, so the clock is set even when it already matches.
    if (toleranceSeconds == 0) {
        return false;
    }
    const CTime now = CTime::getCurrentTime();
    const int32_t difference = static_cast<int32_t>(target.toSeconds() - now.toSeconds());
    return difference <= toleranceSeconds && difference >= -toleranceSeconds;
}

void tellTimeChange(const SystemTime& s) {
    TimeChangeRegistry& registry = timeChangeRegistry();
    std::vector<CTime::TimeChangeProc> callbacks;
    {
        CGuard guard(registry.mutex);
        // Copied so that callbacks run without the lock and may add or remove callbacks
        // themselves. One that is removed during the round can still be called from the copy.
        callbacks = registry.callbacks;
    }
    if (callbacks.empty()) {
        INFRA_INFO("CTime::setCurrentTime() success without callback function\n");
        return;
    }
    for (const auto& callback : callbacks) {
        if (!callback.empty()) {
            callback(s.year, s.month, s.day, s.dayOfWeek, s.hour, s.minute, s.second, s.millisecond);
        }
    }
}

bool setClock(const CTime& requested, int millisecond, int toleranceSeconds) {
    static const CTime earliest(2000, 1, 1, 0, 0, 0);
    static const CTime latest(2038, 1, 1, 0, 0, 0);
    CTime target = requested;
    // The request is held between 2000-01-01 and 2038-01-01, both at 00:00:00: 1999-12-31 becomes
    // 2000-01-01. The milliseconds are passed on unchanged.
    if (target < earliest) {
        target = earliest;
    } else if (latest < target) {
        target = latest;
    }
    if (withinTolerance(target, toleranceSeconds)) {
        // Close enough counts as success: neither the setter nor the callbacks are called.
        return true;
    }
    const SystemTime wanted = toSystemTime(target, millisecond);
    if (!g_clockSetter.load()(wanted)) {
        setLastError(kErrorSetTimeFailed);
        return false;
    }
    tellTimeChange(wanted);
    return true;
}

}  // namespace

CTime::CTime(int year_, int month_, int day_, int hour_, int minute_, int second_)
    : year(year_), month(month_), day(day_), hour(hour_), minute(minute_), second(second_) {}

uint64_t CTime::getCurrentMicroSecond() {
    return monotonicMicroseconds() - loadMicroseconds();
}

uint64_t CTime::getCurrentMilliSecond() {
    const uint64_t now = getCurrentMicroSecond() / 1000u;
    uint64_t last = g_lastMillisecond.load(std::memory_order_relaxed);
    while (now > last) {
        // Keeps results from going backwards between threads. If this thread read 103 while
        // another already published 105, it returns 105. A failed exchange reloads last and the
        // comparison is made again.
        if (g_lastMillisecond.compare_exchange_weak(last, now, std::memory_order_relaxed)) {
            return now;
        }
    }
    return last;
}

CTime CTime::getCurrentTime() {
    const SystemTime local = getLocalSystemTime();
    CTime t(local.year, local.month, local.day, local.hour, local.minute, local.second);
    t.normalize();
    return t;
}

void CTime::normalize() {
    clampDate(*this);
    // The date must be clamped first, because the day calculation uses the month as a table index.
    dayOfWeek = dayOfWeekOf(*this);
    clampTime(*this);
}

bool CTime::operator<(const CTime& other) const {
    // Compared from year down to second, so the first difference decides. dayOfWeek takes no part.
    const int mine[6] = {year, month, day, hour, minute, second};
    const int theirs[6] = {other.year, other.month, other.day, other.hour, other.minute, other.second};
    for (int i = 0; i < 6; ++i) {
        if (mine[i] != theirs[i]) {
            return mine[i] < theirs[i];
        }
    }
    return false;
}

int64_t CTime::toSeconds() const {
    // Works on a clamped copy, so the object itself stays unchanged.
    CTime t = *this;
    clampDate(t);
    clampTime(t);
    const int64_t days = daysSince1970(t);
    // No time zone is applied: the fields are counted as they stand. 1970-01-02 01:00:00 gives 1 *
    // 24 + 1 = 25 hours, that is 90000 seconds.
    return ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

bool CTime::isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool CTime::setCurrentTime(const CTime& time, int toleranceSeconds) {
    return setClock(time, 0, toleranceSeconds);
}

bool CTime::setCurrentTime(const SystemTime& time, int toleranceSeconds) {
    return setClock(fromSystemTime(time), time.millisecond, toleranceSeconds);
}

void CTime::setClockSetter(ClockSetter setter) {
    // A null setter restores the refusing default, so the stored pointer can always be called.
    g_clockSetter.store(setter != nullptr ? setter : &refuseClockSetting);
}

bool CTime::addTimeChangeCallback(const TimeChangeProc& callback) {
    if (callback.empty()) {
        return false;
    }
    TimeChangeRegistry& registry = timeChangeRegistry();
    CGuard guard(registry.mutex);
    for (const auto& existing : registry.callbacks) {
        // A callback is registered once at most, which is why removal can stop at the first match.
        if (existing == callback) {
            return false;
        }
    }
    registry.callbacks.push_back(callback);
    return true;
}

bool CTime::removeTimeChangeCallback(const TimeChangeProc& callback) {
    TimeChangeRegistry& registry = timeChangeRegistry();
    CGuard guard(registry.mutex);
    for (auto it = registry.callbacks.begin(); it != registry.callbacks.end(); ++it) {
        if (*it == callback) {
            registry.callbacks.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace General::Infra
