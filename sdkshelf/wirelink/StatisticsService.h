#pragma once
// The simulated device's statistics: per channel a heat grid over a time span and a list of
// activity values. "HeatMap.getPicByTime" answers the grid as the reply's attachment (all zeros
// for a span outside the record's); "videoStatisticsService.getStatData" answers the values of the
// asked number of groups as {u32 0, u32 count, i32 values}.
//
// devices.json: "statistics": [{"channel": 0, "from": "2023-05-01 10:00:00", "to": "2023-05-01
// 11:00:00", "width": 4, "height": 4, "values": [16 bytes], "groups": [values]}]
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <json/json.h>

namespace Wirelink {

class StatisticsService {
  public:
    void Load(const Json::Value& entry);
    static bool Serves(const std::string& method);
    // `channel` is the heat-map instance's channel (for getPicByTime).
    Json::Value Answer(const std::string& method, const Json::Value& params, int channel,
                       std::vector<uint8_t>& attachmentOut) const;

  private:
    struct Record {
        std::string from;
        std::string to;
        int width = 0;
        int height = 0;
        std::vector<uint8_t> cells;
        std::vector<int32_t> groups;
    };
    Json::Value HeatPicture(const Json::Value& params, int channel, std::vector<uint8_t>& out) const;
    Json::Value StatData(const Json::Value& params, std::vector<uint8_t>& out) const;

    std::map<int, Record> records_;
};

}  // namespace Wirelink
