#pragma once
// Live view of the component: the page's "ConnectRealVideo" family arrives here. One live player per
// window id; which device stream each window shows; the live-stream set of the chosen protocol; the
// right to watch a channel; key-frame requests; and once a second each player's fluency turned into
// prompts over its window. Fills Partsdeck::IRealtimeStreamPlayerSet and
// Partsdeck::IRealtimeVideoExceptionMgrSet.
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IErrorInfoMgrSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IPromptDisplaySet.h"
#include "interfaces/IRealtimeStreamMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/ITimerSet.h"
#include "media/core/HostBindings.h"
#include "media/players/CRealtimeStreamPlayer.h"
#include "media/players/PostWhileAlive.h"

namespace Avcore {

class CRealtimeStreamPlayerMgr {
  public:
    // Ordered by channel, stream, protocol, then device id.
    struct StreamKey {
        int deviceId;
        int channel;
        int stream;
        int protocol;
        bool operator<(const StreamKey& other) const {
            return std::tie(channel, stream, protocol, deviceId) <
                   std::tie(other.channel, other.stream, other.protocol, other.deviceId);
        }
    };

    explicit CRealtimeStreamPlayerMgr(const ComponentContext* context);
    CRealtimeStreamPlayerMgr(const CRealtimeStreamPlayerMgr&) = delete;
    CRealtimeStreamPlayerMgr& operator=(const CRealtimeStreamPlayerMgr&) = delete;
    ~CRealtimeStreamPlayerMgr();

    // The player id, or -1 no such window, -2 no right, -3 no play port, -4 no device stream.
    int Connect(int windowId, int deviceId, int channel, int stream, int protocol);
    // The same with the device stream started on the device's worker: the page's call id hears the
    // same value once the start is known (-4 also after a close, a logout or a drop meanwhile).
    void ConnectLater(int id, int windowId, int deviceId, int channel, int stream, int protocol);
    bool CloseWindowPlayer(int windowId);
    // Slot 0 of the stream player set (the calibration views): the device stream starts on the device's
    // worker; the player id at once (the window's active player, its port open), or the refusal the
    // start that waits gives. A start that fails later closes the window's player.
    int ConnectForView(int deviceId, int nodeIndex, int viewIndex, int channel, int stream, int protocol);

    // Page methods.
    int ConnectRealTimeVideoWithPort(int viewIndex, int deviceId, int port, int channel, int stream,
                                     int protocol);
    int ConnectRealTimeVideo(int viewIndex, int deviceId, int channel, int stream, int protocol);
    int ConnectRealVideo(int deviceId, int nodeIndex, int viewIndex, int channel, int stream, int protocol);
    int ConnectSelected(int channel, int stream, int protocol);
    int ConnectNodeOfLastLogin(int nodeIndex, int viewIndex, int channel, int stream, int protocol);
    int ConnectNode(int deviceId, int nodeIndex, int channel, int stream, int protocol);
    int ConnectSelectedOf(int deviceId, int channel, int stream, int protocol);
    void ConnectRealTimeVideoWithPortLater(int viewIndex, int deviceId, int port, int channel, int stream,
                                           int protocol, int id);
    void ConnectRealTimeVideoLater(int viewIndex, int deviceId, int channel, int stream, int protocol,
                                   int id);
    void ConnectRealVideoLater(int deviceId, int nodeIndex, int viewIndex, int channel, int stream,
                               int protocol, int id);
    void ConnectSelectedLater(int channel, int stream, int protocol, int id);
    void ConnectNodeOfLastLoginLater(int nodeIndex, int viewIndex, int channel, int stream, int protocol,
                                     int id);
    void ConnectNodeLater(int deviceId, int nodeIndex, int channel, int stream, int protocol, int id);
    void ConnectSelectedOfLater(int deviceId, int channel, int stream, int protocol, int id);
    bool DisConnectRealVideo(int channel);
    bool DisConnectAllRealVideo();
    bool SetDelayTimeAndLevel(int delayTime, int threshold, int level);
    bool AdjustAllFluency(int startTime, int fastTime, int level);
    bool SetDelayTime(int level);

    // Slots of the two sets.
    bool DisConnectStream(int deviceId, int channel, int stream, int protocol);
    bool RequestIFrame(int windowId);
    int GetRealVideoChannel(int windowId);
    void SetPlayWithoutWindow(int noWindow);
    bool ReportRealTimeVideoException(unsigned int deviceId, int port, int, int, int, int error);

    // The timer's handler (timer thread) and the tick it hands to the component thread.
    int OnFluencyTimer(uint64_t timerId);
    void OnFluencyTick();

  private:
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    void OnPluginInitialized();
    void OnCommonComExit();
    void OnRemoteComExit();
    void OnDevicePreLogout(unsigned int deviceId);
    void OnDeviceDisconnect(unsigned int deviceId);
    void ClosePlayersOf(unsigned int deviceId);
    void RegisterMethods();
    void BindStreams(const char* protocolName);
    void OnPlayerClosed(int windowId, int deviceId, int channel, int stream, int protocol);
    CRealtimeStreamPlayer* PlayerFor(int windowId);
    // The window's player, ready to open; null with the refusal (-1, -2) in refusal.
    CRealtimeStreamPlayer* PrepareConnect(int windowId, const StreamKey& key, int& refusal);
    int FinishConnect(CRealtimeStreamPlayer& player, const StreamKey& key, int result);
    // Another window that shows the stream closes: one stream shows in one window.
    void CloseOtherWindowOf(const StreamKey& key, int windowId);
    CRealtimeStreamPlayer* FindPlayer(int windowId);
    void StoreError(const char* error);
    void ApplyCacheLevel(int level);
    int WindowIdOf(int nodeIndex, int viewIndex);
    int SelectedWindowId();
    int LastLogin();
    bool SendDeviceCall(int deviceId, const std::string& text);
    static const char* EncoderStreamName(int stream);

    ComponentContext context_{};
    std::map<int, std::unique_ptr<CRealtimeStreamPlayer>> players_;
    std::map<StreamKey, int> streams_;
    std::map<std::tuple<int, int, int>, int> encoders_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    Foundation::CSharedPtr<Partsdeck::IPromptDisplaySet> prompts_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;
    Foundation::CSharedPtr<Partsdeck::IErrorInfoMgrSet> errorInfo_;
    Partsdeck::IRealtimeStreamMgrSet streamSet_{};
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevices_;
    uint64_t fluencyTimer_ = 0;
    int stallThreshold_ = 10;
    char reply_[1024] = {};
    int cacheLevel_ = 4;
    bool noWindow_ = false;
    // The fluency tick travels from the timer thread; once the manager went it finds this false.
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRealtimeStreamPlayerMgr);
