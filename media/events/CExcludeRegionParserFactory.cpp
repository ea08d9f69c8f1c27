#include "media/events/CExcludeRegionParserFactory.h"

#include "media/events/CODDetectExcludeRegionParser.h"
#include "media/events/CTrafficParkVehicleDetectionParser.h"

namespace Avcore {

// Filled as it is made rather than by load-time code of the parsers' own files: the component links
// this folder as a static library, which leaves unreferenced files out.
CExcludeRegionParserFactory& CExcludeRegionParserFactory::Instance() {
    static CExcludeRegionParserFactory* registry = [] {
        auto* made = new CExcludeRegionParserFactory();  // lives until the process ends
        made->Register("ObjectDetect", "", std::make_shared<CODDetectExcludeRegionParser>());
        if (made->Register("ParkVehicleDetection", "Traffic", std::make_shared<CTrafficParkVehicleDetectionParser>())) {
            made->Register("ParkVehicleDetection", "ParkVehicleDetect",
                           std::make_shared<CTrafficParkVehicleDetectionParser>());
        }
        return made;
    }();
    return *registry;
}

bool CExcludeRegionParserFactory::Register(const std::string& ruleClass, const std::string& second,
                                           std::shared_ptr<IDetectExculdeRegionParser> parser) {
    return parsers_.emplace(std::make_pair(ruleClass, second), std::move(parser)).second;
}

IDetectExculdeRegionParser* CExcludeRegionParserFactory::Find(const std::string& ruleClass,
                                                              const std::string& second) const {
    auto found = parsers_.find({ruleClass, second});
    return found == parsers_.end() ? nullptr : found->second.get();
}

}  // namespace Avcore
