#include "device/CRemoteDeviceMgr.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include <json/json.h>

#include "device/CDeviceDectorMgr.h"
#include "device/CSdkContext.h"
#include "device/LiveDeviceClients.h"
#include "device/ProtocolName.h"
#include "device/SdkBinding.h"
#include "framework/CClosureTask.h"
#include "framework/ComponentHelpers.h"

namespace Devlink {

namespace {

constexpr int32_t kLoginInternalError = 15;
// The attach handle of a subscription whose attach has not returned yet (the SDK never hands out 0).
constexpr int32_t kPendingAttach = 0;
constexpr int32_t kDefaultTlsType = 3;
constexpr int32_t kTransmitWaitMs = 40000;
constexpr int32_t kSecuritySpecCap = 40;
const int32_t kSecurityCapability = 22;

// Copies at most size - 1 bytes of text and terminates the field.
void CopyField(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    if (text != nullptr) {
        std::strncpy(field, text, size - 1);
    }
}

// A fixed-size text field equals the whole text.
bool FieldEquals(const char* field, size_t size, const char* text) {
    const size_t length = strnlen(field, size);
    return length < size && std::strlen(text) == length && std::memcmp(field, text, length) == 0;
}

bool ParseRequest(const char* text, Json::Value& value) {
    if (text == nullptr) {
        return false;
    }
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        return reader->parse(text, text + std::strlen(text), &value, &errors);
    } catch (const Json::Exception&) {
        return false;
    }
}

uint32_t KeyValue(const Json::Value& value) {
    if (value.isBool()) {
        return value.asBool() ? 1u : 0u;
    }
    if (value.isUInt64() || value.isInt64()) {
        return static_cast<uint32_t>(value.asUInt64());
    }
    if (value.isUInt()) {
        return value.asUInt();
    }
    if (value.isInt()) {
        return static_cast<uint32_t>(value.asInt());
    }
    if (value.isDouble()) {
        return static_cast<uint32_t>(static_cast<int64_t>(value.asDouble()));
    }
    return 0;
}

// "params"."SID" when present and not null, else "params"."proc", else 0.
uint32_t SubscriptionKey(const Json::Value& request) {
    if (!request.isObject() || !request["params"].isObject()) {
        return 0;
    }
    const Json::Value& params = request["params"];
    if (params.isMember("SID") && !params["SID"].isNull()) {
        return KeyValue(params["SID"]);
    }
    if (params.isMember("proc") && !params["proc"].isNull()) {
        return KeyValue(params["proc"]);
    }
    return 0;
}

WirelinkApi::NetworkParam LoginNetworkParam(int waitSeconds) {
    // Formed in 64 bits and held to what the library's milliseconds can carry.
    const auto milliseconds = static_cast<int64_t>(waitSeconds) * 1000;
    const int32_t wait = static_cast<int32_t>(std::clamp<int64_t>(milliseconds, 0, INT32_MAX));
    return {{wait, wait, 2, 5000, 30000, 0, 60000, 60000, 0, 0, 5242880, 0}};
}

}  // namespace

CRemoteDeviceMgr::CRemoteDeviceMgr(const ComponentContext* context)
    : context_(context), serial_(LiveDeviceClients::Add(this)) {
    Foundation::ConnectHostSignal(
        context_, "PluginInitializedSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteDeviceMgr::OnPluginInitialized));
    Foundation::ConnectHostSignal(context_, "ImplComLoaded",
                                  fastdelegate::FastDelegate0<>(this, &CRemoteDeviceMgr::OnImplComLoaded));
}

CRemoteDeviceMgr::~CRemoteDeviceMgr() {
    LiveDeviceClients::Remove(serial_);
    Foundation::DisconnectHostSignal(
        context_, "PluginInitializedSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteDeviceMgr::OnPluginInitialized));
    Foundation::DisconnectHostSignal(context_, "ImplComLoaded",
                                     fastdelegate::FastDelegate0<>(this, &CRemoteDeviceMgr::OnImplComLoaded));
    Foundation::DisconnectHostSignal(
        context_, "ManualSwitchProtocolSignal",
        fastdelegate::FastDelegate1<const char*>(this, &CRemoteDeviceMgr::OnManualSwitchProtocol));
}

void CRemoteDeviceMgr::SetAutoReconnect(const ComponentContext* context) {
    if (auto setAutoReconnect = DEVLINK_SDK(context, SetAutoReconnect)) {
        setAutoReconnect(&OnSdkConnectionEvent, nullptr);
    }
}

void CRemoteDeviceMgr::OnImplComLoaded() {
    Foundation::ConnectHostSignal(
        context_, "ManualSwitchProtocolSignal",
        fastdelegate::FastDelegate1<const char*>(this, &CRemoteDeviceMgr::OnManualSwitchProtocol));
    customerInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(context_, "");
}

void CRemoteDeviceMgr::OnPluginInitialized() {
    if (CustomerProtocolIs2(customerInfo_)) {
        FillInterfaceSet();
    }
}

void CRemoteDeviceMgr::OnManualSwitchProtocol(const char* protocol) {
    if (IsProtocol2(protocol)) {
        FillInterfaceSet();
    }
}

void CRemoteDeviceMgr::FillInterfaceSet() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(context_, "");
    if (!set) {
        return;
    }
    set->AddDevice.bind(this, &CRemoteDeviceMgr::AddDevice);
    set->IsDeviceExist.bind(this, &CRemoteDeviceMgr::IsDeviceExist);
    set->GetDeviceID.bind(this, &CRemoteDeviceMgr::GetDeviceID);
    set->LoginDevice.bind(this, &CRemoteDeviceMgr::LoginDevice);
    set->LogoutDevice.bind(this, &CRemoteDeviceMgr::LogoutDevice);
    set->GetDeviceByte.bind(this, &CRemoteDeviceMgr::GetDeviceByte);
    set->GetDeviceInfo.bind(this, &CRemoteDeviceMgr::GetDeviceInfo);
    set->GetDevConfigOf.bind(this, &CRemoteDeviceMgr::GetDevConfigOf);
    set->TransmitInfoOf.bind(this, &CRemoteDeviceMgr::TransmitInfoOf);
    set->HasRightOf.bind(this, &CRemoteDeviceMgr::HasRightOf);
    set->TransmitInfoExOf.bind(this, &CRemoteDeviceMgr::TransmitInfoExOf);
    set->AttachTransmitInfoOf.bind(this, &CRemoteDeviceMgr::AttachTransmitInfoOf);
    set->DetachTransmitInfoOf.bind(this, &CRemoteDeviceMgr::DetachTransmitInfoOf);
    set->ConnectLostSignal.bind(this, &CRemoteDeviceMgr::ConnectLostSignal);
    set->ConnectStateSignal.bind(this, &CRemoteDeviceMgr::ConnectStateSignal);
}

int CRemoteDeviceMgr::FindDeviceID(const char* ip, int port, const char* user) {
    if (ip == nullptr || user == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(tablesMutex_);
    auto found = keys_.find(DeviceKey{ip, user, static_cast<uint32_t>(port)});
    return found == keys_.end() ? 0 : static_cast<int>(found->second);
}

int CRemoteDeviceMgr::AddDevice(const char* ip, int port, int /*secondPort*/, const char* user,
                                const char* /*password*/) {
    if (ip == nullptr || user == nullptr || std::strlen(ip) >= DeviceRecord::kTextSize ||
        std::strlen(user) >= DeviceRecord::kTextSize) {
        return 0;
    }
    if (const int known = FindDeviceID(ip, port, user); known != 0) {
        return known;
    }
    auto record = CreateDevice(ip, static_cast<uint32_t>(port), user);
    std::lock_guard<std::mutex> lock(tablesMutex_);
    const uint32_t id = ++lastDeviceID_;
    keys_[DeviceKey{ip, user, static_cast<uint32_t>(port)}] = id;
    devices_[id] = std::move(record);
    return static_cast<int>(id);
}

std::unique_ptr<DeviceRecord> CRemoteDeviceMgr::CreateDevice(const char* ip, uint32_t port,
                                                             const char* user) {
    auto record = std::make_unique<DeviceRecord>();
    record->context = context_;
    CopyField(record->ip, sizeof(record->ip), ip);
    CopyField(record->user, sizeof(record->user), user);
    record->port = port & 0xFFFFu;
    record->tlsType = kDefaultTlsType;
    if (customerInfo_ && !customerInfo_->GetHttpsEnable.empty() && customerInfo_->GetHttpsEnable()) {
        record->tlsType = customerInfo_->GetTlsType.empty() ? 0 : customerInfo_->GetTlsType();
    }
    record->detector = Foundation::SharedFromAny<CDeviceDectorMgr>(
        Foundation::QueryInterfaceSet(context_, "Protocol2", Foundation::TypeNameKey<CDeviceDectorMgr>()));
    return record;
}

bool CRemoteDeviceMgr::IsDeviceExist(const char* ip, int port, int, const char* user, const char*) {
    return FindDeviceID(ip, port, user) != 0;
}

int CRemoteDeviceMgr::GetDeviceID(const char* ip, int port, int, const char* user, const char*) {
    return FindDeviceID(ip, port, user);
}

DeviceRecord* CRemoteDeviceMgr::FindDevice(int deviceID) {
    std::lock_guard<std::mutex> lock(tablesMutex_);
    auto found = devices_.find(static_cast<uint32_t>(deviceID));
    return found == devices_.end() ? nullptr : found->second.get();
}

int32_t CRemoteDeviceMgr::GetLoginHandle(int deviceID) {
    DeviceRecord* record = FindDevice(deviceID);
    return record == nullptr ? 0 : record->loginHandle.load();
}

int CRemoteDeviceMgr::LoginDevice(int deviceID, const char* password, int loginType, int waitSeconds) {
    DeviceRecord* record = FindDevice(deviceID);
    if (record == nullptr) {
        return kLoginInternalError;
    }
    return Login(static_cast<uint32_t>(deviceID), *record, password, loginType, waitSeconds);
}

int32_t CRemoteDeviceMgr::Login(uint32_t deviceID, DeviceRecord& record, const char* password, int loginType,
                                int waitSeconds) {
    if (const int32_t previous = record.loginHandle.exchange(0); previous > 0) {
        if (auto logout = DEVLINK_SDK(context_, Logout)) {
            logout(previous);
        }
    }
    CopyField(record.password, sizeof(record.password), password);
    const WirelinkApi::NetworkParam network = LoginNetworkParam(waitSeconds);
    if (auto setNetworkParam = DEVLINK_SDK(context_, SetNetworkParam)) {
        setNetworkParam(&network);
    }
    int32_t error = kLoginInternalError;
    int32_t handle = 0;
    if (loginType == 0 || loginType == 23) {
        handle = LoginWithSecurity(record, error);
    } else if (loginType == 2) {
        const std::string registration =
            record.detector ? record.detector->GetRegistrationText(record.ip) : "";
        if (auto loginEx2 = DEVLINK_SDK(context_, LoginEx2)) {
            handle = loginEx2(record.ip, static_cast<int32_t>(record.port), record.user, record.password, 2,
                              registration.c_str(), &record.deviceInfo, &error);
        }
    } else if (auto loginEx = DEVLINK_SDK(context_, LoginEx)) {
        handle = loginEx(record.ip, static_cast<int32_t>(record.port), record.user, record.password,
                         loginType, nullptr, &record.deviceInfo, &error);
    }
    record.loginHandle = handle;
    record.connectionLost = false;
    if (handle > 0) {
        loggedIn_.Emit(deviceID);
    }
    QueryUserInfo(record);
    // Rights count only for a login that succeeded: a failed one leaves none granted.
    record.rightsValid = handle > 0 && error == 0;
    return error;
}

int32_t CRemoteDeviceMgr::LoginWithSecurity(DeviceRecord& record, int32_t& error) {
    auto login = DEVLINK_SDK(context_, LoginWithHighLevelSecurity);
    if (login == nullptr) {
        return 0;
    }
    WirelinkApi::LoginSecurityIn in;
    std::memset(&in, 0, sizeof(in));
    in.size = sizeof(in);
    std::memcpy(in.ip, record.ip, sizeof(in.ip) - 1);
    in.port = static_cast<int32_t>(record.port);
    std::memcpy(in.user, record.user, sizeof(in.user) - 1);
    std::memcpy(in.password, record.password, sizeof(in.password) - 1);
    in.specCap = kSecuritySpecCap;
    in.capability = &kSecurityCapability;
    in.tlsType = record.tlsType;
    WirelinkApi::LoginSecurityOut out;
    std::memset(&out, 0, sizeof(out));
    out.size = sizeof(out);
    const int32_t handle = login(&in, &out);
    std::memset(in.password, 0, sizeof(in.password));
    error = out.error;
    return handle;
}

void CRemoteDeviceMgr::QueryUserInfo(DeviceRecord& record) {
    std::memset(&record.rights, 0, sizeof(record.rights));
    WirelinkApi::PrepareRightsBlock(record.rights);
    if (auto query = DEVLINK_SDK(context_, QueryUserInfoNew)) {
        query(record.loginHandle, &record.rights, nullptr, 1000);
    }
}

bool CRemoteDeviceMgr::LogoutDevice(int deviceID) {
    DeviceRecord* record = FindDevice(deviceID);
    const int32_t handle = record == nullptr ? 0 : record->loginHandle.exchange(0);
    if (handle == 0) {
        return true;
    }
    record->connectionLost = false;
    if (auto logout = DEVLINK_SDK(context_, Logout)) {
        logout(handle);
    }
    return true;
}

int CRemoteDeviceMgr::GetDeviceByte(int deviceID) {
    DeviceRecord* record = FindDevice(deviceID);
    if (record == nullptr) {
        return -1;
    }
    return record->deviceInfo.channels == 0 ? 1 : record->deviceInfo.channels;
}

const void* CRemoteDeviceMgr::GetDeviceInfo(int deviceID) {
    DeviceRecord* record = FindDevice(deviceID);
    return record == nullptr ? nullptr : &record->deviceInfo;
}

bool CRemoteDeviceMgr::GetDevConfigOf(int deviceID, int command, int channel, void* buffer, int size) {
    DeviceRecord* record = FindDevice(deviceID);
    auto getDevConfig = DEVLINK_SDK(context_, GetDevConfig);
    if (record == nullptr || getDevConfig == nullptr) {
        return false;
    }
    int32_t returned = 0;
    return getDevConfig(record->loginHandle, command, channel, buffer, size, &returned, 500) != 0 &&
           returned == size;
}

bool CRemoteDeviceMgr::HasRightOf(int deviceID, const char* rightName) {
    DeviceRecord* record = FindDevice(deviceID);
    return record != nullptr && HasRight(*record, rightName);
}

bool CRemoteDeviceMgr::HasRight(const DeviceRecord& record, const char* rightName) const {
    const WirelinkApi::UserRightsBlock& block = record.rights;
    const int rightCount = std::clamp(block.rightCount, 0, WirelinkApi::kMaxRights);
    if (!record.rightsValid || rightCount == 0 || rightName == nullptr) {
        return false;
    }
    int32_t rightId = -1;
    bool named = false;
    for (int i = 0; i < rightCount && !named; ++i) {
        if (FieldEquals(block.rights[i].name, sizeof(block.rights[i].name), rightName)) {
            rightId = block.rights[i].id;
            named = true;
        }
    }
    if (!named || rightId == -1) {
        return true;
    }
    const int userCount = std::clamp(block.userCount, 0, WirelinkApi::kMaxUsers);
    for (int u = 0; u < userCount; ++u) {
        const WirelinkApi::UserRecord& user = block.users[u];
        if (!FieldEquals(user.name, sizeof(user.name), record.user)) {
            continue;
        }
        const int held = std::clamp(user.rightCount, 0, WirelinkApi::kMaxRightsPerUser);
        return std::find(user.rightIds, user.rightIds + held, rightId) != user.rightIds + held;
    }
    return false;
}

bool CRemoteDeviceMgr::ConnectLostSignal(const StateHandler* handler) {
    if (handler != nullptr) {
        connectLost_.ConnectDelegate(*handler);
    }
    return true;
}

bool CRemoteDeviceMgr::ConnectStateSignal(const StateHandler* handler) {
    if (handler != nullptr) {
        connectState_.ConnectDelegate(*handler);
    }
    return true;
}

bool CRemoteDeviceMgr::IsConnectionLost(int deviceID) {
    DeviceRecord* record = FindDevice(deviceID);
    return record != nullptr && record->connectionLost.load();
}

void CRemoteDeviceMgr::ReportConnection(int32_t loginHandle, bool lost) {
    if (loginHandle <= 0) {
        return;
    }
    int deviceID = 0;
    {
        std::lock_guard<std::mutex> lock(tablesMutex_);
        for (const auto& [id, record] : devices_) {
            if (record->loginHandle.load() == loginHandle) {
                record->connectionLost = lost;
                deviceID = static_cast<int>(id);
                break;
            }
        }
    }
    // Without a component thread to hand it to, nobody would hear the report.
    if (deviceID == 0 || context_ == nullptr || context_->RunAndReleaseTask.empty()) {
        return;
    }
    const uint64_t serial = serial_;
    context_->RunAndReleaseTask(Foundation::MakeClosureTask([serial, deviceID, loginHandle, lost] {
        if (CRemoteDeviceMgr* client = LiveDeviceClients::Find(serial)) {
            client->DeliverConnectionReport(deviceID, loginHandle, lost);
        }
    }));
}

void CRemoteDeviceMgr::DeliverConnectionReport(int deviceID, int32_t loginHandle, bool lost) {
    DeviceRecord* record = FindDevice(deviceID);
    if (record == nullptr || record->loginHandle.load() != loginHandle) {
        return;
    }
    const auto id = static_cast<unsigned int>(deviceID);
    if (lost) {
        connectLost_.Emit(id);
        return;
    }
    connectionBack_.Emit(id);
    connectState_.Emit(id);
}

bool CRemoteDeviceMgr::TransmitInfoOf(int deviceID, const char* request, char* reply, int replySize, int) {
    DeviceRecord* record = FindDevice(deviceID);
    return record != nullptr && TransmitInfo(*record, reply, request, replySize);
}

bool CRemoteDeviceMgr::TransmitInfo(DeviceRecord& record, char* reply, const char* request, int replySize) {
    if (request == nullptr || (reply == nullptr && replySize > 0)) {
        return false;
    }
    if (reply != nullptr && replySize > 0) {
        std::memset(reply, 0, static_cast<size_t>(replySize));
    }
    auto transmit = DEVLINK_SDK(context_, TransmitInfoForWeb);
    if (transmit == nullptr) {
        return false;
    }
    return transmit(record.loginHandle, request, static_cast<int32_t>(std::strlen(request)), reply, replySize,
                    0, kTransmitWaitMs) != 0;
}

bool CRemoteDeviceMgr::TransmitInfoExOf(int deviceID, const char* request, char* reply, int replySize,
                                        const void* attachment, int attachmentLength, TransmitBinary* binary,
                                        int waitMs) {
    DeviceRecord* record = FindDevice(deviceID);
    return record != nullptr &&
           TransmitInfoEx(*record, request, reply, replySize, attachment, attachmentLength, binary, waitMs);
}

bool CRemoteDeviceMgr::TransmitInfoEx(DeviceRecord& record, const char* request, char* reply, int replySize,
                                      const void* attachment, int attachmentLength, TransmitBinary* binary,
                                      int waitMs) {
    if (request == nullptr || reply == nullptr || replySize < 0) {
        return false;
    }
    const int capacity = binary == nullptr ? 0 : std::max(binary->size, 0);
    auto transmit = DEVLINK_SDK(context_, TransmitInfoForWebEx);
    if (transmit == nullptr) {
        return false;
    }
    std::vector<uint8_t> work;
    try {
        work.resize(static_cast<size_t>(replySize) + static_cast<size_t>(capacity));
    } catch (const std::bad_alloc&) {
        return false;
    }
    WirelinkApi::TransmitExIn in{};
    in.size = sizeof(in);
    in.type = 1;
    in.request = request;
    in.requestLength = static_cast<int32_t>(std::strlen(request));
    in.attachment = static_cast<const uint8_t*>(attachment);
    in.attachmentLength = attachment == nullptr ? 0 : attachmentLength;
    WirelinkApi::TransmitExOut out{};
    out.size = sizeof(out);
    out.buffer = work.data();
    out.bufferSize = static_cast<int32_t>(work.size());
    if (transmit(record.loginHandle, &in, &out, waitMs) == 0) {
        return false;
    }
    if (out.textLength < 0 || out.attachmentLength < 0 || out.textLength > replySize ||
        out.attachmentLength > capacity) {
        return false;
    }
    std::memcpy(reply, work.data(), static_cast<size_t>(out.textLength));
    if (binary != nullptr) {
        if (out.attachmentLength > 0 && binary->buffer != nullptr) {
            std::memcpy(binary->buffer, work.data() + out.textLength,
                        static_cast<size_t>(out.attachmentLength));
        }
        binary->size = out.attachmentLength;
    }
    return true;
}

bool CRemoteDeviceMgr::AttachTransmitInfoOf(int deviceID, const char* request, char* reply, int replySize,
                                            const NotificationHandler* consumer, int) {
    DeviceRecord* record = FindDevice(deviceID);
    Json::Value parsed;
    if (record == nullptr || request == nullptr || reply == nullptr || !ParseRequest(request, parsed)) {
        return false;
    }
    auto attach = DEVLINK_SDK(context_, AttachTransmitInfo);
    if (attach == nullptr) {
        return false;
    }
    WirelinkApi::AttachIn in{};
    in.size = sizeof(in);
    in.callback = &CRemoteDeviceMgr::OnSubscriptionData;
    in.user = record;
    in.request = request;
    in.requestLength = static_cast<int32_t>(std::strlen(request));
    WirelinkApi::AttachOut out{};
    out.size = sizeof(out);
    out.reply = reply;
    out.replySize = replySize;
    // The subscription is listed as pending before the call, under a short lock: a notification that
    // comes before the attach returns finds it, and the device's other notifications do not wait for
    // an attach that may take the SDK's whole wait.
    std::list<DeviceSubscription>::iterator pending;
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        pending = record->subscriptions.insert(
            record->subscriptions.end(),
            DeviceSubscription{kPendingAttach, SubscriptionKey(parsed),
                               consumer != nullptr ? *consumer : NotificationHandler()});
    }
    const int32_t handle = attach(record->loginHandle, &in, &out, kTransmitWaitMs);
    std::lock_guard<std::mutex> lock(record->mutex);
    if (handle == 0) {
        record->subscriptions.erase(pending);
        return false;
    }
    pending->attachHandle = handle;
    return true;
}

bool CRemoteDeviceMgr::DetachTransmitInfoOf(int deviceID, const char* request, char* reply, int replySize,
                                            int) {
    DeviceRecord* record = FindDevice(deviceID);
    Json::Value parsed;
    if (record == nullptr || request == nullptr || !ParseRequest(request, parsed)) {
        return false;
    }
    if (auto detach = DEVLINK_SDK(context_, DetachTransmitInfo)) {
        WirelinkApi::DetachIn in{};
        in.size = sizeof(in);
        in.request = request;
        in.requestLength = static_cast<int32_t>(std::strlen(request));
        WirelinkApi::DetachOut out{};
        out.size = sizeof(out);
        out.reply = reply;
        out.replySize = reply == nullptr ? 0 : replySize;
        // Outside the record's mutex: the SDK waits here for a notification in flight, whose
        // callback takes that mutex.
        detach(record->loginHandle, &in, &out, kTransmitWaitMs);
    }
    const uint32_t key = SubscriptionKey(parsed);
    std::lock_guard<std::mutex> lock(record->mutex);
    // A pending attach is not a subscription yet; its own call ends it.
    auto found = std::find_if(
        record->subscriptions.begin(), record->subscriptions.end(),
        [key](const DeviceSubscription& s) { return s.key == key && s.attachHandle != kPendingAttach; });
    if (found != record->subscriptions.end()) {
        record->subscriptions.erase(found);
    }
    return true;
}

int32_t CRemoteDeviceMgr::OnSubscriptionData(int32_t attachHandle,
                                             const WirelinkApi::Notification* notification, void* user) {
    auto* record = static_cast<DeviceRecord*>(user);
    if (record == nullptr || notification == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(record->mutex);
    auto found =
        std::find_if(record->subscriptions.begin(), record->subscriptions.end(),
                     [attachHandle](const DeviceSubscription& s) { return s.attachHandle == attachHandle; });
    if (found == record->subscriptions.end()) {
        // A handle the SDK has not yet returned belongs to the attach in flight (attaches run on the
        // component thread, one at a time): the pending subscription takes it.
        found = std::find_if(record->subscriptions.begin(), record->subscriptions.end(),
                             [](const DeviceSubscription& s) { return s.attachHandle == kPendingAttach; });
        if (found == record->subscriptions.end() || attachHandle == kPendingAttach) {
            return 0;
        }
        found->attachHandle = attachHandle;
    }
    if (!found->consumer.empty()) {
        found->consumer(notification->data, notification->data + notification->textLength,
                        notification->attachmentLength);
    }
    return 0;
}

}  // namespace Devlink
