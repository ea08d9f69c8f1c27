/*
 * Loads sibling libraries by bare name and keeps their handles in a map under one mutex. The
 * folder is found once, at construction; lookup goes through load, so asking for a symbol loads
 * the module when needed.
 */
#include "webservice/CLoadedModuleTable.h"

#include <dlfcn.h>

#include "platform/LibraryLoadFlags.h"

namespace HttpServer {
namespace {

std::string FolderOfThisLibrary() {
    Dl_info info{};
    // The address of a function compiled into this library makes dladdr report this library's
    // file, not the main program's. "/opt/a/x.so" gives "/opt/a".
    if (dladdr(reinterpret_cast<void*>(&FolderOfThisLibrary), &info) == 0 || info.dli_fname == nullptr) {
        return ".";
    }
    std::string file = info.dli_fname;
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return file.substr(0, slash);
}

}  // namespace

CLoadedModuleTable& CLoadedModuleTable::Instance() {
    static CLoadedModuleTable table;
    return table;
}

CLoadedModuleTable::CLoadedModuleTable() : folder_(FolderOfThisLibrary()) {}

CLoadedModuleTable::~CLoadedModuleTable() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : modules_) {
        dlclose(entry.second);
    }
    modules_.clear();
    folder_.clear();
}

void* CLoadedModuleTable::load(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = modules_.find(name);
    if (found != modules_.end()) {
        return found->second;
    }
    const std::string path = folder_ + "/" + name + ".so";
    void* handle = dlopen(path.c_str(), platform::LibraryLoadFlags());
    if (handle != nullptr) {
        modules_[name] = handle;
    }
    return handle;
}

void* CLoadedModuleTable::lookup(const std::string& name, const char* symbol) {
    // load takes the mutex and releases it before returning; holding it here too would deadlock,
    // as std::mutex is not recursive.
    void* handle = load(name);
    if (handle == nullptr) {
        return nullptr;
    }
    return dlsym(handle, symbol);
}

}  // namespace HttpServer
