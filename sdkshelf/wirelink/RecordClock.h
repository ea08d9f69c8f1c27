/*
 * Converts between the SDK's broken-down record times, seconds since 1970 and text. Both
 * directions treat the fields as UTC, so the host's time zone never shifts them and a time
 * survives the round trip.
 */
#pragma once
// Calendar arithmetic on the SDK's record times (no time zone: the device's own clock).
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "sdkshelf/wirelink/WirelinkApi.h"

namespace Wirelink {

inline int64_t ToSeconds(const WirelinkApi::RecordTime& time) {
    // Zeroed first, so timegm sees no daylight-saving flag or stray field.
    std::tm calendar{};
    calendar.tm_year = time.year - 1900;
    calendar.tm_mon = time.month - 1;
    calendar.tm_mday = time.day;
    calendar.tm_hour = time.hour;
    calendar.tm_min = time.minute;
    calendar.tm_sec = time.second;
    return static_cast<int64_t>(timegm(&calendar));
}

inline std::tm ToCalendar(int64_t seconds) {
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm calendar{};
    gmtime_r(&value, &calendar);
    return calendar;
}

inline WirelinkApi::RecordTime FromSeconds(int64_t seconds) {
    const std::tm calendar = ToCalendar(seconds);
    return {calendar.tm_year + 1900, calendar.tm_mon + 1, calendar.tm_mday,
            calendar.tm_hour,        calendar.tm_min,     calendar.tm_sec};
}

// "YYYY-MM-DD HH:MM:SS"; false for any other text.
inline bool ParseTimeText(const std::string& text, WirelinkApi::RecordTime& time) {
    // Catches text after the seconds: one more character makes sscanf return 7 instead of 6. On
    // failure, time may already be partly overwritten.
    char tail = 0;
    return std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &time.year, &time.month, &time.day,
                       &time.hour, &time.minute, &time.second, &tail) == 6;
}

}  // namespace Wirelink
