#pragma once
// Pairs of points between a radar and a PTZ camera: view 0 shows the radar's picture, where the
// calibration points are placed and dragged with the point editor and reported in the radar's
// 1920 x 1080 frame ("RadarCalibrationData"); view 1 shows the PTZ camera with a cross-hair at its
// centre, where PTZ locating steers the camera. Page methods, signals and the editor's point callback
// run on the component thread; the cross-hair is drawn on the play library's drawing thread and
// reads nothing but the display.
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPTZLocateSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/calibration/CManualCalibrationData.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CRadarPtzCalibrationCtrl {
  public:
    static constexpr int kRadarView = 0;
    static constexpr int kPtzView = 1;
    static constexpr int kFrameWidth = 1920;
    static constexpr int kFrameHeight = 1080;

    explicit CRadarPtzCalibrationCtrl(const ComponentContext* context);
    CRadarPtzCalibrationCtrl(const CRadarPtzCalibrationCtrl&) = delete;
    CRadarPtzCalibrationCtrl& operator=(const CRadarPtzCalibrationCtrl&) = delete;
    ~CRadarPtzCalibrationCtrl();

    // Page methods.
    bool EnableRadarCalibrationPtzLocate(bool enable);
    bool ActiveRadarManualCalibration(int radarNodeIndex, int ptzNodeIndex);
    bool AddOnePairRadarCalibrationPts(int id, int radarX, int radarY, int ptzX, int ptzY);
    bool DeleteOnePairRadarCalibrationPts(int id);
    bool DetermineOnePairRadarCalibrationPts(int id);
    bool DeleteAllRadarCalibrationPts();
    bool QuitRadarManualCalibration();

    CManualCalibrationData& Editor() { return editor_; }
    bool IsActive() const { return active_; }
    int RadarWindow() const { return radarNode_; }
    int PtzWindow() const { return ptzNode_; }
    int PtzPlayer() const { return ptzPlayer_; }

    // The PTZ window's cross-hair, a draw callback of its player.
    bool DrawCrossHair(int window, long, HDC dc);

  private:
    void OnImplComLoaded();
    void OnLocalFuncOPExit();
    void OnUserDisplayCreated(int, int);
    void OnRegionChange(int window, const wpRect& rect);
    bool OnPlayerStatus(int window, int player, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState);
    void OnPoint(int window, int id, const float* position, const wpRect* eventRect);
    void ConnectCrossHair(int player);
    void DisconnectCrossHair();
    void ConnectRegionSignal(bool connect);
    int ViewOf(int window) const;
    Partsdeck::IPlayerMgrSet::DrawHandler CrossHairHandler();

    ComponentContext context_{};
    CManualCalibrationData editor_;
    wpRect radarRect_{0, 0, 0, 0};
    wpRect ptzRect_{0, 0, 0, 0};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IPTZLocateSet> locate_;
    int radarNode_ = 0;
    int radarView_ = -1;
    int ptzNode_ = 0;
    int ptzView_ = -1;
    int ptzPlayer_ = 0;
    int crossHairPlayer_ = 0;  // the player the cross-hair is connected to, 0 for none
    bool active_ = false;
    bool regionConnected_ = false;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRadarPtzCalibrationCtrl);
