/*
 * Splits one reading of the realtime clock into local calendar fields.
 */
#include "infra/base/SystemTime.h"

#include <ctime>

namespace General::Infra {

SystemTime getLocalSystemTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    SystemTime time;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    time.year = local.tm_year + 1900;
    time.month = local.tm_mon + 1;
    time.day = local.tm_mday;
    time.dayOfWeek = local.tm_wday;
    time.hour = local.tm_hour;
    time.minute = local.tm_min;
    time.second = local.tm_sec;
    time.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return time;
}

}  // namespace General::Infra
