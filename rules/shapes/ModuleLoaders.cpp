// What Rulepen puts in the registrar at load time: its loaders in the order the objects must be
// created. The shape types register themselves with the type registry as the library loads.
#include "framework/ImplObjectLoader.h"
#include "framework/ModuleRegistrar.h"
#include "rules/shapes/CRulepenCtrl.h"
#include "rules/shapes/CRulepenDataMgr.h"
#include "rules/shapes/CRulepenFactory.h"

namespace Rulepen {

namespace {

bool RegisterModule() {
    ModuleRegistrar& registrar = ModuleRegistrar::Instance();
    registrar.AddLoader(&Foundation::LoadImplObject<CRulepenCtrl>);
    registrar.AddLoader(&Foundation::LoadImplObject<CRulepenDataMgr>);
    registrar.AddLoader(&Foundation::LoadImplObject<CRulepenFactory>);
    return true;
}

[[maybe_unused]] const bool kRegistered = RegisterModule();

}  // namespace

}  // namespace Rulepen
