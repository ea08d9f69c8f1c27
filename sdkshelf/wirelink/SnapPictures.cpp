/*
 * Walks a JSON tree and swaps its picture descriptions for positions in one growing attachment.
 * PaintReferences descends through arrays and objects until it meets an object with a Picture
 * object in it, gets the JPEG bytes from a named file or by painting, and hands them to Append,
 * which writes position and size into that same object. The recursion shares the attachment, so
 * offsets follow the order of the walk.
 */
#include "sdkshelf/wirelink/SnapPictures.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace Wirelink {

namespace {

constexpr int kMaxSide = 4096;
constexpr int kQuality = 80;

int Side(const Json::Value& value, int fallback) {
    // A width of 5000 becomes 4096 and one of 3 becomes 8; a value that is no int takes the
    // fallback instead.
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

// {"file": path}: the picture file's own bytes, so that a test knows what the device sends; its size
// as it decodes (0 x 0 for a file that is no JPEG). False when the file cannot be read.
bool ReadPictureFile(const Json::Value& spec, std::vector<uint8_t>& bytes, int& width, int& height) {
    std::ifstream in(spec["file"].asString(), std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    Streamformat::Picture picture(1, 1, {0, 0, 0});
    const bool decoded = !bytes.empty() && Streamformat::JpegCodec::Decode(bytes.data(), bytes.size(), picture);
    width = decoded ? picture.Width() : 0;
    height = decoded ? picture.Height() : 0;
    return true;
}

}  // namespace

void SnapPictures::Append(const std::vector<uint8_t>& jpeg, int width, int height, Json::Value& reference,
                          std::vector<uint8_t>& attachment) {
    // Taken before the bytes go in: with 1000 bytes present and a JPEG of 300, Offset is 1000 and
    // the next picture starts at 1300.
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
    // isMember comes first because indexing a non-const object by a missing name would add a null
    // member.
    if (value.isMember("Picture") && value["Picture"].isObject()) {
        int width = 0;
        int height = 0;
        const Json::Value& spec = value["Picture"];
        std::vector<uint8_t> jpeg;
        if (!spec["file"].isString() || !ReadPictureFile(spec, jpeg, width, height)) {
            // Also reached when the named file cannot be read, so the reference still gets a
            // picture, 64x48 if no size is given.
            jpeg = Paint(spec, width, height);
        }
        // spec refers into this member, so its last use has to come before the removal.
        value.removeMember("Picture");
        Append(jpeg, width, height, value, attachment);
        return;
    }
    for (const std::string& name : value.getMemberNames()) {
        PaintReferences(value[name], attachment);
    }
}

}  // namespace Wirelink
