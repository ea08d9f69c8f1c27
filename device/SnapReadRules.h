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

// "int if integral" into a field of another width: the value cut to the field.
template <typename Field>
void ReadIntegralInto(const Json::Value& value, Field& field) {
    int32_t read = static_cast<int32_t>(field);
    ReadIntIfIntegral(value, read);
    field = static_cast<Field>(read);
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

// A key that exists and is not null.
inline bool IsPresent(const Json::Value& value) {
    return !value.isNull();
}

// "word (table)" marked "any value": a present value that is no text reads as an empty word.
template <typename Field>
void ReadAnyWord(const Json::Value& value, const std::map<std::string, int>& table, Field& field) {
    if (!IsPresent(value)) {
        return;
    }
    auto found = value.isString() ? table.find(value.asString()) : table.end();
    field = static_cast<Field>(found == table.end() ? 0 : found->second);
}

// A present value by the rule "uint".
inline void ReadPresentUInt(const Json::Value& value, uint32_t& field) {
    if (IsPresent(value)) {
        field = ReadUInt(value);
    }
}

// "array" of a bounding box: four elements by the rule "int", missing ones 0; only for an array.
inline void ReadBox(const Json::Value& value, int32_t (&box)[4]) {
    if (!value.isArray()) {
        return;
    }
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        box[i] = ReadArrayInt(value, i);
    }
}

// A packed colour: elements 0, 1 and 2 cut to 8 bits from the lowest byte up, the fourth byte 0.
inline uint32_t PackedColour(const Json::Value& value) {
    uint32_t colour = 0;
    for (Json::ArrayIndex i = 0; i < 3; ++i) {
        colour |= (static_cast<uint32_t>(ReadArrayInt(value, i)) & 0xFFu) << (8 * i);
    }
    return colour;
}

// The number of list elements that fit a record's room.
inline uint32_t ClampedCount(int64_t count, uint32_t room) {
    return static_cast<uint32_t>(std::clamp<int64_t>(count, 0, room));
}

// A picture reference: offset and length by the rule "uint".
inline void ReadPicture(const Json::Value& image, uint32_t& offset, uint32_t& length) {
    offset = ReadUInt(Devlink::JsonMember(image, "Offset"));
    length = ReadUInt(Devlink::JsonMember(image, "Length"));
}

// The same with the picture's size, when the reference is present.
inline void ReadSizedPicture(const Json::Value& image, uint32_t& offset, uint32_t& length, uint32_t& width,
                             uint32_t& height) {
    if (!IsPresent(image)) {
        return;
    }
    ReadPicture(image, offset, length);
    width = ReadUInt(Devlink::JsonMember(image, "Width"));
    height = ReadUInt(Devlink::JsonMember(image, "Height"));
}

// The picture rule of the "int" records: both fields only when "Offset" and "Length" are integral.
inline void ReadIntegralPicture(const Json::Value& image, int32_t& offset, int32_t& length) {
    const Json::Value& imageOffset = Devlink::JsonMember(image, "Offset");
    const Json::Value& imageLength = Devlink::JsonMember(image, "Length");
    if (imageOffset.isInt() && !imageOffset.isBool() && imageLength.isInt() && !imageLength.isBool()) {
        offset = imageOffset.asInt();
        length = imageLength.asInt();
    }
}

// The class rule of traffic and person events: the detect mode of an "ObjectDetect" event (0 for any
// other class). False when the event is to be dropped (detect mode 1 or 3).
inline bool ReadClassRule(const Json::Value& data, uint32_t& detectMode) {
    const Json::Value& analysisClass = Devlink::JsonMember(data, "Class");
    if (!IsPresent(analysisClass)) {
        return true;
    }
    if (!analysisClass.isString() || analysisClass.asString() != "ObjectDetect") {
        detectMode = 0;
        return true;
    }
    detectMode = ReadUInt(Devlink::JsonMember(data, "DetectMode"));
    return detectMode != 1 && detectMode != 3;
}

// The notification's "info" object.
inline const Json::Value& InfoOf(const Json::Value& root) {
    return Devlink::JsonMember(Devlink::JsonMember(root, "params"), "info");
}

// Element `eventIndex` of the notification's "Events".
inline const Json::Value& EventOf(const Json::Value& root, int eventIndex) {
    return Element(Devlink::JsonMember(InfoOf(root), "Events"), static_cast<Json::ArrayIndex>(eventIndex));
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

// What the traffic and non-motor records share: time, channel, cut-out flag, resolution, the event's
// code and the scene picture of its "Data".
template <class Record>
void ReadSceneFields(const Json::Value& info, const Json::Value& event, Record& record) {
    ReadTime(info, record.time);
    ReadChannel(info, record.channel);
    record.cutOut = static_cast<decltype(record.cutOut)>(ReadCutOutFlag(info));
    ReadResolution(info, record.sceneWidth, record.sceneHeight);
    ReadText(Devlink::JsonMember(event, "Code"), record.code, sizeof(record.code));
    const Json::Value& scene = Devlink::JsonMember(Devlink::JsonMember(event, "Data"), "SceneImage");
    if (IsPresent(scene)) {
        ReadPicture(scene, record.sceneOffset, record.sceneLength);
    }
}

}  // namespace Sidegate
