#include "sdkshelf/wirelink/StatisticsService.h"

#include <algorithm>

namespace Wirelink {
namespace {

constexpr int kMaxGroups = 4096;
constexpr int kMaxSide = 1024;

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

Json::Value Failure(const char* message) {
    Json::Value reply;
    reply["result"] = false;
    reply["error"]["code"] = 268959743;
    reply["error"]["message"] = message;
    return reply;
}

}  // namespace

void StatisticsService::Load(const Json::Value& entry) {
    records_.clear();
    for (const Json::Value& item : entry["statistics"]) {
        if (!item.isObject()) {
            continue;
        }
        Record record;
        record.from = item.get("from", "").asString();
        record.to = item.get("to", "").asString();
        record.width = std::clamp(item.get("width", 0).asInt(), 0, kMaxSide);
        record.height = std::clamp(item.get("height", 0).asInt(), 0, kMaxSide);
        record.cells.assign(static_cast<size_t>(record.width) * record.height, 0);
        const Json::Value& values = item["values"];
        for (Json::ArrayIndex i = 0; values.isArray() && i < values.size() && i < record.cells.size(); ++i) {
            record.cells[i] = static_cast<uint8_t>(std::clamp(values[i].asInt(), 0, 255));
        }
        for (const Json::Value& group : item["groups"]) {
            record.groups.push_back(group.asInt());
        }
        records_[item.get("channel", 0).asInt()] = std::move(record);
    }
}

bool StatisticsService::Serves(const std::string& method) {
    return method == "HeatMap.getPicByTime" || method == "videoStatisticsService.getStatData";
}

Json::Value StatisticsService::Answer(const std::string& method, const Json::Value& params, int channel,
                                      std::vector<uint8_t>& attachmentOut) const {
    return method == "HeatMap.getPicByTime" ? HeatPicture(params, channel, attachmentOut)
                                            : StatData(params, attachmentOut);
}

Json::Value StatisticsService::HeatPicture(const Json::Value& params, int channel, std::vector<uint8_t>& out) const {
    auto found = records_.find(channel);
    if (found == records_.end() || !params.isObject() || !params["info"].isObject()) {
        return Failure("No statistics");
    }
    const Record& record = found->second;
    const Json::Value& info = params["info"];
    const std::string start = info.get("StartTime", "").asString();
    const std::string end = info.get("EndTime", "").asString();
    // Times in the form "YYYY-MM-DD hh:mm:ss" order as text.
    const bool overlaps = start < record.to && end > record.from;
    out = overlaps ? record.cells : std::vector<uint8_t>(record.cells.size(), 0);
    Json::Value reply;
    reply["result"] = true;
    reply["params"]["width"] = record.width;
    reply["params"]["height"] = record.height;
    return reply;
}

Json::Value StatisticsService::StatData(const Json::Value& params, std::vector<uint8_t>& out) const {
    const Json::Value& condition = params.isObject() ? params["condition"] : Json::Value();
    if (!condition.isObject()) {
        return Failure("No condition");
    }
    auto found = records_.find(condition.get("Channel", 0).asInt());
    const int groups = condition["VideoStatDataInfo"].isObject()
                           ? condition["VideoStatDataInfo"].get("PartitionNum", 0).asInt()
                           : 0;
    if (found == records_.end() || groups <= 0 || groups > kMaxGroups) {
        return Failure("No statistics");
    }
    const std::vector<int32_t>& values = found->second.groups;
    out.clear();
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(groups));
    for (int i = 0; i < groups; ++i) {
        PutU32(out, values.empty() ? 0u : static_cast<uint32_t>(values[static_cast<size_t>(i) % values.size()]));
    }
    Json::Value reply;
    reply["result"] = true;
    return reply;
}

}  // namespace Wirelink
