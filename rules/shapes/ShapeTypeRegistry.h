#pragma once
// Shape types by name: the library's static initialisers register a creator per type name when it
// loads; containers and the factory make shapes through it. Names are case-sensitive.
#include <map>
#include <string>

#include "framework/ComponentContext.h"

namespace Rulepen {

class CRulepen;

class ShapeTypeRegistry {
  public:
    // (node index, player ID, host context) -> a new shape, joined to its window and draw signal,
    // or null.
    using Creator = CRulepen* (*)(int nodeIndex, int playerID, const ComponentContext* context);

    // Made on first use, gone when the library unloads.
    static ShapeTypeRegistry& Instance();

    // Replaces an entry of the same name; true.
    bool Register(const std::string& name, Creator creator);
    bool IsRegistered(const std::string& name) const { return creators_.count(name) != 0; }
    // Null for an unregistered name, else what the creator makes.
    CRulepen* Create(const std::string& name, int nodeIndex, int playerID,
                     const ComponentContext* context) const;
    size_t Count() const { return creators_.size(); }

  private:
    ShapeTypeRegistry() = default;

    std::map<std::string, Creator> creators_;
};

// The creator of a shape class: builds it, then joins it to its window and draw signal.
template <class Shape>
CRulepen* CreateShapeOf(int nodeIndex, int playerID, const ComponentContext* context) {
    auto* shape = new Shape(nodeIndex, playerID, context);
    shape->Join();
    return shape;
}

}  // namespace Rulepen
