// Fuzz target: the device's replies to the analytics displays and the radar, as each reads them:
// the AI heat map (object, subscription, heat-map data), the active-level map (statistics and its
// binary values), the heat map (object and its grid), the radar's map, guard lines and caps, the
// radar heat map's and live view's subscriptions and notifications. The input is
//   byte 0    which reader (modulo their count),
//   the rest  the device's answers, split at lines "--", one to each request in turn (see
//             ScriptedDevice), then the notifications' texts and binaries.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IShapeEleDrawSet.h"
#include "media/analytics/CAIHeatMapCtrl.h"
#include "media/analytics/CActiveLevelMap.h"
#include "media/analytics/CHeatMapCtrl.h"
#include "media/analytics/radar/CRadarDataManager.h"
#include "media/analytics/radar/CRadarHeatMapOP.h"
#include "media/analytics/radar/CRadarLiveCtrl.h"
#include "media/analytics/radar/CRadarMapCalibration.h"
#include "media/analytics/radar/CRadarPixelLineCtrl.h"
#include "media/fuzz/ReplyFuzzHost.h"

namespace {

using MediaFuzzing::kLogin;
using MediaFuzzing::kPlayer;
using MediaFuzzing::kWindow;

class Readers {
  public:
    Readers() {
        host_.RegisterEmpty<Partsdeck::ICustomerInfoSet>();
        host_.RegisterEmpty<Partsdeck::ILocalFileSystemSet>();
        host_.RegisterEmpty<Partsdeck::IShapeEleDrawSet>();
        radarData_ = host_.Share(new Avcore::CRadarDataManager(host_.Context()));
        radarMap_ = host_.Share(new Avcore::CRadarMapCalibration(host_.Context()));
        aiHeatMap_ = std::make_unique<Avcore::CAIHeatMapCtrl>(host_.Context());
        activeLevel_ = std::make_unique<Avcore::CActiveLevelMap>(host_.Context());
        heatMap_ = std::make_unique<Avcore::CHeatMapCtrl>(host_.Context());
        radarLive_ = std::make_unique<Avcore::CRadarLiveCtrl>(host_.Context());
        pixelLine_ = std::make_unique<Avcore::CRadarPixelLineCtrl>(host_.Context());
        host_.Loaded();
        radarData_->OnImplComLoaded();
        radarHeat_ = std::make_unique<Avcore::CRadarHeatMapOP>(host_.Context(), kWindow, kPlayer);
    }

    void Run(const uint8_t* data, size_t size) {
        host_.Device().Load(data + 1, size - 1);
        switch (data[0] % 7) {
            case 0:
                aiHeatMap_->CreateAIHeatMap("HeatMapType", "2026-12-01 00:00:00", "2026-12-01 01:00:00", 1,
                                            0);
                host_.Device().Notify();
                host_.Device().Notify();
                break;
            case 1:
                activeLevel_->CreateActiveLevelMap("2026-12-01 00:00:00", "2026-12-01 01:00:00", 4, 1, 0);
                break;
            case 2:
                heatMap_->CreateHeatMap("2026-12-01 00:00:00", "2026-12-01 01:00:00", 1, 0);
                break;
            case 3:
                ReadRadarData();
                break;
            case 4:
                radarHeat_->Enable(true);
                host_.Device().Notify();
                host_.Device().Notify();
                radarHeat_->Outline();
                radarHeat_->Enable(false);
                break;
            case 5:
                radarLive_->ActiveRadarLive(kWindow, kLogin, true);
                host_.Device().Notify();
                host_.Device().Notify();
                radarLive_->PictureCopy();
                radarLive_->ActiveRadarLive(kWindow, kLogin, false);
                break;
            default:
                // The map shown on the window activates the scale line with the radar's own.
                radarMap_->MapActiveSignal.Emit(true, kLogin, kWindow);
                radarData_->mapWidth = 800;
                radarData_->mapHeight = 600;
                pixelLine_->CalculateMapRealSize(1500);
                radarMap_->MapActiveSignal.Emit(false, kLogin, kWindow);
                break;
        }
    }

  private:
    void ReadRadarData() {
        radarData_->FetchMapPara(kLogin);
        radarData_->FetchGuardLines(kLogin);
        radarData_->FetchCaps(kLogin);
        double value = 0;
        int whole = 0;
        Avcore::wpPoint point{};
        std::vector<Avcore::RadarGuardLine> lines;
        radarData_->GetMapDistance(value);
        radarData_->GetRadarDirectionAngle(value);
        radarData_->GetPixelLineStart(point);
        radarData_->GetPixelLineEnd(point);
        radarData_->GetRadarPixelPoint(point);
        radarData_->GetDetectionRange(whole);
        radarData_->GetDetectionAngle(whole);
        radarData_->GetGuardLines(lines);
    }

    MediaFuzzing::ReplyFuzzHost host_{"analytics-reply-fuzz"};
    Foundation::CSharedPtr<Avcore::CRadarDataManager> radarData_;
    Foundation::CSharedPtr<Avcore::CRadarMapCalibration> radarMap_;
    std::unique_ptr<Avcore::CAIHeatMapCtrl> aiHeatMap_;
    std::unique_ptr<Avcore::CActiveLevelMap> activeLevel_;
    std::unique_ptr<Avcore::CHeatMapCtrl> heatMap_;
    std::unique_ptr<Avcore::CRadarLiveCtrl> radarLive_;
    std::unique_ptr<Avcore::CRadarPixelLineCtrl> pixelLine_;
    std::unique_ptr<Avcore::CRadarHeatMapOP> radarHeat_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return MediaFuzzing::FeedReaders<Readers>(data, size);
}
