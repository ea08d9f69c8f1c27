/*
 * Fills one rule record from a detection config: the exclude regions first, then the polygon under
 * "DetectRegion" as the detection area. A config without "DetectRegion" gives false, yet exclude
 * regions converted before that stay in the record.
 */
#include "media/events/CODDetectExcludeRegionParser.h"

#include <algorithm>

#include "media/events/AnalyseConverter.h"
#include "media/events/AnalysisJson.h"

namespace Avcore {

bool CODDetectExcludeRegionParser::Parse(const Json::Value& config, SketchlayApi::IvsRuleRecord& record) {
    int32_t count = 0;
    if (ConvertExcludeRegion(config, record.excludeRegions, count)) {
        record.excludeRegionCount = count;
    }
    if (!config.isObject() || !config.isMember("DetectRegion")) {
        return false;
    }
    const Json::Value& region = config["DetectRegion"];
    const Json::Value& value = AnalysisJson::Member(region, "value");
    // The polygon may be the array itself or its "value" member; with neither, the detection area
    // stays untouched.
    const Json::Value* points = region.isArray() ? &region : (value.isArray() ? &value : nullptr);
    if (points == nullptr) {
        return true;
    }
    const int used = std::min(static_cast<int>(points->size()), kMaxPolygonPoints);
    ReadPolygonPoints(record.detectAreaPoints, *points, used, record.detectAreaCount);
    // Drawn as the detection area only, not as the rule's region too.
    record.regionCount = 0;
    return true;
}

}  // namespace Avcore
