#pragma once
// The component's table of device logins: the page logs devices in and out, the other classes
// reach the logins through IDeviceManagerSet, the device client does the work through the ""
// copy of IRemoteDeviceMgrSet. Every login outcome goes to the error texts under "LoginDevice".
// A page's logins and logouts go to the device's worker and answer later; the synchronous roads
// (the page host, the older interface, IDeviceManagerSet) wait. Component thread only.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IErrorInfoMgrSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"
#include "media/core/LoginRecord.h"

namespace Avcore {

class CDeviceMgr {
  public:
    static constexpr int kDefaultTimeoutSeconds = 10;
    // The longest address, user name or password in bytes: what the device client's fields hold
    // with their terminating zero.
    static constexpr size_t kMaxLoginText = 127;
    // The login time-out a page may ask for, in seconds.
    static constexpr int kLongestLoginTimeout = 3600;

    explicit CDeviceMgr(const ComponentContext* context);
    CDeviceMgr(const CDeviceMgr&) = delete;
    CDeviceMgr& operator=(const CDeviceMgr&) = delete;
    ~CDeviceMgr();

    // The one routine behind every login.
    int Login(const char* ip, int port, const char* user, const char* password, int rtspPort, int specCap,
              int timeout);
    static const char* LoginResultText(int code);

    // Set slots.
    int LoginSlot(const char* ip, int port, const char* user, const char* password, int specCap);
    int LoginDeviceWithToken(const char* ip, int port, const char* user, const char* password, int specCap,
                             const char* token);
    bool Logout(int deviceID);
    int GetLastLoginResult() { return lastLoginResult_; }
    int FindLoginByAddress(const char* address);
    int GetDefaultDeviceID(int) { return 0; }
    const char* GetDeviceAddress(int deviceID);
    const char* GetExtraInfo(int deviceID, int channel);
    std::string GetUserName(int deviceID);
    std::string GetPassword(int deviceID);
    int GetDevicePort(int deviceID);
    bool HasDeviceRight(int deviceID, const char* right);

    // Page methods.
    int PageLoginRtspProtocolText(const char* ip, int svrPort, const char* userName, const char* password,
                                  int rtspPort, const char* protocol);
    int PageLoginSpecCap(const char* ip, int svrPort, const char* userName, const char* password,
                         int specCap);
    int PageLoginToken(const char* ip, int svrPort, const char* userName, const char* password, int specCap,
                       const char* token);
    int PageLoginRtspType(const char* ip, int svrPort, const char* userName, const char* password,
                          int rtspPort, int procotol);
    int PageLoginFull(const char* ip, int svrPort, const char* userName, const char* password, int rtspPort,
                      int specCap, int timeout);
    bool LogoutLatest();
    bool LogoutDevice(unsigned int deviceID);
    // The same, answered later.
    void PageLoginRtspProtocolTextLater(const char* ip, int svrPort, const char* userName,
                                        const char* password, int rtspPort, const char* protocol, int id);
    void PageLoginSpecCapLater(const char* ip, int svrPort, const char* userName, const char* password,
                               int specCap, int id);
    void PageLoginTokenLater(const char* ip, int svrPort, const char* userName, const char* password,
                             int specCap, const char* token, int id);
    void PageLoginRtspTypeLater(const char* ip, int svrPort, const char* userName, const char* password,
                                int rtspPort, int procotol, int id);
    void PageLoginFullLater(const char* ip, int svrPort, const char* userName, const char* password,
                            int rtspPort, int specCap, int timeout, int id);
    void LogoutLatestLater(int id);
    void LogoutDeviceLater(unsigned int deviceID, int id);
    int GetChannelTotal(unsigned int deviceID);
    bool SetConnectToken(const char* token);
    bool SetExtraDeviceInfo(unsigned int deviceID, const char* info);

  private:
    // A page's login of one device (address, port and user) waiting its turn or the device; the
    // device's logins run one after another, each answered with its own result.
    struct WaitingLogin {
        std::string ip;
        std::string user;
        std::string password;
        std::optional<std::string> token;
        int port = 0;
        int rtspPort = 0;
        int specCap = 0;
        int timeout = 0;
        int requestID = 0;
        int deviceID = 0;
        bool missingText = false;  // a text the page did not give: refused as the waiting road refuses it
        bool started = false;
        bool starting = false;      // inside the device client's call, which may answer at once
        std::optional<int> result;  // the page's answer, once known
    };
    enum class LogoutRoad { kWait, kLater };
    static constexpr int kNoRequest = -1;

    // Up to the device client's login: a refusal's answer (below 0), or 0 and the record.
    int PrepareLogin(const char* ip, int port, const char* user, const char* password, int rtspPort,
                     int timeout, LogoutRoad road, LoginRecord*& record);
    // After it: the page's answer.
    int FinishLogin(LoginRecord* record, const std::string& password, int rtspPort, int code);
    static void FillLogin(WaitingLogin& login, const char* ip, int port, const char* user,
                          const char* password, int rtspPort, int specCap, int timeout, int requestID);
    void LoginLater(WaitingLogin login);
    static std::string DeviceKey(const std::string& ip, int port, const std::string& user);
    // Starts the device's oldest waiting login and answers, in order, those whose result is known.
    void AdvanceLogins(const std::string& key);
    void StartWaitingLogin(WaitingLogin& login);
    void OnDeviceLoginAnswer(const std::string& key, int code);
    // A logout of the device ends what waits behind its login on the device: answered -15 in turn.
    void CancelWaitingLogins(int deviceID);
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    void OnRemoteDeviceExit();
    // Every road that ends a login comes here: the holders hear "RemoteDevicePreLogoutSignal" once,
    // for a device still logged in, before the device client logs it out.
    // The later road lets the device client's worker log it out, and answers requestID (true) once
    // it has.
    void EndLogin(int deviceID, LogoutRoad road = LogoutRoad::kWait, int requestID = kNoRequest);
    void AnswerLogout(int requestID);
    void RegisterMethods();
    void WriteLoginError(const char* text);
    // Hears the drops and returns of the devices entered through that set (once per set).
    void FollowConnections(Partsdeck::IRemoteDeviceMgrSet* devices);
    void OnConnectionLost(unsigned int deviceID);
    void OnConnectionBack(unsigned int deviceID);
    void FireConnectionChanged(unsigned int deviceID, bool connected);
    LoginRecord* Find(int deviceID);

    ComponentContext context_{};
    HostBindings bindings_{context_};
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevices_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> nodeManager_;
    Foundation::CSharedPtr<Partsdeck::IErrorInfoMgrSet> errorInfo_;
    std::map<int, std::unique_ptr<LoginRecord>> loginTable_;
    int lastLoginResult_ = 0;
    Foundation::CSignal1<unsigned int> disconnectSignal_;
    Foundation::CSignal1<unsigned int> reconnectSignal_;
    Foundation::CSignal1<unsigned int> preLogoutSignal_;
    // "RemoteDeviceReturnSignal": a dropped device is back on the same login, so that what a holder
    // lost with the connection (a subscription) is made again.
    Foundation::CSignal1<unsigned int> returnSignal_;
    std::string pendingToken_;
    std::set<Partsdeck::IRemoteDeviceMgrSet*> followedSets_;
    std::map<std::string, std::deque<WaitingLogin>> waitingLogins_;  // by DeviceKey; the front one started
    const LivenessFlag alive_ = MakeLivenessFlag();
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CDeviceMgr);
