/*
 * Works out a radar map's real size and builds its calibration notification. JpegPictureSize reads
 * the stored map's pixel size, and RadarRealSize scales that size by a line of known length. The
 * functions keep no state and report unusable input as an empty optional or a null value.
 */
#include "sdkshelf/wirelink/RadarCalibration.h"

#include <cmath>

namespace Wirelink {

std::optional<std::pair<int, int>> JpegPictureSize(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return std::nullopt;
    }
    size_t at = 2;
    // Four bytes are needed for a marker and its length; running out of them ends the search
    // without a size.
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) {
            return std::nullopt;
        }
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        // Big-endian, and it counts its own two bytes, hence the skip of 2 + length below and the
        // refusal of lengths under 2.
        const size_t length = (static_cast<size_t>(bytes[at + 2]) << 8) | bytes[at + 3];
        // Start-of-frame markers: C0..CF except DHT (C4), JPG (C8) and DAC (CC).
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // The size follows the marker, the length and one precision byte: height at offset 5,
        // width at offset 7.
        if (frame && at + 9 <= bytes.size()) {
            const int height = (bytes[at + 5] << 8) | bytes[at + 6];
            const int width = (bytes[at + 7] << 8) | bytes[at + 8];
            if (width > 0 && height > 0) {
                return std::make_pair(width, height);
            }
            return std::nullopt;
        }
        if (marker == 0xD9 || marker == 0xDA || length < 2) {
            return std::nullopt;  // image data or the end before any frame header
        }
        at += 2 + length;
    }
    return std::nullopt;
}

Json::Value RadarRealSize(const Json::Value& params, std::optional<std::pair<int, int>> mapSize) {
    if (!mapSize || !params.isObject() || !params["Distance"].isNumeric() || !params["PixelLine"].isArray() ||
        params["PixelLine"].size() != 2) {
        return Json::Value();
    }
    const Json::Value& line = params["PixelLine"];
    for (const Json::Value& end : line) {
        if (!end.isArray() || end.size() != 2 || !end[0].isNumeric() || !end[1].isNumeric()) {
            return Json::Value();
        }
    }
    const double length = std::hypot(line[1][0].asDouble() - line[0][0].asDouble(),
                                     line[1][1].asDouble() - line[0][1].asDouble());
    const double distance = params["Distance"].asDouble();
    // Written as negated comparisons so that NaN is refused as well as zero.
    if (!(length > 0) || !(distance > 0)) {
        return Json::Value();
    }
    // A line from (0,0) to (300,400) is 500 pixels long; with a Distance of 50 the scale is 0.1,
    // and an 800x600 map becomes 80x60.
    const double scale = distance / length;
    Json::Value reply;
    reply["result"] = true;
    reply["params"]["realMap"].append(static_cast<int>(std::lround(mapSize->first * scale)));
    reply["params"]["realMap"].append(static_cast<int>(std::lround(mapSize->second * scale)));
    return reply;
}

Json::Value CalibrateResultNotification(const Json::Value& result, uint32_t sid) {
    Json::Value notification;
    notification["method"] = "client.notifyCalibrateResult";
    Json::Value& params = notification["params"];
    params["SID"] = sid;
    Json::Value& info = params["Info"];
    info["Width"] = result.get("Width", 1920);
    info["Height"] = result.get("Height", 1080);
    const Json::Value points = result.get("Points", Json::Value(Json::arrayValue));
    // Anything but an array counts as zero points, though the value itself is still passed on.
    info["RadarVideoPoints"]["Point_num"] = points.isArray() ? static_cast<int>(points.size()) : 0;
    info["RadarVideoPoints"]["Points"] = points;
    return notification;
}

}  // namespace Wirelink
