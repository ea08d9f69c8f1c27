#pragma once
// The simulated device's statistics: per channel a heat grid over a time span and a list of
// activity values. "HeatMap.getPicByTime" answers the grid as the reply's attachment (all zeros
// for a span outside the record's); "videoStatisticsService.getStatData" answers the values of the
// asked number of groups as {u32 0, u32 count, i32 values}.
//
// The video statistics service ("videoStatServer") streams the same record's heat map to a
// subscription: packets of the counts per cell, a line block at a time, then an end packet; or the
// tracks people walked. A record may make a call of the service fail with a code of its own.
//
// devices.json: "statistics": [{"channel": 0, "from": "2023-05-01 10:00:00", "to": "2023-05-01
// 11:00:00", "width": 4, "height": 4, "values": [16 bytes], "groups": [values],
// "counts": [width x height counts, default the values], "heatMapType": "HumanStatistics",
// "trackSpace": [width, height], "tracks": [{"id": n, "points": [[x, y], ...]}],
// "errors": {"attachHeatMapProc": code, "getHeatMap": code}}]
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <json/json.h>

namespace Wirelink {

class StatisticsService {
  public:
    // One data message of a heat-map subscription: its text and its binary part.
    struct Message {
        std::string text;
        std::vector<uint8_t> bytes;
    };
    static constexpr int kLinesPerPacket = 4;

    void Load(const Json::Value& entry);
    static bool Serves(const std::string& method);
    // `channel` is the heat-map instance's channel (for getPicByTime).
    Json::Value Answer(const std::string& method, const Json::Value& params, int channel,
                       std::vector<uint8_t>& attachmentOut) const;

    // The code a record makes a call ("attachHeatMapProc", "getHeatMap") of the channel fail with, 0
    // when none.
    int FaultOf(int channel, const std::string& call) const;
    // The messages that answer "getHeatMap" of the channel for the condition ({"StartTime",
    // "EndTime", "HeatMapType"}); false when the channel keeps no statistics.
    bool HeatMapMessages(int channel, const Json::Value& condition, uint32_t sid, std::vector<Message>& out) const;

  private:
    struct Track {
        uint32_t id = 0;
        std::vector<std::pair<int, int>> points;
    };
    struct Record {
        std::string from;
        std::string to;
        int width = 0;
        int height = 0;
        std::vector<uint8_t> cells;
        std::vector<int32_t> groups;
        std::vector<int32_t> counts;
        std::string heatMapType = "HumanStatistics";
        int trackWidth = 8191;
        int trackHeight = 8191;
        std::vector<Track> tracks;
        std::map<std::string, int> errors;
    };
    static std::vector<Message> HeatPackets(const Record& record, bool inSpan, const Json::Value& notice);
    static std::vector<Message> TrackPackets(const Record& record, bool inSpan, const Json::Value& notice);
    Json::Value HeatPicture(const Json::Value& params, int channel, std::vector<uint8_t>& out) const;
    Json::Value StatData(const Json::Value& params, std::vector<uint8_t>& out) const;

    std::map<int, Record> records_;
};

}  // namespace Wirelink
