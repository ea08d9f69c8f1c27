#pragma once
// The date and time that the file-name slots of the customer facts format into names.
#include <cstddef>
#include <cstdint>

struct FileNameTime {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
};
static_assert(sizeof(FileNameTime) == 24);
static_assert(offsetof(FileNameTime, second) == 20);
