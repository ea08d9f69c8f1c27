/*
 * Wires a component context to one host's own registries and dispatcher, so that components reach
 * them through the context's slots.
 */
#include "framework/CHostRegistries.h"

#include "framework/ModuleManager.h"

namespace Foundation {

// Only the dispatcher uses these arguments; with the default empty sink it drops its replies.
CHostRegistries::CHostRegistries(CPageCallDispatcher::TextSink send, CPageCallDispatcher::Options options)
    : dispatcher_(send, options) {}

// The slots hold plain pointers to the members bound here, so this object and the module manager
// must outlive every use of the filled context.
void CHostRegistries::FillContext(ComponentContext& context, ModuleManager* modules) {
    if (modules == nullptr) {
        modules = &ModuleManager::Instance();
    }
    context.RegisterSignal.bind(&signals_, &SignalRegistry::RegisterSignal);
    context.UnregisterSignal.bind(&signals_, &SignalRegistry::UnregisterSignal);
    context.ConnectSignal.bind(&signals_, &SignalRegistry::ConnectSignal);
    context.DisconnectSignal.bind(&signals_, &SignalRegistry::DisconnectSignal);
    context.RegisterInterface.bind(&interfaces_, &InterfaceRegistry::RegisterInterface);
    context.GetInterface.bind(&interfaces_, &InterfaceRegistry::GetInterface);
    context.HasInterface.bind(&interfaces_, &InterfaceRegistry::HasInterface);
    context.RegisterMethod.bind(&dispatcher_, &CPageCallDispatcher::RegisterMethod);
    context.ResolveFunction.bind(modules, &ModuleManager::ResolveFunction);
    context.CallMethodSync.bind(&dispatcher_, &CPageCallDispatcher::CallMethodSync);
}

}  // namespace Foundation
