#pragma once
// A further reading of a rule's "Config" node for some rule classes: exclude regions and, for
// object detection, the detect region.
#include <json/json.h>

#include "sdkshelf/sketchlay/SketchlayApi.h"

namespace Avcore {

class IDetectExculdeRegionParser {
  public:
    virtual ~IDetectExculdeRegionParser() = default;
    virtual bool Parse(const Json::Value& config, SketchlayApi::IvsRuleRecord& record) = 0;
};

}  // namespace Avcore
