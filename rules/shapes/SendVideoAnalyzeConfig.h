#pragma once
// The page event of every shape: {"event": "VideoAnalyzeConfig", "params": params} as one compact
// JSON line (members in key order, no spaces, a line feed at the end) through SendPageText.
#include <json/json.h>

#include "framework/ComponentContext.h"

namespace Rulepen {

void SendVideoAnalyzeConfig(const ComponentContext* context, const Json::Value& params);

}  // namespace Rulepen
