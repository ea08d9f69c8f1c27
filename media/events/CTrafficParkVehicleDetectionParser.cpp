/*
 * Converts a rule's exclude regions from JSON into its record; failed conversion leaves the
 * record's region count as it was.
 */
#include "media/events/CTrafficParkVehicleDetectionParser.h"

#include "media/events/AnalyseConverter.h"

namespace Avcore {

bool CTrafficParkVehicleDetectionParser::Parse(const Json::Value& config, SketchlayApi::IvsRuleRecord& record) {
    int32_t count = 0;
    if (ConvertExcludeRegion(config, record.excludeRegions, count)) {
        record.excludeRegionCount = count;
    }
    return true;
}

}  // namespace Avcore
