#pragma once
// Rule shapes made by type name.
// Registered empty under the object name "".

#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Rulepen {
class IRulepen;
}  // namespace Rulepen

namespace Partsdeck {

struct IRulepenFactorySet {
    // 0: (type name, node index, player ID, caller's context; unused)
    fastdelegate::FastDelegate4<const char*, int, int, const ComponentContext*, Rulepen::IRulepen*>
        CreateShape;
};
static_assert(sizeof(IRulepenFactorySet) == 1 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IRulepenFactorySet);
