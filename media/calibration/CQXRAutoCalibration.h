#pragma once
// Automatic linkage calibration for the product model with a PTZ dome beside fixed channels: for
// each scene the worker shows the fixed channel and the dome, drives the dome to each position,
// captures one decoded picture of each, undoes the device's flip, mirror and rotation and lets the
// master-slave library match them. The pairs reach the page as "AutoCalibrationData" in the layout
// the point-matching program gives. Registers "BeginAutoCalibration" on that model only, as the
// model stands at load and at each "PluginInitializedSignal".
#include <json/json.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "algorithms/masterslave/MasterSlaveApi.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRealtimeStreamPlayerSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/utils/CDelegateThread.h"
#include "media/players/PostWhileAlive.h"
#include "platform/Event.h"
#include "sdkshelf/reelcast/ReelcastApi.h"

namespace Avcore {

class CQXRAutoCalibration {
  public:
    static constexpr int kReplySize = 1024;
    static constexpr int kDeviceWaitMs = 20000;
    static constexpr int kModelWidth = 1920;
    static constexpr int kModelHeight = 1080;
    static constexpr int kPictureBytes = 960 * 540;
    static constexpr int kMaxPairs = 21;

    struct ScenePosition {
        int channel = 0;
        int arg1 = 0;
        int arg2 = 0;
        int arg3 = 0;
    };

    explicit CQXRAutoCalibration(const ComponentContext* context);
    CQXRAutoCalibration(const CQXRAutoCalibration&) = delete;
    CQXRAutoCalibration& operator=(const CQXRAutoCalibration&) = delete;
    ~CQXRAutoCalibration();

    bool beginAutoCalibration(const Json::Value& data);

    bool ReadImageAdjustments();
    // Applies the channel's mode to a picture in place; width and height follow a quarter turn.
    void TransformPlane(int channel, std::vector<unsigned char>& plane, int& width, int& height);
    // The channel's mode applied to a point, scaled to the 0..8192 grid; unchanged without a mode.
    void TransformPoint(int channel, int& x, int& y, int width, int height);
    void OnDecodedFrame(int port, const char* data, int size, const ReelcastApi::FrameInfo* info);

    void WaitForRun() { worker_.Join(); }
    bool IsRunning() const { return worker_.IsRunning(); }
    // The pauses after opening a scene and after each move, and the longest wait for two pictures.
    void SetWaits(int sceneMs, int moveMs, int frameMs);
    std::map<int, int> Adjustments();

  private:
    void OnImplComLoaded();
    void StopWorker();
    bool PauseUnlessStopped(int ms);
    void RegisterOnMasterSlaveModel();
    // The worker body: any exception ends the run without an event, leaving nothing behind.
    void RunLinkageCalibration();
    void CalibrateScenes();
    void AbandonRun(const char* reason);
    bool CreateLinkageHandle();
    void OpenVideo(int window, int channel);
    // Opens the scene's channel in view window 0 and takes the two windows' ports anew.
    void OpenScene(int channel);
    // The two pictures of one position through the library; false when the library failed.
    bool MatchPosition(int scene, int position, int sceneChannel, Json::Value& params);
    bool CapturePictures();
    void ClearPosition();
    bool rotatePTZ(int arg1, int arg2, int arg3);
    int getObjectID();
    bool Send(const Json::Value& request, Json::Value& reply);
    void* Resolve(const char* module, const char* function);
    void SetCallbacks(bool on);

    CDelegateThread worker_;
    platform::Event stopped_{true, false};  // set once the component is being released
    std::vector<ScenePosition> scenes_;
    int sceneCount_ = 0;
    int positionCount_ = 0;
    int ptzObject_ = 0;
    int deviceID_ = 0;
    int slavePort_ = 0;
    int masterPort_ = 0;
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevice_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceMgr_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IRealtimeStreamPlayerSet> streams_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    std::mutex adjustMutex_;
    std::map<int, int> adjustments_;
    MasterSlaveInput input_{};
    // The pictures the decode callback captures, under the lock; both present = the event.
    std::mutex frameMutex_;
    std::condition_variable framesReady_;
    std::vector<unsigned char> master_;
    std::vector<unsigned char> slave_;
    int masterWidth_ = -1;
    int masterHeight_ = -1;
    int slaveWidth_ = -1;
    int slaveHeight_ = -1;
    std::atomic<int> sceneMs_{2000};
    std::atomic<int> moveMs_{3000};
    std::atomic<int> frameMs_{10000};
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CQXRAutoCalibration);
