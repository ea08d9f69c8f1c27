/*
 * Runs the process from start to exit code. The command line decides between writing or removing
 * registry entries and serving controls; a server run offers the class object, pumps messages
 * until the loop ends, then withdraws it. Both ways finish by clearing and freeing the modules.
 */
#include "hosts/pagehost/PagehostProgram.h"

#include <thread>

#include "framework/ModuleManager.h"
#include "hosts/pagehost/CExeModule.h"
#include "hosts/pagehost/CPluginClassObject.h"
#include "hosts/pagehost/CommandLine.h"
#include "hosts/pagehost/PagehostIds.h"
#include "hosts/pagehost/RegistryScripts.h"
#include "platform/ThreadMessages.h"
#include "platform/com/ClassObjects.h"

namespace Pagehost {

namespace com = platform::com;

namespace {

int Registration(RegistrationAction action, const PagehostOptions& options) {
    const com::HRESULT result = action == RegistrationAction::Register
                                    ? RegistryScripts::Register(options.registryFile, options.programPath)
                                    : RegistryScripts::Unregister(options.registryFile);
    return ExitCodeOf(result);
}

void ServeControls(CExeModule& module, const PagehostOptions& options) {
    // A monitor that cannot start is not reported: the loop then runs until it is ended otherwise.
    module.StartMonitor();
    CPluginClassObject classObject(&module);
    std::uint32_t cookie = 0;
    // A failed registration is not fatal: the loop runs all the same, and only the revoke is
    // skipped.
    const bool registered = com::Succeeded(
        com::ClassObjects::Register(CLSID_Plugin, &classObject, com::ClassUse::MultipleUse, &cookie));
    platform::Message message;
    while (platform::ThreadMessages::get(message)) {
        platform::ThreadMessages::dispatch(message);
    }
    if (registered) {
        // Must come before the function returns, because classObject lives on this stack.
        com::ClassObjects::Revoke(cookie);
    }
    std::this_thread::sleep_for(options.pauseAfterLoop);
}

}  // namespace

// For example, 0x80070005 gives 5, while 0x80070100 has a zero low byte and gives 1.
int ExitCodeOf(int result) {
    if (result == 0) {
        return 0;
    }
    // Exit codes keep 8 bits: a failure whose low byte is 0 must not read as success.
    const int low = result & 0xFF;
    return low != 0 ? low : 1;
}

int RunPagehost(const std::string& commandLine, const PagehostOptions& options) {
    CExeModule module(options.idleTimeout);
    module.SetMainThread(platform::ThreadMessages::currentThreadId());
    // Makes sure the queue exists before the monitor or other threads can post to this thread.
    platform::ThreadMessages::ensureQueue();
    const RegistrationAction action = FindRegistrationToken(commandLine);
    int exitCode = 0;
    if (action != RegistrationAction::None) {
        exitCode = Registration(action, options);
    } else {
        ServeControls(module, options);
    }
    ModuleManager& modules = ModuleManager::Instance();
    // Done while module is still alive, since it is destroyed only when this function returns.
    modules.ClearModules();
    modules.FreeModules();
    return exitCode;
}

}  // namespace Pagehost
