/*
 * Keeps one creator per type name in a registry shared by every caller of Instance(), and builds
 * shapes by looking the name up.
 */
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

ShapeTypeRegistry& ShapeTypeRegistry::Instance() {
    static ShapeTypeRegistry registry;
    return registry;
}

bool ShapeTypeRegistry::Register(const std::string& name, Creator creator) {
    // emplace leaves an existing key untouched, so the old entry must go first for the new creator
    // to win.
    creators_.erase(name);
    creators_.emplace(name, creator);
    return true;
}

CRulepen* ShapeTypeRegistry::Create(const std::string& name, int nodeIndex, int playerID,
                                    const ComponentContext* context) const {
    auto found = creators_.find(name);
    if (found == creators_.end() || found->second == nullptr) {
        return nullptr;
    }
    return found->second(nodeIndex, playerID, context);
}

}  // namespace Rulepen
