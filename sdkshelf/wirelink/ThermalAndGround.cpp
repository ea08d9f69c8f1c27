/*
 * Answers a handful of JSON-RPC methods from the configuration that Load stores. Answer picks the
 * handler by method name; the handler returns the JSON reply and appends any binary part to out.
 * The thermal handlers all take their temperatures from Cells, which turns the configured rows
 * into one flat rectangle, and refuse when it is empty. Only HeatFrame changes state: it advances
 * frames_, which sets the drift of the next frame.
 */
#include "sdkshelf/wirelink/ThermalAndGround.h"

#include <algorithm>
#include <cmath>

namespace Wirelink {

namespace {

// Builds the error reply; the code is the same for every refusal, so only the message tells them
// apart.
Json::Value Refused(const char* message) {
    Json::Value reply;
    reply["result"] = false;
    reply["error"]["code"] = 268959743;
    reply["error"]["message"] = message;
    return reply;
}

// Appends the lowest byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02
// 01.
void Append32(std::vector<uint8_t>& out, uint32_t value) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

}  // namespace

void ThermalAndGround::Load(const Json::Value& entry) {
    ground_ = entry.get("groundCalibration", Json::Value());
    radiometry_ = entry.get("radiometry", Json::Value());
    // A newly loaded entry starts again without drift.
    frames_ = 0;
}

std::optional<Json::Value> ThermalAndGround::Answer(const std::string& method, const Json::Value& params,
                                                    std::vector<uint8_t>& out) {
    if (method == "videoCalibrateServer.checkCalibrate") return GroundCheck();
    if (method == "videoCalibrateServer.getGroundCalibrateData") return GroundData(out);
    if (method == "RadiometryManager.getHeatMapsDirectly") return HeatFrame(params, out);
    if (method == "ThermographyNuc.getRawData") {
        // A missing "type" reads as null, which differs from 3, so it is refused too.
        if (!params.isObject() || params["type"] != 3) return Refused("Invalid params");
        return RawHistogram(out);
    }
    if (method == "ThermographyNuc.getBackupGainMap") return GainMap(out);
    // An unknown name gives no value at all, which differs from a refusal: that is a reply with
    // "result" false.
    return std::nullopt;
}

Json::Value ThermalAndGround::GroundCheck() const {
    // Without a calibration block the method itself is refused; with one, a "result" of false just
    // means not calibrated.
    if (!ground_.isObject()) return Refused("Method not found");
    Json::Value reply;
    reply["result"] = ground_.get("valid", false).asBool();
    return reply;
}

// "groundCalibration": {"valid", "width", "height", "cells": [one int per cell, rows from the top]}.
Json::Value ThermalAndGround::GroundData(std::vector<uint8_t>& out) const {
    if (!ground_.isObject() || !ground_.get("valid", false).asBool()) return Refused("Not calibrated");
    const Json::Value& cells = ground_["cells"];
    for (const Json::Value& cell : cells) {
        // Each cell becomes one byte, and a cell that is not an integer becomes 0 so that later
        // cells keep their position.
        out.push_back(static_cast<uint8_t>(cell.isIntegral() ? cell.asInt() : 0));
    }
    Json::Value reply;
    reply["result"] = true;
    reply["params"]["width"] = ground_.get("width", 0);
    reply["params"]["height"] = ground_.get("height", 0);
    return reply;
}

// The first row sets the width for all: shorter rows are filled up with 0.0 and longer ones cut,
// so a non-empty result holds exactly width * height values. With rows {20, 21} and {22} it gives
// 20, 21, 22, 0 and a width and height of 2.
std::vector<double> ThermalAndGround::Cells(int& width, int& height) const {
    std::vector<double> values;
    width = 0;
    height = 0;
    const Json::Value& rows = radiometry_.isObject() ? radiometry_["temperatures"] : Json::Value::null;
    if (!rows.isArray() || rows.empty() || !rows[0].isArray() || rows[0].empty()) return values;
    height = static_cast<int>(rows.size());
    width = static_cast<int>(rows[0].size());
    for (const Json::Value& row : rows) {
        for (int x = 0; x < width; ++x) {
            const Json::Value& cell = row.isArray() && x < static_cast<int>(row.size()) ? row[x] : Json::Value::null;
            values.push_back(cell.isNumeric() ? cell.asDouble() : 0.0);
        }
    }
    return values;
}

// One frame: every cell as a 16-bit value in tenths of a degree (plus 0.1 per frame made so far).
// In mode 1 a "FrameID" past "TotalFrames" answers "State" 1: no more frames.
Json::Value ThermalAndGround::HeatFrame(const Json::Value& params, std::vector<uint8_t>& out) {
    int width = 0;
    int height = 0;
    const std::vector<double> cells = Cells(width, height);
    if (cells.empty()) return Refused("Method not found");
    const Json::Value& condition = params.isObject() ? params["condition"] : Json::Value::null;
    const int mode = condition.isObject() && condition["Mode"].isIntegral() ? condition["Mode"].asInt() : 0;
    const uint32_t frameId = condition.isObject() && condition["FrameID"].isIntegral() ? condition["FrameID"].asUInt() : 0;
    const uint32_t total =
        condition.isObject() && condition["TotalFrames"].isIntegral() ? condition["TotalFrames"].asUInt() : 0;
    Json::Value reply;
    reply["result"] = true;
    Json::Value& info = reply["params"]["dataInfo"];
    info["Width"] = width;
    info["Height"] = height;
    info["Length"] = width * height * 2;
    info["sensorType"] = radiometry_.get("sensorType", "Tau-Enhanced");
    info["Unzip"]["ParamR"] = 395653;
    info["Unzip"]["ParamB"] = 1428;
    info["Unzip"]["ParamF"] = 1;
    info["Unzip"]["ParamO"] = 156;
    // The frame numbered "TotalFrames" still counts as available: with a total of 5, frame 5 gives
    // 0 and frame 6 gives 1.
    info["State"] = mode == 1 && frameId > total ? 1 : 0;
    // The count goes up after its use, so the first frame shows the configured temperatures
    // unchanged.
    const double drift = 0.1 * frames_++;
    for (double value : cells) {
        // Rounding keeps a product just below a whole number from losing a tenth. A cell of 25.4
        // in the third frame has a drift of 0.2, making 256, sent low byte first as 00 01.
        const auto tenths = static_cast<uint16_t>(std::lround((value + drift) * 10));
        out.push_back(static_cast<uint8_t>(tenths));
        out.push_back(static_cast<uint8_t>(tenths >> 8));
    }
    return reply;
}

// The grey-level histogram: 16 bins of whole degrees from 20, counting the cells.
Json::Value ThermalAndGround::RawHistogram(std::vector<uint8_t>& out) const {
    int width = 0;
    int height = 0;
    const std::vector<double> cells = Cells(width, height);
    if (cells.empty()) return Refused("Method not found");
    std::vector<uint32_t> bins(16, 0);
    for (double value : cells) {
        const int bin = static_cast<int>(std::floor(value)) - 20;
        // Temperatures outside the range land in the end bins, so the counts add up to the number
        // of cells: 19.5 gives -1 and goes to bin 0, 25.9 goes to bin 5, and 40 gives 20 and goes
        // to bin 15.
        ++bins[static_cast<size_t>(std::clamp(bin, 0, 15))];
    }
    for (uint32_t count : bins) Append32(out, count);
    Json::Value reply;
    reply["result"] = true;
    reply["params"]["dataInfo"]["Length"] = static_cast<int>(bins.size() * 4);
    return reply;
}

// The backup gain map: one 16-bit gain of 1.0 (in 1/4096) per cell, under "gainFile".
Json::Value ThermalAndGround::GainMap(std::vector<uint8_t>& out) const {
    int width = 0;
    int height = 0;
    const std::vector<double> cells = Cells(width, height);
    if (cells.empty()) return Refused("Method not found");
    for (size_t i = 0; i < cells.size(); ++i) {
        // 0x1000 is 4096, a gain of 1.0, written low byte first.
        out.push_back(0x00);
        out.push_back(0x10);
    }
    Json::Value reply;
    reply["result"] = true;
    reply["params"]["fileName"] = radiometry_.get("gainFile", "GainMap.bin");
    // The length counts everything in out, so out must be empty on entry for it to match the map.
    reply["params"]["length"] = static_cast<int>(out.size());
    return reply;
}

}  // namespace Wirelink
