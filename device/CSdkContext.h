#pragma once
// The module-wide copy of the host's context through which the device SDK is initialised and
// released. Written by InitModule and read by ClearModule, both on the component thread.
#include <cstdint>

#include "framework/ComponentContext.h"

namespace Devlink {

class CSdkContext {
  public:
    // Created zero-filled on first use; lives until the library is unloaded.
    static CSdkContext& Instance();

    void CopyFrom(const ComponentContext& context) { ComponentContext::CopyFrom(context_, context); }
    const ComponentContext* Context() const { return &context_; }

    // WIRELINK_InitEx with the init record, then the module-wide network parameters.
    void InitSdk();
    // Clears the SDK's callbacks and releases it; each call only when it resolves.
    void CleanupSdk();

  private:
    CSdkContext() = default;
    ComponentContext context_{};
};

// Init callback: copies the context and initialises the SDK.
void InitSdkContext(const ComponentContext* context);
// Clear callback: releases the SDK (the given context is not used).
void ClearSdkContext(const ComponentContext* context);
// Called by the SDK on its event thread on a lost connection and on a reconnection: the device
// client holding that login marks it and tells its page on the component thread.
void OnSdkConnectionEvent(int32_t loginHandle, int32_t event, int32_t port, intptr_t user);

}  // namespace Devlink
