#pragma once
// LoadedModuleTable: libraries of the program's own folder by name, loaded on first use and kept
// for the life of the process.
#include <map>
#include <mutex>
#include <string>

#include "platform/DynamicLibrary.h"

class LoadedModuleTable {
  public:
    explicit LoadedModuleTable(std::string folder) : folder_(std::move(folder)) {}

    // The library <folder>/<name>.so; null when it cannot be loaded (a failed load is tried again
    // on the next call).
    const platform::DynamicLibrary* Get(const std::string& name);
    const std::string& folder() const { return folder_; }

  private:
    std::string folder_;
    std::mutex lock_;
    std::map<std::string, platform::DynamicLibrary> libraries_;
};
