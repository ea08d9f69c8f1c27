/*
 * Subscribes to the snapshot notifications of devices, converts each event in them and hands the
 * result to the consumer registered for its proc type, then acknowledges the notification; it also
 * asks devices for snapshots and sends faces and work suits to their libraries. Requests are built
 * on the caller's thread and sent by CallDevice, which runs them against a device line at once or
 * on a worker. Notifications come in through a relay per device and end in OnSnapEvent, which
 * looks up converters by event code. consumerMutex_ guards consumers, subscriptions and relays,
 * and tableMutex_ the converter tables; converters and consumers are copied out and called without
 * either lock. The slots are bound only after the plugins are initialised.
 */
#include "device/CSnapManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "device/JsonRead.h"
#include "device/ProtocolName.h"
#include "device/SnapReadRules.h"
#include "device/SnapWordTables.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LogWriter.h"
#include "interfaces/DeviceCallWaited.h"
#include "interfaces/SetDeviceLine.h"
#include "interfaces/types/SnapEventRecords.h"
#include "platform/ComponentThread.h"
#include "platform/FreedMemory.h"
#include "platform/PictureBound.h"
#include "platform/StaticTls.h"

namespace Sidegate {

namespace {

constexpr int kReplyBufferSize = 1024;
// One less than the buffer: the buffers start zero-filled, so the last byte stays a terminator for
// the code that parses the reply as text.
constexpr int kReplySize = 1023;
constexpr int kRequestWaitMs = 20000;
// Much shorter than the wait of a library request, because the acknowledgement is sent from within
// the handling of a notification and holds up its thread.
constexpr int kAckWaitMs = 500;
constexpr int kAckOutputSize = 1024;
// Room for 17 characters of a MAC address, and below for 15 of an IPv4 address, each with a
// terminator.
constexpr size_t kMacSize = 18;
constexpr size_t kIpSize = 16;

// The device and channel of the notification being converted on this thread: the converters'
// deliveries carry them to the consumer.
struct NotificationOrigin {
    int deviceID = 0;
    int channel = -1;
};
// One per thread, so notifications of two devices handled at the same time do not mix their
// origins. The converters' signature has no place for the device, and this spares them one.
PP_THREAD_LOCAL NotificationOrigin currentOrigin;

// Sets the origin of one notification's conversion and puts back the one before.
class OriginScope {
  public:
    // The earlier origin is kept rather than reset to the default, so a notification handled
    // inside another one's delivery on the same thread leaves the outer one's origin intact.
    explicit OriginScope(NotificationOrigin origin) : earlier_(currentOrigin) { currentOrigin = origin; }
    ~OriginScope() { currentOrigin = earlier_; }
    OriginScope(const OriginScope&) = delete;
    OriginScope& operator=(const OriginScope&) = delete;

  private:
    NotificationOrigin earlier_;
};

// The codes whose events reach the consumer as the event's JSON text.
constexpr const char* kGenericCodes[] = {"TrafficParking",
                                         "TrafficParkingB",
                                         "TrafficParkingC",
                                         "TrafficParkingD",
                                         "TrafficParkingManual",
                                         "TrafficParkingSpaceNoParking",
                                         "TrafficParkingSpaceParking",
                                         "ManStandDetection",
                                         "TrafficOverLine",
                                         "TrafficOverYellowLine",
                                         "TrafficRetrograde",
                                         "TrafficCrossLane",
                                         "TrafficQueueJump",
                                         "TrafficYellowPlateInLane",
                                         "TrafficVehicleInBusRoute",
                                         "TrafficOverSpeed",
                                         "TrafficTruckforbid",
                                         "TrafficUnderSpeed",
                                         "TrafficWithoutSafeBelt",
                                         "TrafficJam",
                                         "TrafficU-Turn",
                                         "TrafficBacking",
                                         "TrafficPedestrainPriority",
                                         "TrafficWrongRoute",
                                         "TrafficPedestrain",
                                         "TrafficRoadBlock",
                                         "TrafficRoadConstruction",
                                         "TrafficAccident",
                                         "TrafficThrow",
                                         "FogDetection",
                                         "WorkClothesDetection",
                                         "PresetsOperation",
                                         "WorkStatDetection",
                                         "SmartKitchenClothesDetection",
                                         "TrafficManualSnap"};
// A code added to the list needs this count raised too. Each code becomes a key of the converter
// table, and the event subscription lists those keys, so a new code is also asked of the device.
static_assert(std::size(kGenericCodes) == 35);

// The codes with records of their own; they are delivered as JSON texts until their converters exist.
constexpr const char* kRecordCodes[] = {"FaceRecognition", "FaceDetection",
                                        "HumanTrait",      "ClassroomBehavior",
                                        "NonMotorDetect",  "TrafficNonMotorRetrograde",
                                        "TrafficJunction", "TrafficVehicleInRoute"};

// The codes whose dedicated converter can be switched to the generic one.
constexpr const char* kSwitchableCodes[] = {"TrafficVehicleInRoute", "TrafficJunction", "HumanTrait"};

// Not a key of the converter table: OnSnapEvent handles it directly, and it has a proc type and a
// consumer of its own.
constexpr const char* kManualSnapCode = "SnapManual";

// Compares the text and not the pointer, since the code comes from a caller.
bool IsSwitchable(const char* code) {
    for (const char* switchable : kSwitchableCodes) {
        if (std::strcmp(code, switchable) == 0) {
            return true;
        }
    }
    return false;
}

// Starts from an array value, so that even a single name is written as a list, such as ["Ack"].
Json::Value Names(std::initializer_list<const char*> names) {
    Json::Value list(Json::arrayValue);
    for (const char* name : names) {
        list.append(name);
    }
    return list;
}

// A fixed-size text field of a record up to its terminator or its end.
std::string FieldText(const char* field, size_t room) {
    return std::string(field, strnlen(field, room));
}

// The codes count from 1: with the words Male and Female, 2 gives "Female", while 0 and 3 give
// "Unknown". The check on 0 has to come before the subtraction in the index.
const char* WordOf(uint8_t code, std::initializer_list<const char*> words) {
    if (code == 0 || code > words.size()) {
        return "Unknown";
    }
    return *(words.begin() + (code - 1));
}

// Both have to hold before the bytes are copied or described; a negative length counts as no
// picture.
bool HasPictureData(const unsigned char* data, int32_t length) {
    return data != nullptr && length > 0;
}

// Builds the JSON form of a person from the fixed-size record. Text fields held inside the record
// are read within their size, those held by pointer up to their terminator. The picture bytes are
// not part of it, only their measures and their place in the attachment.
Json::Value PersonOf(const Partsdeck::FaceAppendRecord& record) {
    Json::Value person(Json::objectValue);
    char birthday[32];
    // The numbers are written without leading zeros: month 5 and day 3 come out as "5-3" behind
    // the year.
    std::snprintf(birthday, sizeof(birthday), "%d-%d-%d", record.birthYear, record.birthMonth,
                  record.birthDay);
    person["Birthday"] = birthday;
    person["CertificateType"] = WordOf(record.certificateType, {"IC", "Passport", "Military"});
    person["Country"] = FieldText(record.countryCode, sizeof(record.countryCode));
    person["Province"] = FieldText(record.province, sizeof(record.province));
    person["City"] = FieldText(record.city, sizeof(record.city));
    person["UID"] = FieldText(record.uid, sizeof(record.uid));
    person["ID"] = FieldText(record.certificateNumber, sizeof(record.certificateNumber));
    person["Name"] = FieldText(record.name, sizeof(record.name));
    for (auto [key, text] :
         {std::pair{"GroupID", record.groupID}, std::pair{"GroupName", record.groupName},
          std::pair{"HomeAddress", record.homeAddress}, std::pair{"Comment", record.comment}}) {
        // A null pointer can't be made into a JSON string, so the key is left out altogether. An
        // empty text is still sent as one.
        if (text != nullptr) {
            person[key] = text;
        }
    }
    person["Sex"] = WordOf(record.sex, {"Male", "Female"});
    person["Important"] = record.important;
    person["IsCustomType"] = record.isCustomType;
    person["Type"] = WordOf(record.personType, {"Normal", "Suspicion", "ArgXT", "VIP", "FateCheck", "Staff"});
    // The description is added only when bytes will travel with the request, by the same test that
    // LibraryRequestOf uses. Only the first picture is described, as the one element of a list.
    if (HasPictureData(record.pictureData, record.pictureDataLength)) {
        const Partsdeck::FacePicture& picture = record.pictures[0];
        Json::Value image;
        image["Width"] = picture.width;
        image["Height"] = picture.height;
        image["IsDetected"] = 0;
        image["Length"] = picture.length;
        image["Offset"] = picture.offset;
        person["Image"].append(image);
    }
    return person;
}

// Unlike a person's, the suit's picture is described by a single object and not by a list.
Json::Value WorkSuitOf(const Partsdeck::WorkSuitAppendRecord& record) {
    Json::Value suit(Json::objectValue);
    for (auto [key, text] :
         {std::pair{"GroupID", record.groupID}, std::pair{"GroupName", record.groupName},
          std::pair{"SourceUID", record.sourceUID}, std::pair{"SourceFileName", record.sourceFileName}}) {
        if (text != nullptr) {
            suit[key] = text;
        }
    }
    if (HasPictureData(record.pictureData, record.pictureDataLength)) {
        Json::Value& image = suit["Image"];
        image["Width"] = record.pictureWidth;
        image["Height"] = record.pictureHeight;
        image["Length"] = record.pictureLength;
        image["Offset"] = record.pictureOffset;
    }
    return suit;
}

// 1 when the device accepted, its "error"."code" when it refused with one, else -1.
int FaceReplyResult(const char* reply) {
    Json::Value parsed;
    if (!Foundation::ParseJson(reply, parsed)) {
        return -1;
    }
    // Acceptance is looked at first, so an error code beside a true result is not read. A refusal
    // such as {"result":false,"error":{"code":5}} gives 5.
    if (ReadBool(Devlink::JsonMember(parsed, "result"))) {
        return 1;
    }
    const Json::Value& code = Devlink::JsonMember(Devlink::JsonMember(parsed, "error"), "code");
    return code.isNull() ? -1 : ReadInt(code);
}

// The device's first error code when it accepted, else -1.
int WorkSuitReplyResult(const char* reply) {
    Json::Value parsed;
    if (!Foundation::ParseJson(reply, parsed) || !ReadBool(Devlink::JsonMember(parsed, "result"))) {
        return -1;
    }
    // Only the first code counts because one suit is sent per request. A reply with "ErrCode":[0]
    // gives 0, and a reply without the list gives -1.
    const Json::Value& codes = Devlink::JsonMember(Devlink::JsonMember(parsed, "params"), "ErrCode");
    if (codes.isNull()) {
        return -1;
    }
    return ReadInt(Element(codes, 0));
}

// The JSON text of a notification: up to its terminator, and never into the attachment behind it.
std::string_view NotificationText(const char* text, const char* picture) {
    // An attachment behind the text in memory bounds the search for the terminator: if it begins
    // 500 bytes after the text, no more than 500 bytes are read. With a null attachment the
    // comparison fails and the text must carry its own terminator.
    if (picture > text) {
        return std::string_view(text, strnlen(text, static_cast<size_t>(picture - text)));
    }
    return std::string_view(text);
}

// The events a notification lists, counted without parsing it: every event that costs a converter
// carries a "Code" key, so counting the keys is enough (a key inside a text value is escaped).
size_t CountEventCodes(std::string_view text) {
    // The quotes belong to the key, so a longer key such as "CodeType" is not counted.
    constexpr std::string_view kKey = "\"Code\"";
    size_t count = 0;
    for (size_t at = text.find(kKey); at != std::string_view::npos; at = text.find(kKey, at + kKey.size())) {
        ++count;
    }
    return count;
}

// The value of the first "PicID" key of a text too large to parse, parsed alone; null without one.
Json::Value ScanPictureID(std::string_view text) {
    constexpr std::string_view kKey = "\"PicID\"";
    constexpr size_t kLongestValue = 256;
    const size_t key = text.find(kKey);
    if (key == std::string_view::npos) {
        return Json::Value();
    }
    // What follows the key must be a colon, with white space allowed on either side; otherwise the
    // match was not a key and no value is returned.
    size_t at = text.find_first_not_of(" \t\r\n", key + kKey.size());
    if (at == std::string_view::npos || text[at] != ':') {
        return Json::Value();
    }
    at = text.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string_view::npos) {
        return Json::Value();
    }
    size_t end = at;
    if (text[at] == '"') {
        for (end = at + 1; end < text.size() && text[end] != '"'; ++end) {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string.
            end += text[end] == '\\' ? 1 : 0;
        }
        // Steps behind the closing quote. For a string that never closes this moves `end` past the
        // text, which the check below turns into null.
        ++end;
    } else {
        // A number or a word ends at the next separator or at the end of the text: from
        // `42,"Time"` the piece 42 is parsed. A list or an object is cut at its first separator
        // and fails to parse, which gives null as well.
        end = std::min(text.find_first_of(",}] \t\r\n", at), text.size());
    }
    Json::Value value;
    // The first test guards the substr and the second keeps the parse small, whatever the size of
    // the whole text.
    if (end > text.size() || end - at > kLongestValue ||
        !Foundation::ParseJson(text.substr(at, end - at), value)) {
        return Json::Value();
    }
    return value;
}

}  // namespace

// Runs `run` against the device's line and gives its result to `done`. A request may run after its
// caller has returned, so `run` must own what it uses and not touch this object. `queued` and
// `failed` are the answers for a call without a result yet, which lets each caller choose what its
// slot returns then.
template <class Result, class Run, class Done>
Result CSnapManager::CallDevice(int deviceID, Run run, Done done, Result queued, Result failed) {
    if (platform::ComponentThreadWaitAllowed::Current() != nullptr || !deviceSet_ ||
        deviceSet_->PostDeviceCall.empty()) {
        // Where this thread may wait, or the set can't post calls, the request runs right here.
        // `done` is then told that the login was held.
        Partsdeck::SetDeviceLine line(deviceSet_.get(), deviceID);
        Result result = run(line);
        done(result, true);
        return result;
    }
    // A caller on a thread of its own waits; the component thread hears `queued` unless the worker
    // ran the call at once.
    const Partsdeck::WaitedCall<Result> call = Partsdeck::PostDeviceCallWaited(
        deviceSet_, deviceID, alive_, std::move(run), std::move(done), !platform::IsMarkedComponentThread());
    if (call.result) {
        return *call.result;
    }
    // A result can be missing because the call is only queued or because it was not made. The
    // component thread gets `queued` for the first case; a thread that waited gets `failed` for
    // both.
    return call.queued && platform::IsMarkedComponentThread() ? queued : failed;
}

// The slots are bound only in OnPluginInitialized, so the word tables and the converter table are
// filled before a caller reaches them.
CSnapManager::CSnapManager(const ComponentContext* context) : context_(context) {
    Foundation::ConnectHostSignal(context_, "PluginInitializedSignal",
                                  fastdelegate::FastDelegate0<>(this, &CSnapManager::OnPluginInitialized));
    Foundation::ConnectHostSignal(context_, "ImplComLoaded",
                                  fastdelegate::FastDelegate0<>(this, &CSnapManager::OnImplComLoaded));
    FillSnapWordTables();
    InitEventCodes();
}

// Host signals may fire after this object went: its handlers leave with it.
CSnapManager::~CSnapManager() {
    // Lowered first: alive_ was handed along with the posted calls, whose completions use this
    // object.
    alive_->store(false);
    // Cut outside the consumers' lock: a notification being delivered holds its relay's lock while it
    // looks up its consumer under that one.
    std::map<int, std::shared_ptr<Partsdeck::NotificationRelay>> relays;
    {
        std::lock_guard<std::mutex> lock(consumerMutex_);
        relays = relays_;
    }
    for (auto& [device, relay] : relays) {
        // Cutting under consumerMutex_ would take the two locks in the opposite order to a running
        // delivery, and both threads could wait for each other for good.
        relay->Cut();
    }
    Foundation::DisconnectHostSignal(context_, "PluginInitializedSignal",
                                     fastdelegate::FastDelegate0<>(this, &CSnapManager::OnPluginInitialized));
    Foundation::DisconnectHostSignal(context_, "ImplComLoaded",
                                     fastdelegate::FastDelegate0<>(this, &CSnapManager::OnImplComLoaded));
}

// Until this signal deviceSet_ is empty, and the attach, detach and snapshot slots fail without
// reaching a device.
void CSnapManager::OnImplComLoaded() {
    deviceSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(context_, "");
}

// With another customer protocol the slots are left as they are, so this object binds nothing over
// a different implementation. customerSet_ is kept either way, because GetLocalAddress needs it
// later.
void CSnapManager::OnPluginInitialized() {
    customerSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(context_, "");
    if (!Devlink::CustomerProtocolIs2(customerSet_)) {
        return;
    }
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::ISnapManagerSet>(context_, "");
    if (!set) {
        return;
    }
    set->AttachSnap.bind(this, &CSnapManager::AttachSnap);
    set->DetachSnap.bind(this, &CSnapManager::DetachSnap);
    set->AppendFaces.bind(this, &CSnapManager::AppendFaces);
    set->Snapshot.bind(this, &CSnapManager::Snapshot);
    set->AppendWorkSuits.bind(this, &CSnapManager::AppendWorkSuits);
    set->SetStoreFilterType.bind(this, &CSnapManager::SetStoreFilterType);
}

void CSnapManager::InitEventCodes() {
    std::lock_guard<std::mutex> lock(tableMutex_);
    // A filled table is left alone, so a second call can't undo what SetStoreFilterType has
    // switched.
    if (!eventConverterTable_.empty()) {
        return;
    }
    eventConverterTable_["FaceRecognition"] = Converter(this, &CSnapManager::ConvertFaceRecognition);
    eventConverterTable_["FaceDetection"] = Converter(this, &CSnapManager::ConvertFaceDetection);
    eventConverterTable_["HumanTrait"] = Converter(this, &CSnapManager::ConvertHumanTrait);
    eventConverterTable_["ClassroomBehavior"] = Converter(this, &CSnapManager::ConvertClassroomBehavior);
    eventConverterTable_["NonMotorDetect"] = Converter(this, &CSnapManager::ConvertNonMotorEvent);
    eventConverterTable_["TrafficNonMotorRetrograde"] =
        Converter(this, &CSnapManager::ConvertNonMotorRetrograde);
    eventConverterTable_["TrafficJunction"] = Converter(this, &CSnapManager::ConvertTrafficJunction);
    eventConverterTable_["TrafficVehicleInRoute"] = Converter(this, &CSnapManager::ConvertVehicleInRoute);
    const Converter generic(this, &CSnapManager::ConvertGenericEvent);
    for (const char* code : kGenericCodes) {
        eventConverterTable_[code] = generic;
    }
}

// Asks the device for the object that the snapManager requests must name. It is asked anew for
// each request and not remembered, and 0 stands for a failed send or an unreadable reply. Static,
// so posted requests can use it without this object.
uint32_t CSnapManager::SnapObjectID(Partsdeck::IDeviceLine& line) {
    Json::Value request;
    request["method"] = "snapManager.factory.instance";
    request["params"] = Json::Value();
    char reply[kReplyBufferSize] = {};
    if (!line.TransmitInfo(Foundation::WriteFastJson(request).c_str(), reply, kReplySize)) {
        return 0;
    }
    Json::Value parsed;
    if (!Foundation::ParseJson(reply, parsed)) {
        return 0;
    }
    return ReadUInt(Devlink::JsonMember(parsed, "result"));
}

// On failure both strings are left as they were. The texts are read within their buffers, even if
// the slot fills one without a terminator.
bool CSnapManager::GetLocalAddress(std::string& mac, std::string& ip) {
    if (!customerSet_ || customerSet_->GetLocalAdapterAddress.empty()) {
        return false;
    }
    char macText[kMacSize] = {};
    char ipText[kIpSize] = {};
    if (!customerSet_->GetLocalAdapterAddress(macText, ipText)) {
        return false;
    }
    mac = FieldText(macText, sizeof(macText));
    ip = FieldText(ipText, sizeof(ipText));
    return true;
}

// The same MAC address that AckUpload sends as its ClientID, so a subscription and its
// acknowledgements name one client. Empty when the address can't be had.
std::string CSnapManager::GetClientID() {
    std::string mac;
    std::string ip;
    return GetLocalAddress(mac, ip) ? mac : std::string();
}

Json::Value CSnapManager::SubscriptionFilter(int channel, int procType, bool withClientID) {
    Json::Value filter(Json::objectValue);
    filter["Channels"].append(channel);
    filter["Flags"] = Names({"Event", "Manual"});
    filter["Paths"] = Names({"LocalPath"});
    filter["Internal"] = 1;
    filter["Support"] = Names({"Ack"});
    filter["Transfer"] = Names({"Realtime"});
    if (withClientID) {
        // Done before the table lock is taken, so the call to the customer slot runs without it.
        filter["OfflineParam"]["ClientID"] = GetClientID();
    }
    if (procType == kEventProc) {
        // Set to an array first, so the list is written as one even before a code is added. The
        // keys are listed whichever converter they have: switching a code to the generic converter
        // does not change the subscription.
        Json::Value& events = filter["Events"] = Json::Value(Json::arrayValue);
        std::lock_guard<std::mutex> lock(tableMutex_);
        for (const auto& entry : eventConverterTable_) {
            events.append(entry.first);
        }
    } else if (procType == kManualSnapProc) {
        filter["Events"] = Names({kManualSnapCode});
    }
    return filter;
}

// Only the attach request names the client; the filters are otherwise the same.
Json::Value CSnapManager::FileProcRequest(const char* method, int channel, int procType) {
    Json::Value request;
    const bool attach = std::strcmp(method, "snapManager.attachFileProc") == 0;
    request["params"]["filter"] = SubscriptionFilter(channel, procType, attach);
    request["method"] = method;
    request["params"]["proc"] = procType;
    return request;
}

// Made on first use, one per device. The map holds pointers, so the returned reference stays valid
// while other devices are added.
SnapSubscription& CSnapManager::SubscriptionOf(int deviceID) {
    std::lock_guard<std::mutex> lock(consumerMutex_);
    std::unique_ptr<SnapSubscription>& subscription = subscriptions_[deviceID];
    if (!subscription) {
        subscription = std::make_unique<SnapSubscription>(
            deviceID, SnapSubscription::Handler(this, &CSnapManager::OnSnapEvent));
    }
    return *subscription;
}

std::shared_ptr<Partsdeck::NotificationRelay> CSnapManager::RelayOf(int deviceID) {
    // Fetched before the lock below: SubscriptionOf takes the same mutex, which can't be locked
    // twice by one thread.
    SnapSubscription& subscription = SubscriptionOf(deviceID);
    std::lock_guard<std::mutex> lock(consumerMutex_);
    std::shared_ptr<Partsdeck::NotificationRelay>& relay = relays_[deviceID];
    if (!relay) {
        relay = std::make_shared<Partsdeck::NotificationRelay>(subscription.Delegate());
    }
    return relay;
}

// The subscription counts from the call on (a detach may follow before the device answered); a
// failed attach takes its count back.
int CSnapManager::AttachSnap(int deviceID, int channel, int procType, int /*reserved*/,
                             const SnapConsumer* consumer) {
    // Built without its object, whose number only the device can tell; `run` adds it once it has a
    // line.
    const Json::Value request = FileProcRequest("snapManager.attachFileProc", channel, procType);
    // The consumer is in place before the attach (a notification may come before it returns) and
    // stays after a failed one.
    {
        std::lock_guard<std::mutex> lock(consumerMutex_);
        // The first attach of a proc type sets its consumer, and later ones only raise the count.
        // Two attaches for proc type 4, say, leave the first consumer with 2 subscriptions, and it
        // takes two detaches to remove it.
        auto [entry, added] = consumerTable_.try_emplace(procType, ConsumerEntry{SnapConsumer(), 0});
        if (added && consumer != nullptr) {
            entry->second.consumer = *consumer;
        }
        ++entry->second.subscriptions;
    }
    if (!deviceSet_ || deviceSet_->AttachTransmitInfoOf.empty()) {
        OnAttached(procType, detaches_[procType], false, true);
        return 0;
    }
    // The relay is captured as a shared pointer, so it outlives this object if the call is still
    // waiting; the destructor cuts it instead of freeing it.
    auto run = [request, relay = RelayOf(deviceID)](Partsdeck::IDeviceLine& line) {
        Json::Value sent = request;
        sent["object"] = SnapObjectID(line);
        char reply[kReplyBufferSize] = {};
        return line.AttachTransmitInfoRelayed(Foundation::WriteFastJson(sent).c_str(), reply, kReplySize,
                                              relay);
    };
    // Settled once: by the completion, or here when nothing could be queued.
    auto settled = std::make_shared<std::atomic<bool>>(false);
    // The number of detaches so far. OnAttached compares it with the number at completion to see
    // whether one came in between.
    const uint64_t detaches = detaches_[procType];
    auto done = [this, procType, detaches, settled](bool attached, bool loginHeld) {
        if (!settled->exchange(true)) {
            OnAttached(procType, detaches, attached, loginHeld);
        }
    };
    const bool attached = CallDevice(deviceID, std::move(run), std::move(done), true, false);
    // On the component thread a queued attach already counts as attached here, and its outcome
    // reaches OnAttached through `done`. The exchange lets only one of the two places take the
    // count back.
    if (!attached && !settled->exchange(true)) {
        OnAttached(procType, detaches, false, true);
    }
    return attached ? 1 : 0;
}

// Takes back the count of an attach that failed or whose login ended. If a detach of the same proc
// type was made meanwhile, that one has already lowered the count: with 5 detaches at the start
// and 6 now, nothing is done, as a second decrement would hit another subscription.
void CSnapManager::OnAttached(int procType, uint64_t detaches, bool attached, bool loginHeld) {
    if ((attached && loginHeld) || detaches != detaches_[procType]) {
        return;
    }
    std::lock_guard<std::mutex> lock(consumerMutex_);
    auto found = consumerTable_.find(procType);
    if (found != consumerTable_.end() && found->second.subscriptions > 0) {
        // The entry stays even at 0, so the consumer is still there for the next attach.
        --found->second.subscriptions;
    }
}

// The count and the consumer go at once, before the device is asked. Notifications that still
// arrive after the last detach find no consumer, and Deliver drops them.
bool CSnapManager::DetachSnap(int deviceID, int channel, int procType) {
    const Json::Value request = FileProcRequest("snapManager.detachFileProc", channel, procType);
    // Raised before the count is lowered, so an attach still under way sees that its subscription
    // has been given up.
    ++detaches_[procType];
    {
        // The consumer stays while another subscription of its proc type is left.
        std::lock_guard<std::mutex> lock(consumerMutex_);
        auto found = consumerTable_.find(procType);
        // Below zero is possible as well: a failed attach leaves 0, and a detach after it gives -1
        // and removes the entry.
        if (found != consumerTable_.end() && --found->second.subscriptions <= 0) {
            consumerTable_.erase(found);
        }
    }
    if (!deviceSet_ || deviceSet_->DetachTransmitInfoOf.empty()) {
        return false;
    }
    auto run = [request](Partsdeck::IDeviceLine& line) {
        // A login that ended took its subscriptions with it, and its handle answers nothing any more.
        if (line.LoginHandle() == 0) {
            return false;
        }
        Json::Value sent = request;
        sent["object"] = SnapObjectID(line);
        char reply[kReplyBufferSize] = {};
        return line.DetachTransmitInfo(Foundation::WriteFastJson(sent).c_str(), reply, kReplySize);
    };
    return CallDevice(
        deviceID, std::move(run), [](bool, bool) {}, true, false);
}

// The answer tells whether the request was sent, or on the component thread merely queued. The
// device's reply is not looked at, and the pictures come as notifications with the manual code.
bool CSnapManager::Snapshot(int deviceID, int channel, int times) {
    if (!deviceSet_ || deviceSet_->TransmitInfoOf.empty()) {
        return false;
    }
    Json::Value request;
    request["method"] = "snapManager.snapshot";
    request["params"]["channel"] = channel;
    request["params"]["times"] = times;
    auto run = [request](Partsdeck::IDeviceLine& line) {
        Json::Value sent = request;
        sent["object"] = SnapObjectID(line);
        char reply[kReplyBufferSize] = {};
        return line.TransmitInfo(Foundation::WriteFastJson(sent).c_str(), reply, kReplyBufferSize);
    };
    return CallDevice(
        deviceID, std::move(run), [](bool, bool) {}, true, false);
}

// Switches a code between its dedicated converter and the generic one, from the next lookup on; an
// event already being converted keeps the converter it got. False means that the code is not
// switchable or not in the table.
bool CSnapManager::SetStoreFilterType(const char* code, bool passThrough) {
    if (code == nullptr || !IsSwitchable(code)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(tableMutex_);
    auto entry = eventConverterTable_.find(code);
    if (entry == eventConverterTable_.end()) {
        return false;
    }
    if (passThrough) {
        // Saved only once, so that repeating the switch keeps the dedicated converter to restore.
        savedConverterTable_.try_emplace(code, entry->second);
        entry->second = Converter(this, &CSnapManager::ConvertGenericEvent);
        return true;
    }
    // Without a saved converter the code was never switched, so the dedicated one is in place
    // already and the answer is still true.
    if (auto saved = savedConverterTable_.find(code); saved != savedConverterTable_.end()) {
        entry->second = saved->second;
    }
    return true;
}

// Runs one notification from text to acknowledgement: the size check comes before the parse
// because the parse is what it has to prevent, and the acknowledgement comes after all deliveries.
// A text that can't be parsed is not acknowledged.
void CSnapManager::OnSnapEvent(int deviceID, const char* text, const char* picture, int length) {
    if (text == nullptr) {
        return;
    }
    // A notification without its attachment still brings its events, each with an empty link.
    if (picture == nullptr || length <= 0) {
        picture = nullptr;
        length = 0;
    }
    const std::string_view whole = NotificationText(text, picture);
    if (RefuseOversized(deviceID, whole)) {
        return;
    }
    Json::Value root;
    if (!Foundation::ParseJson(whole, root)) {
        return;
    }
    const auto* attachment = reinterpret_cast<const unsigned char*>(picture);
    const Json::Value& info = InfoOf(root);
    const Json::Value& events = Devlink::JsonMember(info, "Events");
    const int count = ReadCount(events);
    const Json::Value& channel = Devlink::JsonMember(info, "Channel");
    // Must be in place before a converter runs, since Deliver reads it. A channel that is missing
    // or not an integer becomes -1.
    const OriginScope origin(NotificationOrigin{deviceID, channel.isInt() ? channel.asInt() : -1});
    for (int i = 0; i < count; ++i) {
        const Json::Value& code = Devlink::JsonMember(events[i], "Code");
        // A code that is not a string becomes an empty name, which the lookup passes by, so one
        // odd event does not stop the loop.
        const std::string name = code.isString() ? code.asString() : std::string();
        if (name == kManualSnapCode) {
            ConvertManualSnap(root, attachment, length);
            continue;
        }
        // An unknown code is passed by: the events after it still count.
        Converter converter;
        if (FindConverter(name, converter) && !converter.empty()) {
            converter(i, root, attachment, length);
        }
    }
    // Sent even when no converter or consumer took an event, for the notification was received all
    // the same.
    AckUpload(deviceID, Devlink::JsonMember(info, "PicID"));
}

// A notification past the bound is refused whole, before it costs a parse, and still acknowledged
// so that the device does not send it again; what the allocator kept of earlier ones goes back.
bool CSnapManager::RefuseOversized(int deviceID, std::string_view text) {
    // Size and event count are judged together, as a text of modest size may still list many
    // events. Both are had from the raw text without building a JSON tree.
    const size_t events = CountEventCodes(text);
    if (platform::NotificationFits(text.size(), events)) {
        return false;
    }
    const std::string line = "device " + std::to_string(deviceID) + " sent a notification past the bound (" +
                             std::to_string(text.size()) + " bytes, " + std::to_string(events) +
                             " events): refused";
    Foundation::WriteNotice("Devlink", line, __FILE__, __LINE__, "Sidegate::CSnapManager::OnSnapEvent");
    // No tree exists here, so the picture's ID is looked up in the text itself.
    AckUpload(deviceID, ScanPictureID(text));
    platform::ReturnFreedMemory();
    return true;
}

// Gives out a copy, so the converter runs without tableMutex_. A consumer called from it can then
// switch converters without locking the mutex a second time on its own thread.
bool CSnapManager::FindConverter(const std::string& code, Converter& converter) {
    std::lock_guard<std::mutex> lock(tableMutex_);
    auto found = eventConverterTable_.find(code);
    if (found == eventConverterTable_.end()) {
        return false;
    }
    converter = found->second;
    return true;
}

// Sent straight through the device set and not through CallDevice, with the short wait. Without a
// local address nothing is sent, because the message has to name the client. A failure is not
// reported to anyone.
void CSnapManager::AckUpload(int deviceID, const Json::Value& pictureID) {
    std::string mac;
    std::string ip;
    if (!GetLocalAddress(mac, ip) || !deviceSet_ || deviceSet_->TransmitInfoExOf.empty()) {
        return;
    }
    Json::Value request;
    request["method"] = "snapManager.ackUpload";
    Json::Value& params = request["params"];
    params["result"] = true;
    params["PicID"] = pictureID;
    params["ClientID"] = mac;
    params["ClientIP"] = ip;
    params["EventUUID"] = "";
    char reply[kReplyBufferSize] = {};
    std::vector<char> output(kAckOutputSize, '\0');
    // Points into `output`, which therefore has to live until the call below has returned.
    Partsdeck::IRemoteDeviceMgrSet::TransmitBinary binary{output.data(), kAckOutputSize};
    deviceSet_->TransmitInfoExOf(deviceID, Foundation::WriteFastJson(request).c_str(), reply, kReplySize,
                                 nullptr, 0, &binary, kAckWaitMs);
}

// Returns a copy for the same reason as FindConverter: the consumer may attach or detach while it
// is being called. An unknown proc type gives an empty consumer.
CSnapManager::SnapConsumer CSnapManager::ConsumerOf(int procType) {
    std::lock_guard<std::mutex> lock(consumerMutex_);
    auto found = consumerTable_.find(procType);
    return found == consumerTable_.end() ? SnapConsumer() : found->second.consumer;
}

// The data and the picture are lent for the length of this call: the converters pass texts and
// records from their own stack. A consumer that needs them longer has to copy them. Outside a
// notification the origin is device 0 and channel -1.
void CSnapManager::Deliver(int procType, int alarmType, const void* data, const unsigned char* picture,
                           int length) {
    const SnapConsumer consumer = ConsumerOf(procType);
    if (consumer.empty()) {
        return;
    }
    consumer(this, alarmType, const_cast<void*>(data), const_cast<unsigned char*>(picture), length,
             currentOrigin.deviceID, currentOrigin.channel);
}

void CSnapManager::ConvertGenericEvent(int eventIndex, const Json::Value& root, const unsigned char* picture,
                                       int length) {
    const Json::Value& info = InfoOf(root);
    const Json::Value& event = EventOf(root, eventIndex);
    // Only an object can carry the members added below.
    if (!event.isObject()) {
        return;
    }
    // The parsed notification is shared by the converters of all its events, so the added members
    // go into a copy of this one.
    Json::Value copy = event;
    copy["channel"] = Devlink::JsonMember(info, "Channel");
    const Json::Value& time = Devlink::JsonMember(info, "Time");
    // The consumer finds a string under "Time" whatever the device sent: a boolean is spelled out,
    // and a number, null or missing time becomes an empty text.
    if (time.isString()) {
        copy["Time"] = time;
    } else if (time.isBool()) {
        copy["Time"] = time.asBool() ? "true" : "false";
    } else {
        copy["Time"] = "";
    }
    copy["PictureType"] = ReadUInt(Devlink::JsonMember(info, "PictureType"));
    // Spares the writing of the text when nobody listens. Deliver looks the consumer up again,
    // since it may leave in between.
    if (ConsumerOf(kEventProc).empty()) {
        return;
    }
    const std::string text = Foundation::WriteStyledJson(copy);
    Deliver(kEventProc, Partsdeck::kSnapAlarmJsonText, text.c_str(), picture, length);
}

// Takes its data from the notification as a whole and not from one event; fields other than the
// time stay zero.
void CSnapManager::ConvertManualSnap(const Json::Value& root, const unsigned char* picture, int length) {
    Partsdeck::SnapManualRecord record{};
    ReadTime(InfoOf(root), record.time);
    Deliver(kManualSnapProc, Partsdeck::kSnapAlarmManualSnap, &record, picture, length);
}

// Copies the picture, since the request may be sent after the slot has returned and the caller has
// let go of its buffer. Missing data leaves the copy empty, which SendLibraryRequest reads as a
// request without attachment.
CSnapManager::LibraryRequest CSnapManager::LibraryRequestOf(Json::Value request, const unsigned char* data,
                                                            int length) {
    LibraryRequest library{std::move(request), {}};
    if (HasPictureData(data, length)) {
        library.picture.assign(data, data + length);
    }
    return library;
}

bool CSnapManager::SendLibraryRequest(Partsdeck::IDeviceLine& line, const LibraryRequest& request,
                                      char* reply, int replySize) {
    const std::string text = Foundation::WriteFastJson(request.request);
    // Without a picture the plain call is enough. With one, the extended call carries the bytes
    // and its own wait, and `none` tells it that no binary answer is expected.
    if (request.picture.empty()) {
        return line.TransmitInfo(text.c_str(), reply, replySize);
    }
    Partsdeck::IRemoteDeviceMgrSet::TransmitBinary none{nullptr, 0};
    return line.TransmitInfoEx(text.c_str(), reply, replySize, request.picture.data(),
                               static_cast<int>(request.picture.size()), &none, kRequestWaitMs);
}

// Remembers one object number per device in the shared `known`, which posted calls keep alive
// without this object. The mutex is not held while the device is asked, so a slow device doesn't
// block the others; two calls may then both ask, and the later answer is kept.
int CSnapManager::FaceObjectID(Partsdeck::IDeviceLine& line, FaceObjects& known) {
    const int deviceID = line.DeviceID();
    {
        std::lock_guard<std::mutex> lock(known.mutex);
        if (auto found = known.ids.find(deviceID); found != known.ids.end()) {
            return found->second;
        }
    }
    Json::Value request;
    request["method"] = "faceRecognitionServer.factory.instance";
    request["params"] = Json::Value();
    char reply[kReplyBufferSize] = {};
    Json::Value parsed;
    if (!SendLibraryRequest(line, LibraryRequestOf(request, nullptr, 0), reply, kReplySize) ||
        !Foundation::ParseJson(reply, parsed) || Devlink::JsonMember(parsed, "result").isNull()) {
        return 0;
    }
    const int id = static_cast<int>(ReadUInt(parsed["result"]));
    // A 0 is not remembered, so the next request asks the device again.
    if (id != 0) {
        std::lock_guard<std::mutex> lock(known.mutex);
        known.ids[deviceID] = id;
    }
    return id;
}

// The library's object first (asked once per device), then the person.
int CSnapManager::SendFaceRequest(int deviceID, bool modify, Json::Value request,
                                  const Partsdeck::FaceAppendRecord& record) {
    auto run = [modify, known = faceObjects_,
                library = LibraryRequestOf(std::move(request), record.pictureData, record.pictureDataLength)](
                   Partsdeck::IDeviceLine& line) {
        // The captured request is const inside the closure, so the object is added to a copy.
        LibraryRequest sent = library;
        if (modify) {
            FaceObjectID(line, *known);  // the append's own ask, which a modify repeats
        }
        sent.request["object"] = FaceObjectID(line, *known);
        char reply[kReplyBufferSize] = {};
        // The result of the send is not needed: after a failed one the zero-filled reply carries
        // neither a result nor an error code, and FaceReplyResult gives -1.
        SendLibraryRequest(line, sent, reply, kReplySize);
        return FaceReplyResult(reply);
    };
    // A caller on the component thread hears 0 for a queued request. Other callers wait and get 1,
    // the device's error code or -1.
    return CallDevice(
        deviceID, std::move(run), [](int, bool) {}, 0, -1);
}

// The record's operation picks the request: 3 changes a person, 1 adds one, and any other value
// only fetches the library's object. `output` must be given but is not written to.
int CSnapManager::AppendFaces(int deviceID, const Partsdeck::FaceAppendRecord* record, void* output,
                              int /*waitMs*/) {
    // The record states its own size, so one laid out differently is refused before its fields are
    // read.
    if (record == nullptr || output == nullptr || record->size != sizeof(Partsdeck::FaceAppendRecord)) {
        return 0;
    }
    Json::Value request;
    if (record->operation == 3) {
        request["method"] = "faceRecognitionServer.modify";
        request["params"]["person"] = PersonOf(*record);
    } else if (record->operation == 1) {
        request["method"] = "faceRecognitionServer.multiAppend";
        // The add request takes a list of persons, here with one element, where the change above
        // takes the person itself.
        request["params"]["person"].append(PersonOf(*record));
    } else {
        // Nothing to send but the library's object, which the device keeps for later.
        auto run = [known = faceObjects_](Partsdeck::IDeviceLine& line) {
            FaceObjectID(line, *known);
            return 0;
        };
        return CallDevice(
            deviceID, std::move(run), [](int, bool) {}, 0, 0);
    }
    request["params"]["Info"]["Token"] = record->token;
    return SendFaceRequest(deviceID, record->operation == 3, std::move(request), *record);
}

// Works as AppendFaces does, but the request names no object, so it is sent in one step.
int CSnapManager::AppendWorkSuits(int deviceID, const Partsdeck::WorkSuitAppendRecord* record, void* output,
                                  int /*waitMs*/) {
    if (record == nullptr || output == nullptr || record->size != sizeof(Partsdeck::WorkSuitAppendRecord)) {
        return 0;
    }
    Json::Value request;
    request["method"] = "WorkSuitCompareServer.multiAppend";
    request["params"]["WorkSuit"].append(WorkSuitOf(*record));
    request["params"]["Info"]["Token"] = record->token;
    // Sent as a boolean: a state of 2 becomes true, just as 1 does.
    request["params"]["Info"]["State"] = record->state != 0;
    auto run = [library = LibraryRequestOf(std::move(request), record->pictureData,
                                           record->pictureDataLength)](Partsdeck::IDeviceLine& line) {
        char reply[kReplyBufferSize] = {};
        SendLibraryRequest(line, library, reply, kReplySize);
        return WorkSuitReplyResult(reply);
    };
    // Both answers are -1, so a caller on the component thread learns a code only if the worker
    // ran the call at once.
    return CallDevice(
        deviceID, std::move(run), [](int, bool) {}, -1, -1);
}

}  // namespace Sidegate
