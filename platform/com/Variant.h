#pragma once
// An automation value: a number, a boolean, a date, a UTF-16 text (possibly the null text), an object
// with one reference held, an error code, or a two-dimensional array of values. Copies take their own
// reference and text; an array is shared by its copies and never changed once made.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/ComTypes.h"

namespace platform::com {

class IUnknown;
class IDispatch;
class Variant;

// The elements of a two-dimensional array of values, both lower bounds 0, the first index selecting
// the row: element (row, column) is values[row * columns + column].
struct VariantGrid {
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::vector<Variant> values;
};

class Variant {
  public:
    Variant() = default;
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant() { Clear(); }

    static Variant I2(std::int16_t value);
    static Variant UI2(std::uint16_t value);
    static Variant I4(std::int32_t value);
    static Variant UI4(std::uint32_t value);
    static Variant I8(std::int64_t value);
    static Variant UI8(std::uint64_t value);
    static Variant R4(float value);
    static Variant R8(double value);
    // The machine-sized integer (VT_INT).
    static Variant Int(std::int32_t value);
    // Days since 30 December 1899, the fraction being the time of day.
    static Variant Date(double days);
    // VT_ARRAY | VT_VARIANT.
    static Variant Array(VariantGrid grid);
    // True becomes the automation true value (-1).
    static Variant Bool(bool value);
    static Variant Text(std::u16string text);
    // A text argument whose string pointer is null.
    static Variant NullText();
    static Variant Error(HRESULT code);
    // Takes a reference of its own on a non-null object.
    static Variant Dispatch(IDispatch* object);
    static Variant Unknown(IUnknown* object);

    // Back to VT_EMPTY, freeing the text and releasing the object.
    void Clear();

    VarType Type() const { return type_; }
    std::int16_t AsI2() const { return static_cast<std::int16_t>(bits_); }
    std::uint16_t AsUI2() const { return static_cast<std::uint16_t>(bits_); }
    std::int32_t AsI4() const { return static_cast<std::int32_t>(bits_); }
    std::uint32_t AsUI4() const { return static_cast<std::uint32_t>(bits_); }
    std::int64_t AsI8() const { return static_cast<std::int64_t>(bits_); }
    std::uint64_t AsUI8() const { return bits_; }
    float AsR4() const;
    double AsR8() const;
    VariantBool AsBool() const { return static_cast<VariantBool>(bits_); }
    HRESULT AsError() const { return static_cast<HRESULT>(bits_); }
    const std::u16string& AsText() const { return text_; }
    bool IsNullText() const { return type_ == VT_BSTR && nullText_; }
    // Not referenced again: the variant keeps its own reference.
    IDispatch* AsDispatch() const {
        return type_ == VT_DISPATCH ? reinterpret_cast<IDispatch*>(object_) : nullptr;
    }
    IUnknown* AsUnknown() const { return object_; }
    double AsDate() const { return AsR8(); }
    // Null unless the variant holds an array.
    const VariantGrid* AsArray() const { return grid_.get(); }

  private:
    Variant(VarType type, std::uint64_t bits) : type_(type), bits_(bits) {}
    void CopyFrom(const Variant& other);
    void MoveFrom(Variant& other);

    VarType type_ = VT_EMPTY;
    std::uint64_t bits_ = 0;
    std::u16string text_;
    bool nullText_ = false;
    IUnknown* object_ = nullptr;
    std::shared_ptr<const VariantGrid> grid_;
};

}  // namespace platform::com
