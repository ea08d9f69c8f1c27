/*
 * Packs a frame's JSON description into a fixed byte record, each field at its own hard-coded
 * offset. Values are split into bytes by shifting, so the layout does not depend on the host's
 * byte order. The record starts zeroed, so offsets that are not written read as 0, and a missing
 * or wrongly typed number becomes 0 too instead of stopping the build.
 */
#include "media/calibration/RadiometryFrameHeader.h"

#include <cstring>
#include <string>

#include <json/json.h>

namespace Avcore {

namespace {

void Put16(RadiometryFrameHeader& header, size_t offset, uint16_t value) {
    header[offset] = static_cast<uint8_t>(value);
    header[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(RadiometryFrameHeader& header, size_t offset, int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (size_t k = 0; k < 4; ++k) {
        header[offset + k] = static_cast<uint8_t>(bits >> (8 * k));
    }
}

// Indexing a JSON string or number by name is an error in jsoncpp, hence the object check first.
// The text "512" gives 0, as does a number beyond 32 bits.
int32_t IntOf(const Json::Value& object, const char* name) {
    const Json::Value& value = object.isObject() ? object[name] : Json::Value::null;
    return value.isInt() ? value.asInt() : 0;
}

}  // namespace

int RadiometrySensorType(const Json::Value& dataInfo) {
    const Json::Value& type = dataInfo.isObject() ? dataInfo["sensorType"] : Json::Value::null;
    if (!type.isString()) {
        return 1;
    }
    const std::string name = type.asString();
    if (name == "Tau") return 0;
    if (name == "Tau-PrivateRad") return 1;
    if (name == "Tau-Enhanced") return 2;
    if (name == "General") return 3;
    return 1;
}

RadiometryFrameHeader BuildRadiometryFrameHeader(const Json::Value& dataInfo) {
    RadiometryFrameHeader header{};
    const int32_t height = IntOf(dataInfo, "Height");
    const Json::Value& unzip = dataInfo.isObject() ? dataInfo["Unzip"] : Json::Value::null;
    // Low byte first, so the record begins with 0x4D, 0x48.
    Put16(header, 0, 0x484D);
    Put32(header, 4, height + 112);
    Put32(header, 12, 112);
    Put32(header, 16, 128);
    Put32(header, 20, IntOf(dataInfo, "Width"));
    Put32(header, 24, height);
    Put32(header, 28, 16);
    Put32(header, 36, IntOf(dataInfo, "Length"));
    Put32(header, 44, RadiometrySensorType(dataInfo));
    Put32(header, 48, IntOf(unzip, "ParamR"));
    Put32(header, 52, IntOf(unzip, "ParamB"));
    Put32(header, 56, IntOf(unzip, "ParamF"));
    Put32(header, 60, IntOf(unzip, "ParamO"));
    return header;
}

}  // namespace Avcore
