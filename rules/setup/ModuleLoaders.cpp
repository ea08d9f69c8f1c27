// What Rulesetup puts in the registrar at load time: the loader of its one component object.
#include "framework/ImplObjectLoader.h"
#include "rules/setup/CRulesetup.h"

namespace Rulesetup {
FOUNDATION_REGISTER_IMPL_OBJECT(CRulesetup);
}  // namespace Rulesetup
