/*
 * Turns a JSON request file into lists of matching points. ProcessRequestFile walks the groups
 * under "info" and the entries in each group's "params"; RunEntry takes one entry from raw
 * pictures on disk, through halving and the matching library, to a JSON array of pairs. Library
 * functions are looked up by name in the ModuleTable, and a null lookup skips just that call. One
 * run counter is shared by the whole request. The result file is written after the last group, and
 * the reply names it only once that write has succeeded.
 */
#include "algorithms/matching/PointMatchRequest.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "algorithms/matching/PairkernelApi.h"
#include "framework/JsonText.h"
#include "platform/FileUtf8.h"
#include "platform/WholeFile.h"

namespace Matching {

namespace {

// Must agree with the divisions by 2 in ParamsOf, because those sizes decide how large a buffer
// the scale function gets to fill.
constexpr int kScaleStep = 2;

// A number is taken only when it is a JSON integer that fits; anything else leaves 0.
std::int32_t IntegerMember(const Json::Value& entry, const char* name) {
    const Json::Value& value = entry[name];
    if ((value.type() == Json::intValue || value.type() == Json::uintValue) && value.isInt()) {
        return value.asInt();
    }
    return 0;
}

std::string StringMember(const Json::Value& entry, const char* name) {
    const Json::Value& value = entry[name];
    return value.isString() ? value.asString() : std::string();
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    FILE* file = OpenFileUtf8("r", path.c_str());
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string content;
    char chunk[16384];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        content.append(chunk, got);
    }
    std::fclose(file);
    return content;
}

// A raw grey picture of exactly the expected size; nothing for a missing file or another size.
std::optional<std::vector<std::uint8_t>> ReadRawImage(const std::string& path, std::int64_t expected) {
    if (path.empty() || expected < 0) {
        return std::nullopt;
    }
    FILE* file = OpenFileUtf8("rb", path.c_str());
    if (file == nullptr) {
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> image;
    // The length is checked before the buffer is allocated, so a picture of the wrong size costs
    // no memory. The second seek is needed because the first leaves the position at the end, where
    // fread would return 0 bytes.
    if (std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == expected && std::fseek(file, 0, SEEK_SET) == 0) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(expected));
        if (expected == 0 || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size()) {
            image = std::move(bytes);
        }
    }
    std::fclose(file);
    return image;
}

// "panoWidth" spans the views of all sensors side by side, so one view is panoWidth / sensorNum:
// 7680 with 4 sensors gives fullWidthA 1920 and widthA 960. A sensorNum of 0 or less skips the
// division and leaves fullWidthA at 0, which SizesFit then refuses.
MatchParam ParamsOf(const Json::Value& entry) {
    MatchParam param{};
    param.sensorNum = IntegerMember(entry, "sensorNum");
    if (param.sensorNum > 0) {
        param.fullWidthA = IntegerMember(entry, "panoWidth") / param.sensorNum;
    }
    param.fullHeightA = IntegerMember(entry, "panoHeight");
    param.fullWidthB = IntegerMember(entry, "sdWidth");
    param.fullHeightB = IntegerMember(entry, "sdHeight");
    param.viewNumber = IntegerMember(entry, "viewNumber");
    param.widthA = param.fullWidthA / 2;
    param.heightA = param.fullHeightA / 2;
    param.widthB = param.fullWidthB / 2;
    param.heightB = param.fullHeightB / 2;
    return param;
}

// Sizes the library can work with: at least one sensor, and pictures at least one pixel wide and high.
bool SizesFit(const MatchParam& param) {
    return param.sensorNum > 0 && param.fullWidthA > 0 && param.fullHeightA > 0 && param.fullWidthB > 0 &&
           param.fullHeightB > 0;
}

std::int64_t Area(std::int32_t width, std::int32_t height) {
    // Widened before multiplying: 65536 x 65536 is 4294967296, which a 32-bit product cannot hold.
    return static_cast<std::int64_t>(width) * height;
}

// The working-resolution copy of a picture, or nothing when it has no pixels.
std::vector<std::uint8_t> Halved(ModuleTable& modules, const std::vector<std::uint8_t>& full, std::int32_t width,
                                 std::int32_t height, std::int32_t halfWidth, std::int32_t halfHeight) {
    // The buffer starts as zeros, so when the scale function is not resolved the caller still gets
    // a picture of the right size, all black.
    std::vector<std::uint8_t> half(static_cast<std::size_t>(std::max<std::int64_t>(Area(halfWidth, halfHeight), 0)), 0);
    auto scale = modules.ResolveAs<PairkernelScaleFunction>(Pairkernel::kModuleName, Pairkernel::kScaleName);
    if (scale != nullptr && !half.empty()) {
        scale(full.data(), half.data(), width, height, kScaleStep);
    }
    return half;
}

Json::Value PairsOf(const MatchParam& param, const MatchResult& result) {
    Json::Value points(Json::arrayValue);
    if (result.feature_num == nullptr || result.main_x == nullptr || result.main_y == nullptr ||
        result.sub_x == nullptr || result.sub_y == nullptr) {
        return points;
    }
    // The count comes from the library, so it is held to 0..kMatchResultCapacity before it bounds
    // the reads of the coordinate arrays.
    const int count = std::clamp(*result.feature_num, 0, kMatchResultCapacity);
    // Master x is measured across the whole panorama, not one sensor's view. The product never
    // exceeds the requested "panoWidth", since fullWidthA was that width divided by sensorNum and
    // rounded down: 7681 with 4 sensors gives 1920, then 7680.
    const int panoramaWidth = param.sensorNum * param.fullWidthA;
    for (int k = 0; k < count; ++k) {
        Json::Value master(Json::arrayValue);
        master.append(GridCoordinate(result.main_x[k], panoramaWidth));
        master.append(GridCoordinate(result.main_y[k], param.fullHeightA));
        Json::Value slave(Json::arrayValue);
        slave.append(GridCoordinate(result.sub_x[k], param.fullWidthB));
        slave.append(GridCoordinate(result.sub_y[k], param.fullHeightB));
        Json::Value point(Json::objectValue);
        point["masterPoint"] = master;
        point["slavePoint"] = slave;
        points.append(point);
    }
    return points;
}

// One "params" entry: the pictures read, halved and matched. True when the run produced pairs; an
// entry whose sizes do not fit is not run.
bool RunEntry(ModuleTable& modules, const Json::Value& entry, int& runIndex, Json::Value& pairs) {
    MatchParam param = ParamsOf(entry);
    if (!SizesFit(param)) {
        return false;
    }
    const auto imageA = ReadRawImage(StringMember(entry, "panoSensorPath"), Area(param.fullWidthA, param.fullHeightA));
    const auto imageB = ReadRawImage(StringMember(entry, "sdPath"), Area(param.fullWidthB, param.fullHeightB));
    if (!imageA || !imageB) {
        return false;
    }
    const std::vector<std::uint8_t> halfA =
        Halved(modules, *imageA, param.fullWidthA, param.fullHeightA, param.widthA, param.heightA);
    const std::vector<std::uint8_t> halfB =
        Halved(modules, *imageB, param.fullWidthB, param.fullHeightB, param.widthB, param.heightB);
    // The parameters borrow these buffers, so halfA and halfB must outlive the process call.
    param.imageA = halfA.data();
    param.imageB = halfB.data();
    MatchResult record{};
    MatchResult* handle = &record;
    std::int32_t answer = 0;
    auto process = modules.ResolveAs<PairkernelProcessFunction>(Pairkernel::kModuleName, Pairkernel::kProcessName);
    if (process != nullptr) {
        answer = process(param, &handle, runIndex);
    }
    // Counts entries that got as far as the library step, whether or not they matched. Entries
    // refused for their sizes or pictures return earlier and use up no index.
    ++runIndex;
    bool produced = false;
    if (answer == 1) {
        // Pairs are copied into JSON before the release below, because PairsOf reads through the
        // pointers held in the record.
        pairs = PairsOf(param, record);
        produced = true;
    }
    auto release = modules.ResolveAs<PairkernelFreeFunction>(Pairkernel::kModuleName, Pairkernel::kFreeName);
    if (release != nullptr) {
        release(&handle);
    }
    return produced;
}

// Writes "result.txt" whole; false when it cannot be, the earlier result then left as it was.
bool WriteResultFile(const std::string& path, const Json::Value& results) {
    const std::string text = Foundation::WriteStyledJson(results);
    return platform::WriteWholeFile(path, text.data(), text.size());
}

}  // namespace

// For "/config.txt" the cut is at 0 and the folder is empty; the caller's added "/" then gives
// "/result.txt", still in the root.
std::string RequestFolder(const std::string& requestPath) {
    const std::size_t cut = requestPath.find_last_of("/\\");
    return cut == std::string::npos ? requestPath : requestPath.substr(0, cut);
}

// Adding 0.5 and truncating rounds to the nearest step: 960 of 1920 scales to 4095.5 and gives
// 4096. A value equal to the extent reaches 8191.5 and is held at 8191, and small negative values
// end at 0. The upper limit is tested before the cast, so an oversized value is never converted to
// int. The extent must not be 0; PairsOf passes sizes that SizesFit has accepted.
int GridCoordinate(float value, int extent) {
    const float scaled = value * static_cast<float>(kGridMaximum) / static_cast<float>(extent);
    const double rounded = static_cast<double>(scaled) + 0.5;
    if (!(rounded < kGridMaximum)) {  // also a value that is not a number
        return kGridMaximum;
    }
    return std::max(static_cast<int>(rounded), 0);
}

Json::Value ProcessRequestFile(const std::string& requestPath, ModuleTable& modules) {
    const std::optional<std::string> text = ReadWholeFile(requestPath);
    Json::Value root;
    // The order matters: isMember is asked only of an object, and "info" is indexed only once it
    // is known to exist. A null "info" counts as an empty list, so a result file saying false is
    // still written.
    if (!text || text->empty() || !Foundation::ParseJson(std::string_view(*text), root) || !root.isObject() ||
        !root.isMember("info") || !(root["info"].isArray() || root["info"].isNull())) {
        return Json::Value(Json::nullValue);
    }
    Json::Value reply(Json::objectValue);
    reply["result"] = false;
    Json::Value results(Json::objectValue);
    bool success = false;
    int runIndex = 0;
    const Json::Value& info = root["info"];
    for (Json::ArrayIndex i = 0; i < info.size(); ++i) {
        const Json::Value& group = info[i];
        if (!group.isObject() || !group["params"].isArray()) {
            // One malformed group ends the whole request: nothing is written, even if earlier
            // groups produced pairs.
            return reply;
        }
        const Json::Value& params = group["params"];
        for (Json::ArrayIndex a = 0; a < params.size(); ++a) {
            Json::Value pairs;
            if (!params[a].isObject() || !RunEntry(modules, params[a], runIndex, pairs)) {
                continue;
            }
            // Results keep the request's own indices. Assigning past the end of a JSON array fills
            // the gap with nulls, so if only the third entry matched, the first two slots read as
            // null and the reader can still line results up with entries.
            Json::Value& slot = results["info"][i]["autopointPairEx"][a];
            slot["point"] = pairs;
            slot["caliSceneID"] = static_cast<int>(a);
            success = true;
        }
    }
    const std::string folder = RequestFolder(requestPath);
    results["result"] = success;
    if (!WriteResultFile(folder + "/" + kResultFileName, results)) {
        return reply;
    }
    // A request without any match still gets "dir" and "name", because its result file exists and
    // says false.
    reply["result"] = success;
    reply["dir"] = folder;
    reply["name"] = kResultFileName;
    return reply;
}

}  // namespace Matching
