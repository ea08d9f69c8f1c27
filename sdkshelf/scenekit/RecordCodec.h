#pragma once
// Moves values between a JSON object and a record's bytes along a layout.
#include <json/value.h>

#include <cstdint>

#include "sdkshelf/scenekit/RecordField.h"

namespace Scenekit {

// Writes the object's members into the record at base (which the caller zero-filled); members
// the layout does not name are ignored, members it names but the object lacks stay zero. False
// for a member of the wrong type or a count above its room.
bool DecodeRecord(const Json::Value& object, const RecordLayout& layout, uint8_t* base);
// Adds every member of the layout, read from the record at base, to the object.
void EncodeRecord(const uint8_t* base, const RecordLayout& layout, Json::Value& object);

// Little-endian field access.
int32_t ReadInt32(const uint8_t* at);
void WriteInt32(uint8_t* at, int32_t value);
// Bounded text copy: at most room - 1 bytes and a NUL.
void WriteText(uint8_t* at, int room, const char* text);
std::string ReadText(const uint8_t* at, int room);

}  // namespace Scenekit
