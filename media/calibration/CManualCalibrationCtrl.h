#pragma once
// Manual calibration between a multi-sensor camera and a PTZ camera: two views side by side, the
// camera's channel in view 0 and the PTZ channel in view 1, each with its own point editor. Every
// point the user places or drags is reported to the page as "ManualCalibrationData" on the
// 0..8191 grid; the page adds, fixes and deletes points by id. All on the component thread.
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPTZLocateSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRealtimeStreamPlayerSet.h"
#include "media/calibration/CManualCalibrationData.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CManualCalibrationCtrl {
  public:
    explicit CManualCalibrationCtrl(const ComponentContext* context);
    CManualCalibrationCtrl(const CManualCalibrationCtrl&) = delete;
    CManualCalibrationCtrl& operator=(const CManualCalibrationCtrl&) = delete;
    ~CManualCalibrationCtrl();

    // Page methods.
    bool EnableManualCalibration(bool enable);
    bool EnableCalibrationPtzLocate(bool enable);
    bool OpenCalibrationVideo(int ipcChannel, int ptzChannel);
    bool SwitchCalibrationChannel(int channel);
    bool SwitchCalibrationSensor(int sensorIndex, int left, int top, int right, int bottom);
    bool AddOneCalibrationPt(int channel, int id, int x, int y);
    bool DetermineOneCalibrationPt(int channel, int id);
    bool DeleteOneCalibrationPt(int channel, int id);
    bool DeleteAllCalibrationPts(int channel);
    bool EnableLocationPt(bool show);

    // For tests and diagnostics.
    CManualCalibrationData& IpcEditor() { return ipcEditor_; }
    CManualCalibrationData& PtzEditor() { return ptzEditor_; }
    int IpcWindow() const { return ipcWindow_; }
    int PtzWindow() const { return ptzWindow_; }

  private:
    void OnImplComLoaded();
    void OnLocalFuncOPExit();
    void OnUserDisplayCreated(int, int);
    void OnRegionChanged(int window, const wpRect& rect);
    void OnPoint(int window, int id, const float* position, const wpRect* eventRect);
    CManualCalibrationData& EditorOf(int channel);
    wpRect ViewRect(int window) const;
    wpPoint SensorMarker(int sensorIndex) const;
    wpPoint PtzMarker() const;
    int LastLogin() const;
    int ActivePlayer(int window) const;
    void ConnectVideo(int device, int view, int channel);
    void ConnectRegionSignal(bool connect);

    ComponentContext context_{};
    CManualCalibrationData ipcEditor_;
    wpRect ipcRect_{0, 0, 0, 0};
    CManualCalibrationData ptzEditor_;
    wpRect ptzRect_{0, 0, 0, 0};
    int sensorIndex_ = 0;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    Foundation::CSharedPtr<Partsdeck::IRealtimeStreamPlayerSet> streams_;
    Foundation::CSharedPtr<Partsdeck::IPTZLocateSet> locate_;
    int ipcWindow_ = 0;
    int ptzWindow_ = 0;
    int ipcChannel_ = -1;
    int ptzChannel_ = -1;
    bool enabled_ = false;
    bool regionConnected_ = false;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CManualCalibrationCtrl);
