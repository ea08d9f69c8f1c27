#pragma once
// The 128-byte record written before every radiometry frame of a capture file, little-endian,
// built from the device's "dataInfo" of the frame.
#include <array>
#include <cstdint>

#include <json/forwards.h>

namespace Avcore {

using RadiometryFrameHeader = std::array<uint8_t, 128>;

// Sensor type at offset 44: 0 "Tau", 1 "Tau-PrivateRad", 2 "Tau-Enhanced", 3 "General"; 1 otherwise.
int RadiometrySensorType(const Json::Value& dataInfo);
RadiometryFrameHeader BuildRadiometryFrameHeader(const Json::Value& dataInfo);

}  // namespace Avcore
