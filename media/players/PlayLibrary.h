#pragma once
// The bridge to the play library: the media component never links it; every call asks the host's
// function resolver for (module, name) at the moment of the call and calls what it gets. A missing
// resolver, library or function makes the call answer 0. Stateless: callable on any thread.
//
//   InvokeLibraryFunction(resolver, kPlayLibraryModule, "REEL_Stop", port);
//   Reel::OpenStream(context, port, nullptr, 0, 157286400);   // typed form of the same
#include <cstdint>

#include "media/core/LibraryFunction.h"
#include "sdkshelf/reelcast/ReelcastApi.h"

namespace Avcore {

// The module text of every play-library call of the component.
constexpr const char* kPlayLibraryModule = "Sdkshelf\\Reelcast";
// The library's build that checks watermarks: the same functions under another module name.
constexpr const char* kWatermarkLibraryModule = "Reelguard";

template <class Pointer>
using PlayLibraryFunction = LibraryFunction<Pointer>;

// Reel::Play(context, port, window), Reel::GetFreePort(resolver, &port), ... one per function.
namespace Reel {
#define AVCORE_PLAY_LIBRARY_FUNCTION(name, params) \
    inline constexpr PlayLibraryFunction<ReelcastApi::Fn::name> name{kPlayLibraryModule, "REEL_" #name};
REELCAST_FUNCTIONS(AVCORE_PLAY_LIBRARY_FUNCTION)
#undef AVCORE_PLAY_LIBRARY_FUNCTION
}  // namespace Reel

// A window handle as the library takes it (0 and -1 mean no window).
template <class Handle>
intptr_t PlayWindow(Handle window) {
    return reinterpret_cast<intptr_t>(window);
}

}  // namespace Avcore
