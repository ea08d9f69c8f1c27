/*
 * Keeps the table of devices, logs them in and out through the SDK, and carries calls to them.
 * Each record has an ID and normally a worker. Waiting calls run on the caller's thread through
 * LineOf, while the later variants go through PostDeviceCall to the worker and come back through
 * the gate. Every login or logout raises the record's loginGeneration, and a result carrying an
 * older number is dropped. Reports from SDK threads find the client by serial and are handed to
 * the component thread. The interface set is filled only once protocol 2 is chosen.
 */
#include "device/CRemoteDeviceMgr.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "device/CDeviceDectorMgr.h"
#include "device/CSdkContext.h"
#include "device/CallOwner.h"
#include "device/DeviceLine.h"
#include "device/DeviceLogin.h"
#include "device/DeviceWorker.h"
#include "device/LiveDeviceClients.h"
#include "device/ProtocolName.h"
#include "device/SdkBinding.h"
#include "framework/CClosureTask.h"
#include "framework/ComponentHelpers.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/IDeviceAnswer.h"

namespace Devlink {

namespace {

// Answered for an unknown device and for a login that a newer login or a logout has overtaken.
constexpr int32_t kLoginInternalError = 15;
// Holds unless the customer info switches HTTPS on, in which case CreateDevice takes the type from
// there.
constexpr int32_t kDefaultTlsType = 3;

// Copies at most size - 1 bytes of text and terminates the field.
void CopyField(char* field, size_t size, const char* text) {
    // The zero fill supplies the terminator, since strncpy writes none when the text fills all
    // size - 1 bytes. It also means a null text empties the field, so a login with a null password
    // does not reuse the previous one.
    std::memset(field, 0, size);
    if (text != nullptr) {
        std::strncpy(field, text, size - 1);
    }
}

// A fixed-size text field equals the whole text.
bool FieldEquals(const char* field, size_t size, const char* text) {
    // strnlen stops at size, so a field without a terminator gives length == size and matches
    // nothing. With a 4-byte field, "abc" can match, but the four bytes "abcd" cannot.
    const size_t length = strnlen(field, size);
    return length < size && std::strlen(text) == length && std::memcmp(field, text, length) == 0;
}

}  // namespace

// Only registers the client and listens for startup signals. The interface set stays untouched
// until one of the handlers finds protocol 2.
CRemoteDeviceMgr::CRemoteDeviceMgr(const ComponentContext* context)
    : context_(context),
      serial_(LiveDeviceClients::Add(this)),
      gate_(std::make_shared<CompletionGate>(context)),
      alive_(std::make_shared<std::atomic<bool>>(true)) {
    Foundation::ConnectHostSignal(
        context_, "PluginInitializedSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteDeviceMgr::OnPluginInitialized));
    Foundation::ConnectHostSignal(context_, "ImplComLoaded",
                                  fastdelegate::FastDelegate0<>(this, &CRemoteDeviceMgr::OnImplComLoaded));
}

CRemoteDeviceMgr::~CRemoteDeviceMgr() {
    // Goes first, so that connection reports already queued for the component thread look the
    // serial up in vain instead of reaching an object being torn down.
    LiveDeviceClients::Remove(serial_);
    // Calls still queued go unrun, one inside the SDK finishes on its worker with nobody to answer.
    alive_->store(false);
    gate_->Close();
    // The page's logins are let go beside a call still in the SDK (a library that ends a waiting
    // call at the logout ends it now); nothing waits for the device.
    // Their logins are taken outside the tables' lock: a notification being delivered holds its
    // record's lock while its consumer may look a device up under that one.
    std::vector<std::shared_ptr<DeviceRecord>> records;
    {
        std::lock_guard<std::mutex> lock(tablesMutex_);
        for (auto& [id, record] : devices_) {
            if (record->worker) {
                record->worker->Close();
            }
            // Moves the generation on, so a login still in flight no longer counts as the current
            // one.
            EndLoginOf(*record);
            // A call in flight may hold the record past the page: what it keeps of the page's
            // objects goes here, while they live.
            record->detector.reset();
            records.push_back(record);
        }
    }
    // Only positive handles stand for a login, so the others are left out of the logout.
    std::vector<int32_t> leaving;
    for (const std::shared_ptr<DeviceRecord>& record : records) {
        for (const int32_t handle : TakeLogins(*record)) {
            if (handle > 0) {
                leaving.push_back(handle);
            }
        }
    }
    LogoutHandlesAside(context_, std::move(leaving));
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
    // The callback is registered only if the SDK binding yields the function. Its user pointer is
    // null, so it carries no particular client.
    if (auto setAutoReconnect = DEVLINK_SDK(context, SetAutoReconnect)) {
        setAutoReconnect(&OnSdkConnectionEvent, nullptr);
    }
}

void CRemoteDeviceMgr::OnImplComLoaded() {
    Foundation::ConnectHostSignal(
        context_, "ManualSwitchProtocolSignal",
        fastdelegate::FastDelegate1<const char*>(this, &CRemoteDeviceMgr::OnManualSwitchProtocol));
    // OnPluginInitialized and CreateDevice both read this, so it has to be fetched before the
    // protocol is judged or the first device is added.
    customerInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(context_, "");
}

void CRemoteDeviceMgr::OnPluginInitialized() {
    if (CustomerProtocolIs2(customerInfo_)) {
        FillInterfaceSet();
    }
}

void CRemoteDeviceMgr::OnManualSwitchProtocol(const char* protocol) {
    // A switch to another protocol changes nothing here: slots bound earlier stay bound.
    if (IsProtocol2(protocol)) {
        FillInterfaceSet();
    }
}

// May run twice, at plugin initialization and again on a manual switch. The second run binds the
// same methods to the same slots.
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
    set->LoginDeviceLater.bind(this, &CRemoteDeviceMgr::LoginDeviceLater);
    set->LogoutDeviceLater.bind(this, &CRemoteDeviceMgr::LogoutDeviceLater);
    set->PostDeviceCall.bind(this, &CRemoteDeviceMgr::PostDeviceCall);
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

// Looks up the ID by address, user and port together, so one address with two users is two
// devices. IDs start at 1, which leaves 0 free to mean unknown or null input.
int CRemoteDeviceMgr::FindDeviceID(const char* ip, int port, const char* user) {
    if (ip == nullptr || user == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(tablesMutex_);
    auto found = keys_.find(DeviceKey{ip, user, static_cast<uint32_t>(port)});
    return found == keys_.end() ? 0 : static_cast<int>(found->second);
}

// Adding the same device again returns its existing ID: the first device gets 1, the same address,
// port and user again give 1, and another user there gives 2. The password is ignored here and
// arrives with the login.
int CRemoteDeviceMgr::AddDevice(const char* ip, int port, int /*secondPort*/, const char* user,
                                const char* /*password*/) {
    // Texts that would not fit the record's fields are refused, because CopyField would cut them
    // silently and the record would then differ from its key.
    if (ip == nullptr || user == nullptr || std::strlen(ip) >= DeviceRecord::kTextSize ||
        std::strlen(user) >= DeviceRecord::kTextSize) {
        return 0;
    }
    if (const int known = FindDeviceID(ip, port, user); known != 0) {
        return known;
    }
    // Built before the lock is taken, because CreateDevice calls out to other components and the
    // table lock should not be held meanwhile.
    auto record = CreateDevice(ip, static_cast<uint32_t>(port), user);
    std::lock_guard<std::mutex> lock(tablesMutex_);
    const uint32_t id = ++lastDeviceID_;
    keys_[DeviceKey{ip, user, static_cast<uint32_t>(port)}] = id;
    devices_[id] = std::move(record);
    return static_cast<int>(id);
}

std::shared_ptr<DeviceRecord> CRemoteDeviceMgr::CreateDevice(const char* ip, uint32_t port,
                                                             const char* user) {
    auto record = std::make_shared<DeviceRecord>();
    record->context = context_;
    record->worker = DeviceWorker::Make();
    CopyField(record->ip, sizeof(record->ip), ip);
    CopyField(record->user, sizeof(record->user), user);
    // Keeps the low 16 bits: 65616 becomes 80.
    record->port = port & 0xFFFFu;
    record->tlsType = kDefaultTlsType;
    // Three cases: HTTPS off or unknown keeps the default, HTTPS on takes the customer's type, and
    // HTTPS on without a type slot gives 0.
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

// The bare pointer stays good after the lock is released because records are not erased from the
// table while the client lives. Work that may outlast the client must use SharedDevice instead.
DeviceRecord* CRemoteDeviceMgr::FindDevice(int deviceID) {
    std::lock_guard<std::mutex> lock(tablesMutex_);
    auto found = devices_.find(static_cast<uint32_t>(deviceID));
    return found == devices_.end() ? nullptr : found->second.get();
}

int32_t CRemoteDeviceMgr::GetLoginHandle(int deviceID) {
    DeviceRecord* record = FindDevice(deviceID);
    return record == nullptr ? 0 : record->loginHandle.load();
}

// Runs the whole login on the calling thread, so the caller waits for the logout of the earlier
// login, the login itself and the rights query. The steps match those of LoginDeviceLater.
int CRemoteDeviceMgr::LoginDevice(int deviceID, const char* password, int loginType, int waitSeconds) {
    DeviceRecord* record = FindDevice(deviceID);
    if (record == nullptr) {
        return kLoginInternalError;
    }
    const DeviceLoginRequest request = StartLogin(*record, password, loginType, waitSeconds);
    LogoutHandles(context_, TakeLogins(*record));
    DeviceLoginOutcome outcome(context_);
    outcome.Run(request);
    const uint64_t generation = record->loginGeneration;
    TakeLoginHandle(deviceID, generation, outcome);
    // The handlers called inside TakeLoginHandle may themselves ask for another login or a logout,
    // so TakeRights compares the generation once more before storing anything.
    const auto rights = QueryRights(context_, record->loginHandle.load());
    return TakeRights(deviceID, generation, outcome.Error(), *rights);
}

// The login and then, once the record holds its handle and the login's first handlers have heard
// it, the user's rights: each on the worker, each taken on the component thread.
bool CRemoteDeviceMgr::LoginDeviceLater(int deviceID, const char* password, int loginType, int waitSeconds,
                                        Partsdeck::IDeviceAnswer* answer) {
    // Takes the answer over before the first check, so that the early return also leaves it with
    // an owner.
    AnswerOwner owner(answer);
    std::shared_ptr<DeviceRecord> record = SharedDevice(deviceID);
    if (!record || !record->worker) {
        return false;
    }
    // Runs at once on the calling thread, not on the worker, so the newest request wins however
    // long the queue is. If login A is generation 5 and B is asked before A returns, the record
    // stands at 6: A's completion finds 5 != 6 and answers 15, and B goes on.
    const DeviceLoginRequest request = StartLogin(*record, password, loginType, waitSeconds);
    const uint64_t generation = record->loginGeneration;
    const ComponentContext* context = context_;
    // The earlier login ends behind the calls queued before it, as the synchronous login ends it.
    auto run = [record, request, context, generation](Partsdeck::IDeviceLine&) {
        LogoutHandles(context, TakeLogins(*record));
        auto outcome = std::make_unique<DeviceLoginOutcome>(context);
        outcome->Run(request);
        outcome->Park(record, generation);
        return outcome;
    };
    auto done = [this, deviceID, generation,
                 owner = std::move(owner)](std::unique_ptr<DeviceLoginOutcome> outcome) mutable {
        if (!TakeLoginHandle(deviceID, generation, *outcome)) {
            owner.Answer(kLoginInternalError);
            return;
        }
        // Queued only after the first handlers have run, so the calls they post to the worker
        // stand ahead of the rights query.
        PostRightsQuery(deviceID, generation, outcome->Error(), std::move(owner));
    };
    return PostDeviceCall(deviceID, Partsdeck::MakeDeviceCall(alive_, std::move(run), std::move(done)));
}

void CRemoteDeviceMgr::PostRightsQuery(int deviceID, uint64_t generation, int32_t error, AnswerOwner owner) {
    DeviceRecord* record = FindDevice(deviceID);
    // Read here and passed by value, so the worker queries the rights of this login even if the
    // record's handle changes before the call runs.
    const int32_t handle = record == nullptr ? 0 : record->loginHandle.load();
    // Shared because two places may need it: the completion, and the fallback below when posting
    // fails. Moved into the completion alone, it would be gone by the time the fallback has to
    // answer.
    auto shared = std::make_shared<AnswerOwner>(std::move(owner));
    const ComponentContext* context = context_;
    auto run = [handle, context](Partsdeck::IDeviceLine&) { return QueryRights(context, handle); };
    auto done = [this, deviceID, generation, error,
                 shared](std::unique_ptr<WirelinkApi::UserRightsBlock> rights) {
        shared->Answer(TakeRights(deviceID, generation, error, *rights));
    };
    if (!PostDeviceCall(deviceID, Partsdeck::MakeDeviceCall(alive_, std::move(run), std::move(done)))) {
        // The login holds without rights: none are granted.
        shared->Answer(error);
    }
}

DeviceLoginRequest CRemoteDeviceMgr::StartLogin(DeviceRecord& record, const char* password, int loginType,
                                                int waitSeconds) {
    // Must come before the caller reads loginGeneration, since this raises it to the number the
    // new login goes by.
    EndLoginOf(record);
    CopyField(record.password, sizeof(record.password), password);
    DeviceLoginRequest request;
    request.ip = record.ip;
    request.user = record.user;
    request.password = record.password;
    request.port = static_cast<int32_t>(record.port);
    request.tlsType = record.tlsType;
    request.loginType = loginType;
    request.waitSeconds = waitSeconds;
    // Only login type 2 carries a registration text, and only if the detector was found when the
    // record was made.
    if (loginType == 2 && record.detector) {
        request.registration = record.detector->GetRegistrationText(record.ip);
    }
    return request;
}

// Touches the bookkeeping only. The handle stays in the record until TakeLogins removes it, which
// lets calls queued earlier still use the old login.
void CRemoteDeviceMgr::EndLoginOf(DeviceRecord& record) {
    ++record.loginGeneration;
    record.connectionLost = false;
    record.rightsValid = false;
}

// True means the login is still the current one, not that it succeeded. A failed login is stored
// too, with its handle and device info, but its handlers are not called; the error code travels
// separately through TakeRights.
bool CRemoteDeviceMgr::TakeLoginHandle(int deviceID, uint64_t generation, DeviceLoginOutcome& outcome) {
    DeviceRecord* record = FindDevice(deviceID);
    // A logout or a newer login was asked meanwhile: the handle is let go with the outcome.
    if (record == nullptr || record->loginGeneration != generation) {
        return false;
    }
    const int32_t handle = outcome.TakeHandle();
    record->deviceInfo = outcome.Info();
    // Stored before the signal below, because a handler that asks for the login handle must
    // already get the new one.
    record->loginHandle = handle;
    record->connectionLost = false;
    if (handle > 0) {
        loggedIn_.Emit(static_cast<unsigned int>(deviceID));
    }
    return true;
}

int32_t CRemoteDeviceMgr::TakeRights(int deviceID, uint64_t generation, int32_t error,
                                     const WirelinkApi::UserRightsBlock& rights) {
    DeviceRecord* record = FindDevice(deviceID);
    if (record == nullptr || record->loginGeneration != generation) {
        return kLoginInternalError;
    }
    // Copied even after a failure. That grants nothing, since HasRight looks at rightsValid first.
    record->rights = rights;
    // Rights count only for a login that succeeded: a failed one leaves none granted.
    record->rightsValid = record->loginHandle.load() > 0 && error == 0;
    return error;
}

// Waits for the SDK on the calling thread. An unknown device counts as logged out and gives true,
// whereas LogoutDeviceLater returns false for it.
bool CRemoteDeviceMgr::LogoutDevice(int deviceID) {
    DeviceRecord* record = FindDevice(deviceID);
    if (record == nullptr) {
        return true;
    }
    EndLoginOf(*record);
    LogoutHandles(context_, TakeLogins(*record));
    return true;
}

bool CRemoteDeviceMgr::LogoutDeviceLater(int deviceID, Partsdeck::IDeviceAnswer* answer) {
    AnswerOwner owner(answer);
    std::shared_ptr<DeviceRecord> record = SharedDevice(deviceID);
    if (!record) {
        return false;
    }
    // Takes effect at once, though the SDK logout waits its turn: a login still under way is
    // overtaken from here on and answers 15.
    EndLoginOf(*record);
    const ComponentContext* context = context_;
    // Behind the calls queued before it, which still run on the login. Not run (the client went
    // first): the client's release lets the login go.
    auto run = [record, context](Partsdeck::IDeviceLine&) { LogoutHandles(context, TakeLogins(*record)); };
    auto done = [owner = std::move(owner)] { owner.Answer(1); };
    return PostDeviceCall(deviceID, Partsdeck::MakeDeviceCall(alive_, std::move(run), std::move(done)));
}

int CRemoteDeviceMgr::GetDeviceByte(int deviceID) {
    DeviceRecord* record = FindDevice(deviceID);
    if (record == nullptr) {
        return -1;
    }
    // A reported count of 0 is given as 1, so callers can tell it from the -1 of an unknown
    // device.
    return record->deviceInfo.channels == 0 ? 1 : record->deviceInfo.channels;
}

const void* CRemoteDeviceMgr::GetDeviceInfo(int deviceID) {
    DeviceRecord* record = FindDevice(deviceID);
    // Points into the record itself, so the contents change when the next login's result is taken
    // over.
    return record == nullptr ? nullptr : &record->deviceInfo;
}

bool CRemoteDeviceMgr::GetDevConfigOf(int deviceID, int command, int channel, void* buffer, int size) {
    DeviceRecord* record = FindDevice(deviceID);
    return record != nullptr && LineOf(*record).GetDevConfig(command, channel, buffer, size);
}

bool CRemoteDeviceMgr::HasRightOf(int deviceID, const char* rightName) {
    DeviceRecord* record = FindDevice(deviceID);
    return record != nullptr && HasRight(*record, rightName);
}

// Turns the right's name into an ID through the device's list, then looks for that ID among those
// held by the record's user. If the list has the name with ID 12, a user holding {3, 12} has the
// right and one holding {3} does not.
bool CRemoteDeviceMgr::HasRight(const DeviceRecord& record, const char* rightName) const {
    const WirelinkApi::UserRightsBlock& block = record.rights;
    // The counts come with the block, so they are clamped before they bound a loop: a negative one
    // becomes 0, and one above the maximum stops there.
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
    // A right the device does not list, or lists with ID -1, counts as granted. Only listed rights
    // can be refused, and only once valid rights are held.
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
        // The first entry with the user's name decides. A user who is not in the block at all is
        // refused below.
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
    // Records without a login may hold 0 as their handle, so a report for 0 could otherwise be
    // pinned on a device that is not logged in.
    if (loginHandle <= 0) {
        return;
    }
    int deviceID = 0;
    {
        std::lock_guard<std::mutex> lock(tablesMutex_);
        for (const auto& [id, record] : devices_) {
            if (record->loginHandle.load() == loginHandle) {
                // Set right here on the SDK's thread, so IsConnectionLost tells the new state
                // before the signals have gone out.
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
    // The task carries the serial instead of this, because the client may be gone by the time the
    // component thread runs it.
    const uint64_t serial = serial_;
    context_->RunAndReleaseTask(Foundation::MakeClosureTask([serial, deviceID, loginHandle, lost] {
        if (CRemoteDeviceMgr* client = LiveDeviceClients::Find(serial)) {
            client->DeliverConnectionReport(deviceID, loginHandle, lost);
        }
    }));
}

void CRemoteDeviceMgr::DeliverConnectionReport(int deviceID, int32_t loginHandle, bool lost) {
    DeviceRecord* record = FindDevice(deviceID);
    // The handle is compared again, since a logout or a new login may have run between the report
    // and this task.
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

// Takes the reply before the request, the reverse of TransmitInfoOf and of the line's own method.
bool CRemoteDeviceMgr::TransmitInfo(DeviceRecord& record, char* reply, const char* request, int replySize) {
    return LineOf(record).TransmitInfo(request, reply, replySize);
}

bool CRemoteDeviceMgr::TransmitInfoExOf(int deviceID, const char* request, char* reply, int replySize,
                                        const void* attachment, int attachmentLength, TransmitBinary* binary,
                                        int waitMs) {
    DeviceRecord* record = FindDevice(deviceID);
    return record != nullptr && LineOf(*record).TransmitInfoEx(request, reply, replySize, attachment,
                                                               attachmentLength, binary, waitMs);
}

// The trailing wait time is ignored, as in TransmitInfoOf and DetachTransmitInfoOf;
// TransmitInfoExOf is the one that passes its wait on.
bool CRemoteDeviceMgr::AttachTransmitInfoOf(int deviceID, const char* request, char* reply, int replySize,
                                            const NotificationHandler* consumer, int) {
    DeviceRecord* record = FindDevice(deviceID);
    return record != nullptr && LineOf(*record).AttachTransmitInfo(request, reply, replySize, consumer);
}

bool CRemoteDeviceMgr::DetachTransmitInfoOf(int deviceID, const char* request, char* reply, int replySize,
                                            int) {
    DeviceRecord* record = FindDevice(deviceID);
    return record != nullptr && LineOf(*record).DetachTransmitInfo(request, reply, replySize);
}

int32_t CRemoteDeviceMgr::OnSubscriptionData(int32_t attachHandle,
                                             const WirelinkApi::Notification* notification, void* user) {
    return DeviceLine::OnSubscriptionData(attachHandle, notification, user);
}

DeviceLine CRemoteDeviceMgr::LineOf(DeviceRecord& record) {
    // On the caller's thread, which holds the record: the line need not own it.
    return DeviceLine(0, std::shared_ptr<DeviceRecord>(std::shared_ptr<DeviceRecord>(), &record), context_);
}

// Adds a share of the record, which keeps it alive for a job that is still running after the
// client has gone.
std::shared_ptr<DeviceRecord> CRemoteDeviceMgr::SharedDevice(int deviceID) {
    std::lock_guard<std::mutex> lock(tablesMutex_);
    auto found = devices_.find(static_cast<uint32_t>(deviceID));
    return found == devices_.end() ? nullptr : found->second;
}

// Takes the call over whatever the result, so the caller must not release it after a false.
bool CRemoteDeviceMgr::PostDeviceCall(int deviceID, Partsdeck::IDeviceCall* call) {
    if (call == nullptr) {
        return false;
    }
    std::shared_ptr<DeviceRecord> record = SharedDevice(deviceID);
    if (!record || !record->worker) {
        call->Release();
        return false;
    }
    // The job owns the call until it hands it to the gate; a job dropped unrun releases it.
    auto owner = std::make_shared<CallOwner>(call);
    auto line = std::make_shared<DeviceLine>(deviceID, record, context_);
    std::shared_ptr<CompletionGate> gate = gate_;
    // Captures shares and not this: a job inside the SDK may finish after the client is destroyed.
    auto job = [owner, line, gate, record] {
        // Read before the call runs, because the call may change it, as a queued login or logout
        // does. The gate thus receives the handle the call started with.
        const int32_t login = record->loginHandle.load();
        owner->call->Run(*line);
        gate->Hand(owner->Take(), record, login);
    };
    return record->worker->Post(std::move(job));
}

}  // namespace Devlink
