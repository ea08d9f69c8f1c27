#pragma once
// The four exports of the bus library, looked up by name by the web service.
#include "bus/IPlugin.h"
#include "bus/PluginCallbacks.h"

extern "C" {
using InitHublineFn = bool (*)();
using ClearHublineFn = bool (*)();
using CreatePluginFn = IPlugin* (*)(const PluginCallbacks*);
using DestroyPluginFn = void (*)(IPlugin*);
}

constexpr const char* kHublineLibraryName = "Hubline";
constexpr const char* kInitHublineExport = "InitHubline";
constexpr const char* kClearHublineExport = "ClearHubline";
constexpr const char* kCreatePluginExport = "CreatePlugin";
constexpr const char* kDestroyPluginExport = "DestroyPlugin";
