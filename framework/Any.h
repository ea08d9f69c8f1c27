#pragma once
// Foundation::Any: a type-erased value. Extraction compares the held type with the one asked: a
// different type is refused (null, or bad_cast from the copying form) and reported once per pair.
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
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

namespace Detail {

// One line per (held, asked) pair, so a caller that retries does not flood the error stream.
// Type names compare by text, so a value made in one library and taken out in another matches.
inline void ReportAnyTypeMismatch(const std::type_info& held, const std::type_info& asked) noexcept {
    try {
        static std::mutex mutex;
        static std::set<std::pair<std::string, std::string>> reported;
        std::lock_guard<std::mutex> lock(mutex);
        if (reported.emplace(held.name(), asked.name()).second) {
            std::fprintf(stderr, "[Foundation] any_cast refused: holds %s, asked for %s\n", held.name(),
                         asked.name());
        }
    } catch (...) {
        // Reporting is best effort; the refusal itself already happened.
    }
}

}  // namespace Detail

// Returns a pointer to the held value; null for an empty Any or one that holds another type.
template <class T>
T* any_cast(Any* operand) noexcept {
    if (operand == nullptr || operand->empty()) {
        return nullptr;
    }
    if (operand->type() != typeid(T)) {
        Detail::ReportAnyTypeMismatch(operand->type(), typeid(T));
        return nullptr;
    }
    return &static_cast<Any::Holder<T>*>(operand->content())->held;
}
template <class T>
const T* any_cast(const Any* operand) noexcept {
    return any_cast<T>(const_cast<Any*>(operand));
}

// Returns a copy of the held value; an empty Any, or one of another type, raises std::bad_cast
// ("bad cast").
template <class T>
T any_cast(const Any& operand) {
    const T* held = any_cast<T>(&operand);
    if (held == nullptr) {
        throw bad_any_cast();
    }
    return *held;
}

}  // namespace Foundation
