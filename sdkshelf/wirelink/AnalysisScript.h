#pragma once
// The analysis a simulated camera channel reports in its live stream: a rule text, sent now and
// then, and a script of tracked targets (appear, move, disappear) whose state at each frame goes
// out as a track packet on the 0..8191 grid: int32 count, then per target int32 ID, int32 class
// and int16 centre x, y, half width, half height.
//
// devices.json, per device: "analysis": [{"channel": 0, "rules": {...} or a text,
//   "targets": [{"after": ms, "event": "appear"|"move"|"disappear", "object": id, "class": n,
//                "box": [x, y, half width, half height]}, ...], "repeat": true}]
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
    std::vector<uint8_t> TracksAt(uint64_t elapsedMs) const;
    // The analysis frames of the stream format that follow video frame `sequence` of the channel:
    // the rule text when withRules, then the targets' track packet at that time.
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

    int channel_ = 0;
    std::string ruleText_;
    std::vector<Step> steps_;
    uint64_t lengthMs_ = 0;
    bool repeat_ = false;
};

}  // namespace Wirelink
