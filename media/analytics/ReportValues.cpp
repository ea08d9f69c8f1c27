/*
 * Checks JSON values before they are converted. NumberOf filters type and finiteness for
 * ReadInteger and ReadCount, on which ReadTickCount and ReadTotal build with narrower ranges.
 * Outputs are assigned only on success.
 */
#include "media/analytics/ReportValues.h"

#include <climits>
#include <cmath>
#include <string>

#include "media/analytics/CReportBkDrawer.h"

namespace Avcore {
namespace {

// The largest count a double holds exactly.
constexpr double kLargestCount = 9007199254740992.0;

// A number of the page's data as a double; false for any other type.
bool NumberOf(const Json::Value& value, double& number) {
    // A boolean is refused here rather than read as 0 or 1.
    if (!value.isNumeric() || value.isBool()) {
        return false;
    }
    number = value.asDouble();
    return std::isfinite(number);
}

}  // namespace

// The result refers into `object` or to the library's shared null value, so it must not outlive
// `object`.
const Json::Value& MemberOf(const Json::Value& object, const char* key) {
    if (!object.isObject()) {
        return Json::Value::nullSingleton();
    }
    const Json::Value* found = object.find(key, key + std::char_traits<char>::length(key));
    return found != nullptr ? *found : Json::Value::nullSingleton();
}

bool ReadInteger(const Json::Value& value, int& number) {
    double read = 0;
    // The bounds lie one beyond int's range and are excluded, because the fraction is cut
    // afterwards: 2147483647.9 reads as 2147483647, but 2147483648 is refused.
    if (!NumberOf(value, read) || read <= static_cast<double>(INT_MIN) - 1 ||
        read >= static_cast<double>(INT_MAX) + 1) {
        return false;
    }
    number = static_cast<int>(std::trunc(read));
    return true;
}

bool ReadCount(const Json::Value& value, double& count) {
    if (value.isNull()) {
        count = 0;
        return true;
    }
    double read = 0;
    // The sign is tested before the cut, so -0.5 is refused and not read as 0.
    if (!NumberOf(value, read) || read < 0 || read > kLargestCount) {
        return false;
    }
    count = std::trunc(read);
    return true;
}

bool ReadTotal(const Json::Value& value, unsigned& total) {
    double read = 0;
    // ReadCount has already cut the fraction, so 4294967295.5 still passes.
    if (!ReadCount(value, read) || read > static_cast<double>(UINT_MAX)) {
        return false;
    }
    total = static_cast<unsigned>(read);
    return true;
}

bool ReadTickCount(const Json::Value& value, int lowest, int& count) {
    int read = 0;
    if (!ReadInteger(value, read) || read < lowest || read > CReportBkDrawer::kMaxYCount) {
        return false;
    }
    count = read;
    return true;
}

bool ReadFlag(const Json::Value& value, bool& flag) {
    if (value.isNull()) {
        return true;
    }
    if (!value.isBool()) {
        return false;
    }
    flag = value.asBool();
    return true;
}

}  // namespace Avcore
