#pragma once
// One started record query: the device and login it was started with, what it searches and where
// the next batch continues.
#include <cstdint>
#include <string>

#include "interfaces/types/RecordTime.h"

namespace Devlink {

struct RecordQuery {
    uint32_t deviceID = 0;
    int32_t loginHandle = 0;  // taken when the query starts, not refreshed
    int32_t channel = 0;
    int32_t recordType = 0;
    RecordTime startTime{};
    RecordTime endTime{};
    std::string card;
    int32_t streamType = 0;
};

}  // namespace Devlink
