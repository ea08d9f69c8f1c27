#pragma once
// Foundation::Any: a type-erased value. The held type is not compared on extraction: callers put
// in and take out the same type by convention (the type-name key it is registered under).
#include <typeinfo>
#include <utility>

namespace Foundation {

class Any {
public:
    class PlaceHolder {
    public:
        virtual ~PlaceHolder() = default;
        virtual const std::type_info& type() const = 0;
        virtual PlaceHolder* clone() const = 0;
    };

    template <class T>
    class Holder final : public PlaceHolder {
    public:
        explicit Holder(const T& value) : held(value) {}
        explicit Holder(T&& value) : held(std::move(value)) {}
        const std::type_info& type() const override { return typeid(T); }
        PlaceHolder* clone() const override { return new Holder(held); }
        T held;
    };

    Any() noexcept = default;
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Any>>>
    Any(T&& value) : content_(new Holder<std::decay_t<T>>(std::forward<T>(value))) {}
    // Takes ownership of a holder made elsewhere.
    explicit Any(PlaceHolder* holder) noexcept : content_(holder) {}
    Any(const Any& other) : content_(other.content_ ? other.content_->clone() : nullptr) {}
    Any(Any&& other) noexcept : content_(std::exchange(other.content_, nullptr)) {}
    Any& operator=(const Any& other) {
        Any(other).swap(*this);
        return *this;
    }
    Any& operator=(Any&& other) noexcept {
        Any(std::move(other)).swap(*this);
        return *this;
    }
    ~Any() { delete content_; }

    void swap(Any& other) noexcept { std::swap(content_, other.content_); }
    bool empty() const noexcept { return content_ == nullptr; }
    const std::type_info& type() const { return content_ ? content_->type() : typeid(void); }
    PlaceHolder* content() const noexcept { return content_; }

private:
    PlaceHolder* content_ = nullptr;
};
static_assert(sizeof(Any) == sizeof(void*));

class bad_any_cast : public std::bad_cast {
public:
    const char* what() const noexcept override { return "bad cast"; }
};

// Returns a pointer to the held value, or null for an empty Any.
template <class T>
T* any_cast(Any* operand) noexcept {
    if (operand == nullptr || operand->empty()) {
        return nullptr;
    }
    return &static_cast<Any::Holder<T>*>(operand->content())->held;
}
template <class T>
const T* any_cast(const Any* operand) noexcept {
    return any_cast<T>(const_cast<Any*>(operand));
}

// Returns a copy of the held value; an empty Any raises std::bad_cast ("bad cast").
template <class T>
T any_cast(const Any& operand) {
    const T* held = any_cast<T>(&operand);
    if (held == nullptr) {
        throw bad_any_cast();
    }
    return *held;
}

}  // namespace Foundation
