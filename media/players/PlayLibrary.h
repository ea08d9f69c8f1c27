#pragma once
// The bridge to the play library: the media component never links it; every call asks the host's
// function resolver for (module, name) at the moment of the call and calls what it gets. A missing
// resolver, library or function makes the call answer 0. Stateless: callable on any thread.
//
//   InvokeLibraryFunction(resolver, kPlayLibraryModule, "REEL_Stop", port);
//   Reel::OpenStream(context, port, nullptr, 0, 157286400);   // typed form of the same
#include <cstdint>

#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"
#include "sdkshelf/reelcast/ReelcastApi.h"

namespace Avcore {

using Foundation::ResolveFunctionSlot;

// The module text of every play-library call of the component.
constexpr const char* kPlayLibraryModule = "Sdkshelf\\Reelcast";
// The library's build that checks watermarks: the same functions under another module name.
constexpr const char* kWatermarkLibraryModule = "Reelguard";

// Calls the library function `function` of `module` with the arguments as given; their types must
// be those of the function (the typed forms below take care of that). 0 when it cannot be reached.
template <class... A>
int InvokeLibraryFunction(const ResolveFunctionSlot& resolver, const char* module, const char* function,
                          A... arguments) {
    if (resolver.empty()) {
        return 0;
    }
    void* address = resolver(module, function);
    if (address == nullptr) {
        return 0;
    }
    return reinterpret_cast<int (*)(A...)>(address)(arguments...);
}

template <class... A>
int InvokeLibraryFunction(const ComponentContext* context, const char* module, const char* function,
                          A... arguments) {
    if (context == nullptr) {
        return 0;
    }
    return InvokeLibraryFunction(context->ResolveFunction, module, function, arguments...);
}

// One play-library function by name, called with exactly its parameter types.
template <class Pointer>
struct PlayLibraryFunction;

template <class... P>
struct PlayLibraryFunction<int (*)(P...)> {
    const char* name;

    int operator()(const ResolveFunctionSlot& resolver, P... arguments) const {
        return InvokeLibraryFunction<P...>(resolver, kPlayLibraryModule, name, arguments...);
    }
    int operator()(const ComponentContext* context, P... arguments) const {
        return context == nullptr ? 0 : (*this)(context->ResolveFunction, arguments...);
    }
    // The same function of another build of the library (kWatermarkLibraryModule).
    int InModule(const char* module, const ComponentContext* context, P... arguments) const {
        return context == nullptr
                   ? 0
                   : InvokeLibraryFunction<P...>(context->ResolveFunction, module, name, arguments...);
    }
    // True when the function can be resolved now.
    bool Available(const ResolveFunctionSlot& resolver) const {
        return !resolver.empty() && resolver(kPlayLibraryModule, name) != nullptr;
    }
};

// Reel::Play(context, port, window), Reel::GetFreePort(resolver, &port), ... one per function.
namespace Reel {
#define AVCORE_PLAY_LIBRARY_FUNCTION(name, params) \
    inline constexpr PlayLibraryFunction<ReelcastApi::Fn::name> name{"REEL_" #name};
REELCAST_FUNCTIONS(AVCORE_PLAY_LIBRARY_FUNCTION)
#undef AVCORE_PLAY_LIBRARY_FUNCTION
}  // namespace Reel

// A window handle as the library takes it (0 and -1 mean no window).
template <class Handle>
intptr_t PlayWindow(Handle window) {
    return reinterpret_cast<intptr_t>(window);
}

}  // namespace Avcore
