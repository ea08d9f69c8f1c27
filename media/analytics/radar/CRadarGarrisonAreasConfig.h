#pragma once
// The radar's alarm, high-alarm and shielded areas as polygons over its map, next to the detection
// sector: stored areas handed in, new ones drawn by mouse, selected, reset and deleted; every edited
// polygon goes back to the page as "RadarRegion" in the 1920 x 1080 frame. Shapes live on the
// 0..8192 grid. Everything runs on the component thread but the draw callback, which draws a copy of
// the sector taken under a short lock, and the radar's map parameters and capabilities, which are
// asked on the device's worker for an activation that answers later.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICXImageSet.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/analytics/radar/CRadarDataManager.h"
#include "media/analytics/radar/CRadarPolygonLayer.h"
#include "media/analytics/radar/RadarMapView.h"
#include "media/core/HostBindings.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/LivenessFlag.h"
#include "media/core/RectHelpers.h"

namespace Avcore {

class CPicturePlayerCtrl;

class CRadarGarrisonAreasConfig : public Foundation::IWinEventHandler {
  public:
    static constexpr int kFrameWidth = 1920;
    static constexpr int kFrameHeight = 1080;
    static constexpr int kGridSize = 8192;
    static constexpr int kDefaultRadius = 100;
    static constexpr double kSectorAngle = 100;
    static constexpr const char* kMapFileName = "RadarGarrisonMap.jpg";

    struct Sector {
        wpPoint radar{0, 0};
        wpPoint start{0, 0};
        wpPoint end{0, 0};
        int radius = kDefaultRadius;
    };

    explicit CRadarGarrisonAreasConfig(const ComponentContext* context);
    CRadarGarrisonAreasConfig(const CRadarGarrisonAreasConfig&) = delete;
    CRadarGarrisonAreasConfig& operator=(const CRadarGarrisonAreasConfig&) = delete;
    ~CRadarGarrisonAreasConfig() override;

    // Page methods. ActiveRadarGarrisonAreasConfig waits for the device (the page host's and the older
    // interface's road); ActiveRadarGarrisonAreasConfigLater answers once the device's worker is done.
    bool ActiveRadarGarrisonAreasConfig(int nodeIndex, unsigned int deviceId, const char* path);
    void ActiveRadarGarrisonAreasConfigLater(int nodeIndex, unsigned int deviceId, const char* path, int id);
    bool AddOneGarrisonArea(const char* data);
    bool CreateOneGarrisonArea(int index, int red, int green, int blue);
    bool ResetOneGarrisonArea(int index);
    bool SelectOneGarrisonArea(int index);
    bool DeleteOneGarrisonArea(int index);
    bool QuitRadarGarrisonAreasConfig();

    CRadarPolygonLayer* Layer() const { return layer_.get(); }
    Sector SectorCopy() const;

    bool OnEventTaken(IWinEventHandler* taker, WinEventArgs* event, int value, int other) override;
    bool OnPlayerDraw(int, long, HDC dc);

  private:
    void OnImplComLoaded();
    void OnRegionChange(int windowId, const wpRect& rect);
    bool OnShapeEvent(Rulepen::IRulepen* shape, int flag, const Rulepen::wpPoint* points, int* count);
    // The activation once the radar's map parameters are known (caps: how its capabilities are had).
    void Show(int nodeIndex, unsigned int deviceId, const std::string& mapFile, RadarCaps caps);
    void SetSector(const RadarMapView& view);
    void RedrawNode(int node);
    void SelectEditedWindow();
    std::string UserMapFile() const;
    Partsdeck::IPlayerMgrSet::DrawHandler DrawHandler();

    ComponentContext context_{};
    Foundation::CSharedPtr<CPicturePlayerCtrl> pictures_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<CRadarDataManager> data_;
    Foundation::CSharedPtr<Partsdeck::ICXImageSet> images_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    std::unique_ptr<CRadarPolygonLayer> layer_;
    Rulepen::IRulepen::EventCallback regionDelegate_;

    mutable std::mutex mutex_;  // guards sector_
    Sector sector_;
    double direction_ = 270;
    RadarMapView view_;

    unsigned int deviceId_ = 0;
    int window_ = -1;
    int nodeIndex_ = -1;
    int playerId_ = 0;
    bool active_ = false;
    std::string mapFile_;
    int mapWidth_ = 0;
    int mapHeight_ = 0;
    wpRect windowRect_{0, 0, 0, 0};
    // Every activation or quit starts a new one: an activation still waiting on the device answers false.
    std::uint64_t generation_ = 0;
    LivenessFlag alive_ = MakeLivenessFlag();
    std::unique_ptr<PendingStart> mapDownload_;  // the activation's map on its way
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRadarGarrisonAreasConfig);
