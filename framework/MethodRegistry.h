#pragma once
// The host's page methods by name, each name with its overloads in registration order. The registry
// owns the method objects. Used on the component thread only (no lock).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/IComInterface.h"

namespace Foundation {

// Level with the special meaning: the request's "id" is handed to the method inside "params" and
// the dispatcher sends no reply of its own.
constexpr int32_t kIdInParamsLevel = 5;

struct MethodOverload {
    int32_t level;
    IComInterface* method;
};

class MethodRegistry {
  public:
    using Overloads = std::vector<MethodOverload>;

    MethodRegistry() = default;
    MethodRegistry(const MethodRegistry&) = delete;
    MethodRegistry& operator=(const MethodRegistry&) = delete;
    ~MethodRegistry() { Clear(); }

    // Adds the overload unless one of the same signature has a higher level; replaces those of the
    // same signature with an equal or lower level. False only for a null method; a refused method is
    // deleted at once.
    bool Register(const char* name, int32_t level, IComInterface* method);

    // The overloads of the name, or null.
    const Overloads* Find(std::string_view name) const;
    bool Empty() const { return methods_.empty(); }
    const std::map<std::string, Overloads, std::less<>>& All() const { return methods_; }

    // Deletes every method object and empties the registry.
    void Clear();

  private:
    static bool SameSignature(IComInterface& existing, IComInterface& candidate);

    std::map<std::string, Overloads, std::less<>> methods_;
};

}  // namespace Foundation
