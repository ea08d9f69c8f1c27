/*
 * Answers a camera's splice calls from settings read at load, and paints its pictures from one
 * fixed scene, so that neighbouring views agree where they overlap. Load has to come first: until
 * it finds a splice object, Answer yields nothing and LiveScene yields null. Answer filters by
 * method prefix, then by known call, then by channel, and hands over to one private method per
 * call. Pictures and uploads go into the caller's file map, while the object keeps only its
 * settings and an upload count per channel.
 */
#include "sdkshelf/wirelink/SpliceSensors.h"

#include <algorithm>
#include <cstdio>

#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace Wirelink {

namespace {

constexpr int kRpcBadRequest = 268894210;
// The sensor count of the two-view splice, fixed, unlike sensors_, which the entry may raise to
// 16.
constexpr int kSensors = 2;
constexpr int kQuality = 95;

Json::Value Refused(const char* message) {
    Json::Value reply;
    reply["result"] = false;
    reply["error"]["code"] = kRpcBadRequest;
    reply["error"]["message"] = message;
    return reply;
}

Json::Value PerSensor(int value) {
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < kSensors; ++i) {
        list.append(value);
    }
    return list;
}

}  // namespace

void SpliceSensors::Load(const Json::Value& entry) {
    const Json::Value& splice = entry["splice"];
    present_ = splice.isObject();
    // Cleared ahead of the early return, so a reload without a splice object also drops the old
    // counts and live columns.
    uploaded_.clear();
    liveColumns_.clear();
    if (!present_) {
        return;
    }
    for (const Json::Value& live : splice["liveScene"]) {
        if (live.isObject()) {
            // A channel listed twice keeps its last column. The lower bound of 0 keeps the
            // remainders in SceneValue from turning negative.
            liveColumns_[live.get("channel", 0).asInt()] = std::clamp(live.get("column", 0).asInt(), 0, 1 << 20);
        }
    }
    channel_ = splice.get("channel", 0).asInt();
    width_ = std::clamp(splice.get("width", 600).asInt(), 16, 4096);
    height_ = std::clamp(splice.get("height", 240).asInt(), 16, 4096);
    // Relies on width_ being clamped already: an overlap below the width makes each next view
    // start at least one column further on.
    overlap_ = std::clamp(splice.get("overlap", 200).asInt(), 0, width_ - 1);
    sensors_ = std::clamp(splice.get("sensors", kSensors).asInt(), kSensors, 16);
}

std::optional<Json::Value> SpliceSensors::Answer(const std::string& method, const Json::Value& params,
                                                 const std::vector<uint8_t>& attachmentIn, Files& files) {
    if (!present_ || method.rfind("MultiVideo.", 0) != 0) {
        return std::nullopt;
    }
    // The prefix "MultiVideo." has 11 characters, so this leaves the bare call name. An unknown
    // call gets no reply at all, whereas a known call for another channel gets a refusal.
    const std::string call = method.substr(11);
    if (call != "getSpliceCaps" && call != "genAVSAutoFTPicture" && call != "getAutoSpliceParams" &&
        call != "getAVSAutoFTConfig" && call != "upLoadSpliceFile") {
        return std::nullopt;
    }
    if (!params.isObject() || !params["Channel"].isIntegral() || params["Channel"].asInt() != channel_) {
        return Refused("Invalid channel");
    }
    if (call == "getSpliceCaps") return Capabilities();
    if (call == "genAVSAutoFTPicture") return TakePictures(files);
    if (call == "getAutoSpliceParams") return Parameters();
    if (call == "getAVSAutoFTConfig") return PictureSize();
    return KeepUpload(params, attachmentIn, files);
}

std::string SpliceSensors::UploadName(int channel, int n) {
    char name[48];
    std::snprintf(name, sizeof(name), "/SpliceFile_%d_%d", channel, n);
    return name;
}

// Hashes the four lattice corners around the point and blends them along x, then along y. For x =
// 12 the cell is 1 and the fraction 0.5, halfway between corners 1 and 2. Only the coordinates
// enter, so two views of the same column get the same grey.
int SpliceSensors::SceneValue(int x, int y) {
    auto lattice = [](int i, int j) {
        // Unsigned products wrap by definition, where the same products in int could overflow.
        unsigned h = static_cast<unsigned>(i) * 73856093u ^ static_cast<unsigned>(j) * 19349663u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        // Yields 28 to 227. A blend of corners stays within that range, which is why PaintView can
        // narrow the result to one byte.
        return static_cast<int>(h % 200) + 28;
    };
    const int i = x / 8;
    const int j = y / 8;
    const double fx = (x % 8) / 8.0;
    const double fy = (y % 8) / 8.0;
    const double top = lattice(i, j) * (1 - fx) + lattice(i + 1, j) * fx;
    const double bottom = lattice(i, j + 1) * (1 - fx) + lattice(i + 1, j + 1) * fx;
    return static_cast<int>(top * (1 - fy) + bottom * fy + 0.5);
}

Json::Value SpliceSensors::Capabilities() const {
    Json::Value reply;
    reply["result"] = true;
    reply["params"]["Caps"]["MaxSensorNum"] = kSensors;
    reply["params"]["Caps"]["AutoSplice"] = true;
    return reply;
}

namespace {

Streamformat::Picture PaintView(int firstColumn, int width, int height) {
    Streamformat::Picture picture(width, height, {0, 0, 0});
    std::vector<uint8_t>& pixels = picture.Pixels();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto value = static_cast<uint8_t>(SpliceSensors::SceneValue(firstColumn + x, y));
            uint8_t* pixel = pixels.data() + (static_cast<size_t>(y) * width + x) * 3;
            pixel[0] = pixel[1] = pixel[2] = value;
        }
    }
    return picture;
}

}  // namespace

std::shared_ptr<const std::vector<uint8_t>> SpliceSensors::LiveScene(int channel, int width, int height,
                                                                    int quality) const {
    const auto found = liveColumns_.find(channel);
    // The channel is looked up in the live list alone and need not equal channel_; the size is the
    // caller's, not the still picture's.
    if (!present_ || found == liveColumns_.end() || width <= 0 || height <= 0) {
        return nullptr;
    }
    return std::make_shared<const std::vector<uint8_t>>(
        Streamformat::JpegCodec::Encode(PaintView(found->second, width, height), quality));
}

// Sensor 0 sees the scene's columns 0 .. width - 1, each next sensor the next ones, sharing the
// last `overlap` columns of the sensor before it.
Json::Value SpliceSensors::TakePictures(Files& files) const {
    for (int sensor = 0; sensor < sensors_; ++sensor) {
        // With the default width 600 and overlap 200 the step is 400: sensor 1 paints columns 400
        // to 999 and shares 400 to 599 with sensor 0.
        std::vector<uint8_t> jpeg =
            Streamformat::JpegCodec::Encode(PaintView(sensor * (width_ - overlap_), width_, height_), kQuality);
        if (jpeg.empty()) {
            return Refused("Picture failed");
        }
        char name[32];
        if (sensor < kSensors) {
            std::snprintf(name, sizeof(name), "/ISP_dev_%d.jpg", sensor);
            // This has to copy, because the same bytes are moved into the camera file below.
            files[name] = jpeg;
        }
        std::snprintf(name, sizeof(name), "/camera_%d.jpg", sensor);
        files[name] = std::move(jpeg);
    }
    Json::Value reply;
    reply["result"] = true;
    return reply;
}

Json::Value SpliceSensors::Parameters() const {
    Json::Value reply;
    reply["result"] = true;
    Json::Value& params = reply["params"];
    params["MaxSensorNum"] = kSensors;
    Json::Value& lens = params["LdcCaliParam"];
    lens["Radius"] = 5376.0;
    lens["ScaleH"] = 1.0;
    lens["ScaleV"] = 1.0;
    lens["RatioAanleH"] = 7.5;
    lens["RatioAanleV"] = 0.0;
    lens["XyFlag"] = 0;
    lens["CenOffsetX"] = 0;
    lens["CenOffsetY"] = 0;
    params["DeviceParam"]["Model"] = 1;
    Json::Value& image = params["ImageParams"];
    image["SrcWidth"] = width_;
    image["SrcHeight"] = height_;
    // Counts the shared columns once: 2 * 600 - 200 = 1000 with the defaults, the span that the
    // first two pictures cover together.
    image["DstWidth"] = kSensors * width_ - overlap_;
    image["DstHeight"] = height_;
    params["Rotation"]["Yaw"] = PerSensor(0);
    params["Rotation"]["Pitch"] = PerSensor(0);
    params["Rotation"]["Roll"] = PerSensor(0);
    params["MatchPos"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < kSensors; ++i) {
        params["MatchPos"].append(Json::Value(Json::objectValue));
    }
    return reply;
}

Json::Value SpliceSensors::PictureSize() const {
    Json::Value reply;
    reply["result"] = true;
    reply["params"]["SrcWidth"] = width_;
    reply["params"]["SrcHeight"] = height_;
    // Reports the configured count, so it can exceed the MaxSensorNum given by the other replies.
    reply["params"]["SensorNum"] = sensors_;
    return reply;
}

Json::Value SpliceSensors::KeepUpload(const Json::Value& params, const std::vector<uint8_t>& data, Files& files) {
    const Json::Value& length = params["FileLength"];
    // The sign is tested before the unsigned read, which jsoncpp rejects for negative numbers. An
    // empty upload is refused too, since the length must be positive.
    if (!params["FileFormat"].isString() || !length.isIntegral() || length.asLargestInt() <= 0 ||
        length.asLargestUInt() != data.size()) {
        return Refused("Length differs from the data");
    }
    // A channel's first use creates the count at 0, so its first file ends in _0 and the next in
    // _1. The reference lets the increment below reach the map.
    int& count = uploaded_[channel_];
    files[UploadName(channel_, count)] = data;
    ++count;
    Json::Value reply;
    reply["result"] = true;
    return reply;
}

}  // namespace Wirelink
