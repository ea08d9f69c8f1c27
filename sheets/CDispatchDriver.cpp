/*
 * Wraps one counted reference to an automation object and sends property reads, property writes
 * and method calls through a single Invoke. The object comes from CreateDispatch or from Attach on
 * a call's result, and both drop the one held before. A driver without an object is a normal state
 * in which calls return false, so callers can chain steps with && and stop at the first failure.
 * The static helpers turn variants into plain values and back.
 */
#include "sheets/CDispatchDriver.h"

#include <utility>

#include "platform/com/Utf16.h"
#include "platform/sheets/SpreadsheetProgram.h"

namespace Sheetio {

using platform::com::DispId;
using platform::com::Variant;

// The reference changes hands without AddRef or Release; the source is left empty, so its
// destructor releases nothing.
CDispatchDriver::CDispatchDriver(CDispatchDriver&& other) noexcept
    : object_(std::exchange(other.object_, nullptr)) {}

CDispatchDriver& CDispatchDriver::operator=(CDispatchDriver&& other) noexcept {
    // Without this test a self-move would release the object and lose it.
    if (this != &other) {
        Release();
        object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
}

bool CDispatchDriver::CreateDispatch(const std::string& progId) {
    Release();
    platform::com::IDispatch* object = nullptr;
    if (platform::com::Failed(platform::sheets::SpreadsheetProgram::CreateByProgId(progId, &object)) ||
        object == nullptr) {
        return false;
    }
    // The reference that came with the creation is kept as it is, hence no AddRef here.
    object_ = object;
    return true;
}

bool CDispatchDriver::Attach(const Variant& object) {
    Release();
    platform::com::IDispatch* dispatch = object.AsDispatch();
    if (dispatch == nullptr) {
        return false;
    }
    // The variant keeps its own reference and gives it up when it goes away, so the driver needs
    // one more to outlive it.
    dispatch->AddRef();
    object_ = dispatch;
    return true;
}

void CDispatchDriver::Release() {
    // The member is cleared before the call, so a repeated Release, such as the one in the
    // destructor, finds nothing to do.
    platform::com::IDispatch* object = std::exchange(object_, nullptr);
    if (object != nullptr) {
        object->Release();
    }
}

bool CDispatchDriver::Invoke(DispId member, std::uint16_t flags, std::vector<Variant> args, Variant* result) {
    if (object_ == nullptr) {
        return false;
    }
    platform::com::DispParams params = platform::com::DispParams::Positional(std::move(args));
    // Takes the result when the caller wants none, so the object is always given a place to write
    // to.
    Variant ignored;
    return platform::com::Succeeded(object_->Invoke(member, platform::com::kNullGuid,
                                                    platform::com::LOCALE_SYSTEM_DEFAULT, flags, params,
                                                    result != nullptr ? result : &ignored));
}

bool CDispatchDriver::Get(DispId member, const std::vector<Variant>& args, Variant& result) {
    return Invoke(member, platform::com::DISPATCH_PROPERTYGET, args, &result);
}

bool CDispatchDriver::Put(DispId member, const Variant& value) {
    return Invoke(member, platform::com::DISPATCH_PROPERTYPUT, {value}, nullptr);
}

bool CDispatchDriver::Method(DispId member, const std::vector<Variant>& args, Variant* result) {
    return Invoke(member, platform::com::DISPATCH_METHOD, args, result);
}

bool CDispatchDriver::GetObject(DispId member, const std::vector<Variant>& args, CDispatchDriver& target) {
    Variant value;
    // `target` stays as it was when the read fails, but is left empty when the value read is not
    // an object.
    return Get(member, args, value) && target.Attach(value);
}

Variant CDispatchDriver::AsArgument() const {
    return Variant::Dispatch(object_);
}

bool CDispatchDriver::ToDouble(const Variant& value, double& out) {
    // Covers the numeric types listed here; for others, dates and texts included, it returns false
    // and leaves `out` alone.
    switch (value.Type()) {
        case platform::com::VT_I2:
            out = value.AsI2();
            return true;
        case platform::com::VT_I4:
        case platform::com::VT_INT:
            out = value.AsI4();
            return true;
        case platform::com::VT_R4:
            out = value.AsR4();
            return true;
        case platform::com::VT_R8:
            out = value.AsR8();
            return true;
        default:
            return false;
    }
}

bool CDispatchDriver::ToInt(const Variant& value, int& out) {
    double number = 0.0;
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined. Fractions are cut toward zero: 2.9 gives 2.
    if (!ToDouble(value, number) || number < -2147483648.0 || number > 2147483647.0) {
        return false;
    }
    out = static_cast<int>(number);
    return true;
}

std::string CDispatchDriver::ToText(const Variant& value) {
    // Numbers are not converted: a variant that is not a string gives an empty text, the same as
    // an empty string does.
    return value.Type() == platform::com::VT_BSTR ? platform::com::Utf16ToUtf8(value.AsText())
                                                  : std::string();
}

Variant CDispatchDriver::Missing() {
    // Automation marks an omitted optional argument with this error code; it holds the position so
    // that later arguments stay in their places.
    return Variant::Error(platform::com::DISP_E_PARAMNOTFOUND);
}

Variant CDispatchDriver::Text(const std::string& text) {
    // The system code page is UTF-8 here.
    return Variant::Text(platform::com::Utf8ToUtf16(text));
}

}  // namespace Sheetio
