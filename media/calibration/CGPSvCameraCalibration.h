#pragma once
// GPS-to-camera calibration: the chosen channel plays live in the video view (view 1); once it
// plays, a still snapshot of it is saved as a BMP and shown in the picture view (view 0), where the
// user places and drags numbered points, reported as "GPSvCameraCalibrationData" on the 0..8191
// grid. Two editors lie over the picture: one for movable points (type 0), one for every other type
// (type 1 points are fixed marks). A worker thread follows the video player's state; what it
// shows, switches or sends it hands to the component thread.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IAVOperationSet.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPTZLocateSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRealtimeStreamPlayerSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "media/calibration/CGPSvCameraCalibrationData.h"
#include "media/core/HostBindings.h"
#include "media/core/utils/CDelegateThread.h"
#include "media/players/PostWhileAlive.h"

namespace Avcore {

class CPicturePlayerCtrl;

class CGPSvCameraCalibration {
  public:
    static constexpr int kResolutionAttempts = 21;

    explicit CGPSvCameraCalibration(const ComponentContext* context);
    CGPSvCameraCalibration(const CGPSvCameraCalibration&) = delete;
    CGPSvCameraCalibration& operator=(const CGPSvCameraCalibration&) = delete;
    ~CGPSvCameraCalibration();

    // Page methods.
    bool EnableGPSvCameraCalibration(bool enable);
    bool OpenGPSvCameraCalibrationChannel(int channel);
    bool SwitchGPSvCameraCalibrationChannel(int channel);
    bool AddOneGpsvCamCalibrationPt(int channel, int id, int type, int x, int y);
    bool DetermineOneGpsvCamCalibrationPt(int channel, int id);
    bool UnDetermineOneGpsvCamCalibrationPt(int channel, int id);
    bool DeleteOneGpsvCamCalibrationPt(int channel, int id);
    bool DeleteAllGpsvCamCalibrationPts(int channel);
    bool CrabCalibrationPic();
    bool GetCalibrationChannelResolution(int channel);

    // Snapshot of the video view into <live snapshots>/Calibration/CrabPicture.bmp: 1 and the path,
    // or -1 no folder, -2 no picture size, -3 an empty size, -4 no memory, -5 no picture, -6 not written.
    int CaptureSnapshot(std::string& path);
    // One turn of the worker: handles a player status not handled yet. False when there was none.
    bool HandlePlayerStatus();
    // The debug log's file (in the user's data folder).
    static std::string DebugLogPath();

    CGPSvCameraCalibrationData& TypeZeroEditor() { return typeZeroEditor_; }
    CGPSvCameraCalibrationData& OtherTypeEditor() { return otherTypeEditor_; }
    int PictureWindow() const { return window_; }
    bool IsEnabled() const { return enabled_.load(); }

  private:
    void OnImplComLoaded();
    void OnLocalFuncOPExit();
    void OnUserDisplayCreated(int, int);
    void OnWindowRegionChanged(int window, const wpRect& rect);
    void OnEnlargeRegionChanged(int window, wpRect rect);
    void OnPoint(int window, int id, const float* position, const wpRect* eventRect);
    bool OnPlayerStatus(int window, int player, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState);
    void RedrawPicture();
    void SwitchOn();
    void ConnectEditorsToPicture();
    void ReportResolution(int width, int height);
    void WorkerLoop();
    void HandlePlaying();
    void HandleClosed();
    CGPSvCameraCalibrationData& EditorOfType(int type);
    wpRect PictureRect() const;
    wpPoint LocationMarker() const;
    int ViewWindow(int view) const;
    int ActivePlayer(int window) const;
    int LastLogin() const;
    void Log(const char* format, ...) const;
    Partsdeck::IPlayerMgrSet::StatusHandler StatusHandler() {
        return Partsdeck::IPlayerMgrSet::StatusHandler(this, &CGPSvCameraCalibration::OnPlayerStatus);
    }

    ComponentContext context_{};
    CGPSvCameraCalibrationData typeZeroEditor_;
    CGPSvCameraCalibrationData otherTypeEditor_;
    wpRect windowRect_{0, 0, 0, 0};
    wpRect regionRect_{0, 0, 0, 0};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    Foundation::CSharedPtr<Partsdeck::IRealtimeStreamPlayerSet> streams_;
    Foundation::CSharedPtr<Partsdeck::IPTZLocateSet> locate_;
    Foundation::CSharedPtr<Partsdeck::IRemoteFileManagerSet> remoteFiles_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::IAVOperationSet> avOperations_;
    Foundation::CSharedPtr<CPicturePlayerCtrl> pictures_;
    std::mutex statusLock_;
    std::condition_variable statusChanged_;
    CDelegateThread worker_;
    std::atomic<bool> running_{false};
    static constexpr int kPictureView = 0;
    static constexpr int kVideoView = 1;
    int window_ = 0;
    std::atomic<int> channel_{-1};
    std::atomic<bool> enabled_{false};
    int playerStatus_ = 0;   // under statusLock_
    int handledStatus_ = 0;  // under statusLock_
    bool signalsConnected_ = false;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CGPSvCameraCalibration);
