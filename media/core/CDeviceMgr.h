#pragma once
// The component's table of device logins: the page logs devices in and out, the other classes
// reach the logins through IDeviceManagerSet, the device client does the work through the ""
// copy of IRemoteDeviceMgrSet. Every login outcome goes to the error texts under "LoginDevice".
// Component thread only.
#include <map>
#include <memory>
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
    int GetChannelTotal(unsigned int deviceID);
    bool SetConnectToken(const char* token);
    bool SetExtraDeviceInfo(unsigned int deviceID, const char* info);

  private:
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    void OnRemoteDeviceExit();
    // Every road that ends a login comes here: the holders hear "RemoteDevicePreLogoutSignal" once,
    // for a device still logged in, before the device client logs it out.
    void EndLogin(int deviceID);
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
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CDeviceMgr);
