/*
 * Makes shapes by type name for other components, by binding CreateShape into an interface set
 * when the host signals that interfaces are being instantiated. The constructor copies the host
 * context before it connects, because the connections and all later shapes use that copy. The
 * destructor disconnects with delegates equal to the connected ones, so neither signal can call a
 * dead factory.
 */
#include "rules/shapes/CRulepenFactory.h"

#include "framework/ComponentHelpers.h"
#include "interfaces/IRulepenFactorySet.h"
#include "rules/shapes/CRulepen.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

using Signal0Handler = fastdelegate::FastDelegate0<>;

}  // namespace

CRulepenFactory::CRulepenFactory(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    Foundation::ConnectHostSignal(&context_, "InterfaceInstantiationSignal",
                                  Signal0Handler(this, &CRulepenFactory::OnInterfaceInstantiation));
    Foundation::ConnectHostSignal(&context_, "ImplComLoaded",
                                  Signal0Handler(this, &CRulepenFactory::OnImplComLoaded));
}

CRulepenFactory::~CRulepenFactory() {
    Foundation::DisconnectHostSignal(&context_, "InterfaceInstantiationSignal",
                                     Signal0Handler(this, &CRulepenFactory::OnInterfaceInstantiation));
    Foundation::DisconnectHostSignal(&context_, "ImplComLoaded",
                                     Signal0Handler(this, &CRulepenFactory::OnImplComLoaded));
}

void CRulepenFactory::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IRulepenFactorySet>(&context_, "");
    if (set) {
        set->CreateShape.bind(this, &CRulepenFactory::CreateShape);
    }
}

IRulepen* CRulepenFactory::CreateShape(const char* typeName, int nodeIndex, int playerID,
                                       const ComponentContext* /*unused*/) {
    if (typeName == nullptr) {
        return nullptr;
    }
    // The registry gets the factory's own context, so the caller's fourth argument changes
    // nothing. The null test must come first, because AsRulepen is a call on the new shape.
    CRulepen* shape = ShapeTypeRegistry::Instance().Create(typeName, nodeIndex, playerID, &context_);
    return shape == nullptr ? nullptr : shape->AsRulepen();
}

}  // namespace Rulepen
