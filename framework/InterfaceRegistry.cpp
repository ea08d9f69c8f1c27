#include "framework/InterfaceRegistry.h"

namespace Foundation {

bool InterfaceRegistry::RegisterInterface(const char* objectName, const char* typeName, Any* value) {
    if (objectName == nullptr || typeName == nullptr || value == nullptr) {
        return false;
    }
    Key key(objectName, typeName);
    entries_.erase(key);  // drops the share of what was registered before
    entries_.emplace(std::move(key), *value);
    return true;
}

Any InterfaceRegistry::GetInterface(const char* objectName, const char* typeName) {
    if (objectName == nullptr || typeName == nullptr) {
        return Any();
    }
    auto it = entries_.find(Key(objectName, typeName));
    return it == entries_.end() ? Any() : it->second;
}

bool InterfaceRegistry::HasInterface(const char* objectName, const char* typeName) {
    if (objectName == nullptr || typeName == nullptr) {
        return false;
    }
    return entries_.count(Key(objectName, typeName)) != 0;
}

void InterfaceRegistry::Clear() {
    // Released outside the map: a destructor may look the registry up.
    std::map<Key, Any> entries;
    entries.swap(entries_);
    entries.clear();
}

}  // namespace Foundation
