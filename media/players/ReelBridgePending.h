#pragma once
// Stand-in for the play-library bridge until it lands; replaced by it.
#include "framework/ComponentContext.h"

namespace Avcore::Pending {

inline constexpr const char* kReelModule = "Sdkshelf\\Reelcast";

template <class... A>
int InvokeReel(const ComponentContext* context, const char* name, A... args) {
    if (context == nullptr || context->ResolveFunction.empty()) {
        return 0;
    }
    void* address = context->ResolveFunction(kReelModule, name);
    if (address == nullptr) {
        return 0;
    }
    return reinterpret_cast<int (*)(A...)>(address)(args...);
}

}  // namespace Avcore::Pending
