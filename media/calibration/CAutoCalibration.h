#pragma once
// Automatic calibration of a PTZ dome against a multi-sensor panorama camera: the worker drives the
// dome to each position the page lists, takes the last decoded frame of the dome's and the
// panorama's live videos, writes the dome's luma and the panorama strip of the position's sensor
// group with a request file and runs the point-matching program over its channel; the program's
// result file reaches the page as "AutoCalibrationData". Serves "BeginAutoCalibration" on every
// product model but the one the master-slave library serves, as the model stands at load and at
// each "PluginInitializedSignal".
#include <json/json.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "framework/CFileMapProcess.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRealtimeStreamPlayerSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/utils/CDelegateThread.h"
#include "media/players/PostWhileAlive.h"
#include "platform/Event.h"

namespace Avcore {

class CAutoCalibration {
  public:
    static constexpr const char* kProgram = "Pairfinder";
    static constexpr int kReplySize = 1024;
    static constexpr int kDeviceWaitMs = 20000;

    struct PtzPosition {
        int arg1 = 0;
        int arg2 = 0;
        int arg3 = 0;
        int channel = 0;
    };
    struct PointPair {
        int deviceID0 = 0;
        int channel0 = 0;
        int deviceID1 = 0;
        int channel1 = 0;
    };
    // Entry index -> sensor group -> positions.
    using PositionTable = std::map<int, std::map<int, std::vector<PtzPosition>>>;

    explicit CAutoCalibration(const ComponentContext* context);
    CAutoCalibration(const CAutoCalibration&) = delete;
    CAutoCalibration& operator=(const CAutoCalibration&) = delete;
    ~CAutoCalibration();

    // Page method "BeginAutoCalibration".
    bool beginAutoCalibration(const Json::Value& data);

    void WaitForRun() { worker_.Join(); }
    bool IsRunning() const { return worker_.IsRunning(); }
    PositionTable Positions();
    std::vector<PointPair> ViewPairs();
    int SensorNum();
    // The dome's settling pause after each move; tests shorten it.
    void SetSettleMs(int ms) { settleMs_ = ms; }
    void SetChannelName(const std::string& name) { channelName_ = name; }
    std::string WorkFolder() const;

  private:
    void OnImplComLoaded();
    void RegisterUnlessMasterSlaveModel();
    void StopWorker();
    bool SettleUnlessStopped();
    void getAutoPoint();
    bool rotatePTZ(int device, int arg1, int arg2, int arg3);
    int getObjectID(int device);
    bool Send(int device, const Json::Value& request, Json::Value& reply, const char* sendFailure);
    bool writeYUVBufferFile(const void* dome, const void* pano, int strip, const std::string& domeName,
                            const std::string& stripName, const std::string& folder);
    bool writeFile(const unsigned char* bytes, size_t length, const std::string& folder, const std::string& name);
    void RunPointMatching(const Json::Value& request, const std::string& folder);
    void sendResult(const char* reply);
    void Log(const std::string& text);

    CDelegateThread worker_;
    platform::Event stopped_{true, false};  // set once the component is being released
    ComponentContext context_{};
    std::mutex mutex_;  // the table, the pairs and the counts
    PositionTable positions_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceMgr_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevice_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IRealtimeStreamPlayerSet> streams_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> localFiles_;
    Foundation::CFileMapProcess program_;
    int infoCount_ = 0;
    int ptzObject_ = 0;
    int deviceID_ = 0;
    int viewNumber_ = 0;
    int sensorNum_ = 0;
    std::vector<PointPair> pairs_;
    std::atomic<int> settleMs_{2000};
    std::string channelName_ = kProgram;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CAutoCalibration);
