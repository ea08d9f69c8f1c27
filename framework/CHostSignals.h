#pragma once
// The signals every host owns for its components, under the names the components look them up by.
#include "framework/CSignal.h"

struct HWND__;
struct WinEventArgs;

namespace Foundation {

class SignalRegistry;

struct CHostSignals {
    CSignal1<HWND__*> pluginViewCreate;
    CSignal4<float, float, float, float> pluginViewResize;
    CSignal0<> render;
    CSignal0<> interfaceInstantiation;
    CSignal0<> implComLoaded;
    CSignal0<> pluginInitialized;
    CSignal0<> businessThreadStop;
    CSignal0<> timerStartup;
    CSignal0<> timerStop;
    CSignal0<> commonComExit;
    CSignal0<> localFuncOPExit;
    CSignal0<> remoteComExit;
    CSignal0<> remoteDeviceExit;
    CSignal0<> implComPreRelease;
    CSignal1<WinEventArgs&> pluginMouseKeyEvent;

    // Registers every signal above under its name.
    void RegisterIn(SignalRegistry& registry);
    // The components' goodbye, in the order they rely on: business thread, the four exits, and
    // the last word before their objects are released.
    void EmitExits();
};

}  // namespace Foundation
