/*
 * Looks up functions in libraries kept by module name, so repeated requests for one module share a
 * single load.
 */
#include "algorithms/matching/ModuleTable.h"

namespace Matching {

void* ModuleTable::Resolve(const std::string& module, const char* function) {
    auto it = modules_.find(module);
    if (it == modules_.end()) {
        platform::DynamicLibrary library = platform::DynamicLibrary::load(folder_ + "/" + module + ".so");
        if (!library) {
            return nullptr;
        }
        // Moving transfers the loaded library into the map.
        it = modules_.emplace(module, std::move(library)).first;
    }
    return it->second.symbol(function);
}

}  // namespace Matching
