#pragma once
// Record times to and from their texts "YYYY-MM-DD hh:mm:ss".
#include <cstdio>
#include <cstring>
#include <string>

#include "interfaces/types/RecordTime.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace Devlink {

static_assert(sizeof(RecordTime) == sizeof(WirelinkApi::RecordTime));

// Read by fixed positions; a missing text or one shorter than 19 characters gives all zeros.
inline RecordTime RecordTimeFromText(const char* text) {
    RecordTime time{};
    if (text == nullptr || std::strlen(text) < 19) {
        return time;
    }
    auto number = [text](int at, int width) {
        int value = 0;
        for (int i = 0; i < width; ++i) {
            const char c = text[at + i];
            if (c < '0' || c > '9') {
                break;
            }
            value = value * 10 + (c - '0');
        }
        return value;
    };
    time.year = number(0, 4);
    time.month = number(5, 2);
    time.day = number(8, 2);
    time.hour = number(11, 2);
    time.minute = number(14, 2);
    time.second = number(17, 2);
    return time;
}

inline std::string RecordTimeText(const RecordTime& time) {
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day,
                  time.hour, time.minute, time.second);
    return text;
}

// The SDK's record of the same layout.
inline const WirelinkApi::RecordTime* SdkTime(const RecordTime* time) {
    return reinterpret_cast<const WirelinkApi::RecordTime*>(time);
}

}  // namespace Devlink
