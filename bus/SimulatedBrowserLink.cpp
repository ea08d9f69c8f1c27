/*
 * Looks the export up by name at each call, so the bus needs no link-time dependency on it.
 */
#include "bus/SimulatedBrowserLink.h"

#include <dlfcn.h>

void SimulatedBrowserLink::TabNameChanged(const std::string& tabName) {
    auto follow = reinterpret_cast<TabNameFn>(::dlsym(RTLD_DEFAULT, kExportName));
    if (follow != nullptr) {
        follow(tabName.c_str());
    }
}
