#include "framework/ModuleRegistrar.h"

#include <algorithm>

namespace {

// Constant-initialised, so it is valid before any dynamic initialiser of the library runs.
ModuleRegistrar* g_registrar = nullptr;

// A loader or callback that throws must not end the walk nor cross the library boundary.
template <class Fn, class... A>
void CallGuarded(Fn fn, A... args) {
    if (fn == nullptr) {
        return;
    }
    try {
        fn(args...);
    } catch (...) {
    }
}

template <class Fn>
bool AddUnique(std::vector<Fn>& list, Fn fn) {
    if (std::find(list.begin(), list.end(), fn) == list.end()) {
        list.push_back(fn);
    }
    return true;
}

}  // namespace

ModuleRegistrar& ModuleRegistrar::Instance() {
    // Made on the first call, whichever static initialiser comes first; destroyed when the library
    // is unloaded or the process ends.
    static ModuleRegistrar registrar;
    return registrar;
}

ModuleRegistrar::ModuleRegistrar() {
    g_registrar = this;
}

ModuleRegistrar::~ModuleRegistrar() {
    Clear();
    g_registrar = nullptr;
}

ModuleRegistrar* ModuleRegistrar::Existing() {
    return g_registrar;
}

bool ModuleRegistrar::AddLoader(Loader loader) {
    return AddUnique(loaders_, loader);
}

bool ModuleRegistrar::AddInitCallback(Callback callback) {
    return AddUnique(initCallbacks_, callback);
}

bool ModuleRegistrar::AddClearCallback(Callback callback) {
    return AddUnique(clearCallbacks_, callback);
}

bool ModuleRegistrar::RunLoaders(const ComponentContext* context, const char* objectName) {
    // Walked by position: nothing is added after load time.
    for (size_t i = 0; i < loaders_.size(); ++i) {
        CallGuarded(loaders_[i], context, objectName);
    }
    return true;
}

bool ModuleRegistrar::RunInitCallbacks(const ComponentContext* context) {
    for (size_t i = 0; i < initCallbacks_.size(); ++i) {
        CallGuarded(initCallbacks_[i], context);
    }
    return true;
}

bool ModuleRegistrar::RunClearCallbacks(const ComponentContext* context) {
    for (size_t i = 0; i < clearCallbacks_.size(); ++i) {
        CallGuarded(clearCallbacks_[i], context);
    }
    return true;
}

void ModuleRegistrar::Clear() {
    std::vector<Loader>().swap(loaders_);
    std::vector<Callback>().swap(initCallbacks_);
    std::vector<Callback>().swap(clearCallbacks_);
}
