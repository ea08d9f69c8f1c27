#pragma once
// What a host does when it starts its components: scan the install folder, hand every module the
// host's context, then create the implementation objects.
#include "framework/ComponentContext.h"
#include "framework/ModuleManager.h"

namespace Foundation {

inline void LoadComponents(const ComponentContext& context) {
    ModuleManager& modules = ModuleManager::Instance();
    modules.ScanModules();
    modules.InitModules(&context);
    modules.LoadImplObjects(&context);
}

}  // namespace Foundation
