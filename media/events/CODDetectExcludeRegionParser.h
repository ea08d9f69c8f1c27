#pragma once
// Object detection: the exclude regions, and "DetectRegion" as the detection area only.
#include "media/events/IDetectExculdeRegionParser.h"

namespace Avcore {

class CODDetectExcludeRegionParser : public IDetectExculdeRegionParser {
  public:
    bool Parse(const Json::Value& config, SketchlayApi::IvsRuleRecord& record) override;
};

}  // namespace Avcore
