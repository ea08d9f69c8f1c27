#pragma once
// The state of the simulated SDK: devices, logins, live streams, subscriptions and listen servers.
// One instance per process; every exported function forwards to it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdkshelf/wirelink/CallLog.h"
#include "sdkshelf/wirelink/ControlFile.h"
#include "sdkshelf/wirelink/EventDispatcher.h"
#include "sdkshelf/wirelink/FaultTable.h"
#include "sdkshelf/wirelink/HttpFileService.h"
#include "sdkshelf/wirelink/LiveStream.h"
#include "sdkshelf/wirelink/PlaybackStream.h"
#include "sdkshelf/wirelink/RepeatingEvents.h"
#include "sdkshelf/wirelink/SimDevice.h"
#include "sdkshelf/wirelink/SimWorker.h"
#include "sdkshelf/wirelink/SlowCalls.h"
#include "sdkshelf/wirelink/TalkSession.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace Wirelink {

class Simulator {
  public:
    static Simulator& Instance();
    ~Simulator();

    // Set-up.
    int32_t Init(WirelinkApi::ConnectionCallback callback, void* user, const WirelinkApi::InitParam* param);
    void SetNetworkParam(const WirelinkApi::NetworkParam* param);
    void SetReconnectCallback(WirelinkApi::ConnectionCallback callback, void* user);
    void Cleanup();

    // Login.
    int32_t Login(const char* function, const char* ip, int32_t port, const char* user, const char* password,
                  int32_t loginType, const std::string& registration, WirelinkApi::DeviceInfo* info,
                  int32_t* error);
    int32_t Logout(int32_t loginHandle);
    int32_t QueryUserInfo(int32_t loginHandle, WirelinkApi::UserRightsBlock* block);
    int32_t GetDevConfig(int32_t loginHandle, int32_t command, void* buffer, int32_t size, int32_t* returned);
    int32_t SetDeviceMode(int32_t loginHandle, int32_t mode, const void* value);

    // JSON-RPC.
    int32_t Transmit(int32_t loginHandle, const char* request, int32_t requestLength, char* reply,
                     int32_t replySize);
    int32_t TransmitEx(int32_t loginHandle, const WirelinkApi::TransmitExIn* in,
                       WirelinkApi::TransmitExOut* out);
    int32_t Attach(int32_t loginHandle, const WirelinkApi::AttachIn* in, WirelinkApi::AttachOut* out);
    int32_t Detach(int32_t loginHandle, const WirelinkApi::DetachIn* in, WirelinkApi::DetachOut* out);

    // Live streams.
    int32_t RealPlay(int32_t loginHandle, int32_t channel, int32_t streamType);
    int32_t SetRealDataCallback(int32_t playHandle, WirelinkApi::RealDataCallback callback, void* user);
    int32_t StopRealPlay(int32_t playHandle);
    int64_t Flux(int32_t loginHandle, int32_t playHandle);

    // Record search.
    int32_t QueryRecordStatus(int32_t loginHandle, int32_t channel, int32_t recordType,
                              const WirelinkApi::RecordTime* month, uint8_t* status);
    int32_t QuickQuery(int32_t loginHandle, int32_t channel, int32_t recordType,
                       const WirelinkApi::RecordTime* start, const WirelinkApi::RecordTime* end,
                       WirelinkApi::RecordFileInfo* buffer, int32_t bufferSize, int32_t* count);
    int32_t FindFile(int32_t loginHandle, int32_t kind, const void* condition);
    int32_t FindNext(int32_t findHandle, int32_t count, void* buffer, int32_t bufferSize);
    int32_t FindClose(int32_t findHandle);
    int32_t FindTotal(int32_t findHandle, int32_t* total);
    int32_t FindJump(int32_t findHandle, const void* option);

    // Playback.
    int32_t PlayBack(int32_t loginHandle, int32_t channel, int64_t start, int64_t end,
                     PlaybackCallbacks callbacks);
    int32_t PlayBackRecord(int32_t loginHandle, const WirelinkApi::RecordFileInfo* record,
                           PlaybackCallbacks callbacks);
    int32_t Seek(int32_t playHandle, uint32_t offsetKiB);
    int32_t ChangeSpeed(int32_t playHandle, bool faster);
    int32_t StopPlayBack(int32_t playHandle);

    // Downloads.
    int32_t DownloadRecord(int32_t loginHandle, const WirelinkApi::RecordFileInfo* record,
                           const char* savePath, WirelinkApi::DownloadPosCallback callback, void* user);
    int32_t DownloadByTime(int32_t loginHandle, int32_t channel, int32_t recordType,
                           const WirelinkApi::RecordTime* start, const WirelinkApi::RecordTime* end,
                           const char* savePath, WirelinkApi::TimeDownloadPosCallback callback, void* user);
    int32_t DownloadFiles(int32_t loginHandle, const WirelinkApi::MultiFileRequest* request,
                          WirelinkApi::MultiFileResult* result);
    int32_t StopJob(int32_t handle);

    // PTZ, talk and serial channel.
    int32_t Ptz(int32_t loginHandle, int32_t channel, int32_t command, int32_t param1, int32_t param2,
                int32_t param3, int32_t stop);
    int32_t StartTalk(int32_t loginHandle, WirelinkApi::TalkCallback callback, void* user);
    int32_t StopTalk(int32_t talkHandle);
    int32_t TalkSend(int32_t talkHandle, const uint8_t* data, int32_t length);
    int32_t AudioDecode(const uint8_t* data, int32_t length);
    std::vector<uint8_t> LastDecoded();
    // The record of that path as the device stores it: one frame per recorded second.
    int32_t RecordBytes(const std::string& ip, int32_t port, const std::string& path,
                        std::vector<uint8_t>& bytes);
    // The record of that path as the device's HTTP file service gives it: each second's frame
    // followed by the channel's analysis frames (rule text and targets at that time).
    static bool RecordFileWithAnalysis(const SimDevice& device, const std::string& path, std::vector<uint8_t>& bytes);
    int32_t SetCapture(bool on);
    int32_t TalkCounters(int32_t talkHandle, int64_t* sent, int64_t* decoded);
    int32_t CreateSerial(int32_t loginHandle, int32_t portType, WirelinkApi::SerialCallback callback,
                         void* user);
    int32_t DestroySerial(int32_t channelHandle);
    int32_t SendSerial(int32_t channelHandle, const uint8_t* data, int32_t length);
    int32_t SerialInput(const std::string& ip, int32_t port, const std::vector<uint8_t>& data);

    // Listen servers.
    int32_t Listen(const char* ip, int32_t port, WirelinkApi::ListenCallback callback, void* user);
    int32_t StopListen(int32_t listenHandle);

    // Control functions.
    int32_t SetDevicesFile(const std::string& path);
    int32_t SetDevicesText(const std::string& text);
    void Reset();
    int32_t InjectEvent(const std::string& ip, int32_t port, const std::string& text,
                        const std::vector<uint8_t>& attachment);
    // A scripted event notification of the device (its "snapEvents" entry `index`, or the "info" text
    // a test gives) for the subscriptions whose filter takes its channel and one of its codes.
    int32_t SendSnapEvent(const std::string& ip, int32_t port, int32_t index, const char* infoText);
    // What the device's event services keep; false for an unknown device.
    bool SnapState(const std::string& ip, int32_t port, std::string& text);
    int32_t LiveObjects(const std::string& ip, int32_t port, const std::string& service);
    int32_t DropDevice(const std::string& ip, int32_t port, bool drop);
    int32_t StallDevice(const std::string& ip, int32_t port, bool stalled);
    // Every live stream of the device sends one frame whose JPEG header claims width x height under a
    // frame header of the stream's size; answers the number of streams that sent it.
    int32_t SendClaimingFrame(const std::string& ip, int32_t port, uint16_t width, uint16_t height);
    int32_t SetAttachBehaviour(const std::string& ip, int32_t port, int32_t delayMs,
                               const std::string& notification);
    // Every network call to the device (port 0: any port) waits ms before it answers; 0 ends it.
    // Answers the number of devices matched.
    int32_t SetSlow(const std::string& ip, int32_t port, int32_t ms);
    int32_t RegisterDevice(const std::string& listenIp, int32_t listenPort, const std::string& deviceIp,
                           int32_t devicePort, const std::string& registration, bool connect);
    int32_t ActiveStreams();
    bool WaitEventsIdle(int timeoutMs);

    CallLog& Log() { return callLog_; }
    FaultTable& Faults() { return faults_; }
    static void SetLastError(uint32_t code);
    static uint32_t LastError();
    // The exported function the calling thread is in, named in the line of a refused login handle.
    static void SetCurrentCall(const char* function);

  private:
    struct LoginState {
        int32_t handle;
        std::shared_ptr<SimDevice> device;
        std::string user;
        int32_t recordStreamType = 0;
        WirelinkApi::TalkFormat talkFormat{};
        int32_t talkTransfer = 0;
    };
    // Heat-map subscriptions by the SID the device handed out: SID -> attach handle.
    std::map<uint32_t, int32_t> heatProcs_;
    struct Subscription {
        int32_t attachHandle;
        int32_t loginHandle;
        uint32_t key;
        WirelinkApi::SubscriptionCallback callback;
        void* user;
        Json::Value filter;  // "params"."filter" of the attach request
    };
    // How attaches to a device behave (a slow device, a notification before the attach returns).
    struct AttachBehaviour {
        std::string ip;
        int32_t port = 0;
        int32_t delayMs = 0;
        std::string notification;
    };
    struct FindState {
        int32_t loginHandle;
        std::vector<WirelinkApi::RecordFileInfo> entries;
        size_t cursor = 0;
    };
    struct SerialChannel {
        int32_t handle;
        int32_t loginHandle;
        int32_t portType;
        WirelinkApi::SerialCallback callback;
        void* user;
    };
    struct ListenServer {
        int32_t handle;
        std::string ip;
        int32_t port;
        WirelinkApi::ListenCallback callback;
        void* user;
    };

    Simulator() = default;
    int32_t NextHandle() { return nextHandle_.fetch_add(1); }
    void EnsureDevicesLoaded();
    // Ends every login, stream, subscription and listen server.
    void EndSessions();
    int32_t LoadDevices(const std::string& text, const std::string& origin);
    void StartHttpServices(const std::vector<std::shared_ptr<SimDevice>>& devices);
    std::shared_ptr<SimDevice> FindDevice(const std::string& ip, int32_t port);
    // The login's device, or null with the last error set (unknown handle or device offline). An
    // unknown handle is also told on standard error, naming the call.
    std::shared_ptr<SimDevice> DeviceOfLogin(int32_t loginHandle);
    static void ReportDeadLogin(int32_t loginHandle);
    // The login's device once the device has answered (after its slow time); null with the last error
    // set when DeviceOfLogin refuses or the wait was let go (logout, drop, cleanup: a network error).
    std::shared_ptr<SimDevice> AnsweringDevice(int32_t loginHandle);
    // Waits the device's slow time (or fixedMs) for a call of that login (0: a login under way); false
    // with the network error set when it was let go.
    bool WaitForAnswer(const std::shared_ptr<SimDevice>& device, int32_t loginHandle, int32_t fixedMs = 0);
    // The find's login waits its device's answer; false with the last error set when it cannot.
    bool FindAnswers(int32_t findHandle);
    int32_t StartPlayBack(int32_t loginHandle, const std::shared_ptr<SimDevice>& device, int32_t channel,
                          int64_t start, int64_t end, PlaybackCallbacks callbacks);
    // Removes the login's streams and subscriptions from the tables; the caller ends them unlocked.
    // Everything a login's streams, jobs and channels need to end; run unlocked.
    struct Endings {
        std::vector<std::function<void()>> stops;
        std::vector<int64_t> dispatchKeys;
    };
    // Removes the login's streams, jobs, subscriptions and channels from the tables; `broken`: its
    // playback streams end with a broken-off report (the device dropped).
    void DetachLoginLocked(int32_t loginHandle, Endings& endings, bool broken = false);
    // Takes the handle's entry out of its table and stops it outside the lock; 0 with the last error
    // set for an unknown handle.
    template <typename Table>
    int32_t StopAndErase(Table& table, int32_t handle);
    // Erases the handle's channel and waits, unlocked, until its queued callbacks have run; 0 with the
    // last error set for an unknown handle.
    template <typename Table>
    int32_t EraseAndDrain(Table& table, int32_t handle, int64_t dispatchKey);
    void End(const Endings& endings);
    // One line of the control file ("drop", "restore", "hugeframe" or "slow"); others are logged.
    void OnControlLine(const std::string& line);
    void DeliverSerial(int32_t channelHandle, const std::vector<uint8_t>& data);
    static int64_t SerialDispatchKey(int32_t handle) { return (int64_t{3} << 32) | uint32_t(handle); }
    void DeliverNotification(int32_t attachHandle, const std::string& text,
                             const std::vector<uint8_t>& attachment);
    void DeliverListenEvent(int32_t listenHandle, const std::string& ip, int32_t port, int32_t command,
                            const std::string& registration);
    static uint32_t SubscriptionKey(const Json::Value& request);
    // Numbers the notification's picture set and queues it for the subscriptions that take it.
    int32_t PostSnapNotification(const std::shared_ptr<SimDevice>& device, Json::Value info,
                                 const std::vector<uint8_t>& attachment,
                                 int32_t onlyHandle = 0);
    void SendSnapshots(const std::shared_ptr<SimDevice>& device, int channel, int times);
    // One round of the device's repeated events to the subscription, timed now; false once the
    // subscription is gone.
    bool RepeatSnapEvents(int32_t subscription);
    // One step of the radar's target script for a subscription; false once it is gone or done.
    bool StepRadarTargets(int32_t subscription);
    // The radar's calibration outline to a calibration-result subscription; false once it is gone.
    bool SendCalibrateResult(int32_t subscription);
    static int64_t SubscriptionDispatchKey(int32_t handle) { return (int64_t{1} << 32) | uint32_t(handle); }
    static int64_t ListenDispatchKey(int32_t handle) { return (int64_t{2} << 32) | uint32_t(handle); }

    CallLog callLog_;
    FaultTable faults_;
    SlowCalls slow_;
    std::atomic<int32_t> nextHandle_{1};

    std::mutex mutex_;  // guards the tables below
    bool initialised_ = false;
    bool devicesLoaded_ = false;
    WirelinkApi::ConnectionCallback connectionCallback_ = nullptr;
    void* connectionUser_ = nullptr;
    WirelinkApi::ConnectionCallback reconnectCallback_ = nullptr;
    void* reconnectUser_ = nullptr;
    WirelinkApi::NetworkParam network_{};
    std::string sourceText_;
    std::string sourceOrigin_;
    std::vector<std::shared_ptr<SimDevice>> devices_;
    // The HTTP file services of the loaded devices that have one.
    std::vector<std::unique_ptr<HttpFileService>> httpServices_;
    std::map<int32_t, LoginState> logins_;
    std::map<int32_t, std::shared_ptr<LiveStream>> streams_;
    std::map<int32_t, Subscription> subscriptions_;
    std::vector<AttachBehaviour> attachBehaviours_;
    std::map<int32_t, ListenServer> listenServers_;
    std::map<int32_t, std::shared_ptr<PlaybackStream>> playbacks_;
    std::map<int32_t, std::pair<int32_t, std::shared_ptr<SimWorker>>> jobs_;  // handle -> login, worker
    std::map<int32_t, FindState> finds_;
    std::map<int32_t, std::shared_ptr<TalkSession>> talks_;
    std::map<int32_t, SerialChannel> serials_;
    std::atomic<bool> capturing_{false};
    std::atomic<int64_t> decodedBytes_{0};
    std::mutex decodedMutex_;
    std::vector<uint8_t> lastDecoded_;

    EventDispatcher dispatcher_;
    // Declared last: destroyed first, so its thread ends before the dispatcher and the tables it uses.
    RepeatingEvents repeating_{[this](int32_t subscription) { return RepeatSnapEvents(subscription); }};
    std::map<int32_t, int> radarSteps_;  // steps taken of each radar subscription's script; under mutex_
    RepeatingEvents radarTargets_{[this](int32_t subscription) { return StepRadarTargets(subscription); }};
    RepeatingEvents calibrateResults_{[this](int32_t subscription) { return SendCalibrateResult(subscription); }};
    // The control file of WIRELINK_CONTROL; last, so its thread ends before anything it drives.
    ControlFile control_{[this](const std::string& line) { OnControlLine(line); }};
};

template <typename Table>
int32_t Simulator::StopAndErase(Table& table, int32_t handle) {
    typename Table::mapped_type entry;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = table.find(handle);
        if (found == table.end()) {
            SetLastError(WirelinkApi::kErrorInvalidHandle);
            return 0;
        }
        entry = found->second;
        table.erase(found);
    }
    if constexpr (requires { entry.second; }) {
        entry.second->Stop();  // a job: login, worker
    } else {
        entry->Stop();
    }
    return 1;
}

template <typename Table>
int32_t Simulator::EraseAndDrain(Table& table, int32_t handle, int64_t dispatchKey) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (table.erase(handle) == 0) {
            SetLastError(WirelinkApi::kErrorInvalidHandle);
            return 0;
        }
    }
    dispatcher_.WaitForKey(dispatchKey);
    return 1;
}

}  // namespace Wirelink
