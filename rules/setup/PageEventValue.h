#pragma once
// One argument of a page listener call (ComponentContext::InvokePageListener): a typed 8-byte value.
// A text value is a copy of its own on the heap, freed when the value is cleared or set again or
// goes; the record is all zero while empty.
#include <cstdint>

#include "framework/ComponentContext.h"

namespace Rulesetup {

class PageEventValue {
  public:
    enum Tag : int32_t {
        kEmpty = 0,
        kShort = 3,
        kUShort = 4,
        kInt = 5,
        kUInt = 6,
        kLong = 7,
        kULong = 8,
        kFloat = 9,
        kDouble = 10,
        kBool = 11,
        kText = 12,
        kWideText = 13,
    };

    PageEventValue() = default;
    explicit PageEventValue(int value) { SetInt(value); }
    ~PageEventValue() { Clear(); }
    PageEventValue(const PageEventValue&) = delete;
    PageEventValue& operator=(const PageEventValue&) = delete;

    void Clear();
    void SetShort(int16_t value);
    void SetUShort(uint16_t value);
    void SetInt(int32_t value);
    void SetUInt(uint32_t value);
    void SetLong(int32_t value);
    void SetULong(uint32_t value);
    void SetFloat(float value);
    void SetDouble(double value);
    void SetBool(bool value);
    // A copy of the NUL-terminated text; an empty or null text leaves the pointer null.
    void SetText(const char* text, Tag tag = kText);

    Tag Type() const { return static_cast<Tag>(record_.type); }
    const char* Text() const;
    const PageListenerArg& Record() const { return record_; }

  private:
    template <class T>
    void SetBits(Tag tag, T value);

    PageListenerArg record_{};
};
static_assert(sizeof(PageEventValue) == sizeof(PageListenerArg));

}  // namespace Rulesetup
