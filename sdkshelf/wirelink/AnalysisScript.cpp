/*
 * Turns a JSON entry into a timed script and plays it back as analysis frames. Load reads the rule
 * text, the target steps and the fixed packets once, adding up the step delays into absolute
 * times. Frames then wraps the parts into stream frames for one moment, asking TracksAt for the
 * targets visible then. Playback is const and works from the elapsed time alone, so moments can be
 * asked for in any order.
 */
#include "sdkshelf/wirelink/AnalysisScript.h"

#include "sdkshelf/streamformat/FrameWriter.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace Wirelink {

namespace {

// Numbers are forced into 1 to 3, so 0 becomes 1 and 9 becomes 3. A missing or unknown name counts
// as an appearance.
int EventOf(const Json::Value& value) {
    if (value.isInt()) {
        return std::clamp(value.asInt(), 1, 3);
    }
    const std::string name = value.isString() ? value.asString() : "";
    return name == "disappear" ? 3 : (name == "move" ? 2 : 1);
}

// Clamping to the grid also keeps the value within int16_t; anything that is not a number becomes
// 0.
int16_t GridValue(const Json::Value& value) {
    return static_cast<int16_t>(value.isNumeric() ? std::clamp(value.asInt(), 0, 8191) : 0);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

// A text wins over hexadecimal when both are given, and it may be empty, whereas empty hexadecimal
// is refused. On failure `out` may already be partly filled, so it is to be used only after true.
bool AnalysisScript::ReadPacket(const Json::Value& value, Packet& out) {
    if (!value.isObject() || !value["type"].isInt() || value["type"].asInt() < 1 || value["type"].asInt() > 65535) {
        return false;
    }
    out.type = static_cast<uint16_t>(value["type"].asInt());
    out.bytes.clear();
    if (value["text"].isString()) {
        const std::string text = value["text"].asString();
        out.bytes.assign(text.begin(), text.end());
        return true;
    }
    const std::string hex = value["hex"].isString() ? value["hex"].asString() : "";
    if (hex.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // Two digits make one byte: "28" gives 2 * 16 + 8 = 40.
        out.bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return !out.bytes.empty();
}

bool AnalysisScript::Load(const Json::Value& entry) {
    if (!entry.isObject()) {
        return false;
    }
    channel_ = entry["channel"].isInt() ? entry["channel"].asInt() : 0;
    const Json::Value& rules = entry["rules"];
    if (rules.isString()) {
        ruleText_ = rules.asString();
    } else if (rules.isObject()) {
        Json::StreamWriterBuilder writer;
        // An empty indentation writes the rules on one line.
        writer["indentation"] = "";
        ruleText_ = Json::writeString(writer, rules);
    }
    repeat_ = entry["repeat"].asBool();
    uint64_t at = 0;
    for (const Json::Value& step : entry["targets"]) {
        if (!step.isObject()) {
            continue;
        }
        // Each delay counts from the step before: delays of 1000 and 500 give times 1000 and 1500.
        // Negative delays count as 0, so times never decrease, which the early exit in TracksAt
        // relies on.
        at += static_cast<uint64_t>(std::max(0, step["after"].isInt() ? step["after"].asInt() : 0));
        Step parsed{at, EventOf(step["event"]), step["object"].isInt() ? step["object"].asInt() : 0,
                    step["class"].isInt() ? step["class"].asInt() : 0, {}};
        const Json::Value& box = step["box"];
        // Box values beyond the fourth are ignored, and missing ones stay 0 from the initialiser.
        for (Json::ArrayIndex i = 0; box.isArray() && i < 4 && i < box.size(); ++i) {
            parsed.box[i] = GridValue(box[i]);
        }
        steps_.push_back(parsed);
    }
    lengthMs_ = at;
    // A script whose steps all fall at time 0 has nothing to repeat.
    repeat_ = repeat_ && lengthMs_ > 0;
    for (const Json::Value& value : entry["packets"]) {
        Packet packet;
        if (ReadPacket(value, packet)) {
            packets_.push_back(std::move(packet));
        }
    }
    return !ruleText_.empty() || !steps_.empty() || !packets_.empty();
}

std::vector<uint8_t> AnalysisScript::TracksAt(uint64_t elapsedMs) const {
    // The cycle is one longer than the last step's time, so that step is still reached. With a
    // length of 1500, time 1500 stays 1500 and 1501 starts again at 0.
    const uint64_t now = repeat_ ? elapsedMs % (lengthMs_ + 1) : elapsedMs;
    // Holds the latest step per object. The pointers lead into steps_, which does not change
    // during this const call, and the map puts targets in ascending ID order.
    std::map<int32_t, const Step*> shown;
    for (const Step& step : steps_) {
        if (step.atMs > now) {
            break;
        }
        if (step.event == 3) {
            shown.erase(step.objectId);
        } else {
            // Appearing and moving both replace the whole state, so a move also shows an object
            // that never appeared.
            shown[step.objectId] = &step;
        }
    }
    // The count takes 4 bytes and each target 16, so two targets make 36 bytes.
    std::vector<uint8_t> packet(4 + shown.size() * 16, 0);
    const int32_t count = static_cast<int32_t>(shown.size());
    std::memcpy(packet.data(), &count, 4);
    size_t at = 4;
    for (const auto& [id, step] : shown) {
        std::memcpy(packet.data() + at, &step->objectId, 4);
        std::memcpy(packet.data() + at + 4, &step->objectClass, 4);
        std::memcpy(packet.data() + at + 8, step->box, 8);
        at += 16;
    }
    return packet;
}

std::vector<std::vector<uint8_t>> AnalysisScript::Frames(int channel, uint32_t sequence, uint64_t elapsedMs,
                                                         bool withRules) const {
    std::vector<std::vector<uint8_t>> frames;
    auto frame = [&](uint16_t type, const std::vector<uint8_t>& payload) {
        Streamformat::FrameHeader header{};
        header.kind = Streamformat::kFrameAnalysis;
        header.sequence = sequence;
        header.channel = static_cast<uint16_t>(channel);
        header.streamType = type;
        header.timestampMs = elapsedMs;
        frames.push_back(Streamformat::FrameWriter::Write(header, payload));
    };
    if (withRules && !ruleText_.empty()) {
        frame(Streamformat::kAnalysisText, std::vector<uint8_t>(ruleText_.begin(), ruleText_.end()));
    }
    if (HasTargets()) {
        // With a script present this frame goes out even when no target is visible, carrying a
        // count of 0.
        frame(Streamformat::kAnalysisTrackShapes, TracksAt(elapsedMs));
    }
    for (const Packet& packet : packets_) {
        frame(packet.type, packet.bytes);
    }
    return frames;
}

}  // namespace Wirelink
