/*
 * Stores a call's arguments by value so that the call can be made after the creator's frame is
 * gone. TaskStorage chooses the stored type for each argument, Tuple holds the values, and
 * PassStored gives each one back in the form the parameter expects. Pointers other than character
 * ones are copied as pointers, so what they point to must live long enough.
 */
#pragma once
// Foundation::Tuple0 .. Tuple8: copies of a task's arguments, independent of the creator's memory.
// Text arguments are held as owned strings.
#include <string>
#include <tuple>
#include <type_traits>

namespace Foundation {

namespace Detail {

// An argument declared const int& is stored as a plain int, so no reference to the creator's
// variable remains.
template <class T>
struct TaskStorage {
    using Type = std::remove_cv_t<std::remove_reference_t<T>>;
};
template <>
struct TaskStorage<const char*> {
    using Type = std::string;
};
template <>
struct TaskStorage<char*> {
    using Type = std::string;
};

// A stored argument as the member function takes it.
template <class P, class S>
decltype(auto) PassStored(S& stored) {
    // The pointer leads into the stored string, so it is valid only while the tuple lives and the
    // string is unchanged.
    if constexpr (std::is_same_v<std::remove_cv_t<P>, const char*> && std::is_same_v<S, std::string>) {
        return stored.c_str();
    } else if constexpr (std::is_same_v<std::remove_cv_t<P>, char*> && std::is_same_v<S, std::string>) {
        // A callee that writes through this pointer changes the stored copy, not the creator's
        // text.
        return stored.data();
    } else {
        // The cast makes decltype(auto) yield S&, so a reference parameter binds to the stored
        // value without another copy.
        return static_cast<S&>(stored);
    }
}

}  // namespace Detail

template <class... A>
struct Tuple {
    std::tuple<typename Detail::TaskStorage<A>::Type...> values;
};

using Tuple0 = Tuple<>;
template <class A1>
using Tuple1 = Tuple<A1>;
template <class A1, class A2>
using Tuple2 = Tuple<A1, A2>;
template <class A1, class A2, class A3>
using Tuple3 = Tuple<A1, A2, A3>;
template <class A1, class A2, class A3, class A4>
using Tuple4 = Tuple<A1, A2, A3, A4>;
template <class A1, class A2, class A3, class A4, class A5>
using Tuple5 = Tuple<A1, A2, A3, A4, A5>;
template <class A1, class A2, class A3, class A4, class A5, class A6>
using Tuple6 = Tuple<A1, A2, A3, A4, A5, A6>;
template <class A1, class A2, class A3, class A4, class A5, class A6, class A7>
using Tuple7 = Tuple<A1, A2, A3, A4, A5, A6, A7>;
template <class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8>
using Tuple8 = Tuple<A1, A2, A3, A4, A5, A6, A7, A8>;

}  // namespace Foundation
