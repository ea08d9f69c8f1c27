#pragma once
// The infrastructure library's callable: {function, object, kind, extra word}.
//
// A plain function keeps its address in the function word. A member function keeps the two words of
// its (Itanium) member pointer in the function and extra words and its object in the object word.
// The signature is not part of the record; `TDelegate<R(A...)>` gives the typed view that callers
// bind and call through, so a record is only ever called with the signature it was bound with.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace General::Infra {

namespace detail {
class GenericClass;
using GenericMemFn = void (GenericClass::*)();
static_assert(sizeof(GenericMemFn) == 2 * sizeof(void*), "member pointers are two words");
}  // namespace detail

class Delegate {
  public:
    enum Kind { KindEmpty = 0, KindMember = 1, KindPlain = 2 };

    Delegate() noexcept = default;

    void* function() const noexcept { return m_function; }
    void* object() const noexcept { return m_object; }
    int kind() const noexcept { return m_kind; }
    intptr_t extra() const noexcept { return m_extra; }

    bool empty() const noexcept { return m_kind == KindEmpty; }
    void clear() noexcept { *this = Delegate(); }

    // Equality of the whole record.
    bool operator==(const Delegate& other) const noexcept = default;
    // The comparison that hook removal uses: function, object and kind.
    bool sameTarget(void* function, void* object, int kind) const noexcept {
        return m_function == function && m_object == object && m_kind == kind;
    }

  protected:
    template <class R, class... A>
    void bindPlain(R (*function)(A...)) noexcept {
        clear();
        if (function == nullptr) {
            return;
        }
        m_function = reinterpret_cast<void*>(function);
        m_kind = KindPlain;
    }

    template <class MemFn>
    void bindMember(void* object, MemFn function) noexcept {
        static_assert(sizeof(MemFn) == 2 * sizeof(void*));
        clear();
        if (object == nullptr || function == nullptr) {
            return;
        }
        void* words[2];
        std::memcpy(static_cast<void*>(words), static_cast<const void*>(&function), sizeof(words));
        m_function = words[0];
        m_extra = reinterpret_cast<intptr_t>(words[1]);
        m_object = object;
        m_kind = KindMember;
    }

    template <class R, class... A>
    R invoke(A... args) const {
        if (m_kind == KindPlain) {
            return reinterpret_cast<R (*)(A...)>(m_function)(std::forward<A>(args)...);
        }
        using MemFn = R (detail::GenericClass::*)(A...);
        void* words[2] = {m_function, reinterpret_cast<void*>(m_extra)};
        MemFn member;
        std::memcpy(static_cast<void*>(&member), static_cast<const void*>(words), sizeof(member));
        return (static_cast<detail::GenericClass*>(m_object)->*member)(std::forward<A>(args)...);
    }

  private:
    void* m_function = nullptr;
    void* m_object = nullptr;
    int m_kind = KindEmpty;
    intptr_t m_extra = 0;
};

static_assert(std::is_trivially_copyable_v<Delegate>);

template <class Signature>
class TDelegate;

// Typed view: binds and calls with one signature. Adds no data, so it slices to `Delegate` freely.
template <class R, class... A>
class TDelegate<R(A...)> : public Delegate {
  public:
    TDelegate() noexcept = default;
    TDelegate(R (*function)(A...)) noexcept { bindPlain(function); }
    template <class X, class Y>
    TDelegate(Y* object, R (X::*function)(A...)) noexcept {
        X* target = object;  // base adjustment applied once, here
        bindMember(static_cast<void*>(target), function);
    }
    template <class X, class Y>
    TDelegate(const Y* object, R (X::*function)(A...) const) noexcept {
        const X* target = object;
        bindMember(const_cast<void*>(static_cast<const void*>(target)), function);
    }

    // Calling an empty delegate is the caller's fault; every caller tests empty() first.
    R operator()(A... args) const { return invoke<R, A...>(std::forward<A>(args)...); }
};

static_assert(sizeof(TDelegate<void(int)>) == sizeof(Delegate));

}  // namespace General::Infra
