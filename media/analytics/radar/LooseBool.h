#pragma once
// A page-method flag that any JSON value fills: only a JSON true counts as true.
#include "framework/ParamTraits.h"

namespace Avcore {

struct LooseBool {
    bool value = false;
};

}  // namespace Avcore

namespace Foundation::Detail {

template <>
struct ParamTraits<Avcore::LooseBool> {
    static bool Accepts(const Json::Value&) { return true; }
    static Avcore::LooseBool Read(const Json::Value& value) { return {value.isBool() && value.asBool()}; }
    static Json::Value Default() { return Json::Value(false); }
};

}  // namespace Foundation::Detail
