#pragma once
// What a simulated radar answers about its map and its radar-video calibration: the map's real size
// from a scale line and the map picture it keeps, and the calibration outline it reports.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <json/json.h>

namespace Wirelink {

// The device's map picture file, kept where uploads of "radarmap.jpg" to its map folder go.
inline constexpr const char* kRadarMapFile = "/mnt/appdata/radarPicCur/radarmap.jpg";

// Width and height from a JPEG's frame header; nothing for data that is no JPEG.
std::optional<std::pair<int, int>> JpegPictureSize(const std::vector<uint8_t>& bytes);

// "radarAdaptor.calculateRealSize": the line's real length ("Distance") over its length in map pixels
// ("PixelLine") is the scale, applied to the map's width and height, rounded: {"result": true,
// "params": {"realMap": [w, h]}}. Null for bad parameters or no map size (the caller answers the error).
Json::Value RadarRealSize(const Json::Value& params, std::optional<std::pair<int, int>> mapSize);

// The notification of a calibration-result subscription: {"method", "params": {"SID", "Info":
// {"Width", "Height", "RadarVideoPoints": {"Point_num", "Points"}}}} from the device entry's
// "calibrateResult" {"Width", "Height", "Points"}.
Json::Value CalibrateResultNotification(const Json::Value& result, uint32_t sid);

}  // namespace Wirelink
