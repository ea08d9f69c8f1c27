#pragma once
// Bound member-function calls of two words: the object pointer, then the member-function pointer.
//
// Delegates cross library boundaries inside interface sets, signals and the component context, so
// their layout is fixed: an object word followed by an Itanium member-function pointer. A delegate
// whose object word is null is empty; callers test `empty()` (or the object word) before calling.
// A zero-filled block is a valid empty delegate, which lets interface sets be allocated as plain
// zeroed memory.
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

namespace fastdelegate {

namespace detail {

// The class that every bound member function is stored as; it is never defined.
class GenericClass;
using GenericMemFn = void (GenericClass::*)();

// Word layout shared by every delegate.
struct DelegateWords {
    GenericClass* object;
    GenericMemFn function;
};
static_assert(sizeof(DelegateWords) == 3 * sizeof(void*), "object word plus a two-word member pointer");

// Invoker for free functions: the function pointer is kept in the object word and `this`
// is that pointer. Invoke is not const: it is called as the non-const member the delegate
// stores, and a cast from a const pointer to a function pointer would cast away qualifiers,
// which clang refuses.
template <class R, class... A>
class FreeInvoker {
public:
    R Invoke(A... args) {
        using Fn = R (*)(A...);
        auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(this));
        return fn(std::forward<A>(args)...);
    }
};

// Reinterprets one member-function pointer as another of the same size (both are two words on the
// Itanium ABI); memcpy keeps the compiler from warning about the deliberate type pun.
template <class To, class From>
To MemberPointerCast(From from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "member-function pointers of one size");
    To to;
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(To));
    return to;
}

}  // namespace detail

// Parameters first, the result type last (void by default).
template <class R, class... A>
class FastDelegateBase {
public:
    FastDelegateBase() noexcept : words_{nullptr, nullptr} {}
    FastDelegateBase(const FastDelegateBase&) noexcept = default;
    FastDelegateBase& operator=(const FastDelegateBase&) noexcept = default;

    template <class X, class Y>
    FastDelegateBase(Y* object, R (X::*function)(A...)) noexcept {
        bind(object, function);
    }
    template <class X, class Y>
    FastDelegateBase(const Y* object, R (X::*function)(A...) const) noexcept {
        bind(object, function);
    }
    explicit FastDelegateBase(R (*function)(A...)) noexcept { bind(function); }

    template <class X, class Y>
    void bind(Y* object, R (X::*function)(A...)) noexcept {
        X* target = object;  // applies the base adjustment once, at binding time
        words_.object = reinterpret_cast<detail::GenericClass*>(target);
        words_.function = detail::MemberPointerCast<detail::GenericMemFn>(function);
    }
    template <class X, class Y>
    void bind(const Y* object, R (X::*function)(A...) const) noexcept {
        const X* target = object;
        words_.object = reinterpret_cast<detail::GenericClass*>(const_cast<X*>(target));
        words_.function = detail::MemberPointerCast<detail::GenericMemFn>(function);
    }
    void bind(R (*function)(A...)) noexcept {
        if (function == nullptr) {
            clear();
            return;
        }
        words_.object = reinterpret_cast<detail::GenericClass*>(reinterpret_cast<void*>(function));
        words_.function = detail::MemberPointerCast<detail::GenericMemFn>(&detail::FreeInvoker<R, A...>::Invoke);
    }

    R operator()(A... args) const {
        using Fn = R (detail::GenericClass::*)(A...);
        return (words_.object->*detail::MemberPointerCast<Fn>(words_.function))(std::forward<A>(args)...);
    }

    bool empty() const noexcept { return words_.object == nullptr; }
    explicit operator bool() const noexcept { return !empty(); }
    bool operator!() const noexcept { return empty(); }
    void clear() noexcept { words_ = {nullptr, nullptr}; }

    // The object word; null for an empty delegate.
    void* GetObject() const noexcept { return words_.object; }

    bool operator==(const FastDelegateBase& other) const noexcept {
        return words_.object == other.words_.object && FunctionBytesCompare(other) == 0;
    }
    bool operator!=(const FastDelegateBase& other) const noexcept { return !(*this == other); }
    // Object pointer first, then the bytes of the member-function pointer.
    bool operator<(const FastDelegateBase& other) const noexcept {
        if (words_.object != other.words_.object) {
            return std::less<const void*>()(words_.object, other.words_.object);
        }
        return FunctionBytesCompare(other) < 0;
    }

private:
    int FunctionBytesCompare(const FastDelegateBase& other) const noexcept {
        return std::memcmp(&words_.function, &other.words_.function, sizeof(words_.function));
    }

    detail::DelegateWords words_;
};

// The numbered spellings used across the system: parameters first, the result type last.
template <class Signature>
class FastDelegate;
template <class R, class... A>
class FastDelegate<R(A...)> : public FastDelegateBase<R, A...> {
public:
    using FastDelegateBase<R, A...>::FastDelegateBase;
    FastDelegate() noexcept = default;
};

template <class R = void>
using FastDelegate0 = FastDelegate<R()>;
template <class P1, class R = void>
using FastDelegate1 = FastDelegate<R(P1)>;
template <class P1, class P2, class R = void>
using FastDelegate2 = FastDelegate<R(P1, P2)>;
template <class P1, class P2, class P3, class R = void>
using FastDelegate3 = FastDelegate<R(P1, P2, P3)>;
template <class P1, class P2, class P3, class P4, class R = void>
using FastDelegate4 = FastDelegate<R(P1, P2, P3, P4)>;
template <class P1, class P2, class P3, class P4, class P5, class R = void>
using FastDelegate5 = FastDelegate<R(P1, P2, P3, P4, P5)>;
template <class P1, class P2, class P3, class P4, class P5, class P6, class R = void>
using FastDelegate6 = FastDelegate<R(P1, P2, P3, P4, P5, P6)>;
// Longer argument lists appear only in interface-set slots of other subsystems.
template <class P1, class P2, class P3, class P4, class P5, class P6, class P7, class R = void>
using FastDelegate7 = FastDelegate<R(P1, P2, P3, P4, P5, P6, P7)>;
template <class P1, class P2, class P3, class P4, class P5, class P6, class P7, class P8, class R = void>
using FastDelegate8 = FastDelegate<R(P1, P2, P3, P4, P5, P6, P7, P8)>;

template <class X, class Y, class R, class... A>
FastDelegate<R(A...)> MakeDelegate(Y* object, R (X::*function)(A...)) {
    return FastDelegate<R(A...)>(object, function);
}
template <class X, class Y, class R, class... A>
FastDelegate<R(A...)> MakeDelegate(const Y* object, R (X::*function)(A...) const) {
    return FastDelegate<R(A...)>(object, function);
}

static_assert(sizeof(FastDelegate2<int, int, int>) == 3 * sizeof(void*));
static_assert(std::is_trivially_copyable_v<FastDelegate2<int, int, int>>);
static_assert(std::is_trivially_destructible_v<FastDelegate2<int, int, int>>);

}  // namespace fastdelegate
