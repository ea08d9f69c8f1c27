#pragma once
// The per-library list of what a component puts in place: loaders that create its objects for one
// host, and callbacks for the module's first initialisation and its clearing. Every component library
// compiles in its own registrar (symbols stay hidden), filled by static initialisers at load time and
// run by the four exports of ModuleEntry.cpp.
#include <vector>

#include "framework/ComponentContext.h"

class ModuleRegistrar {
  public:
    using Loader = void (*)(const ComponentContext* context, const char* objectName);
    using Callback = void (*)(const ComponentContext* context);

    // Created on the first call; registrations made by static initialisers may come before any other
    // initialiser of this library has run, so creation must not depend on initialisation order.
    static ModuleRegistrar& Instance();
    // The registrar when some registration created it, null otherwise (never creates it).
    static ModuleRegistrar* Existing();

    ModuleRegistrar(const ModuleRegistrar&) = delete;
    ModuleRegistrar& operator=(const ModuleRegistrar&) = delete;

    // Each appends unless the same function is already listed; true in both cases.
    bool AddLoader(Loader loader);
    bool AddInitCallback(Callback callback);
    bool AddClearCallback(Callback callback);

    // Call every entry in registration order; always true.
    bool RunLoaders(const ComponentContext* context, const char* objectName);
    bool RunInitCallbacks(const ComponentContext* context);
    bool RunClearCallbacks(const ComponentContext* context);

    // Empties the three lists (done when the library goes).
    void Clear();

  private:
    ModuleRegistrar();
    ~ModuleRegistrar();

    std::vector<Loader> loaders_;
    std::vector<Callback> initCallbacks_;
    std::vector<Callback> clearCallbacks_;
};
