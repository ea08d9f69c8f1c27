#pragma once
// An {object, member function} pair that crosses library boundaries: the object is untyped and the
// "member function" is a plain function that calls the member on it. Either half may be empty on
// its own, as the engine's rules tell the two apart.
#include <utility>

template <typename Result, typename... Args>
struct MemberCallback {
    using Function = Result (*)(void* object, Args... args);

    void* object = nullptr;
    Function function = nullptr;

    // The pair {object, Method}; Bind<&T::Method>(object).
    template <auto Method, typename T>
    static MemberCallback Bind(T* target) {
        MemberCallback callback;
        callback.object = target;
        callback.function = [](void* raw, Args... args) -> Result {
            return (static_cast<T*>(raw)->*Method)(std::forward<Args>(args)...);
        };
        return callback;
    }

    bool Empty() const { return object == nullptr && function == nullptr; }
    bool AnyHalfSet() const { return !Empty(); }
    // Callable: both halves are set.
    bool Callable() const { return object != nullptr && function != nullptr; }
    Result operator()(Args... args) const { return function(object, std::forward<Args>(args)...); }
};
