#pragma once
// Parked-vehicle detection: the exclude regions.
#include "media/events/IDetectExculdeRegionParser.h"

namespace Avcore {

class CTrafficParkVehicleDetectionParser : public IDetectExculdeRegionParser {
  public:
    bool Parse(const Json::Value& config, SketchlayApi::IvsRuleRecord& record) override;
};

}  // namespace Avcore
