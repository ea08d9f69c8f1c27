/*
 * Turns a list of texts into one flat payload and back. Put and Take move the 32-bit values, and
 * the field order in writer and reader must stay the same: y goes before x, unlike in OsdText.
 */
#include "sdkshelf/streamformat/OsdRecords.h"

#include <cstring>

namespace Streamformat {

namespace {

void Put(std::vector<uint8_t>& out, uint32_t value) {
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &value, 4);
}

bool Take(const uint8_t* data, size_t length, size_t& at, uint32_t& value) {
    // Testing the position first keeps the subtraction from wrapping. The position moves only when
    // a whole value was there.
    if (at > length || length - at < 4) {
        return false;
    }
    std::memcpy(&value, data + at, 4);
    at += 4;
    return true;
}

}  // namespace

std::vector<uint8_t> WriteOsdTexts(const std::vector<OsdText>& texts) {
    std::vector<uint8_t> out;
    Put(out, static_cast<uint32_t>(texts.size()));
    for (const OsdText& text : texts) {
        Put(out, static_cast<uint32_t>(text.alignment));
        Put(out, static_cast<uint32_t>(text.fontSize));
        Put(out, static_cast<uint32_t>(text.y));
        Put(out, static_cast<uint32_t>(text.x));
        Put(out, static_cast<uint32_t>(text.text.size()));
        out.insert(out.end(), text.text.begin(), text.text.end());
    }
    return out;
}

bool ReadOsdTexts(const uint8_t* data, size_t length, std::vector<OsdText>& texts) {
    texts.clear();
    size_t at = 0;
    uint32_t count = 0;
    if (data == nullptr || !Take(data, length, at, count)) {
        return false;
    }
    // The count is not used to reserve memory: an overstated one simply ends at the first text
    // whose bytes are missing.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t fields[5] = {};
        for (uint32_t& field : fields) {
            if (!Take(data, length, at, field)) {
                return false;
            }
        }
        // Checked before the text is copied, as its length comes from the payload itself.
        if (length - at < fields[4]) {
            return false;
        }
        OsdText text;
        text.alignment = static_cast<int32_t>(fields[0]);
        text.fontSize = static_cast<int32_t>(fields[1]);
        text.y = static_cast<int32_t>(fields[2]);
        text.x = static_cast<int32_t>(fields[3]);
        text.text.assign(reinterpret_cast<const char*>(data + at), fields[4]);
        at += fields[4];
        texts.push_back(std::move(text));
    }
    // Every byte must be used up: a single text "AB" takes 4 + 20 + 2 = 26 bytes, and a 27th makes
    // the result false.
    return at == length;
}

}  // namespace Streamformat
