#pragma once
// Libraries of this library's own folder, loaded once by name and kept until this library unloads.
// "Hubline" names <own folder>/Hubline.so; a failed load is tried again by the next call.
#include <map>
#include <mutex>
#include <string>

namespace HttpServer {

class CLoadedModuleTable {
  public:
    static CLoadedModuleTable& Instance();

    CLoadedModuleTable(const CLoadedModuleTable&) = delete;
    CLoadedModuleTable& operator=(const CLoadedModuleTable&) = delete;
    ~CLoadedModuleTable();

    // The module handle, or null when the file cannot be loaded.
    void* load(const std::string& name);
    // The address of an export of the named module, or null.
    void* lookup(const std::string& name, const char* symbol);

    const std::string& folder() const { return folder_; }

  private:
    CLoadedModuleTable();

    // Pool threads bind plugins while the starting thread may load: the map is guarded.
    std::mutex mutex_;
    std::map<std::string, void*> modules_;
    std::string folder_;
};

}  // namespace HttpServer
