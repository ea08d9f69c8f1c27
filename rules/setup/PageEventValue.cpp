/*
 * Stores one typed argument in an 8-byte record, either as the raw bytes of a number or as a
 * pointer to an owned text copy. The type tag decides whether Clear has a pointer to free, so tag
 * and value must change together.
 */
#include "rules/setup/PageEventValue.h"

#include <cstring>

namespace Rulesetup {

template <class T>
void PageEventValue::SetBits(Tag tag, T value) {
    static_assert(sizeof(T) <= sizeof(record_.value));
    // Frees an old text and zeroes all 8 bytes first, so a 4-byte value leaves the other 4 at
    // zero: SetInt(-1) is not sign-extended.
    Clear();
    std::memcpy(&record_.value, &value, sizeof(T));
    record_.type = tag;
}

void PageEventValue::Clear() {
    if (record_.type == kText || record_.type == kWideText) {
        delete[] reinterpret_cast<char*>(static_cast<intptr_t>(record_.value));
    }
    record_ = PageListenerArg{};
}

void PageEventValue::SetShort(int16_t value) { SetBits(kShort, value); }
void PageEventValue::SetUShort(uint16_t value) { SetBits(kUShort, value); }
void PageEventValue::SetInt(int32_t value) { SetBits(kInt, value); }
void PageEventValue::SetUInt(uint32_t value) { SetBits(kUInt, value); }
void PageEventValue::SetLong(int32_t value) { SetBits(kLong, value); }
void PageEventValue::SetULong(uint32_t value) { SetBits(kULong, value); }
void PageEventValue::SetFloat(float value) { SetBits(kFloat, value); }
void PageEventValue::SetDouble(double value) { SetBits(kDouble, value); }
void PageEventValue::SetBool(bool value) { SetBits(kBool, static_cast<uint8_t>(value ? 1 : 0)); }

void PageEventValue::SetText(const char* text, Tag tag) {
    // Frees the old copy before text is read, so text must not come from this object's own Text().
    Clear();
    // Set before the early returns: an empty text is still a text argument.
    record_.type = tag;
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    const size_t length = std::strlen(text);
    char* copy = new (std::nothrow) char[length + 1]();
    if (copy == nullptr) {
        return;
    }
    std::memcpy(copy, text, length);
    record_.value = static_cast<int64_t>(reinterpret_cast<intptr_t>(copy));
}

const char* PageEventValue::Text() const {
    if (record_.type != kText && record_.type != kWideText) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(static_cast<intptr_t>(record_.value));
}

}  // namespace Rulesetup
