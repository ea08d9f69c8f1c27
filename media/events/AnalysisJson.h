#pragma once
// Reading the camera's analysis texts without exceptions: a member or entry of the wrong kind reads
// as null, a value of the wrong type as 0, false or "", so a camera's text never ends the thread
// that converts it.
#include <json/json.h>

#include <cstdint>
#include <string>

namespace Avcore::AnalysisJson {

inline const Json::Value& Null() {
    static const Json::Value kNull;
    return kNull;
}

// A member of an object; null for anything else.
inline const Json::Value& Member(const Json::Value& node, const char* name) {
    return node.isObject() && node.isMember(name) ? node[name] : Null();
}

// An entry of an array; null for anything else or past its end.
inline const Json::Value& Entry(const Json::Value& node, Json::ArrayIndex index) {
    return node.isArray() && index < node.size() ? node[index] : Null();
}

inline bool Present(const Json::Value& value) {
    return !value.isNull();
}

// The library's integer conversion where it does not throw: numbers (a real truncated when it
// fits) and truth values; 0 for the rest.
inline int32_t Int(const Json::Value& value) {
    if (value.isBool()) {
        return value.asBool() ? 1 : 0;
    }
    if (value.isInt()) {
        return value.asInt();
    }
    if (value.isUInt()) {
        return static_cast<int32_t>(value.asUInt());
    }
    if (value.isDouble()) {
        const double real = value.asDouble();
        return real > -2147483649.0 && real < 2147483648.0 ? static_cast<int32_t>(real) : 0;
    }
    return 0;
}

inline bool Bool(const Json::Value& value) {
    if (value.isBool()) {
        return value.asBool();
    }
    if (value.isNumeric()) {
        return value.asDouble() != 0;
    }
    return false;
}

// Texts as they are, numbers and truth values as the library writes them; "" for the rest.
inline std::string Text(const Json::Value& value) {
    if (value.isString() || value.isNumeric() || value.isBool()) {
        return value.asString();
    }
    return "";
}

}  // namespace Avcore::AnalysisJson
