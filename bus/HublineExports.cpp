// The four exports of the bus library. Nothing thrown inside crosses them.
#include "bus/HublineExports.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include "bus/CPlugin.h"
#include "bus/DebugLog.h"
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

// A component that is missing or does not load takes its page methods with it: the person who
// started the host reads why on its console, and the bus's debug file keeps the same lines.
void Say(const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
    std::fflush(stderr);
    DebugLog(line.c_str());
}

void SayWhatDidNotLoad(const ModuleManager& modules) {
    const std::string folder = modules.CurrentFolder();
    for (const ModuleManager::LoadFailure& failure : modules.LoadFailures()) {
        Say("the library " + failure.file + " of " + folder + " could not be loaded: " + failure.error);
    }
    for (const std::string& missing : modules.MissingComponents()) {
        Say("the component " + missing + " is missing from " + folder + "; its page methods are not there");
    }
}

}  // namespace

PP_EXPORT bool InitHubline() {
    try {
        ModuleManager& modules = ModuleManager::Instance();
        modules.ScanModules();
        SayWhatDidNotLoad(modules);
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
