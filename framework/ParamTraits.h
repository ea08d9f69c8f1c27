#pragma once
// How a page-method parameter or result maps to JSON: which JSON types a parameter accepts, the
// value read from each, the default shown in the description, and how a result is written.
#include <json/json.h>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace Foundation {

// A page-method parameter that may be a JSON array (or an object, or null); the method reads the
// value and decides. Refers into the parsed parameters for the call's duration.
struct JsonList {
    const Json::Value* value;
    const Json::Value& Get() const { return *value; }
};

namespace Detail {

// Integer-like parameters accept integer, unsigned and real values; a real is cut toward zero. A
// value beyond the type's range, whole or not, is held at the nearest end of it (a negative one
// gives 0 for an unsigned type), so that a number never wraps into another meaning.
template <class T>
struct IntegerParam {
    static bool Accepts(const Json::Value& value) {
        return value.isInt64() || value.isUInt64() || value.isDouble();
    }
    static T Read(const Json::Value& value) {
        if (value.isInt64()) {
            return Clamp(value.asInt64());
        }
        if (value.isUInt64()) {
            return ClampUnsigned(value.asUInt64());
        }
        if (value.isDouble()) {
            return Truncate(value.asDouble());
        }
        return T{};
    }
    static Json::Value Default() { return Json::Value(0); }

  private:
    static T Clamp(std::int64_t whole) {
        if (std::cmp_less(whole, std::numeric_limits<T>::min())) {
            return std::numeric_limits<T>::min();
        }
        if (std::cmp_greater(whole, std::numeric_limits<T>::max())) {
            return std::numeric_limits<T>::max();
        }
        return static_cast<T>(whole);
    }
    static T ClampUnsigned(std::uint64_t whole) {
        if (std::cmp_greater(whole, std::numeric_limits<T>::max())) {
            return std::numeric_limits<T>::max();
        }
        return static_cast<T>(whole);
    }
    // Cut toward zero, held inside the type's range (a real outside it has no value of T).
    static T Truncate(double real) {
        if (!(real == real)) {
            return T{};
        }
        if (real <= static_cast<double>(std::numeric_limits<T>::min())) {
            return std::numeric_limits<T>::min();
        }
        if (real >= static_cast<double>(std::numeric_limits<T>::max())) {
            return std::numeric_limits<T>::max();
        }
        return static_cast<T>(real);
    }
};

template <class T>
struct FloatParam {
    static bool Accepts(const Json::Value& value) {
        return value.isInt64() || value.isUInt64() || value.isDouble();
    }
    static T Read(const Json::Value& value) {
        return Accepts(value) ? static_cast<T>(value.asDouble()) : T{};
    }
    static Json::Value Default() { return Json::Value(0); }
};

struct BoolParam {
    static bool Accepts(const Json::Value& value) { return value.isBool(); }
    static bool Read(const Json::Value& value) { return value.isBool() && value.asBool(); }
    static Json::Value Default() { return Json::Value(false); }
};

// Texts accept strings only; an argument points into the parsed parameters.
struct TextParam {
    static bool Accepts(const Json::Value& value) { return value.isString(); }
    static const char* Read(const Json::Value& value) { return value.isString() ? value.asCString() : ""; }
    static Json::Value Default() { return Json::Value(""); }
};

// JSON objects accept an object or null; the argument refers into the parsed parameters.
struct ObjectParam {
    static bool Accepts(const Json::Value& value) { return value.isObject() || value.isNull(); }
    static const Json::Value& Read(const Json::Value& value) { return value; }
    static Json::Value Default() { return Json::Value(Json::objectValue); }
};

// A JSON parameter whose method checks its shape itself: any value gets through, so a wrong one
// gets the method's own answer rather than no form of the method.
struct JsonListParam {
    static bool Accepts(const Json::Value&) { return true; }
    static JsonList Read(const Json::Value& value) { return JsonList{&value}; }
    static Json::Value Default() { return Json::Value(Json::arrayValue); }
};

template <class T, class = void>
struct ParamTraits;
template <>
struct ParamTraits<int> : IntegerParam<int> {};
template <>
struct ParamTraits<long> : IntegerParam<long> {};
template <>
struct ParamTraits<long long> : IntegerParam<long long> {};
template <>
struct ParamTraits<unsigned int> : IntegerParam<unsigned int> {};
template <>
struct ParamTraits<float> : FloatParam<float> {};
template <>
struct ParamTraits<double> : FloatParam<double> {};
template <>
struct ParamTraits<bool> : BoolParam {};
template <>
struct ParamTraits<const char*> : TextParam {};
template <>
struct ParamTraits<std::string> : TextParam {};
template <>
struct ParamTraits<Json::Value> : ObjectParam {};
template <>
struct ParamTraits<JsonList> : JsonListParam {};

// Parameter types are read by their plain type (const and references dropped).
template <class T>
using ParamTraitsOf = ParamTraits<std::remove_cv_t<std::remove_reference_t<T>>>;

// A result as the reply's "result" member.
inline Json::Value ResultToJson(bool value) {
    return Json::Value(value);
}
inline Json::Value ResultToJson(int value) {
    return Json::Value(value);
}
inline Json::Value ResultToJson(long value) {
    return Json::Value(static_cast<Json::Int64>(value));
}
inline Json::Value ResultToJson(long long value) {
    return Json::Value(static_cast<Json::Int64>(value));
}
inline Json::Value ResultToJson(unsigned int value) {
    return Json::Value(value);
}
inline Json::Value ResultToJson(double value) {
    return Json::Value(value);
}
// A null text is answered as the empty text.
inline Json::Value ResultToJson(const char* value) {
    return Json::Value(value != nullptr ? value : "");
}
inline Json::Value ResultToJson(const std::string& value) {
    return Json::Value(value);
}
inline Json::Value ResultToJson(const Json::Value& value) {
    return value;
}

}  // namespace Detail
}  // namespace Foundation
