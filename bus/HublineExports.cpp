// The four exports of the bus library. Nothing thrown inside crosses them.
#include "bus/HublineExports.h"

#include <exception>

#include "bus/CPlugin.h"
#include "framework/ComponentContext.h"
#include "framework/ModuleManager.h"

namespace {

// The context of the first initialisation of every component: only the resolver. Components may
// keep a pointer to it, so it lives as long as the library.
const ComponentContext& ResolverOnlyContext() {
    static const ComponentContext context = [] {
        ComponentContext reduced{};
        reduced.ResolveFunction.bind(&ModuleManager::Instance(), &ModuleManager::ResolveFunction);
        return reduced;
    }();
    return context;
}

}  // namespace

PP_EXPORT bool InitHubline() {
    try {
        ModuleManager& modules = ModuleManager::Instance();
        modules.ScanModules();
        modules.InitModules(&ResolverOnlyContext());
    } catch (const std::exception&) {
    }
    return true;
}

PP_EXPORT bool ClearHubline() {
    try {
        ModuleManager& modules = ModuleManager::Instance();
        modules.ClearModules();
        modules.FreeModules();
    } catch (const std::exception&) {
    }
    return true;
}

PP_EXPORT IPlugin* CreatePlugin(const PluginCallbacks* callbacks) {
    try {
        return new CPlugin(callbacks != nullptr ? *callbacks : PluginCallbacks{});
    } catch (const std::exception&) {
        return nullptr;
    }
}

PP_EXPORT void DestroyPlugin(IPlugin* plugin) {
    if (plugin == nullptr) {
        return;
    }
    try {
        static_cast<CPlugin*>(plugin)->DestroyOnMainThread();
    } catch (const std::exception&) {
    }
}
