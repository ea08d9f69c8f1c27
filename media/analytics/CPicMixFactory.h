#pragma once
// The process-wide mixer factory: a mixer is made by the name the device's statistics carry.
#include "framework/ComponentContext.h"
#include "media/analytics/CPicMixProcess.h"
#include "media/core/utils/CNamedFactory.h"

namespace Avcore {

using PicMixFactory = CNamedFactory<CPicMixProcess, const ComponentContext*, int>;

// Made on first use with "HumanStatistics", "AverageStayTime" and "HumanTrack"; kept for the process.
PicMixFactory& CPicMixFactory();

}  // namespace Avcore
