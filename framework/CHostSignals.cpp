/*
 * Publishes a host's signals by name for components to connect to, and later emits the closing
 * ones in a fixed order.
 */
#include "framework/CHostSignals.h"

#include "framework/SignalRegistry.h"

namespace Foundation {

// The registry receives addresses of members, so this struct must stay alive while components can
// still look them up. The text is the lookup key and often differs from the member's name, as
// "RenderSignal" does for render.
void CHostSignals::RegisterIn(SignalRegistry& registry) {
    registry.RegisterSignal("pluginViewCreate", &pluginViewCreate);
    registry.RegisterSignal("pluginViewResize", &pluginViewResize);
    registry.RegisterSignal("RenderSignal", &render);
    registry.RegisterSignal("InterfaceInstantiationSignal", &interfaceInstantiation);
    registry.RegisterSignal("ImplComLoaded", &implComLoaded);
    registry.RegisterSignal("PluginInitializedSignal", &pluginInitialized);
    registry.RegisterSignal("BusinessThreadStopSignal", &businessThreadStop);
    registry.RegisterSignal("TimerStartupSignal", &timerStartup);
    registry.RegisterSignal("TimerStopSignal", &timerStop);
    registry.RegisterSignal("commonComExitSignal", &commonComExit);
    registry.RegisterSignal("localFuncOPExitSignal", &localFuncOPExit);
    registry.RegisterSignal("remoteComExitSignal", &remoteComExit);
    registry.RegisterSignal("remoteDeviceExitSignal", &remoteDeviceExit);
    registry.RegisterSignal("ImplComPreRelease", &implComPreRelease);
    registry.RegisterSignal("PluginMouseKeyEventSignal", &pluginMouseKeyEvent);
}

// Emit runs its handlers on the calling thread, so each signal's handlers have returned before the
// next signal starts. timerStop is not emitted here.
void CHostSignals::EmitExits() {
    businessThreadStop.Emit();
    commonComExit.Emit();
    localFuncOPExit.Emit();
    remoteComExit.Emit();
    remoteDeviceExit.Emit();
    implComPreRelease.Emit();
}

}  // namespace Foundation
