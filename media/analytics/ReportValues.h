#pragma once
// Reading the values of a page's report data, or of a device's statistics message, before they are
// converted: each reader answers false for a value of another type or out of its range, so bad data
// is refused instead of reaching a converter that throws. None of them throws.
#include <json/json.h>

namespace Avcore {

// The member `key` of `object`; null when `object` is no object or has no such member.
const Json::Value& MemberOf(const Json::Value& object, const char* key);

// An integer in int's range; a real is cut toward zero.
bool ReadInteger(const Json::Value& value, int& number);
// A count: a number from 0 to 2^53, its fraction cut; absent (null) reads as 0.
bool ReadCount(const Json::Value& value, double& count);
// A total shown with "%u": a whole number from 0 to UINT_MAX; absent (null) reads as 0.
bool ReadTotal(const Json::Value& value, unsigned& total);
// A number of y ticks: an integer from `lowest` to the plot's height in pixels.
bool ReadTickCount(const Json::Value& value, int lowest, int& count);
// An optional boolean: absent (null) leaves `flag` as it is.
bool ReadFlag(const Json::Value& value, bool& flag);

}  // namespace Avcore
