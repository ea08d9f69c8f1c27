#pragma once
// The page's switch for the radar-video calibration outline ("EnableCRadarHeatMap"): one overlay per
// player, made on first use and kept for the controller's life, and the split mode's factors that
// shrink the drawing area when the display is split. Component thread.
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/analytics/radar/CRadarHeatMapOP.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CRadarHeatMapCtrl {
  public:
    explicit CRadarHeatMapCtrl(const ComponentContext* context);
    CRadarHeatMapCtrl(const CRadarHeatMapCtrl&) = delete;
    CRadarHeatMapCtrl& operator=(const CRadarHeatMapCtrl&) = delete;
    ~CRadarHeatMapCtrl();

    // Page method.
    bool EnableCRadarHeatMap(int nodeIndex, bool enable);

    // The overlay of a player, null when it has none.
    CRadarHeatMapOP* OverlayOf(int playerId) const;
    float HeightFactor() const { return heightFactor_; }
    float WidthFactor() const { return widthFactor_; }

  private:
    void OnImplComLoaded();
    void OnSplitModeCreated(int window, char* modeName);
    void OnPreLogout(unsigned int deviceID);
    void OnConnectionLost(unsigned int deviceID);
    void OnConnectionBack(unsigned int deviceID);
    int ActivePlayer(int window) const;
    CRadarHeatMapOP& OverlayFor(int window, int playerId);

    float heightFactor_ = 1.0f;
    float widthFactor_ = 1.0f;
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    std::map<int, std::unique_ptr<CRadarHeatMapOP>> overlays_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRadarHeatMapCtrl);
