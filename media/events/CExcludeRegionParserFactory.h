#pragma once
// The exclude-region parsers by (rule class, second word): ("ObjectDetect", ""),
// ("ParkVehicleDetection", "Traffic") and ("ParkVehicleDetection", "ParkVehicleDetect"). One
// instance per process, filled as it is made and only read afterwards, so it takes no lock.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "media/events/IDetectExculdeRegionParser.h"

namespace Avcore {

class CExcludeRegionParserFactory {
  public:
    static CExcludeRegionParserFactory& Instance();

    // False, keeping the entry there, when the key is taken.
    bool Register(const std::string& ruleClass, const std::string& second,
                  std::shared_ptr<IDetectExculdeRegionParser> parser);
    IDetectExculdeRegionParser* Find(const std::string& ruleClass, const std::string& second) const;

  private:
    CExcludeRegionParserFactory() = default;

    std::map<std::pair<std::string, std::string>, std::shared_ptr<IDetectExculdeRegionParser>> parsers_;
};

}  // namespace Avcore
