/*
 * Walks a layout field by field and moves values between JSON members and raw bytes at fixed
 * offsets. Decoding checks a value before writing it and stops at the first failure, so a failed
 * call may leave earlier fields written and the target should be a buffer that can be thrown away.
 * Encoding clamps a count found in the record to the field's room. Arrays of records go back
 * through the same two entry points with the item's address as the new base, so a layout's offsets
 * are relative to its own record.
 */
#include "sdkshelf/scenekit/RecordCodec.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Scenekit {
namespace {

constexpr int kPolygonStride = 244;
// A count and 30 points of 8 bytes make 4 + 240 = 244 bytes, the size of one polygon inside an
// array.
constexpr int kPolygonPointRoom = 30;

bool DecodePoint(const Json::Value& value, uint8_t* at) {
    // isInt also refuses fractions and numbers beyond 32 bits. Both coordinates are checked before
    // either is written.
    if (!value.isArray() || value.size() != 2 || !value[0].isInt() || !value[1].isInt()) {
        return false;
    }
    WriteInt32(at, value[0].asInt());
    WriteInt32(at + 4, value[1].asInt());
    return true;
}

Json::Value EncodePoint(const uint8_t* at) {
    Json::Value point(Json::arrayValue);
    point.append(ReadInt32(at));
    point.append(ReadInt32(at + 4));
    return point;
}

bool DecodePolygon(const Json::Value& value, uint8_t* count, uint8_t* points, int room) {
    if (!value.isArray() || value.size() > static_cast<Json::ArrayIndex>(room)) {
        return false;
    }
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        if (!DecodePoint(value[i], points + 8 * i)) {
            return false;
        }
    }
    WriteInt32(count, static_cast<int32_t>(value.size()));
    return true;
}

Json::Value EncodePolygon(const uint8_t* count, const uint8_t* points, int room) {
    Json::Value polygon(Json::arrayValue);
    // The count comes from the caller's bytes and may be anything: with room for 30, a stored 40
    // gives 30 points and -1 gives none.
    const int n = std::clamp(ReadInt32(count), 0, room);
    for (int i = 0; i < n; ++i) {
        polygon.append(EncodePoint(points + 8 * i));
    }
    return polygon;
}

bool AllZero(const uint8_t* at, int size) {
    return std::all_of(at, at + size, [](uint8_t byte) { return byte == 0; });
}

// Items of an array: the kept count, or for an array without one, up to the last item in use.
int ItemCount(const uint8_t* base, const RecordField& field) {
    if (field.countOffset >= 0) {
        return std::clamp(ReadInt32(base + field.countOffset), 0, field.room);
    }
    // With items 0 and 2 in use the result is 3, so the empty item 1 is kept and positions do not
    // shift. Zero items after the last used one are dropped.
    int used = 0;
    for (int i = 0; i < field.room; ++i) {
        if (!AllZero(base + field.offset + field.stride * i, field.stride)) {
            used = i + 1;
        }
    }
    return used;
}

bool DecodeArray(const Json::Value& value, const RecordField& field, uint8_t* base) {
    if (!value.isArray() || value.size() > static_cast<Json::ArrayIndex>(field.room)) {
        return false;
    }
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        uint8_t* item = base + field.offset + field.stride * static_cast<int>(i);
        // A polygon in an array starts with its own count, and its points follow four bytes later.
        const bool decoded = field.kind == FieldKind::PolygonArray
                                 ? DecodePolygon(value[i], item, item + 4, kPolygonPointRoom)
                                 : value[i].isObject() && DecodeRecord(value[i], *field.itemFields, item);
        if (!decoded) {
            return false;
        }
    }
    // Without a kept count the unused items must stay all zero, since ItemCount finds the end by
    // that.
    if (field.countOffset >= 0) {
        WriteInt32(base + field.countOffset, static_cast<int32_t>(value.size()));
    }
    return true;
}

Json::Value EncodeArray(const uint8_t* base, const RecordField& field) {
    Json::Value array(Json::arrayValue);
    const int n = ItemCount(base, field);
    for (int i = 0; i < n; ++i) {
        const uint8_t* item = base + field.offset + field.stride * i;
        if (field.kind == FieldKind::PolygonArray) {
            array.append(EncodePolygon(item, item + 4, kPolygonPointRoom));
            continue;
        }
        Json::Value object(Json::objectValue);
        EncodeRecord(item, *field.itemFields, object);
        array.append(object);
    }
    return array;
}

bool DecodeField(const Json::Value& value, const RecordField& field, uint8_t* base) {
    uint8_t* at = base + field.offset;
    switch (field.kind) {
        case FieldKind::Int32:
            if (!value.isInt()) {
                return false;
            }
            WriteInt32(at, value.asInt());
            return true;
        case FieldKind::Byte:
            // Stored as 0 or 1 whatever the integer, so 256 becomes 1 and is not cut down to a
            // zero byte.
            if (!value.isBool() && !value.isInt()) {
                return false;
            }
            *at = value.isBool() ? (value.asBool() ? 1 : 0) : (value.asInt() != 0 ? 1 : 0);
            return true;
        case FieldKind::Double: {
            if (!value.isNumeric()) {
                return false;
            }
            const double number = value.asDouble();
            std::memcpy(at, &number, sizeof(number));
            return true;
        }
        case FieldKind::Text:
            if (!value.isString()) {
                return false;
            }
            WriteText(at, field.room, value.asCString());
            return true;
        case FieldKind::Point:
            return DecodePoint(value, at);
        case FieldKind::Polygon:
            // The count is addressed from the record's base, not from the points, because the
            // layout gives the two offsets independently.
            return DecodePolygon(value, base + field.countOffset, at, field.room);
        case FieldKind::PolygonArray:
        case FieldKind::RecordArray:
            return DecodeArray(value, field, base);
    }
    return false;
}

Json::Value EncodeField(const uint8_t* base, const RecordField& field) {
    const uint8_t* at = base + field.offset;
    switch (field.kind) {
        case FieldKind::Int32:
            return Json::Value(ReadInt32(at));
        case FieldKind::Byte:
            return Json::Value(*at != 0);
        case FieldKind::Double: {
            double number = 0.0;
            std::memcpy(&number, at, sizeof(number));
            return Json::Value(number);
        }
        case FieldKind::Text:
            return Json::Value(ReadText(at, field.room));
        case FieldKind::Point:
            return EncodePoint(at);
        case FieldKind::Polygon:
            return EncodePolygon(base + field.countOffset, at, field.room);
        case FieldKind::PolygonArray:
        case FieldKind::RecordArray:
            return EncodeArray(base, field);
    }
    return Json::Value();
}

}  // namespace

// memcpy allows offsets that are not aligned for an int32; a cast pointer would not.
int32_t ReadInt32(const uint8_t* at) {
    int32_t value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void WriteInt32(uint8_t* at, int32_t value) {
    std::memcpy(at, &value, sizeof(value));
}

// room must be at least 1, or room - 1 wraps to a huge length. With room 8, a text of ten bytes
// keeps seven and a NUL. Bytes after the NUL are not cleared.
void WriteText(uint8_t* at, int room, const char* text) {
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(room - 1));
    std::memcpy(at, text, length);
    at[length] = 0;
}

std::string ReadText(const uint8_t* at, int room) {
    // The search is bounded by the field, so a text that fills it without a NUL is returned at
    // full length instead of running on.
    const void* end = std::memchr(at, 0, static_cast<size_t>(room));
    const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(end) - at)
                                         : static_cast<size_t>(room);
    return std::string(reinterpret_cast<const char*>(at), length);
}

bool DecodeRecord(const Json::Value& object, const RecordLayout& layout, uint8_t* base) {
    for (const RecordField& field : layout) {
        // A member given as null counts as present, so it fails its type check and is not skipped.
        if (!object.isMember(field.key)) {
            continue;
        }
        if (!DecodeField(object[field.key], field, base)) {
            return false;
        }
    }
    return true;
}

// Adds to the caller's object so that EncodeRule can merge header and part. A key already present
// is overwritten.
void EncodeRecord(const uint8_t* base, const RecordLayout& layout, Json::Value& object) {
    for (const RecordField& field : layout) {
        object[field.key] = EncodeField(base, field);
    }
}

}  // namespace Scenekit
