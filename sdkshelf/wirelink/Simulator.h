#pragma once
// The state of the simulated SDK: devices, logins, live streams, subscriptions and listen servers.
// One instance per process; every exported function forwards to it.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdkshelf/wirelink/CallLog.h"
#include "sdkshelf/wirelink/EventDispatcher.h"
#include "sdkshelf/wirelink/FaultTable.h"
#include "sdkshelf/wirelink/LiveStream.h"
#include "sdkshelf/wirelink/SimDevice.h"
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
    int32_t Transmit(int32_t loginHandle, const char* request, int32_t requestLength, char* reply, int32_t replySize);
    int32_t TransmitEx(int32_t loginHandle, const WirelinkApi::TransmitExIn* in, WirelinkApi::TransmitExOut* out);
    int32_t Attach(int32_t loginHandle, const WirelinkApi::AttachIn* in, WirelinkApi::AttachOut* out);
    int32_t Detach(int32_t loginHandle, const WirelinkApi::DetachIn* in, WirelinkApi::DetachOut* out);

    // Live streams.
    int32_t RealPlay(int32_t loginHandle, int32_t channel, int32_t streamType);
    int32_t SetRealDataCallback(int32_t playHandle, WirelinkApi::RealDataCallback callback, void* user);
    int32_t StopRealPlay(int32_t playHandle);
    int64_t Flux(int32_t loginHandle, int32_t playHandle);

    // Listen servers.
    int32_t Listen(const char* ip, int32_t port, WirelinkApi::ListenCallback callback, void* user);
    int32_t StopListen(int32_t listenHandle);

    // Control functions.
    int32_t SetDevicesFile(const std::string& path);
    int32_t SetDevicesText(const std::string& text);
    void Reset();
    int32_t InjectEvent(const std::string& ip, int32_t port, const std::string& text,
                        const std::vector<uint8_t>& attachment);
    int32_t DropDevice(const std::string& ip, int32_t port, bool drop);
    int32_t RegisterDevice(const std::string& listenIp, int32_t listenPort, const std::string& deviceIp,
                           int32_t devicePort, const std::string& registration, bool connect);
    int32_t ActiveStreams();
    bool WaitEventsIdle(int timeoutMs);

    CallLog& Log() { return callLog_; }
    FaultTable& Faults() { return faults_; }
    static void SetLastError(uint32_t code);
    static uint32_t LastError();

private:
    struct LoginState {
        int32_t handle;
        std::shared_ptr<SimDevice> device;
        std::string user;
        int32_t recordStreamType = 0;
        WirelinkApi::TalkFormat talkFormat{};
        int32_t talkTransfer = 0;
    };
    struct Subscription {
        int32_t attachHandle;
        int32_t loginHandle;
        uint32_t key;
        WirelinkApi::SubscriptionCallback callback;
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
    std::shared_ptr<SimDevice> FindDevice(const std::string& ip, int32_t port);
    // The login's device, or null with the last error set (unknown handle or device offline).
    std::shared_ptr<SimDevice> DeviceOfLogin(int32_t loginHandle);
    // Removes the login's streams and subscriptions from the tables; the caller ends them unlocked.
    void DetachLoginLocked(int32_t loginHandle, std::vector<std::shared_ptr<LiveStream>>& streams,
                           std::vector<int32_t>& subscriptions);
    void EndStreamsAndSubscriptions(const std::vector<std::shared_ptr<LiveStream>>& streams,
                                    const std::vector<int32_t>& subscriptions);
    void DeliverNotification(int32_t attachHandle, const std::string& text, const std::vector<uint8_t>& attachment);
    void DeliverListenEvent(int32_t listenHandle, const std::string& ip, int32_t port, int32_t command,
                            const std::string& registration);
    static uint32_t SubscriptionKey(const Json::Value& request);
    static int64_t SubscriptionDispatchKey(int32_t handle) { return (int64_t{1} << 32) | uint32_t(handle); }
    static int64_t ListenDispatchKey(int32_t handle) { return (int64_t{2} << 32) | uint32_t(handle); }

    CallLog callLog_;
    FaultTable faults_;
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
    std::map<int32_t, LoginState> logins_;
    std::map<int32_t, std::shared_ptr<LiveStream>> streams_;
    std::map<int32_t, Subscription> subscriptions_;
    std::map<int32_t, ListenServer> listenServers_;

    // Declared last: destroyed first, so its thread ends before the tables it reads.
    EventDispatcher dispatcher_;
};

}  // namespace Wirelink
