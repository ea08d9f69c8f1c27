#pragma once
// Filling the non-motor block that the traffic junction and non-motor retrograde records carry.
#include <json/json.h>

#include "interfaces/types/SnapEventRecords.h"

namespace Sidegate {

// The non-motor vehicle of a "NonMotor" object and its riders; writes nothing outside the block.
void ConvertObjectAttributes(const Json::Value& nonMotor, Partsdeck::SnapNonMotorBlock& block);

// The non-motor category table; `highest` cuts it for records that know fewer categories.
int NonMotorCategory(const Json::Value& word, int highest);

}  // namespace Sidegate
