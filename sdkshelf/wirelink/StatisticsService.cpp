/*
 * Serves recorded statistics in two ways: as single replies with a binary attachment, and as a
 * series of packets for a heat-map subscription. Load turns the entry into one record per channel,
 * with sizes and array lengths already made consistent, and the const methods afterwards only look
 * records up and encode them. A request whose time span misses the record's still succeeds, but
 * carries zeros or no tracks. Configured faults are only reported by FaultOf; the other methods do
 * not consult them, so the caller has to ask.
 */
#include "sdkshelf/wirelink/StatisticsService.h"

#include <algorithm>

namespace Wirelink {
namespace {

constexpr int kMaxGroups = 4096;
// Bounds the memory of a grid, and also keeps both sides within the 16-bit size fields of a packet
// head.
constexpr int kMaxSide = 1024;

// Appends the lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
// Signed values cast to uint32_t by the callers keep their two's complement bits.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void PutU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// The 32-byte head of a heat or track packet.
std::vector<uint8_t> PacketHead(uint32_t total, uint32_t carried, int width, int height) {
    // The fields follow 8 zero bytes: total at offset 8, carried at 12, width at 16 and height at
    // 18. The final resize fills the rest with zeros. Total describes the whole answer, carried
    // only this packet.
    std::vector<uint8_t> out(8, 0);
    PutU32(out, total);
    PutU32(out, carried);
    PutU16(out, static_cast<uint16_t>(width));
    PutU16(out, static_cast<uint16_t>(height));
    out.resize(32, 0);
    return out;
}

std::string CompactText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    // An empty indentation makes the jsoncpp writer put the whole value on one line.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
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
        // Zero-filled to the full grid first, so a short or absent "values" list leaves the
        // remaining cells at 0 and surplus values are ignored.
        record.cells.assign(static_cast<size_t>(record.width) * record.height, 0);
        const Json::Value& values = item["values"];
        for (Json::ArrayIndex i = 0; values.isArray() && i < values.size() && i < record.cells.size(); ++i) {
            record.cells[i] = static_cast<uint8_t>(std::clamp(values[i].asInt(), 0, 255));
        }
        for (const Json::Value& group : item["groups"]) {
            record.groups.push_back(group.asInt());
        }
        const Json::Value& counts = item["counts"];
        for (std::size_t i = 0; i < record.cells.size(); ++i) {
            const Json::Value& count = counts.isArray() && i < counts.size() ? counts[static_cast<Json::ArrayIndex>(i)]
                                                                             : Json::Value();
            // Counts are not limited to a byte as cells are. With values [300, 7] and counts
            // [1000], the cells become 255 and 7, the counts 1000 and 7. The list always ends up
            // as long as cells, which HeatPackets relies on when indexing.
            record.counts.push_back(count.isIntegral() ? count.asInt() : record.cells[i]);
        }
        record.heatMapType = item.get("heatMapType", record.heatMapType).asString();
        const Json::Value& space = item["trackSpace"];
        if (space.isArray() && space.size() == 2) {
            // Both sides must fit the 16-bit fields of the packet head. Without a two-element
            // array the record's defaults stay.
            record.trackWidth = std::clamp(space[0].asInt(), 1, 0xFFFF);
            record.trackHeight = std::clamp(space[1].asInt(), 1, 0xFFFF);
        }
        for (const Json::Value& track : item["tracks"]) {
            Track made;
            made.id = track.get("id", 0).asUInt();
            for (const Json::Value& point : track["points"]) {
                // Malformed points are dropped here, so the point count sent later matches the
                // points that follow it.
                if (point.isArray() && point.size() == 2) {
                    made.points.emplace_back(point[0].asInt(), point[1].asInt());
                }
            }
            record.tracks.push_back(std::move(made));
        }
        const Json::Value& errors = item["errors"];
        // Member names may only be asked of an object (or null), hence the check with an empty
        // list as the alternative.
        for (const std::string& call : errors.isObject() ? errors.getMemberNames() : std::vector<std::string>()) {
            record.errors[call] = errors[call].asInt();
        }
        // A later item for the same channel replaces the earlier record entirely; the two are not
        // merged.
        records_[item.get("channel", 0).asInt()] = std::move(record);
    }
}

bool StatisticsService::Serves(const std::string& method) {
    return method == "HeatMap.getPicByTime" || method == "videoStatisticsService.getStatData";
}

// Every method other than the heat picture falls through to StatData, so callers need to check
// Serves first. StatData takes its channel from the condition and ignores the one passed here.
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
    // The zero grid has the same size as the real one, so the attachment matches the width and
    // height in the reply either way.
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
    // Checked before the output is touched, so a refused request leaves the attachment as it was.
    // The upper limit bounds the attachment at 8 + 4 * 4096 bytes.
    if (found == records_.end() || groups <= 0 || groups > kMaxGroups) {
        return Failure("No statistics");
    }
    const std::vector<int32_t>& values = found->second.groups;
    out.clear();
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(groups));
    for (int i = 0; i < groups; ++i) {
        // Repeats the recorded values until the requested number is reached: [5, 7] asked for 5
        // groups gives 5, 7, 5, 7, 5. The empty check also avoids a remainder by zero.
        PutU32(out, values.empty() ? 0u : static_cast<uint32_t>(values[static_cast<size_t>(i) % values.size()]));
    }
    Json::Value reply;
    reply["result"] = true;
    return reply;
}

// An unknown channel and a call without a configured code both give 0, so 0 cannot be used to tell
// whether the channel has a record.
int StatisticsService::FaultOf(int channel, const std::string& call) const {
    auto found = records_.find(channel);
    if (found == records_.end()) {
        return 0;
    }
    auto error = found->second.errors.find(call);
    return error == found->second.errors.end() ? 0 : error->second;
}

// Picks the record, settles the heat-map type and lets one of the two packet builders replace the
// contents of `out`. On false, `out` is left unchanged.
bool StatisticsService::HeatMapMessages(int channel, const Json::Value& condition, uint32_t sid,
                                        std::vector<Message>& out) const {
    auto found = records_.find(channel);
    if (found == records_.end() || !condition.isObject()) {
        return false;
    }
    const Record& record = found->second;
    const std::string start = condition.get("StartTime", "").asString();
    const std::string end = condition.get("EndTime", "").asString();
    const bool inSpan = start < record.to && end > record.from;
    // A type the service does not know is answered with the record's own.
    std::string type = condition.get("HeatMapType", "").asString();
    if (type != "HumanStatistics" && type != "AverageStayTime" && type != "HumanTrack") {
        // The fallback may itself be "HumanTrack", so the choice of builder below has to use the
        // settled type, not the requested one.
        type = record.heatMapType;
    }
    Json::Value notice;
    notice["method"] = "client.notifyHeatMap";
    notice["params"]["SID"] = sid;
    notice["params"]["HeatMapType"] = type;
    out = type == "HumanTrack" ? TrackPackets(record, inSpan, notice) : HeatPackets(record, inSpan, notice);
    return true;
}

std::vector<StatisticsService::Message> StatisticsService::HeatPackets(const Record& record, bool inSpan,
                                                                       const Json::Value& notice) {
    const std::string text = CompactText(notice);
    std::vector<Message> out;
    const int w = record.width;
    const int h = record.height;
    // Ten lines go out as packets of 4, 4 and 2, each head giving 10 as the total. A grid without
    // lines skips the loop and yields the end packet alone.
    for (int line = 0; line < h; line += kLinesPerPacket) {
        const int carried = std::min(kLinesPerPacket, h - line);
        std::vector<uint8_t> bytes = PacketHead(static_cast<uint32_t>(h), static_cast<uint32_t>(carried), w, h);
        for (int row = line; row < line + carried; ++row) {
            // Each line starts with 8 zero bytes before its counts, so a line of 4 cells takes 8 +
            // 4 * 4 = 24 bytes.
            bytes.resize(bytes.size() + 8, 0);
            for (int column = 0; column < w; ++column) {
                // Outside the span the packets keep their number and size, and only the counts
                // turn to zero.
                const int32_t value = inSpan ? record.counts[static_cast<std::size_t>(row) * w + column] : 0;
                PutU32(bytes, static_cast<uint32_t>(value));
            }
        }
        out.push_back(Message{text, std::move(bytes)});
    }
    // The end packet is a bare head with 0 lines carried, under the same text as the data packets.
    out.push_back(Message{text, PacketHead(static_cast<uint32_t>(h), 0, w, h)});
    return out;
}

std::vector<StatisticsService::Message> StatisticsService::TrackPackets(const Record& record, bool inSpan,
                                                                        const Json::Value& notice) {
    const std::string text = CompactText(notice);
    // Outside the span the total drops to 0, so the data packet is left out and only the end
    // packet is sent, unlike the zeroed grid of HeatPackets.
    const uint32_t total = inSpan ? static_cast<uint32_t>(record.tracks.size()) : 0;
    std::vector<Message> out;
    if (total > 0) {
        // All tracks travel in a single packet, so total and carried are equal here.
        std::vector<uint8_t> bytes = PacketHead(total, total, record.trackWidth, record.trackHeight);
        for (const Track& track : record.tracks) {
            PutU32(bytes, track.id);
            PutU32(bytes, static_cast<uint32_t>(track.points.size()));
            for (auto [x, y] : track.points) {
                // Packs x into the high and y into the low 16 bits: (3, 5) becomes 0x00030005.
                // Going through uint16_t first keeps a negative y from spreading its sign bits
                // over x.
                PutU32(bytes, (static_cast<uint32_t>(static_cast<uint16_t>(x)) << 16) | static_cast<uint16_t>(y));
            }
        }
        out.push_back(Message{text, std::move(bytes)});
    }
    out.push_back(Message{text, PacketHead(total, 0, record.trackWidth, record.trackHeight)});
    return out;
}

}  // namespace Wirelink
