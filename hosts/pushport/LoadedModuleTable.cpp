/*
 * Lookup and load happen under one lock, so threads asking for the same name at once load it a
 * single time.
 */
#include "hosts/pushport/LoadedModuleTable.h"

const platform::DynamicLibrary* LoadedModuleTable::Get(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = libraries_.find(name);
    if (found != libraries_.end()) {
        return &found->second;
    }
    platform::DynamicLibrary library = platform::DynamicLibrary::load(folder_ + "/" + name + ".so");
    if (!library.loaded()) {
        return nullptr;
    }
    // Map nodes do not move when others are added, and nothing is erased, so the returned pointer
    // lives as long as the table.
    return &libraries_.emplace(name, std::move(library)).first->second;
}
