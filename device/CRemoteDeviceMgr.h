#pragma once
// The hub of the device client: the device table and IDs, logins through the device SDK, the rights
// of each login, and the device JSON-RPC carrier with its event subscriptions. Fills the "" copy of
// Partsdeck::IRemoteDeviceMgrSet once the page has chosen "Protocol2".
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "device/AnswerOwner.h"
#include "device/CompletionGate.h"
#include "device/DeviceKey.h"
#include "device/DeviceLine.h"
#include "device/DeviceLogin.h"
#include "device/DeviceRecord.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceAnswer.h"
#include "interfaces/IRemoteDeviceMgrSet.h"

namespace Devlink {

class CRemoteDeviceMgr {
  public:
    using TransmitBinary = Partsdeck::IRemoteDeviceMgrSet::TransmitBinary;
    using NotificationHandler = Partsdeck::IRemoteDeviceMgrSet::NotificationHandler;
    using StateHandler = Partsdeck::IRemoteDeviceMgrSet::StateHandler;

    explicit CRemoteDeviceMgr(const ComponentContext* context);
    CRemoteDeviceMgr(const CRemoteDeviceMgr&) = delete;
    CRemoteDeviceMgr& operator=(const CRemoteDeviceMgr&) = delete;
    ~CRemoteDeviceMgr();

    // Second init callback: the reconnection callback of the SDK, through the context of InitModule.
    static void SetAutoReconnect(const ComponentContext* context);

    // Slots of the set.
    int AddDevice(const char* ip, int port, int secondPort, const char* user, const char* password);
    bool IsDeviceExist(const char* ip, int port, int secondPort, const char* user, const char* password);
    int GetDeviceID(const char* ip, int port, int secondPort, const char* user, const char* password);
    int LoginDevice(int deviceID, const char* password, int loginType, int waitSeconds);
    bool LogoutDevice(int deviceID);
    // Slots 9 and 17: slots 3 and 4 on the record's worker, answered on the component thread.
    bool LoginDeviceLater(int deviceID, const char* password, int loginType, int waitSeconds,
                          Partsdeck::IDeviceAnswer* answer);
    bool LogoutDeviceLater(int deviceID, Partsdeck::IDeviceAnswer* answer);
    int GetDeviceByte(int deviceID);
    const void* GetDeviceInfo(int deviceID);
    bool GetDevConfigOf(int deviceID, int command, int channel, void* buffer, int size);
    bool TransmitInfoOf(int deviceID, const char* request, char* reply, int replySize, int unused);
    bool HasRightOf(int deviceID, const char* rightName);
    bool TransmitInfoExOf(int deviceID, const char* request, char* reply, int replySize,
                          const void* attachment, int attachmentLength, TransmitBinary* binary, int waitMs);
    bool AttachTransmitInfoOf(int deviceID, const char* request, char* reply, int replySize,
                              const NotificationHandler* consumer, int waitMs);
    bool DetachTransmitInfoOf(int deviceID, const char* request, char* reply, int replySize, int waitMs);
    // Slot 5: the call runs on the device record's worker, its completion on the component thread.
    bool PostDeviceCall(int deviceID, Partsdeck::IDeviceCall* call);
    bool ConnectLostSignal(const StateHandler* handler);
    bool ConnectStateSignal(const StateHandler* handler);

    // The SDK's connection report for a login handle (its event thread, the live list locked): marks
    // the device lost or back and hands the report to the component thread.
    void ReportConnection(int32_t loginHandle, bool lost);
    // Handlers of a return that run before those of the set's state signal (the device client's own).
    void ConnectReturnFirst(const StateHandler& handler) { connectionBack_.ConnectDelegate(handler); }
    void DisconnectReturnFirst(const StateHandler& handler) { connectionBack_.DisconnectDelegate(handler); }
    // Handlers of a login that succeeded, heard before any other call of the new login reaches the
    // device (the device client's own).
    void ConnectLoginFirst(const StateHandler& handler) { loggedIn_.ConnectDelegate(handler); }
    void DisconnectLoginFirst(const StateHandler& handler) { loggedIn_.DisconnectDelegate(handler); }
    bool IsConnectionLost(int deviceID);

    // Direct operations for the other classes of the device client.
    DeviceRecord* FindDevice(int deviceID);
    // The record as its worker's calls hold it, or null.
    std::shared_ptr<DeviceRecord> SharedDevice(int deviceID);
    int32_t GetLoginHandle(int deviceID);
    bool TransmitInfo(DeviceRecord& record, char* reply, const char* request, int replySize);

    // The SDK's subscription callback.
    static int32_t OnSubscriptionData(int32_t attachHandle, const WirelinkApi::Notification* notification,
                                      void* user);

  private:
    void OnPluginInitialized();
    void OnImplComLoaded();
    void OnManualSwitchProtocol(const char* protocol);
    void FillInterfaceSet();
    int FindDeviceID(const char* ip, int port, const char* user);
    // The record's waiting operations on the calling thread.
    DeviceLine LineOf(DeviceRecord& record);
    std::shared_ptr<DeviceRecord> CreateDevice(const char* ip, uint32_t port, const char* user);
    // On the component thread: the record's login is no longer the one asked (its handle ends in the
    // worker's sequence) and the new one's request is copied off the record.
    DeviceLoginRequest StartLogin(DeviceRecord& record, const char* password, int loginType, int waitSeconds);
    void EndLoginOf(DeviceRecord& record);
    // On the component thread: the record takes the handle of the login asked as generation and the
    // login's first handlers hear it; false (the outcome lets it go) once another was asked.
    bool TakeLoginHandle(int deviceID, uint64_t generation, DeviceLoginOutcome& outcome);
    // Then its rights; the error code the login answers (15 once another was asked).
    int32_t TakeRights(int deviceID, uint64_t generation, int32_t error,
                       const WirelinkApi::UserRightsBlock& rights);
    void PostRightsQuery(int deviceID, uint64_t generation, int32_t error, AnswerOwner owner);
    bool HasRight(const DeviceRecord& record, const char* rightName) const;
    // On the component thread: a report of a login that has ended or changed since is dropped.
    void DeliverConnectionReport(int deviceID, int32_t loginHandle, bool lost);

    const ComponentContext* context_;
    const uint64_t serial_;  // in the list of live device clients
    // Changed by AddDevice on the component thread and read from SDK threads: lookups are locked.
    mutable std::mutex tablesMutex_;
    std::map<uint32_t, std::shared_ptr<DeviceRecord>> devices_;
    std::map<DeviceKey, uint32_t> keys_;
    uint32_t lastDeviceID_ = 0;
    Foundation::CSignal1<unsigned int> connectLost_;     // slot 16
    Foundation::CSignal1<unsigned int> connectionBack_;  // the device client's own, first on a return
    Foundation::CSignal1<unsigned int> connectState_;    // slot 18: a dropped connection came back
    Foundation::CSignal1<unsigned int> loggedIn_;        // the device client's own, first on a login
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;
    const std::shared_ptr<CompletionGate> gate_;  // shared with the calls on the records' workers
    // Lowered when the client goes: a completion already on its way to the component thread then
    // does nothing.
    const std::shared_ptr<std::atomic<bool>> alive_;
};

}  // namespace Devlink

FOUNDATION_TYPE_NAME(class, Devlink::CRemoteDeviceMgr);
