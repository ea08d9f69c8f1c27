#pragma once
// Foundation::ParamTuple0 .. ParamTuple8: the names of a page method's parameters (name i belongs to
// argument i) and the description text built from them at construction. A method answered later
// takes the request's "id" after them: a ninth for a method of eight.
#include <json/json.h>

#include <array>
#include <string>

#include "framework/JsonText.h"
#include "framework/ParamTraits.h"

namespace Foundation {

template <class... T>
class ParamTuple {
  public:
    static constexpr int kCount = static_cast<int>(sizeof...(T));
    static_assert(kCount <= 9, "page methods take at most eight parameters and the id of a later answer");

    template <class... Names>
    explicit ParamTuple(Names... names) : names_{std::string(names != nullptr ? names : "")...} {
        static_assert(sizeof...(Names) == sizeof...(T), "one name per parameter");
        description_ = BuildDescription();
    }

    const std::string& Name(int i) const { return names_[static_cast<size_t>(i)]; }
    const std::array<std::string, sizeof...(T)>& Names() const { return names_; }
    // Styled {name: default, ...}; "" without parameters.
    const std::string& Description() const { return description_; }

  private:
    std::string BuildDescription() const {
        if constexpr (kCount == 0) {
            return std::string();
        } else {
            Json::Value description(Json::objectValue);
            size_t i = 0;
            ((description[names_[i++]] = Detail::ParamTraitsOf<T>::Default()), ...);
            return WriteStyledJson(description);
        }
    }

    std::array<std::string, sizeof...(T)> names_;
    std::string description_;
};

using ParamTuple0 = ParamTuple<>;
template <class T1>
using ParamTuple1 = ParamTuple<T1>;
template <class T1, class T2>
using ParamTuple2 = ParamTuple<T1, T2>;
template <class T1, class T2, class T3>
using ParamTuple3 = ParamTuple<T1, T2, T3>;
template <class T1, class T2, class T3, class T4>
using ParamTuple4 = ParamTuple<T1, T2, T3, T4>;
template <class T1, class T2, class T3, class T4, class T5>
using ParamTuple5 = ParamTuple<T1, T2, T3, T4, T5>;
template <class T1, class T2, class T3, class T4, class T5, class T6>
using ParamTuple6 = ParamTuple<T1, T2, T3, T4, T5, T6>;
template <class T1, class T2, class T3, class T4, class T5, class T6, class T7>
using ParamTuple7 = ParamTuple<T1, T2, T3, T4, T5, T6, T7>;
template <class T1, class T2, class T3, class T4, class T5, class T6, class T7, class T8>
using ParamTuple8 = ParamTuple<T1, T2, T3, T4, T5, T6, T7, T8>;

}  // namespace Foundation
