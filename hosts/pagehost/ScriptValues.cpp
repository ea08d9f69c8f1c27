/*
 * Converts values between three forms: the tagged 64-bit arguments of page listeners, script
 * variants and JSON. ListenerArgument serves calls out to the page, ArgumentToJson takes script
 * arguments in, and ResultToVariant brings a JSON result back. The functions keep no state, and
 * they differ on unsupported types: ArgumentToJson reports false, while the other two return an
 * empty variant.
 */
#include "hosts/pagehost/ScriptValues.h"

#include <cstring>

#include "platform/com/Utf16.h"

namespace Pagehost {

using platform::com::Variant;

namespace {

// Copies bits instead of converting the number, which is what float and double need: 0x3FC00000
// read as float is 1.5. It takes the low bytes because the platform is little-endian, and T must
// not exceed eight bytes.
template <class T>
T LowBytes(std::int64_t value) {
    T low{};
    std::memcpy(&low, &value, sizeof(low));
    return low;
}

}  // namespace

Variant ListenerArgument(const PageListenerArg& argument) {
    switch (argument.type) {
        case 3:
            return Variant::I2(LowBytes<std::int16_t>(argument.value));
        case 4:
            return Variant::UI2(LowBytes<std::uint16_t>(argument.value));
        case 5:
        case 7:
            return Variant::I4(LowBytes<std::int32_t>(argument.value));
        case 6:
        case 8:
            return Variant::UI4(LowBytes<std::uint32_t>(argument.value));
        case 9:
            return Variant::R4(LowBytes<float>(argument.value));
        case 10:
            return Variant::R8(LowBytes<double>(argument.value));
        case 11:
            // Only the lowest byte counts, so 0x100 reads as false.
            return Variant::Bool(LowBytes<std::uint8_t>(argument.value) != 0);
        case 12:
        case 13: {
            // Here the value is a pointer to zero-terminated UTF-8 text, which must stay valid
            // until the conversion is done. Null becomes an empty text.
            const char* text = reinterpret_cast<const char*>(static_cast<std::intptr_t>(argument.value));
            return Variant::Text(platform::com::Utf8ToUtf16(text != nullptr ? text : ""));
        }
        default:
            return Variant();
    }
}

// On false, value is left as it was, so the caller must check the result before using it.
bool ArgumentToJson(const Variant& argument, Json::Value& value) {
    switch (argument.Type()) {
        case platform::com::VT_I2:
            value = Json::Value(static_cast<Json::Int>(argument.AsI2()));
            return true;
        case platform::com::VT_I4:
            value = Json::Value(static_cast<Json::Int>(argument.AsI4()));
            return true;
        case platform::com::VT_UI2:
            value = Json::Value(static_cast<Json::Int>(argument.AsUI2()));
            return true;
        case platform::com::VT_UI4:
            value = Json::Value(static_cast<Json::UInt>(argument.AsUI4()));
            return true;
        case platform::com::VT_R4:
            value = Json::Value(static_cast<double>(argument.AsR4()));
            return true;
        case platform::com::VT_R8:
            value = Json::Value(argument.AsR8());
            return true;
        case platform::com::VT_BOOL:
            value = Json::Value(argument.AsBool() != 0);
            return true;
        case platform::com::VT_BSTR:
            // JSON gets an empty string for a null text, so the two can no longer be told apart.
            value = Json::Value(argument.IsNullText() ? std::string()
                                                      : platform::com::Utf16ToUtf8(argument.AsText()));
            return true;
        // For example, 0x100000005 arrives as 5.0.
        case platform::com::VT_I8:
        case platform::com::VT_UI8:
            // Only the low 32 bits are carried, read as unsigned.
            value = Json::Value(static_cast<double>(static_cast<std::uint32_t>(argument.AsUI8())));
            return true;
        default:
            return false;
    }
}

// The smallest fitting type wins, signed first: 7 becomes I4, 3000000000 becomes UI4 and
// 5000000000 becomes R8. As a real, an integer is sure to be exact only up to 2^53.
Variant ResultToVariant(const Json::Value& result) {
    switch (result.type()) {
        case Json::intValue:
        case Json::uintValue:
            // Integers beyond 32 bits keep their value as a real rather than being cut.
            if (result.isInt()) {
                return Variant::I4(result.asInt());
            }
            if (result.isUInt()) {
                return Variant::UI4(result.asUInt());
            }
            return Variant::R8(result.asDouble());
        case Json::realValue:
            return Variant::R8(result.asDouble());
        case Json::booleanValue:
            return Variant::Bool(result.asBool());
        case Json::stringValue:
            return Variant::Text(platform::com::Utf8ToUtf16(result.asString()));
        // Null, arrays and objects end here; their content does not reach the script.
        default:
            return Variant();
    }
}

}  // namespace Pagehost
