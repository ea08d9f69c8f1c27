#pragma once
// Binding one bus plugin to a WebSocket connection. The service reaches the bus only through its
// exports looked up by name; tests put a binder of their own in its place.
#include "bus/IPlugin.h"
#include "bus/PluginCallbacks.h"

namespace HttpServer {

class IPluginBinder {
  public:
    virtual ~IPluginBinder() = default;
    // The plugin created for the callbacks, or null when the bus cannot be reached.
    virtual IPlugin* bind(const PluginCallbacks& callbacks) = 0;
    // Tears the plugin down; returns once the bus no longer calls the callbacks. Null is ignored.
    virtual void unbind(IPlugin* plugin) = 0;
};

// The binder through the bus library "Hubline" of this library's folder (CreatePlugin/DestroyPlugin).
IPluginBinder& HublineBinder();

// The binder new WebSocket connections use: HublineBinder unless one was put in its place (tests
// that run the service without a bus library). Null restores HublineBinder.
IPluginBinder& CurrentPluginBinder();
void SetPluginBinder(IPluginBinder* binder);

}  // namespace HttpServer
