// A component that registers nothing: its registrar is never created.
#include "framework/ModuleRegistrar.h"

PP_EXPORT bool FwTestRegistrarExists() {
    return ModuleRegistrar::Existing() != nullptr;
}
