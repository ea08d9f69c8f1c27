#include "sdkshelf/wirelink/SnapPictures.h"

#include <algorithm>
#include <string>

#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace Wirelink {

namespace {

constexpr int kMaxSide = 4096;
constexpr int kQuality = 80;

int Side(const Json::Value& value, int fallback) {
    return value.isInt() ? std::clamp(value.asInt(), 8, kMaxSide) : fallback;
}

uint8_t Channel(const Json::Value& colour, Json::ArrayIndex index, uint8_t fallback) {
    if (!colour.isArray() || index >= colour.size() || !colour[index].isInt()) {
        return fallback;
    }
    return static_cast<uint8_t>(std::clamp(colour[index].asInt(), 0, 255));
}

// A filled picture with its size written on it, so that a person can tell the pictures apart.
std::vector<uint8_t> Paint(const Json::Value& spec, int& width, int& height) {
    width = Side(spec["width"], 64);
    height = Side(spec["height"], 48);
    const Json::Value& colour = spec["colour"];
    const Streamformat::Rgb fill{Channel(colour, 0, 128), Channel(colour, 1, 128), Channel(colour, 2, 128)};
    Streamformat::Picture picture(width, height, fill);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    picture.DrawText(2, 2, size, 1, {255, 255, 255});
    return Streamformat::JpegCodec::Encode(picture, kQuality);
}

}  // namespace

void SnapPictures::Append(const std::vector<uint8_t>& jpeg, int width, int height, Json::Value& reference,
                          std::vector<uint8_t>& attachment) {
    reference["Offset"] = static_cast<Json::UInt>(attachment.size());
    reference["Length"] = static_cast<Json::UInt>(jpeg.size());
    reference["Width"] = width;
    reference["Height"] = height;
    attachment.insert(attachment.end(), jpeg.begin(), jpeg.end());
}

void SnapPictures::PaintReferences(Json::Value& value, std::vector<uint8_t>& attachment) {
    if (value.isArray()) {
        for (Json::Value& element : value) {
            PaintReferences(element, attachment);
        }
        return;
    }
    if (!value.isObject()) {
        return;
    }
    if (value.isMember("Picture") && value["Picture"].isObject()) {
        int width = 0;
        int height = 0;
        const std::vector<uint8_t> jpeg = Paint(value["Picture"], width, height);
        value.removeMember("Picture");
        Append(jpeg, width, height, value, attachment);
        return;
    }
    for (const std::string& name : value.getMemberNames()) {
        PaintReferences(value[name], attachment);
    }
}

}  // namespace Wirelink
