/*
 * Keeps a table of opened shared libraries and calls into them by export name. ScanModules fills
 * the table from the host folder, and ResolveFunction adds libraries on demand; InitModules,
 * LoadImplObjects and ClearModules then walk it, and FreeModules closes what it holds. One
 * recursive mutex guards the table and the folder strings, but it is released before library code
 * is loaded, called or closed. FreeModules does not call ClearModule, so components that need
 * clearing must get ClearModules first.
 */
#include "framework/ModuleManager.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/LibraryLoadFlags.h"

namespace {

constexpr size_t kMaxExportLength = 99;
constexpr const char* kReelcastModule = "Sdkshelf\\Reelcast";
constexpr const char* kReelcastExportPrefix = "MEDIA_";

// An address inside this library's code.
void CodeAnchor() {}

bool EndsWith(const std::string& text, const std::string& suffix) {
    // The size test comes first because the subtraction below it would wrap for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The "*.so" files directly in the folder, in name order.
std::vector<std::string> ListLibraries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (EndsWith(name, ".so") && IsRegularFile(folder + "/" + name)) {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    // readdir gives no fixed order; sorting makes the load order repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ProgramPath() {
    char path[4096];
    // readlink adds no terminator, so the returned length delimits the path.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return std::string();
    }
    return std::string(path, static_cast<size_t>(length));
}

}  // namespace

ModuleManager& ModuleManager::Instance() {
    static ModuleManager manager;
    return manager;
}

ModuleManager::~ModuleManager() {
    FreeModules();
}

std::string ModuleManager::GetHostFolder() const {
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // A folder set by the host wins over the cached one, so SetHostFolder also works after a
        // first lookup; setting an empty folder brings back the lookup.
        if (!fixedFolder_.empty()) {
            return fixedFolder_;
        }
        if (!codeFolder_.empty()) {
            return codeFolder_;
        }
    }
    Dl_info info{};
    std::string path;
    // For code linked into the program, dladdr may report the name the program was started with,
    // which need not be a usable path. That name, or one without a slash, is passed over in favour
    // of /proc/self/exe.
    if (::dladdr(reinterpret_cast<void*>(&CodeAnchor), &info) != 0 && info.dli_fname != nullptr &&
        std::strchr(info.dli_fname, '/') != nullptr &&
        std::strcmp(info.dli_fname, program_invocation_name) != 0) {
        path = info.dli_fname;
    } else {
        path = ProgramPath();  // code linked into the program itself
    }
    char resolved[4096];
    // Symbolic links are followed, so the folder is that of the real file; if this fails, the
    // unresolved path is used.
    if (::realpath(path.c_str(), resolved) != nullptr) {
        path = resolved;
    }
    const size_t slash = path.rfind('/');
    // "/opt/app/libx.so" gives "/opt/app" and a bare name gives "."; "/libx.so" leaves an empty
    // string, which becomes "/" below.
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    if (folder.empty()) {
        folder = "/";
    }
    // Not cut at the 260 characters of the original buffer: a cut path would name another folder.
    // The code stays where it was loaded from, so the folder is resolved once.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    codeFolder_ = folder;
    return folder;
}

void ModuleManager::SetHostFolder(const std::string& folder) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    fixedFolder_ = folder;
    // "/opt/app//" becomes "/opt/app", while the size test keeps "/" itself whole.
    while (fixedFolder_.size() > 1 && fixedFolder_.back() == '/') {
        fixedFolder_.pop_back();
    }
}

std::string ModuleManager::CurrentFolder() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return hostFolder_;
}

bool ModuleManager::ScanModules() {
    const std::string folder = GetHostFolder();
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Recorded before listing, so CurrentFolder, MissingComponents and ResolveFunction follow
        // this scan even if it finds no library.
        hostFolder_ = folder;
    }
    const std::vector<std::string> names = ListLibraries(folder);
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        loadFailures_.clear();
    }
    if (names.empty()) {
        return false;
    }
    for (const std::string& name : names) {
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            // A known library keeps its handle and init count, so repeated scans only add new
            // files.
            if (modules_.count(name) != 0) {
                continue;
            }
        }
        // Loaded without the lock: the library's initialisers may resolve functions.
        void* handle = ::dlopen((folder + "/" + name).c_str(), platform::LibraryLoadFlags());
        if (handle == nullptr) {
            const char* error = ::dlerror();
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            loadFailures_.push_back(LoadFailure{name, error != nullptr ? error : "unknown error"});
            continue;
        }
        // This export marks a component library. Other libraries are closed again and are not
        // reported as load failures.
        auto check = reinterpret_cast<CheckModuleFn>(::dlsym(handle, "CheckModule"));
        if (check == nullptr) {
            ::dlclose(handle);
            continue;
        }
        check();
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // ResolveFunction on another thread may have added the same key meanwhile; the existing
        // entry stays and this extra dlopen reference is given back.
        if (!modules_.emplace(name, Module{handle, 0}).second) {
            ::dlclose(handle);
        }
    }
    // True says only that library files were found; they may all have failed to load.
    return true;
}

std::vector<ModuleManager::LoadFailure> ModuleManager::LoadFailures() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return loadFailures_;
}

std::vector<std::string> ModuleManager::MissingComponents() const {
    const std::string folder = CurrentFolder();
    std::ifstream list(folder + "/components.list");
    std::vector<std::string> missing;
    for (std::string name; std::getline(list, name);) {
        if (!name.empty() && !std::filesystem::exists(folder + "/" + name)) {
            missing.push_back(name);
        }
    }
    return missing;
}

std::vector<ModuleManager::Export> ModuleManager::CollectExports(const char* name) const {
    std::vector<Export> exports;
    // Addresses are copied out so that callers can run them unlocked. They stay valid only while
    // the libraries remain loaded, so FreeModules must not run during such a walk.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (const auto& [key, module] : modules_) {
        void* address = ::dlsym(module.handle, name);
        if (address != nullptr) {
            exports.push_back(Export{key, address});
        }
    }
    return exports;
}

bool ModuleManager::InitModules(const ComponentContext* context) {
    std::vector<InitModuleFn> due;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (auto& [key, module] : modules_) {
            // The count rises on each call, even for a library without InitModule. After two calls
            // an old entry stands at 2 and is skipped, while one added since starts at 0, reaches
            // 1 and is initialised.
            module.initCount += 1;
            if (module.initCount > 1) {
                continue;
            }
            auto init = reinterpret_cast<InitModuleFn>(::dlsym(module.handle, "InitModule"));
            if (init != nullptr) {
                due.push_back(init);
            }
        }
    }
    // Exports run without the lock: they resolve functions themselves.
    for (InitModuleFn init : due) {
        init(context);
    }
    return true;
}

bool ModuleManager::LoadImplObjects(const ComponentContext* context) {
    for (const Export& entry : CollectExports("LoadImplObjects")) {
        reinterpret_cast<LoadImplObjectsFn>(entry.address)(context, "");
    }
    return true;
}

bool ModuleManager::ClearModules() {
    // This context lives on the stack, so an export must not keep the pointer after it returns.
    ComponentContext context{};
    context.ResolveFunction.bind(this, &ModuleManager::ResolveFunction);
    for (const Export& entry : CollectExports("ClearModule")) {
        reinterpret_cast<ClearModuleFn>(entry.address)(&context);
    }
    return true;
}

bool ModuleManager::FreeModules() {
    std::map<std::string, Module> modules;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Emptying the table first lets the libraries close without the lock, and code run by
        // their unloading cannot disturb the loop below.
        modules.swap(modules_);
    }
    for (auto& [key, module] : modules) {
        ::dlclose(module.handle);
    }
    return true;
}

std::string ModuleManager::ModuleFileName(const std::string& module) {
    std::string file = module;
    std::replace(file.begin(), file.end(), '\\', '/');
    // The extension is matched in any case: "Tools\Grid.DLL" becomes "Tools/Grid.so", and a name
    // already ending in ".so" is left alone.
    if (file.size() >= 4 && strcasecmp(file.c_str() + file.size() - 4, ".dll") == 0) {
        file.resize(file.size() - 4);
    }
    if (!EndsWith(file, ".so")) {
        file += ".so";
    }
    return file;
}

std::string ModuleManager::ExportName(const std::string& module, const std::string& function) {
    // The comparison is exact, backslash and case included: for this module "Open" becomes
    // "MEDIA_Open"; for others the name is unchanged.
    if (module == kReelcastModule) {
        return kReelcastExportPrefix + function;
    }
    return function;
}

void* ModuleManager::ResolveFunction(const char* module, const char* function) {
    if (module == nullptr || function == nullptr || module[0] == '\0') {
        return nullptr;
    }
    const std::string exportName = ExportName(module, function);
    // The prefix counts toward the limit, which leaves 93 characters for a function name that gets
    // it.
    if (exportName.size() > kMaxExportLength) {
        return nullptr;
    }
    std::string folder;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // The key is the name as the caller wrote it, whereas scans use file names. "Sheetio.dll"
        // and "Sheetio.so" can thus be two entries for one file, each holding its own dlopen
        // reference.
        auto it = modules_.find(module);
        if (it != modules_.end()) {
            return ::dlsym(it->second.handle, exportName.c_str());
        }
        folder = hostFolder_;
    }
    if (folder == "./") {
        folder = GetHostFolder();  // before the first scan: the folder of this code
    }
    // Loaded without the lock: the library's initialisers may resolve functions on other threads.
    void* handle = ::dlopen((folder + "/" + ModuleFileName(module)).c_str(), platform::LibraryLoadFlags());
    if (handle == nullptr) {
        return nullptr;  // not remembered: the next call tries again
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The entry starts at init count 0, so the next InitModules also calls this library's
    // InitModule if it exports one.
    auto inserted = modules_.emplace(module, Module{handle, 0});
    if (!inserted.second) {
        ::dlclose(handle);  // another thread loaded it meanwhile
    }
    // The handle comes from the table, so it is right whichever thread's entry was kept.
    return ::dlsym(inserted.first->second.handle, exportName.c_str());
}

std::vector<std::string> ModuleManager::ModuleKeys() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::string> keys;
    for (const auto& entry : modules_) {
        keys.push_back(entry.first);
    }
    return keys;
}

int32_t ModuleManager::InitCountOf(const std::string& key) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = modules_.find(key);
    // Zero means either an unknown key or a library not yet initialised.
    return it == modules_.end() ? 0 : it->second.initCount;
}
