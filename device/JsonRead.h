#pragma once
// Reading the JSON texts callers hand to the device client: parse failures and type mismatches are
// results, never exceptions.
#include <cstdint>

#include <json/json.h>

#include "framework/JsonText.h"

namespace Devlink {

inline bool ParseJsonText(const char* text, Json::Value& value) {
    return Foundation::ParseJson(text, value);
}

// A number read as an unsigned 32-bit value (a real truncated, a boolean 0 or 1, anything else 0).
inline uint32_t JsonUnsigned(const Json::Value& value) {
    if (value.isBool()) {
        return value.asBool() ? 1u : 0u;
    }
    if (value.isUInt64()) {
        return static_cast<uint32_t>(value.asUInt64());
    }
    if (value.isInt64()) {
        return static_cast<uint32_t>(value.asInt64());
    }
    if (value.isDouble()) {
        const double real = value.asDouble();
        return real >= -9.2e18 && real <= 9.2e18 ? static_cast<uint32_t>(static_cast<int64_t>(real)) : 0u;
    }
    return 0;
}

// A number read as a signed 32-bit value, or the fallback when it is not a number.
inline int32_t JsonSigned(const Json::Value& value, int32_t fallback) {
    if (!value.isNumeric() && !value.isBool()) {
        return fallback;
    }
    return static_cast<int32_t>(JsonUnsigned(value));
}

// A member of an object, or null when the value is no object or lacks it.
inline const Json::Value& JsonMember(const Json::Value& object, const char* name) {
    static const Json::Value kNull;
    if (!object.isObject() || !object.isMember(name)) {
        return kNull;
    }
    return object[name];
}

}  // namespace Devlink
