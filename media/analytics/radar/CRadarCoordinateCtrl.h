#pragma once
// Where the radar sits on its map and where it points: the map picture shown in a video window, the
// detection sector drawn over it, the radar point dragged and the sector turned with the mouse, the new
// place and direction reported to the page, and the alarm points the page hands in (polar terms of the
// radar) drawn as boxes. Page methods, window events and the region signal run on the component
// thread; the draw callback may come from the player's drawing thread, so the sector and the alarm
// points are shared under one lock and the callback draws a copy. The radar's map parameters and
// capabilities are asked on the device's worker for an activation that answers later.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICXImageSet.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/analytics/radar/CRadarDataManager.h"
#include "media/analytics/radar/RadarMapView.h"
#include "media/core/HostBindings.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/LivenessFlag.h"
#include "media/core/RectHelpers.h"

namespace Avcore {

class CPicturePlayerCtrl;

struct RadarAlarmPoint {
    float x;
    float y;
    int TrackID;
    int PointType;
};

class CRadarCoordinateCtrl : public Foundation::IWinEventHandler {
  public:
    enum DragState : int { MovingRadar = 1, TurningByStart = 2, TurningByEnd = 3, Idle = 4 };
    static constexpr int kDefaultRadius = 50;
    static constexpr double kDefaultSectorAngle = 100;
    static constexpr float kRadarHitRange = 15;
    static constexpr float kEdgeHitRange = 25;
    static constexpr const char* kMapFileName = "RadarCoordinateMap.jpg";

    // The sector as it is drawn, in window pixels.
    struct Sector {
        wpPoint radar{0, 0};
        wpPoint start{0, 0};
        wpPoint end{0, 0};
        double direction = 270;
        int radius = kDefaultRadius;
        double angle = kDefaultSectorAngle;
    };

    explicit CRadarCoordinateCtrl(const ComponentContext* context);
    CRadarCoordinateCtrl(const CRadarCoordinateCtrl&) = delete;
    CRadarCoordinateCtrl& operator=(const CRadarCoordinateCtrl&) = delete;
    ~CRadarCoordinateCtrl() override;

    // Page methods. ActiveRadarCoordinate waits for the device (the page host's and the older
    // interface's road); ActiveRadarCoordinateLater answers once the device's worker is done.
    bool ActiveRadarCoordinate(int nodeIndex, unsigned int deviceId, const char* path);
    void ActiveRadarCoordinateLater(int nodeIndex, unsigned int deviceId, const char* path, int id);
    bool SetRadarAlarmPtInfo(const char* data);
    bool QuitRadarCoordinate();
    bool NotifyRadarCoordinateData();
    bool SetRadarDirectionAngle(double angle);

    bool IsActive() const { return active_; }
    int State() const { return dragState_; }
    float Scale() const { return scale_; }
    Sector SectorCopy() const;
    std::vector<RadarAlarmPoint> AlarmPoints() const;

    bool AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptLButtonUp(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptMouseMove(int, WinEventArgs* event, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int) override;
    int OnLButtonUp(WinEventArgs* event, int) override;
    int OnMouseMove(WinEventArgs* event, int) override;

    // The player's draw callback.
    bool OnPlayerDraw(int, long, HDC dc);

  private:
    void OnImplComLoaded();
    void OnRegionChange(int windowId, const wpRect& rect);
    // The activation once the radar's map parameters are known (caps: how its capabilities are had).
    void Show(int nodeIndex, unsigned int deviceId, const std::string& mapFile, RadarCaps caps);
    // Pixel line, scale and radar point read again for a window of width x height.
    void ReadMapGeometry(int width, int height, RadarCaps caps);
    void UpdateEdges();
    bool NearRadar(const wpPoint& point) const;
    int HitOf(const wpPoint& point) const;
    void SendRadarCoordinate();
    void SendRadarAngle();
    void Redraw();
    std::string UserMapFile() const;
    Partsdeck::IPlayerMgrSet::DrawHandler DrawHandler();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<CPicturePlayerCtrl> pictures_;
    Foundation::CSharedPtr<CRadarDataManager> data_;
    Foundation::CSharedPtr<Partsdeck::ICXImageSet> images_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;

    mutable std::mutex mutex_;  // guards sector_ and points_
    Sector sector_;
    std::vector<RadarAlarmPoint> points_;

    std::string mapFile_;
    unsigned int deviceId_ = 0;
    int window_ = -1;
    int nodeIndex_ = -1;
    int playerId_ = 0;
    bool active_ = false;
    int mapWidth_ = 0;
    int mapHeight_ = 0;
    wpPoint lineStart_{0, 0};
    wpPoint lineEnd_{0, 0};
    double mapDistance_ = 0;
    float scale_ = 1.0f;
    int dragState_ = Idle;
    wpRect windowRect_{0, 0, 0, 0};
    // Every activation or quit starts a new one: an activation still waiting on the device answers false.
    std::uint64_t generation_ = 0;
    LivenessFlag alive_ = MakeLivenessFlag();
    std::unique_ptr<PendingStart> mapDownload_;  // the activation's map on its way
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRadarCoordinateCtrl);
