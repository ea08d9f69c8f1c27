#pragma once
// The overlay drawer as the component reaches it: every call resolves its function by name in the
// module "Sdkshelf\Sketchlay" at the moment of the call; a missing library or function answers 0.
//
//   Sketch::SetShowTrackType(context, port, 0);
#include "media/core/LibraryFunction.h"
#include "sdkshelf/sketchlay/SketchlayApi.h"

namespace Avcore {

constexpr const char* kOverlayDrawerModule = SketchlayApi::kModule;

// Sketch::SetRuleTrackAlarm(context, port, rule, enable), ... one per function.
namespace Sketch {
#define AVCORE_OVERLAY_DRAWER_FUNCTION(prefix, name, params) \
    inline constexpr LibraryFunction<SketchlayApi::Fn::name> name{kOverlayDrawerModule, #prefix #name};
SKETCHLAY_FUNCTIONS(AVCORE_OVERLAY_DRAWER_FUNCTION)
#undef AVCORE_OVERLAY_DRAWER_FUNCTION
}  // namespace Sketch

// The module's init callback that sets the drawer's text encoding (UTF-8, 1); nothing when the
// drawer or its function is missing.
void InitOverlayDrawerEncoding(const ComponentContext* context);

}  // namespace Avcore
