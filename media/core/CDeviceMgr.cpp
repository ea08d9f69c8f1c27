#include "media/core/CDeviceMgr.h"

#include <json/json.h>

#include <cstring>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/MethodRegistry.h"
#include "interfaces/DeviceAnswerLater.h"
#include "interfaces/IDeviceManagerSet.h"
#include "platform/FreedMemory.h"

namespace Avcore {

namespace {

constexpr int kInternalErrorCode = 15;

constexpr const char* kLoginResultTexts[16] = {
    "login successd",
    "account or password error",
    "no user name",
    "login timeout",
    "loggied in",
    "account lockout",
    "account blackisted",
    "limited resources",
    "child counnection failure",
    "master link failed",
    "exceed connections",
    "not supported",
    "information error",
    "no premission",
    "parameter error",
    "internal error",
};

bool UsableLoginText(const char* text) {
    return text != nullptr && std::strlen(text) <= CDeviceMgr::kMaxLoginText;
}

// Values a device could be asked to log in with; anything else is the page's parameter error.
bool UsableLoginValues(const char* ip, int port, const char* user, const char* password, int rtspPort,
                       int timeout) {
    return UsableLoginText(ip) && UsableLoginText(user) && UsableLoginText(password) && port >= 1 &&
           port <= 65535 && rtspPort >= 0 && rtspPort <= 65535 && timeout >= 1 &&
           timeout <= CDeviceMgr::kLongestLoginTimeout;
}

}  // namespace

CDeviceMgr::CDeviceMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &CDeviceMgr::OnInterfaceInstantiation));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CDeviceMgr::OnImplComLoaded));
    bindings_.Connect("remoteDeviceExitSignal",
                      fastdelegate::FastDelegate0<>(this, &CDeviceMgr::OnRemoteDeviceExit));
    bindings_.Connect("ImplComPreRelease",
                      fastdelegate::FastDelegate0<>(this, &CDeviceMgr::OnRemoteDeviceExit));
    bindings_.RegisterSignal("RemoteDeviceDisconnectSignal", &disconnectSignal_);
    bindings_.RegisterSignal("RemoteDeviceReconnectSignal", &reconnectSignal_);
    bindings_.RegisterSignal("RemoteDevicePreLogoutSignal", &preLogoutSignal_);
    bindings_.RegisterSignal("RemoteDeviceReturnSignal", &returnSignal_);
    RegisterMethods();
}

CDeviceMgr::~CDeviceMgr() {
    alive_->store(false);
    bindings_.Release();
}

void CDeviceMgr::RegisterMethods() {
    using Foundation::MakeComMethod;
    // The later overloads come first: the page's calls take them, the page host's and the older
    // interface's (which never give an id) the waiting ones after them.
    // Page method "LoginDevice": logs the device at ip and svrPort in, its video over RTSP on rtspPort
    // (protocol, a text, is not read); answers later (the device's logins run one after another, each
    // answered with its own result; events the login causes may come before the answer) the device ID (above
    // 0), or a negative error code whose text "GetLastError" {"svrName": "LoginDevice"} gives; -15 when a
    // "LogoutDevice" of the device or the page's close came while it waited.
    bindings_.RegisterMethod("LoginDevice", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &CDeviceMgr::PageLoginRtspProtocolTextLater, "ip", "svrPort",
                                           "userName", "password", "rtspPort", "protocol", "id"));
    // Page method "LoginDevice" (ip, svrPort, userName, password, specCap, id): the specCap form, answered
    // later.
    bindings_.RegisterMethod("LoginDevice", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &CDeviceMgr::PageLoginSpecCapLater, "ip", "svrPort",
                                           "userName", "password", "specCap", "id"));
    // Page method "LoginDevice" (ip, svrPort, userName, password, specCap, token, id): the token form,
    // answered later.
    bindings_.RegisterMethod("LoginDevice", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &CDeviceMgr::PageLoginTokenLater, "ip", "svrPort",
                                           "userName", "password", "specCap", "token", "id"));
    // Page method "LoginDevice" (ip, svrPort, userName, password, rtspPort, id): the rtspPort-as-login-type
    // form, answered later.
    bindings_.RegisterMethod("LoginDevice", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &CDeviceMgr::PageLoginSpecCapLater, "ip", "svrPort",
                                           "userName", "password", "rtspPort", "id"));
    // Page method "LoginDevice" (ip, svrPort, userName, password, rtspPort, procotol, id): the procotol form,
    // answered later.
    bindings_.RegisterMethod("LoginDevice", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &CDeviceMgr::PageLoginRtspTypeLater, "ip", "svrPort",
                                           "userName", "password", "rtspPort", "procotol", "id"));
    // Page method "LoginDevice" (ip, svrPort, userName, password, rtspPort, specCap, timeout, id): the
    // timeout form, answered later.
    bindings_.RegisterMethod("LoginDevice", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &CDeviceMgr::PageLoginFullLater, "ip", "svrPort", "userName",
                                           "password", "rtspPort", "specCap", "timeout", "id"));
    // Page method "LogoutDevice": ends the session of the latest login; answers true later, once the device
    // client has let the login go (what the login held ends at once); a login of the device that still waits
    // answers -15 before it.
    bindings_.RegisterMethod("LogoutDevice", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &CDeviceMgr::LogoutLatestLater, "id"));
    // Page method "LogoutDevice" (deviceID, id): the same for the session of deviceID, answered later.
    bindings_.RegisterMethod("LogoutDevice", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &CDeviceMgr::LogoutDeviceLater, "deviceID", "id"));
    // Page method "LoginDevice" (ip, svrPort, userName, password, rtspPort, protocol): the same, answered
    // when the device has (the road of the page host and the older interface, whose calls wait).
    bindings_.RegisterMethod("LoginDevice", 0,
                             MakeComMethod(this, &CDeviceMgr::PageLoginRtspProtocolText, "ip", "svrPort",
                                           "userName", "password", "rtspPort", "protocol"));
    // Page method "LoginDevice" (ip, svrPort, userName, password, specCap): the same with specCap as the
    // login type and RTSP on svrPort.
    bindings_.RegisterMethod("LoginDevice", 0,
                             MakeComMethod(this, &CDeviceMgr::PageLoginSpecCap, "ip", "svrPort", "userName",
                                           "password", "specCap"));
    // Page method "LoginDevice" (ip, svrPort, userName, password, specCap, token): the same as the specCap
    // form, the device's sessions using the connection token token.
    bindings_.RegisterMethod("LoginDevice", 0,
                             MakeComMethod(this, &CDeviceMgr::PageLoginToken, "ip", "svrPort", "userName",
                                           "password", "specCap", "token"));
    // Page method "LoginDevice" (ip, svrPort, userName, password, rtspPort): served as the specCap form:
    // rtspPort is taken as the login type and RTSP goes to svrPort.
    bindings_.RegisterMethod("LoginDevice", 0,
                             MakeComMethod(this, &CDeviceMgr::PageLoginSpecCap, "ip", "svrPort", "userName",
                                           "password", "rtspPort"));
    // Page method "LoginDevice" (ip, svrPort, userName, password, rtspPort, procotol): the same with
    // procotol, a number, as the login type.
    bindings_.RegisterMethod("LoginDevice", 0,
                             MakeComMethod(this, &CDeviceMgr::PageLoginRtspType, "ip", "svrPort", "userName",
                                           "password", "rtspPort", "procotol"));
    // Page method "LoginDevice" (ip, svrPort, userName, password, rtspPort, specCap, timeout): the same with
    // specCap as the login type, waiting at most timeout seconds.
    bindings_.RegisterMethod("LoginDevice", 0,
                             MakeComMethod(this, &CDeviceMgr::PageLoginFull, "ip", "svrPort", "userName",
                                           "password", "rtspPort", "specCap", "timeout"));
    // Page method "LogoutDevice" (): the same, answered when the device client has let it go (the older
    // interface's road).
    bindings_.RegisterMethod("LogoutDevice", 0, MakeComMethod(this, &CDeviceMgr::LogoutLatest));
    // Page method "LogoutDevice" (deviceID): the same for the session of deviceID, answered when the device
    // client has let it go.
    bindings_.RegisterMethod("LogoutDevice", 0, MakeComMethod(this, &CDeviceMgr::LogoutDevice, "deviceID"));
    // Page method "GetChannelTotal": how many video channels deviceID has; -1 for a device not logged in.
    bindings_.RegisterMethod("GetChannelTotal", 0,
                             MakeComMethod(this, &CDeviceMgr::GetChannelTotal, "deviceID"));
    // Page method "SetConnectToken": the connection token the last login's device sessions use; true when
    // taken.
    bindings_.RegisterMethod("SetConnectToken", 0,
                             MakeComMethod(this, &CDeviceMgr::SetConnectToken, "token"));
    // Page method "SetExtraDeviceInfo": the channels' details of deviceID from {"ChannelsInfo": [...]}; false
    // for another text or a device not logged in.
    bindings_.RegisterMethod("SetExtraDeviceInfo", 0,
                             MakeComMethod(this, &CDeviceMgr::SetExtraDeviceInfo, "deviceID", "info"));
}

void CDeviceMgr::OnImplComLoaded() {
    remoteDevices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    nodeManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    errorInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::IErrorInfoMgrSet>(&context_, "");
}

void CDeviceMgr::OnInterfaceInstantiation() {
    const char* typeName = Foundation::TypeNameKey<Partsdeck::IDeviceManagerSet>();
    if (context_.HasInterface.empty() || !context_.HasInterface("", typeName)) {
        return;
    }
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    if (!set) {
        return;
    }
    set->Login.bind(this, &CDeviceMgr::LoginSlot);
    set->LoginDeviceWithToken.bind(this, &CDeviceMgr::LoginDeviceWithToken);
    set->Logout.bind(this, &CDeviceMgr::Logout);
    set->GetLastLoginResult.bind(this, &CDeviceMgr::GetLastLoginResult);
    set->FindLoginByAddress.bind(this, &CDeviceMgr::FindLoginByAddress);
    set->GetDefaultDeviceID.bind(this, &CDeviceMgr::GetDefaultDeviceID);
    set->GetDeviceAddress.bind(this, &CDeviceMgr::GetDeviceAddress);
    set->GetExtraInfo.bind(this, &CDeviceMgr::GetExtraInfo);
    set->GetUserName.bind(this, &CDeviceMgr::GetUserName);
    set->GetPassword.bind(this, &CDeviceMgr::GetPassword);
    set->GetDevicePort.bind(this, &CDeviceMgr::GetDevicePort);
    set->HasDeviceRight.bind(this, &CDeviceMgr::HasDeviceRight);
}

// The page's close and the component's release end every login the table holds, without waiting for
// a device: the device client lets them go on its workers, even once it has gone itself.
void CDeviceMgr::OnRemoteDeviceExit() {
    waitingLogins_.clear();
    std::vector<int> ids;
    for (const auto& [id, record] : loginTable_) {
        ids.push_back(id);
    }
    for (int id : ids) {
        EndLogin(id, LogoutRoad::kLater);
    }
}

void CDeviceMgr::EndLogin(int deviceID, LogoutRoad road, int requestID) {
    LoginRecord* record = Find(deviceID);
    if (record == nullptr) {
        AnswerLogout(requestID);
        return;
    }
    // Lowered first, so that a holder that logs the device out while it hears the signal does not
    // raise it a second time.
    if (record->loggedIn) {
        record->loggedIn = false;
        preLogoutSignal_.Emit(static_cast<unsigned int>(deviceID));
    }
    Partsdeck::IRemoteDeviceMgrSet* devices = record->remoteDevices;
    if (devices == nullptr) {
        AnswerLogout(requestID);
        return;
    }
    if (road == LogoutRoad::kLater && !devices->LogoutDeviceLater.empty()) {
        Partsdeck::IDeviceAnswer* answer =
            requestID == kNoRequest
                ? nullptr
                : Partsdeck::MakeDeviceAnswer(alive_, [this, requestID](int) { AnswerLogout(requestID); });
        if (devices->LogoutDeviceLater(deviceID, answer)) {
            return;
        }
    } else if (!devices->LogoutDevice.empty()) {
        devices->LogoutDevice(deviceID);
    }
    AnswerLogout(requestID);
}

void CDeviceMgr::AnswerLogout(int requestID) {
    if (requestID == kNoRequest) {
        return;
    }
    // What the session's windows and streams held goes back to the system, not only to the allocator.
    platform::ReturnFreedMemory();
    Foundation::SendLaterAnswer(&context_, requestID, true);
}

const char* CDeviceMgr::LoginResultText(int code) {
    return code >= 0 && code <= 15 ? kLoginResultTexts[code] : kLoginResultTexts[15];
}

void CDeviceMgr::WriteLoginError(const char* text) {
    if (!errorInfo_ || errorInfo_->SetLastError.empty()) {
        return;
    }
    Json::Value record;
    record["method"] = "LoginDevice";
    record["error"] = text;
    errorInfo_->SetLastError("LoginDevice", Foundation::WriteStyledJson(record).c_str());
}

void CDeviceMgr::FollowConnections(Partsdeck::IRemoteDeviceMgrSet* devices) {
    if (devices == nullptr || !followedSets_.insert(devices).second) {
        return;
    }
    const Partsdeck::IRemoteDeviceMgrSet::StateHandler lost(this, &CDeviceMgr::OnConnectionLost);
    const Partsdeck::IRemoteDeviceMgrSet::StateHandler back(this, &CDeviceMgr::OnConnectionBack);
    if (!devices->ConnectLostSignal.empty()) {
        devices->ConnectLostSignal(&lost);
    }
    if (!devices->ConnectStateSignal.empty()) {
        devices->ConnectStateSignal(&back);
    }
}

// The page hears first, so that it still knows which windows showed the device when their players
// report their close.
void CDeviceMgr::OnConnectionLost(unsigned int deviceID) {
    if (Find(static_cast<int>(deviceID)) == nullptr) {
        return;
    }
    FireConnectionChanged(deviceID, false);
    disconnectSignal_.Emit(deviceID);
}

void CDeviceMgr::OnConnectionBack(unsigned int deviceID) {
    if (Find(static_cast<int>(deviceID)) == nullptr) {
        return;
    }
    FireConnectionChanged(deviceID, true);
    returnSignal_.Emit(deviceID);
}

void CDeviceMgr::FireConnectionChanged(unsigned int deviceID, bool connected) {
    Json::Value params;
    params["deviceID"] = deviceID;
    params["connected"] = connected;
    // Page event "DeviceConnectionChanged" {deviceID, connected}: the device's connection dropped (false; its
    // live video closes, "ConnectRealVideo" answers -4 until it is back) or came back (true; the event
    // reception resumes by itself, live video is not reopened).
    Foundation::FirePageEvent(&context_, "DeviceConnectionChanged", params);
}

LoginRecord* CDeviceMgr::Find(int deviceID) {
    auto found = loginTable_.find(deviceID);
    return found == loginTable_.end() ? nullptr : found->second.get();
}

int CDeviceMgr::Login(const char* ip, int port, const char* user, const char* password, int rtspPort,
                      int specCap, int timeout) {
    LoginRecord* record = nullptr;
    if (const int refused =
            PrepareLogin(ip, port, user, password, rtspPort, timeout, LogoutRoad::kWait, record);
        refused != 0) {
        return refused;
    }
    // A device client that cannot log the device in has not logged it in: internal error.
    int code = kInternalErrorCode;
    if (record != nullptr && record->remoteDevices != nullptr &&
        !record->remoteDevices->LoginDevice.empty()) {
        code = record->remoteDevices->LoginDevice(record->deviceID, password, specCap, timeout);
    }
    return FinishLogin(record, password, rtspPort, code);
}

int CDeviceMgr::PrepareLogin(const char* ip, int port, const char* user, const char* password, int rtspPort,
                             int timeout, LogoutRoad road, LoginRecord*& record) {
    // Checked before anything else, so a refused repeat leaves the earlier login as it was.
    if (!UsableLoginValues(ip, port, user, password, rtspPort, timeout)) {
        WriteLoginError(LoginResultText(14));
        return -14;
    }
    if (nodeManager_ && (nodeManager_->IsDisplayCreated.empty() || !nodeManager_->IsDisplayCreated())) {
        if (!nodeManager_->CreateDefaultDisplay.empty()) {
            nodeManager_->CreateDefaultDisplay();
        }
    }
    Partsdeck::IRemoteDeviceMgrSet* devices = remoteDevices_.get();
    auto entered = [&] {
        return devices != nullptr && !devices->IsDeviceExist.empty() &&
               devices->IsDeviceExist(ip, port, rtspPort, user, password);
    };
    auto enteredID = [&] {
        return devices->GetDeviceID.empty() ? 0 : devices->GetDeviceID(ip, port, rtspPort, user, password);
    };
    if (entered()) {
        EndLogin(enteredID(), road);
        if (road == LogoutRoad::kWait) {
            platform::ReturnFreedMemory();
        }
    }
    int deviceID = 0;
    if (entered()) {
        deviceID = enteredID();
    } else {
        deviceID = devices == nullptr || devices->AddDevice.empty()
                       ? 0
                       : devices->AddDevice(ip, port, rtspPort, user, password);
        // ID 0 is what an empty or refusing device client gives: nothing was entered, so no record.
        if (deviceID != 0 && loginTable_.find(deviceID) == loginTable_.end()) {
            auto entry = std::make_unique<LoginRecord>();
            entry->remoteDevices = devices;
            entry->deviceID = deviceID;
            entry->address = ip;
            entry->userName = user;
            entry->password = password;
            entry->port = port;
            entry->rtspPort = rtspPort;
            loginTable_.emplace(deviceID, std::move(entry));
        }
    }
    if (!pendingToken_.empty()) {
        if (devices != nullptr && !devices->SetConnectToken.empty()) {
            devices->SetConnectToken(deviceID, pendingToken_.c_str());
        }
        pendingToken_.clear();
    }
    lastLoginResult_ = deviceID;
    record = Find(deviceID);
    if (record != nullptr) {
        FollowConnections(record->remoteDevices);
    }
    return 0;
}

int CDeviceMgr::FinishLogin(LoginRecord* record, const std::string& password, int rtspPort, int code) {
    WriteLoginError(LoginResultText(code));
    if (code != 0 || record == nullptr) {
        return code == 0 ? -kInternalErrorCode : -code;
    }
    // The record keeps the credentials that work now: a mistyped password of an earlier attempt,
    // or the one before the device's password changed, would fail every later use of the record.
    record->password = password;
    record->rtspPort = rtspPort;
    record->loggedIn = true;
    reconnectSignal_.Emit(static_cast<unsigned int>(record->deviceID));
    return record->deviceID;
}

std::string CDeviceMgr::DeviceKey(const std::string& ip, int port, const std::string& user) {
    return ip + "\n" + std::to_string(port) + "\n" + user;
}

void CDeviceMgr::FillLogin(WaitingLogin& login, const char* ip, int port, const char* user,
                           const char* password, int rtspPort, int specCap, int timeout, int requestID) {
    login.missingText = ip == nullptr || user == nullptr || password == nullptr;
    login.ip = ip == nullptr ? "" : ip;
    login.user = user == nullptr ? "" : user;
    login.password = password == nullptr ? "" : password;
    login.port = port;
    login.rtspPort = rtspPort;
    login.specCap = specCap;
    login.timeout = timeout;
    login.requestID = requestID;
}

void CDeviceMgr::LoginLater(WaitingLogin login) {
    const std::string key = DeviceKey(login.ip, login.port, login.user);
    std::deque<WaitingLogin>& waiting = waitingLogins_[key];
    waiting.push_back(std::move(login));
    if (waiting.size() == 1) {
        AdvanceLogins(key);
    }
}

void CDeviceMgr::AdvanceLogins(const std::string& key) {
    for (;;) {
        auto found = waitingLogins_.find(key);
        if (found == waitingLogins_.end()) {
            return;
        }
        if (found->second.empty()) {
            waitingLogins_.erase(found);
            return;
        }
        WaitingLogin& login = found->second.front();
        if (!login.started) {
            StartWaitingLogin(login);
        }
        if (!login.result) {
            return;  // the device has it
        }
        const int requestID = login.requestID;
        const int result = *login.result;
        found->second.pop_front();
        Foundation::SendLaterAnswer(&context_, requestID, result);
    }
}

void CDeviceMgr::StartWaitingLogin(WaitingLogin& login) {
    login.started = true;
    if (login.token) {
        pendingToken_ = *login.token;
    }
    if (login.missingText) {
        WriteLoginError(LoginResultText(14));
        login.result = -14;
        return;
    }
    LoginRecord* record = nullptr;
    if (const int refused =
            PrepareLogin(login.ip.c_str(), login.port, login.user.c_str(), login.password.c_str(),
                         login.rtspPort, login.timeout, LogoutRoad::kLater, record);
        refused != 0) {
        login.result = refused;
        return;
    }
    Partsdeck::IRemoteDeviceMgrSet* devices = record == nullptr ? nullptr : record->remoteDevices;
    if (devices == nullptr || devices->LoginDeviceLater.empty()) {
        login.result = FinishLogin(record, login.password, login.rtspPort, kInternalErrorCode);
        return;
    }
    login.deviceID = record->deviceID;
    const std::string key = DeviceKey(login.ip, login.port, login.user);
    Partsdeck::IDeviceAnswer* answer =
        Partsdeck::MakeDeviceAnswer(alive_, [this, key](int code) { OnDeviceLoginAnswer(key, code); });
    // A device client may answer at once, inside the call: the loop that started it answers then.
    login.starting = true;
    const bool queued = devices->LoginDeviceLater(login.deviceID, login.password.c_str(), login.specCap,
                                                  login.timeout, answer);
    login.starting = false;
    if (!queued && !login.result) {
        login.result = FinishLogin(record, login.password, login.rtspPort, kInternalErrorCode);
    }
}

void CDeviceMgr::OnDeviceLoginAnswer(const std::string& key, int code) {
    auto found = waitingLogins_.find(key);
    // The page closed meanwhile, or a synchronous login took the device's turn.
    if (found == waitingLogins_.end() || found->second.empty() || !found->second.front().started ||
        found->second.front().result) {
        return;
    }
    WaitingLogin& login = found->second.front();
    login.result = FinishLogin(Find(login.deviceID), login.password, login.rtspPort, code);
    if (!login.starting) {
        AdvanceLogins(key);
    }
}

void CDeviceMgr::CancelWaitingLogins(int deviceID) {
    LoginRecord* record = Find(deviceID);
    if (record == nullptr) {
        return;
    }
    auto found = waitingLogins_.find(DeviceKey(record->address, record->port, record->userName));
    if (found == waitingLogins_.end()) {
        return;
    }
    // The one on the device hears it from the device client, which lets its login go.
    for (WaitingLogin& login : found->second) {
        if (!login.started && !login.result) {
            login.started = true;
            login.result = -kInternalErrorCode;
        }
    }
}

int CDeviceMgr::LoginSlot(const char* ip, int port, const char* user, const char* password, int specCap) {
    return Login(ip, port, user, password, port, specCap, kDefaultTimeoutSeconds);
}

int CDeviceMgr::LoginDeviceWithToken(const char* ip, int port, const char* user, const char* password,
                                     int specCap, const char* token) {
    pendingToken_ = token == nullptr ? "" : token;
    return LoginSlot(ip, port, user, password, specCap);
}

bool CDeviceMgr::Logout(int deviceID) {
    CancelWaitingLogins(deviceID);
    EndLogin(deviceID);
    // What the session's windows and streams held goes back to the system, not only to the allocator.
    platform::ReturnFreedMemory();
    return true;
}

int CDeviceMgr::FindLoginByAddress(const char* address) {
    if (address == nullptr) {
        return 0;
    }
    for (const auto& [id, record] : loginTable_) {
        if (record->address == address) {
            return id;
        }
    }
    return 0;
}

const char* CDeviceMgr::GetDeviceAddress(int deviceID) {
    LoginRecord* record = Find(deviceID);
    return record == nullptr ? "" : record->address.c_str();
}

const char* CDeviceMgr::GetExtraInfo(int deviceID, int channel) {
    LoginRecord* record = Find(deviceID);
    if (record == nullptr) {
        return "";
    }
    auto found = record->extraInfo.find(channel);
    return found == record->extraInfo.end() ? "" : found->second.c_str();
}

std::string CDeviceMgr::GetUserName(int deviceID) {
    LoginRecord* record = Find(deviceID);
    return record == nullptr ? "" : record->userName;
}

std::string CDeviceMgr::GetPassword(int deviceID) {
    LoginRecord* record = Find(deviceID);
    return record == nullptr ? "" : record->password;
}

int CDeviceMgr::GetDevicePort(int deviceID) {
    LoginRecord* record = Find(deviceID);
    return record == nullptr ? 80 : record->port;
}

bool CDeviceMgr::HasDeviceRight(int deviceID, const char* right) {
    if (!remoteDevices_ || remoteDevices_->HasRightOf.empty()) {
        return false;
    }
    return remoteDevices_->HasRightOf(deviceID, right);
}

int CDeviceMgr::PageLoginRtspProtocolText(const char* ip, int svrPort, const char* userName,
                                          const char* password, int rtspPort, const char* /*protocol*/) {
    return Login(ip, svrPort, userName, password, rtspPort, -1, kDefaultTimeoutSeconds);
}

int CDeviceMgr::PageLoginSpecCap(const char* ip, int svrPort, const char* userName, const char* password,
                                 int specCap) {
    return LoginSlot(ip, svrPort, userName, password, specCap);
}

int CDeviceMgr::PageLoginToken(const char* ip, int svrPort, const char* userName, const char* password,
                               int specCap, const char* token) {
    return LoginDeviceWithToken(ip, svrPort, userName, password, specCap, token);
}

int CDeviceMgr::PageLoginRtspType(const char* ip, int svrPort, const char* userName, const char* password,
                                  int rtspPort, int procotol) {
    return Login(ip, svrPort, userName, password, rtspPort, procotol, kDefaultTimeoutSeconds);
}

int CDeviceMgr::PageLoginFull(const char* ip, int svrPort, const char* userName, const char* password,
                              int rtspPort, int specCap, int timeout) {
    return Login(ip, svrPort, userName, password, rtspPort, specCap, timeout);
}

bool CDeviceMgr::LogoutLatest() {
    return Logout(lastLoginResult_);
}

void CDeviceMgr::PageLoginRtspProtocolTextLater(const char* ip, int svrPort, const char* userName,
                                                const char* password, int rtspPort, const char* /*protocol*/,
                                                int id) {
    PageLoginFullLater(ip, svrPort, userName, password, rtspPort, -1, kDefaultTimeoutSeconds, id);
}

void CDeviceMgr::PageLoginSpecCapLater(const char* ip, int svrPort, const char* userName,
                                       const char* password, int specCap, int id) {
    PageLoginFullLater(ip, svrPort, userName, password, svrPort, specCap, kDefaultTimeoutSeconds, id);
}

void CDeviceMgr::PageLoginTokenLater(const char* ip, int svrPort, const char* userName, const char* password,
                                     int specCap, const char* token, int id) {
    WaitingLogin login;
    login.token = token == nullptr ? "" : token;
    FillLogin(login, ip, svrPort, userName, password, svrPort, specCap, kDefaultTimeoutSeconds, id);
    LoginLater(std::move(login));
}

void CDeviceMgr::PageLoginRtspTypeLater(const char* ip, int svrPort, const char* userName,
                                        const char* password, int rtspPort, int procotol, int id) {
    PageLoginFullLater(ip, svrPort, userName, password, rtspPort, procotol, kDefaultTimeoutSeconds, id);
}

void CDeviceMgr::PageLoginFullLater(const char* ip, int svrPort, const char* userName, const char* password,
                                    int rtspPort, int specCap, int timeout, int id) {
    WaitingLogin login;
    FillLogin(login, ip, svrPort, userName, password, rtspPort, specCap, timeout, id);
    LoginLater(std::move(login));
}

void CDeviceMgr::LogoutLatestLater(int id) {
    LogoutDeviceLater(static_cast<unsigned int>(lastLoginResult_), id);
}

void CDeviceMgr::LogoutDeviceLater(unsigned int deviceID, int id) {
    CancelWaitingLogins(static_cast<int>(deviceID));
    EndLogin(static_cast<int>(deviceID), LogoutRoad::kLater, id);
}

bool CDeviceMgr::LogoutDevice(unsigned int deviceID) {
    return Logout(static_cast<int>(deviceID));
}

int CDeviceMgr::GetChannelTotal(unsigned int deviceID) {
    LoginRecord* record = Find(static_cast<int>(deviceID));
    if (record == nullptr) {
        return -1;
    }
    if (record->remoteDevices == nullptr || record->remoteDevices->GetDeviceByte.empty()) {
        return 0;
    }
    return record->remoteDevices->GetDeviceByte(static_cast<int>(deviceID));
}

bool CDeviceMgr::SetConnectToken(const char* token) {
    if (!remoteDevices_ || remoteDevices_->SetConnectToken.empty()) {
        return false;
    }
    return remoteDevices_->SetConnectToken(lastLoginResult_, token);
}

bool CDeviceMgr::SetExtraDeviceInfo(unsigned int deviceID, const char* info) {
    LoginRecord* record = Find(static_cast<int>(deviceID));
    if (record == nullptr || info == nullptr || info[0] == '\0') {
        return false;
    }
    Json::Value root;
    if (!Foundation::ParseJson(info, root) || !root.isObject()) {
        return false;
    }
    const Json::Value& channels = root["ChannelsInfo"];
    if (!channels.isArray()) {
        return false;
    }
    for (const Json::Value& element : channels) {
        if (!element.isObject()) {
            continue;
        }
        const Json::Value& channel = element["Channel"];
        const Json::Value& ip = element["IP"];
        // A channel beyond int is skipped like any other bad element.
        if (!channel.isInt() || !ip.isString()) {
            continue;
        }
        record->extraInfo[channel.asInt()] = ip.asString();
    }
    return true;
}

}  // namespace Avcore
