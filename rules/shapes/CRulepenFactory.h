#pragma once
// Shapes for other components: fills IRulepenFactorySet's one slot on "InterfaceInstantiationSignal".
// Shapes it makes have no container (no tip, shape ID 0) and send their page events through the
// factory's copy of the host context.
#include "framework/ComponentContext.h"
#include "framework/TypeName.h"
#include "interfaces/IRulepen.h"

namespace Rulepen {

class CRulepenFactory {
  public:
    explicit CRulepenFactory(const ComponentContext* context);
    CRulepenFactory(const CRulepenFactory&) = delete;
    CRulepenFactory& operator=(const CRulepenFactory&) = delete;
    ~CRulepenFactory();

    // The slot: a new shape of the type for (node, player), null for an unknown type name. The
    // fourth argument is not used.
    IRulepen* CreateShape(const char* typeName, int nodeIndex, int playerID, const ComponentContext* unused);

  private:
    void OnInterfaceInstantiation();
    void OnImplComLoaded() {}

    ComponentContext context_{};
};

}  // namespace Rulepen

FOUNDATION_TYPE_NAME(class, Rulepen::CRulepenFactory);
