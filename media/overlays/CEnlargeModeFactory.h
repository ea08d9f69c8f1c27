#pragma once
// The magnifier modes by name: "video" and "picture". Creators take (context, node index, device
// login handle, channel) and hand over a mode already attached to its window and player; an unknown
// name gives null.
#include "framework/ComponentContext.h"
#include "media/core/utils/CNamedFactory.h"
#include "media/overlays/CEnlargeMode.h"

namespace Avcore {

using EnlargeModeFactory = CNamedFactory<CEnlargeMode, const ComponentContext*, int, int, int>;

// The process-wide table, filled with both modes on first use.
EnlargeModeFactory& CEnlargeModeFactory();

}  // namespace Avcore
