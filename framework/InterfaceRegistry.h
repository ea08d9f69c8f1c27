#pragma once
// The host's registered objects and interface sets, keyed by (object name, type-name key). The
// registry holds one share of every registered value. Component thread only (no lock).
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "framework/Any.h"

namespace Foundation {

class InterfaceRegistry {
  public:
    InterfaceRegistry() = default;
    InterfaceRegistry(const InterfaceRegistry&) = delete;
    InterfaceRegistry& operator=(const InterfaceRegistry&) = delete;

    // Bodies of ComponentContext slots 4 to 6.
    bool RegisterInterface(const char* objectName, const char* typeName, Any* value);
    Any GetInterface(const char* objectName, const char* typeName);
    bool HasInterface(const char* objectName, const char* typeName);

    bool Empty() const { return entries_.empty(); }
    size_t Size() const { return entries_.size(); }
    // Releases the registry's shares of everything registered, the newest registration first:
    // what was registered later may use what was registered before it, also from its destructor,
    // which still finds those earlier entries here.
    void Clear();

  private:
    using Key = std::pair<std::string, std::string>;
    struct Entry {
        Any value;
        uint64_t order;  // when it was registered
    };
    std::map<Key, Entry> entries_;
    std::map<uint64_t, Key> byOrder_;
    uint64_t nextOrder_ = 0;
};

}  // namespace Foundation
