#pragma once
// The split modes by name: "OnePlusFive", "OnePlusOne", "OnePlusSix", "OnePlusThreeEx",
// "OnePlusThree", "OnePlusThreeUD", "Original" and "Pano", each made with (context, window id,
// player id).
#include "framework/ComponentContext.h"
#include "media/core/utils/CNamedFactory.h"
#include "media/players/ISplitMode.h"

namespace Avcore {

using SplitModeFactory = CNamedFactory<ISplitMode, const ComponentContext*, int, int>;

// The process-wide table, filled with the eight modes on first use.
SplitModeFactory& CSplitModeFactory();

}  // namespace Avcore
