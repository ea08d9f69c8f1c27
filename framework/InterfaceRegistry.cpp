/*
 * Keeps registered values in two maps that must agree: one finds a value by its pair of names, the
 * other holds the order of registration. Registering writes both, a lookup reads only the first
 * and hands out a copy of the Any, and clearing walks the second from its end.
 */
#include "framework/InterfaceRegistry.h"

#include <iterator>

namespace Foundation {

bool InterfaceRegistry::RegisterInterface(const char* objectName, const char* typeName, Any* value) {
    if (objectName == nullptr || typeName == nullptr || value == nullptr) {
        return false;
    }
    Key key(objectName, typeName);
    Any replaced;  // the share of what was registered before, dropped once the map is consistent
    auto found = entries_.find(key);
    if (found != entries_.end()) {
        replaced = std::move(found->second.value);
        byOrder_.erase(found->second.order);
        entries_.erase(found);
    }
    // A replaced key takes a fresh number and so counts as the newest: with A at 0 and B at 1,
    // registering A again gives it 2, and Clear then releases A before B.
    const uint64_t order = nextOrder_++;
    byOrder_.emplace(order, key);
    entries_.emplace(std::move(key), Entry{*value, order});
    return true;
}

Any InterfaceRegistry::GetInterface(const char* objectName, const char* typeName) {
    if (objectName == nullptr || typeName == nullptr) {
        return Any();
    }
    auto it = entries_.find(Key(objectName, typeName));
    return it == entries_.end() ? Any() : it->second.value;
}

bool InterfaceRegistry::HasInterface(const char* objectName, const char* typeName) {
    if (objectName == nullptr || typeName == nullptr) {
        return false;
    }
    return entries_.count(Key(objectName, typeName)) != 0;
}

void InterfaceRegistry::Clear() {
    // Tested afresh on each pass, since a destructor may register anew; such an entry has the
    // highest number and goes next.
    while (!byOrder_.empty()) {
        const auto newest = std::prev(byOrder_.end());
        const auto entry = entries_.find(newest->second);
        byOrder_.erase(newest);
        if (entry == entries_.end()) {
            continue;
        }
        // Released outside the map: its destructor may look the registry up, or register anew.
        Any released = std::move(entry->second.value);
        entries_.erase(entry);
    }
    entries_.clear();
}

}  // namespace Foundation
