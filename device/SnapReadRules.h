#pragma once
// How the snap manager's converters read a device notification into record fields. A value of the
// wrong type never throws: the rule gives its default or leaves the field as it is.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <json/json.h>

#include "device/JsonRead.h"
#include "interfaces/types/SnapEventRecords.h"

namespace Sidegate {

// Element `index` of an array, or null.
inline const Json::Value& Element(const Json::Value& array, Json::ArrayIndex index) {
    static const Json::Value kNull;
    if (!array.isArray() || index >= array.size()) {
        return kNull;
    }
    return array[index];
}

// "int": a boolean 0 or 1, an integer, a real truncated; text, array, object or null 0.
inline int32_t ReadInt(const Json::Value& value) {
    return Devlink::JsonSigned(value, 0);
}

// "uint": as "int", unsigned.
inline uint32_t ReadUInt(const Json::Value& value) {
    return Devlink::JsonUnsigned(value);
}

// "int if integral": only an integer that fits 32 bits changes the field.
inline void ReadIntIfIntegral(const Json::Value& value, int32_t& field) {
    if (value.isInt() && !value.isBool()) {
        field = value.asInt();
    }
}

inline void ReadUIntIfIntegral(const Json::Value& value, uint32_t& field) {
    if (value.isUInt() && !value.isBool()) {
        field = value.asUInt();
    }
}

// A JSON value read as a boolean: true, or a non-zero number.
inline bool ReadBool(const Json::Value& value) {
    if (value.isBool()) {
        return value.asBool();
    }
    if (value.isNumeric()) {
        return value.asDouble() != 0.0;
    }
    return false;
}

// "text": a string copied into a field of `room` bytes, cut to room - 1 bytes and terminated.
inline void ReadText(const Json::Value& value, char* field, size_t room) {
    if (!value.isString() || room == 0) {
        return;
    }
    const char* begin = nullptr;
    const char* end = nullptr;
    value.getString(&begin, &end);
    const size_t length = std::min(static_cast<size_t>(end - begin), room - 1);
    std::memcpy(field, begin, length);
    field[length] = '\0';
}

// "word (table)": the table's code for a string, the default for an unknown word; a value that is
// no string leaves the field.
template <typename Field>
void ReadWord(const Json::Value& value, const std::map<std::string, int>& table, int fallback, Field& field) {
    if (!value.isString()) {
        return;
    }
    auto found = table.find(value.asString());
    field = static_cast<Field>(found == table.end() ? fallback : found->second);
}

// "count": the number of elements of an array, otherwise 0.
inline int32_t ReadCount(const Json::Value& value) {
    return value.isArray() ? static_cast<int32_t>(value.size()) : 0;
}

// "array": element `index` by the rule "int", 0 when missing.
inline int32_t ReadArrayInt(const Json::Value& value, Json::ArrayIndex index) {
    return ReadInt(Element(value, index));
}

// The notification's "info" object.
inline const Json::Value& InfoOf(const Json::Value& root) {
    return Devlink::JsonMember(Devlink::JsonMember(root, "params"), "info");
}

// time: a "Time" text with a "-", "%d-%d-%d %d:%d:%d", filled from the first field on.
inline void ReadTime(const Json::Value& info, Partsdeck::SnapTimeGroup& time) {
    const Json::Value& text = Devlink::JsonMember(info, "Time");
    if (!text.isString()) {
        return;
    }
    const std::string value = text.asString();
    if (value.find('-') == std::string::npos) {
        return;
    }
    std::sscanf(value.c_str(), "%d-%d-%d %d:%d:%d", &time.year, &time.month, &time.day, &time.hour,
                &time.minute, &time.second);
}

// channel: "Channel" by the rule "int if integral".
inline void ReadChannel(const Json::Value& info, int32_t& channel) {
    ReadIntIfIntegral(Devlink::JsonMember(info, "Channel"), channel);
}

// cut-out flag: "PluginCutOutEnable" as 1 or 0 when it is a boolean, otherwise 1.
inline int32_t ReadCutOutFlag(const Json::Value& info) {
    const Json::Value& flag = Devlink::JsonMember(info, "PluginCutOutEnable");
    if (flag.isBool()) {
        return flag.asBool() ? 1 : 0;
    }
    return 1;
}

// resolution: "Resolution" [width, height], each cut to 16 bits.
inline void ReadResolution(const Json::Value& info, uint16_t& width, uint16_t& height) {
    const Json::Value& resolution = Devlink::JsonMember(info, "Resolution");
    if (!resolution.isArray()) {
        return;
    }
    width = static_cast<uint16_t>(ReadArrayInt(resolution, 0));
    height = static_cast<uint16_t>(ReadArrayInt(resolution, 1));
}

}  // namespace Sidegate
