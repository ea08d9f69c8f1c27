#pragma once
// Type-name keys: the text under which a registered value is kept in a host's interface registry,
// "struct " or "class " followed by the namespace-qualified name. Every library must produce the
// same text for the same type, so the text comes from one explicit declaration per type, never from
// the compiler's run-time type information.

namespace Foundation {

template <class T>
struct TypeNameOf;  // specialised once per registered type with FOUNDATION_TYPE_NAME

template <class T>
constexpr const char* TypeNameKey() {
    return TypeNameOf<T>::value;
}

}  // namespace Foundation

// FOUNDATION_TYPE_NAME(struct, Partsdeck::ILocalFileSystemSet) gives the key
// "struct Partsdeck::ILocalFileSystemSet". Use at namespace scope, outside any namespace.
#define FOUNDATION_TYPE_NAME(kind, qualified)                   \
    template <>                                                 \
    struct Foundation::TypeNameOf<qualified> {                  \
        static constexpr const char* value = #kind " " #qualified; \
    }
