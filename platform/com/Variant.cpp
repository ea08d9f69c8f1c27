/*
 * Holds one automation value, with numbers, dates, booleans and error codes packed into a single
 * 64-bit field and text, object and array kept in members of their own. The factories set the type
 * tag together with the matching member, and the accessors read it back. Copying, moving and
 * clearing keep the object's reference count in step, so a variant that holds an object owns
 * exactly one reference to it.
 */
#include "platform/com/Variant.h"

#include <cstring>
#include <utility>

#include "platform/com/IDispatch.h"

namespace platform::com {

namespace {

// Copying bytes avoids reading a value through a pointer of the wrong type. A float fills only
// part of the field, and ValueOf reads back those same bytes.
template <class T>
std::uint64_t BitsOf(T value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(value));
    return bits;
}

template <class T>
T ValueOf(std::uint64_t bits) {
    T value{};
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

}  // namespace

Variant::Variant(const Variant& other) {
    CopyFrom(other);
}

Variant::Variant(Variant&& other) noexcept {
    MoveFrom(other);
}

// The copy is made before the old content goes, so a failed allocation leaves the target
// unchanged, and a source held inside the target's own array survives long enough to be read.
Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        Variant copy(other);
        Clear();
        MoveFrom(copy);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    if (this != &other) {
        Clear();
        MoveFrom(other);
    }
    return *this;
}

// The reference is taken last, after the text copy that may throw, so a failed copy leaks none.
void Variant::CopyFrom(const Variant& other) {
    type_ = other.type_;
    bits_ = other.bits_;
    text_ = other.text_;
    nullText_ = other.nullText_;
    object_ = other.object_;
    grid_ = other.grid_;
    if (object_ != nullptr) {
        object_->AddRef();
    }
}

// The target must hold no object, since its pointer is overwritten without a release. The
// reference changes hands uncounted.
void Variant::MoveFrom(Variant& other) {
    type_ = std::exchange(other.type_, VT_EMPTY);
    bits_ = std::exchange(other.bits_, 0);
    text_ = std::move(other.text_);
    other.text_.clear();
    nullText_ = std::exchange(other.nullText_, false);
    object_ = std::exchange(other.object_, nullptr);
    grid_ = std::move(other.grid_);
    other.grid_.reset();
}

// Release comes last because it may run the object's destructor; by then this variant is already
// empty, and a nested Clear finds nothing to release twice.
void Variant::Clear() {
    IUnknown* object = std::exchange(object_, nullptr);
    type_ = VT_EMPTY;
    bits_ = 0;
    text_.clear();
    nullText_ = false;
    grid_.reset();
    if (object != nullptr) {
        object->Release();
    }
}

// Negative values are sign-extended, so -2 is stored as FFFFFFFFFFFFFFFE and AsI2 cuts it back to
// -2.
Variant Variant::I2(std::int16_t value) {
    return Variant(VT_I2, static_cast<std::uint64_t>(value));
}
Variant Variant::UI2(std::uint16_t value) {
    return Variant(VT_UI2, value);
}
Variant Variant::I4(std::int32_t value) {
    return Variant(VT_I4, static_cast<std::uint64_t>(value));
}
Variant Variant::UI4(std::uint32_t value) {
    return Variant(VT_UI4, value);
}
Variant Variant::I8(std::int64_t value) {
    return Variant(VT_I8, static_cast<std::uint64_t>(value));
}
Variant Variant::UI8(std::uint64_t value) {
    return Variant(VT_UI8, value);
}
Variant Variant::R4(float value) {
    return Variant(VT_R4, BitsOf(value));
}
Variant Variant::R8(double value) {
    return Variant(VT_R8, BitsOf(value));
}
Variant Variant::Int(std::int32_t value) {
    return Variant(VT_INT, static_cast<std::uint64_t>(value));
}
Variant Variant::Date(double days) {
    return Variant(VT_DATE, BitsOf(days));
}
Variant Variant::Array(VariantGrid grid) {
    // Missing elements become VT_EMPTY and surplus ones are dropped, so the list matches the
    // grid's dimensions.
    grid.values.resize(grid.rows * grid.columns);
    Variant value(static_cast<VarType>(VT_ARRAY | VT_VARIANT), 0);
    value.grid_ = std::make_shared<const VariantGrid>(std::move(grid));
    return value;
}
Variant Variant::Bool(bool value) {
    return Variant(VT_BOOL, static_cast<std::uint64_t>(value ? kVariantTrue : kVariantFalse));
}
Variant Variant::Error(HRESULT code) {
    return Variant(VT_ERROR, static_cast<std::uint64_t>(code));
}

Variant Variant::Text(std::u16string text) {
    Variant value(VT_BSTR, 0);
    value.text_ = std::move(text);
    return value;
}

// AsText gives an empty string here too; only IsNullText tells the two apart.
Variant Variant::NullText() {
    Variant value(VT_BSTR, 0);
    value.nullText_ = true;
    return value;
}

Variant Variant::Dispatch(IDispatch* object) {
    Variant value(VT_DISPATCH, 0);
    value.object_ = object;
    if (object != nullptr) {
        object->AddRef();
    }
    return value;
}

Variant Variant::Unknown(IUnknown* object) {
    Variant value(VT_UNKNOWN, 0);
    value.object_ = object;
    if (object != nullptr) {
        object->AddRef();
    }
    return value;
}

float Variant::AsR4() const {
    return ValueOf<float>(bits_);
}

double Variant::AsR8() const {
    return ValueOf<double>(bits_);
}

}  // namespace platform::com
