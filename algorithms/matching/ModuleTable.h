#pragma once
// The libraries a helper program loads from its own folder, by module name ("Pairkernel" is
// "<folder>/Pairkernel.so"). A module is loaded at its first use and kept; a failed load is tried
// again at the next use. Destroying the table frees every library.
#include <map>
#include <string>

#include "platform/DynamicLibrary.h"

namespace Matching {

class ModuleTable {
  public:
    explicit ModuleTable(std::string folder) : folder_(std::move(folder)) {}

    // The function's address, or null when the library or the function is missing.
    void* Resolve(const std::string& module, const char* function);

    template <typename Function>
    Function ResolveAs(const std::string& module, const char* function) {
        return reinterpret_cast<Function>(Resolve(module, function));
    }

    const std::string& folder() const { return folder_; }

  private:
    std::string folder_;
    std::map<std::string, platform::DynamicLibrary> modules_;
};

}  // namespace Matching
