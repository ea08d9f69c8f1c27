#pragma once
// The analysis a simulated camera channel reports in its live stream: a rule text, sent now and
// then, and a script of tracked targets (appear, move, disappear) whose state at each frame goes
// out as a track packet on the 0..8191 grid: int32 count, then per target int32 ID, int32 class
// and int16 centre x, y, half width, half height.
//
// Packets of any other type may follow every video frame as they stand: binary blocks (lane counts
// and crowd-density frames ride as type 16) given in hexadecimal, or texts the camera embeds in its
// stream (JSON such as "FocusStatus"), each carrying the key of the frame it follows.
//
// devices.json, per device: "analysis": [{"channel": 0, "rules": {...} or a text,
//   "targets": [{"after": ms, "event": "appear"|"move"|"disappear", "object": id, "class": n,
//                "box": [x, y, half width, half height]}, ...], "repeat": true,
//   "packets": [{"type": 16, "hex": "28000000..."}, {"type": 20, "text": "{\"FocusStatus\": ...}"}]}]
#include <cstdint>
#include <string>
#include <vector>

#include <json/json.h>

namespace Wirelink {

class AnalysisScript {
  public:
    // False when the entry is not an object with rules or targets.
    bool Load(const Json::Value& entry);

    int Channel() const { return channel_; }
    const std::string& RuleText() const { return ruleText_; }
    bool HasTargets() const { return !steps_.empty(); }
    std::size_t PacketCount() const { return packets_.size(); }
    std::vector<uint8_t> TracksAt(uint64_t elapsedMs) const;
    // The analysis frames of the stream format that follow video frame `sequence` of the channel:
    // the rule text when withRules, then the targets' track packet at that time, then the packets.
    std::vector<std::vector<uint8_t>> Frames(int channel, uint32_t sequence, uint64_t elapsedMs,
                                             bool withRules) const;

  private:
    struct Step {
        uint64_t atMs;
        int event;  // 1 appear, 2 move, 3 disappear
        int32_t objectId;
        int32_t objectClass;
        int16_t box[4];
    };

    struct Packet {
        uint16_t type;
        std::vector<uint8_t> bytes;
    };
    // False for a packet without a type of 1 to 65535 or with bad hexadecimal.
    static bool ReadPacket(const Json::Value& value, Packet& out);

    int channel_ = 0;
    std::vector<Packet> packets_;
    std::string ruleText_;
    std::vector<Step> steps_;
    uint64_t lengthMs_ = 0;
    bool repeat_ = false;
};

}  // namespace Wirelink
