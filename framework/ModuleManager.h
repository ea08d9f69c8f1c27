#pragma once
// ModuleManager: loads the component libraries of the host's folder, drives their four exports, and
// resolves functions of outside libraries by module and function name (ComponentContext slot 9).
// Module names such as "Sdkshelf\Reelcast" or "Sheetio.dll" map to <folder>/Sdkshelf/Reelcast.so and
// <folder>/Sheetio.so. The module table is locked: components resolve from their worker threads.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"

class ModuleManager {
  public:
    // The one manager of the process, made on first use.
    static ModuleManager& Instance();

    ModuleManager() = default;
    ModuleManager(const ModuleManager&) = delete;
    ModuleManager& operator=(const ModuleManager&) = delete;
    // Frees the libraries still loaded.
    ~ModuleManager();

    // The folder of the library (or program) holding this code, without a trailing "/"; the folder
    // given to SetHostFolder when one was set.
    std::string GetHostFolder() const;
    // Makes scans and resolution use this folder instead (hosts placed elsewhere, tests).
    void SetHostFolder(const std::string& folder);
    // The folder of the last scan ("./" before the first).
    std::string CurrentFolder() const;

    // A library of the folder that the last scan could not load, with the loader's words.
    struct LoadFailure {
        std::string file;
        std::string error;
    };

    // Loads the new "*.so" files of the folder that export CheckModule; false when none was found.
    bool ScanModules();
    // The libraries the last scan could not load.
    std::vector<LoadFailure> LoadFailures() const;
    // The components the install's list ("components.list" in the folder of the last scan) names
    // that the folder does not hold; none when there is no list.
    std::vector<std::string> MissingComponents() const;
    // Raises every entry's init count; InitModule runs for an entry whose count becomes 1.
    bool InitModules(const ComponentContext* context);
    bool LoadImplObjects(const ComponentContext* context);
    // ClearModule of every entry, with a context holding only the resolver.
    bool ClearModules();
    // Unloads every entry and empties the table.
    bool FreeModules();

    // The export's address, or null for a missing library or export. Body of ResolveFunction.
    void* ResolveFunction(const char* module, const char* function);

    // Keys of the table in order (for hosts' diagnostics and tests).
    std::vector<std::string> ModuleKeys() const;
    int32_t InitCountOf(const std::string& key) const;

    // The file a module name stands for below the folder.
    static std::string ModuleFileName(const std::string& module);
    // The export looked up for a function of a module.
    static std::string ExportName(const std::string& module, const std::string& function);

  private:
    struct Module {
        void* handle = nullptr;
        int32_t initCount = 0;
    };
    struct Export {
        std::string key;
        void* address;
    };

    // Every entry's export of that name, in key order, collected under the lock.
    std::vector<Export> CollectExports(const char* name) const;

    mutable std::recursive_mutex mutex_;
    std::map<std::string, Module> modules_;
    std::vector<LoadFailure> loadFailures_;
    std::string hostFolder_ = "./";
    std::string fixedFolder_;
    mutable std::string codeFolder_;  // the folder of this code, once resolved
};
