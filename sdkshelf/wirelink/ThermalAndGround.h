#pragma once
// A simulated device's ground calibration and thermal camera answers: the calibration state and
// ground map of "groundCalibration", and the radiometry frames, histogram and backup gain map made
// from the cells of "radiometry" (their temperatures drift by a tenth of a degree per frame).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <json/json.h>

namespace Wirelink {

class ThermalAndGround {
  public:
    void Load(const Json::Value& entry);
    // The reply to the method, or nothing when it is none of these; a binary part goes to out.
    std::optional<Json::Value> Answer(const std::string& method, const Json::Value& params,
                                      std::vector<uint8_t>& out);

  private:
    Json::Value GroundCheck() const;
    Json::Value GroundData(std::vector<uint8_t>& out) const;
    Json::Value HeatFrame(const Json::Value& params, std::vector<uint8_t>& out);
    Json::Value RawHistogram(std::vector<uint8_t>& out) const;
    Json::Value GainMap(std::vector<uint8_t>& out) const;
    // The cells' temperatures row by row (empty without a thermal camera).
    std::vector<double> Cells(int& width, int& height) const;

    Json::Value ground_;
    Json::Value radiometry_;
    uint32_t frames_ = 0;
};

}  // namespace Wirelink
