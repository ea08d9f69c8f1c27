#pragma once
// PluginCallbacks: what the web service hands to CreatePlugin, the delegate through which the bus
// sends page texts: {object, send(int isBinary, const char* text, int* length)}. The bus keeps a
// copy; the web service keeps the object alive until DestroyPlugin has returned.
#include "framework/FastDelegate.h"

struct PluginCallbacks {
    fastdelegate::FastDelegate3<int, const char*, int*> send;
};
static_assert(sizeof(PluginCallbacks) == sizeof(fastdelegate::FastDelegate0<>));
