/*
 * Turns one configuration entry into the payload that is sent after video frames. Load reads the
 * texts and then builds the bytes once, so Payload merely hands out a stored buffer. Texts and
 * their shown flags live in two vectors matched by index, which ItemsPayload relies on.
 */
#include "sdkshelf/wirelink/OsdScript.h"

#include <algorithm>
#include <cstring>

namespace Wirelink {

namespace {

// Where the decoder's display items keep their fields.
constexpr size_t kItemFlags = 0;
constexpr size_t kItemAlignment = 175795;
constexpr size_t kItemFontSize = 175796;
constexpr size_t kItemY = 175798;
constexpr size_t kItemX = 175800;
constexpr size_t kItemText = 175808;
constexpr uint8_t kShownBit = 8;

int IntOf(const Json::Value& value, int fallback) {
    return value.isNumeric() ? value.asInt() : fallback;
}

}  // namespace

bool OsdScript::Load(const Json::Value& entry) {
    if (!entry.isObject()) {
        return false;
    }
    channel_ = IntOf(entry["channel"], 0);
    encoding_ = std::clamp(IntOf(entry["encoding"], 13), 1, 255);
    items_ = entry["form"].isString() && entry["form"].asString() == "items";
    for (const Json::Value& text : entry["texts"]) {
        if (!text.isObject()) {
            continue;
        }
        Streamformat::OsdText parsed;
        parsed.text = text["text"].isString() ? text["text"].asString() : "";
        parsed.x = IntOf(text["x"], 0);
        parsed.y = IntOf(text["y"], 0);
        parsed.fontSize = IntOf(text["size"], 16);
        parsed.alignment = IntOf(text["align"], 0);
        texts_.push_back(parsed);
        // Pushed for each accepted text, so shown_[i] belongs to texts_[i]; a text without the key
        // counts as shown.
        shown_.push_back(!text.isMember("shown") || text["shown"].asBool());
    }
    // Must come last, since both writers read the vectors filled above.
    payload_ = items_ ? ItemsPayload() : Streamformat::WriteOsdTexts(texts_);
    return true;
}

std::vector<uint8_t> OsdScript::ItemsPayload() const {
    std::vector<uint8_t> payload(texts_.size() * kItemSize, 0);
    for (size_t i = 0; i < texts_.size(); ++i) {
        uint8_t* item = payload.data() + i * kItemSize;
        const Streamformat::OsdText& text = texts_[i];
        item[kItemFlags] = shown_[i] ? kShownBit : 0;
        item[kItemAlignment] = static_cast<uint8_t>(text.alignment);
        item[kItemFontSize] = static_cast<uint8_t>(std::clamp(text.fontSize, 0, 255));
        const uint16_t y = static_cast<uint16_t>(std::clamp(text.y, 0, 65535));
        const uint16_t x = static_cast<uint16_t>(std::clamp(text.x, 0, 65535));
        std::memcpy(item + kItemY, &y, 2);
        std::memcpy(item + kItemX, &x, 2);
        // The last byte of an item stays zero from the fill above and ends the text: at most
        // 176056 - 175808 - 1 = 247 bytes are copied, and longer text is cut.
        const size_t length = std::min(text.text.size(), kItemSize - kItemText - 1);
        std::memcpy(item + kItemText, text.text.data(), length);
    }
    return payload;
}

}  // namespace Wirelink
