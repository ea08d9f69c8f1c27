// The four exports by which a host drives a component library. Compiled into every component
// library (CMake object library foundation_module_entry), each with its own registrar.
#include "framework/ModuleRegistrar.h"

PP_EXPORT void CheckModule() {}

PP_EXPORT bool InitModule(const ComponentContext* context) {
    ModuleRegistrar::Instance().RunInitCallbacks(context);
    return true;
}

PP_EXPORT bool LoadImplObjects(const ComponentContext* context, const char* objectName) {
    ModuleRegistrar::Instance().RunLoaders(context, objectName);
    return true;
}

PP_EXPORT void ClearModule(const ComponentContext* context) {
    // A registrar that no registration created is not created here.
    ModuleRegistrar* registrar = ModuleRegistrar::Existing();
    if (registrar == nullptr) {
        return;
    }
    registrar->RunClearCallbacks(context);
}
