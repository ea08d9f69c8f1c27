#pragma once
// Calls into outside libraries that the component never links: every call asks the host's
// function resolver for (module, name) at the moment of the call and calls what it gets. A missing
// resolver, library or function makes the call answer 0. Stateless: callable on any thread.
//
//   InvokeLibraryFunction(resolver, "Sdkshelf\\Reelcast", "REEL_Stop", port);
//   constexpr LibraryFunction<Fn::Stop> stop{"Sdkshelf\\Reelcast", "REEL_Stop"};  // typed form
#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"

namespace Avcore {

using Foundation::ResolveFunctionSlot;

// Calls the library function `function` of `module` with the arguments as given; their types must
// be those of the function (the typed form below takes care of that). 0 when it cannot be reached.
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

// One library function by module and name, called with exactly its parameter types.
template <class Pointer>
struct LibraryFunction;

template <class... P>
struct LibraryFunction<int (*)(P...)> {
    const char* module;
    const char* name;

    int operator()(const ResolveFunctionSlot& resolver, P... arguments) const {
        return InvokeLibraryFunction<P...>(resolver, module, name, arguments...);
    }
    int operator()(const ComponentContext* context, P... arguments) const {
        return context == nullptr ? 0 : (*this)(context->ResolveFunction, arguments...);
    }
    // The same function of another build of the library, under another module name.
    int InModule(const char* otherModule, const ComponentContext* context, P... arguments) const {
        return context == nullptr
                   ? 0
                   : InvokeLibraryFunction<P...>(context->ResolveFunction, otherModule, name, arguments...);
    }
    // True when the function can be resolved now.
    bool Available(const ResolveFunctionSlot& resolver) const {
        return !resolver.empty() && resolver(module, name) != nullptr;
    }
};

}  // namespace Avcore
