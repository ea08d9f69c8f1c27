#pragma once
// Every device operation calls the device SDK by name, resolved anew at each call through the host's
// resolver; a function that does not resolve makes the operation return its failure value.
#include "framework/ComponentContext.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace Devlink {

constexpr const char* kSdkModule = "Sdkshelf/Wirelink";

template <class Fn>
Fn ResolveSdk(const ComponentContext* context, const char* name) {
    if (context == nullptr || context->ResolveFunction.empty()) {
        return nullptr;
    }
    return reinterpret_cast<Fn>(context->ResolveFunction(kSdkModule, name));
}

// The SDK's last error code; 0 when the function does not resolve.
int GetSdkLastError(const ComponentContext* context);

}  // namespace Devlink

// DEVLINK_SDK(context, LoginEx) is WIRELINK_LoginEx as its pointer type, or null.
#define DEVLINK_SDK(context, Name) \
    ::Devlink::ResolveSdk<::WirelinkApi::Fn::Name>((context), "WIRELINK_" #Name)
