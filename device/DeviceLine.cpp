/*
 * Runs waiting device requests for one record. A call resolves an SDK function by name, reads the
 * login handle once and fails if either is missing, except a detach, which still updates the
 * record. An attach lists its subscription as pending, then under the handle the SDK returns; the
 * SDK's callback looks up that handle and runs the stored consumer. A detach asks the SDK first,
 * then drops the entry that matches the request's key. The record's attachMutex admits one attach
 * at a time, while its mutex guards the list.
 */
#include "device/DeviceLine.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <new>
#include <string>
#include <vector>

#include <json/json.h>

#include "device/SdkBinding.h"

namespace Devlink {

namespace {

// The attach handle of a subscription whose attach has not returned yet (the SDK never hands out 0).
constexpr int32_t kPendingAttach = 0;
constexpr int32_t kTransmitWaitMs = 40000;

// Turns null text, a syntax error and an exception from jsoncpp, such as nesting past its stack
// limit, into false. The value may be partly filled by then and must not be used.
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

// Reduces a JSON id to the 32 bits that attach and detach compare: true gives 1, 517 stays 517,
// 4294967297 wraps to 1 and 7.9 is cut to 7. Text, null, arrays and objects give 0.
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
    // Indexing by name makes jsoncpp throw on a string or number, hence the type tests first. An
    // attach and its detach must yield the same key: "proc" 517 alone gives 517, with "SID" 9
    // beside it 9.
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

// "params"."filter"."Channels", or null.
Json::Value FilterChannels(const Json::Value& request) {
    if (!request.isObject() || !request["params"].isObject() || !request["params"]["filter"].isObject()) {
        return Json::Value();
    }
    return request["params"]["filter"]["Channels"];
}

}  // namespace

DeviceLine::DeviceLine(int deviceID, std::shared_ptr<DeviceRecord> record, const ComponentContext* context)
    : deviceID_(deviceID), record_(std::move(record)) {
    if (context != nullptr) {
        sdk_.ResolveFunction = context->ResolveFunction;
    }
}

int32_t DeviceLine::LoginHandle() const {
    return record_ ? record_->loginHandle.load() : 0;
}

// Adds the SDK's export prefix, so Logout is looked up as WIRELINK_Logout. Null means no resolver,
// no name or whatever the resolver answers for an unknown one.
void* DeviceLine::SdkFunction(const char* name) const {
    if (name == nullptr || sdk_.ResolveFunction.empty()) {
        return nullptr;
    }
    return sdk_.ResolveFunction(kSdkModule, (std::string("WIRELINK_") + name).c_str());
}

bool DeviceLine::TransmitInfo(const char* request, char* reply, int replySize) {
    if (!record_ || request == nullptr || (reply == nullptr && replySize > 0)) {
        return false;
    }
    // Cleared before the login test, so a call that fails for want of a login leaves an empty
    // string and not the answer to an earlier request.
    if (reply != nullptr && replySize > 0) {
        std::memset(reply, 0, static_cast<size_t>(replySize));
    }
    // A login that ended (or never was) answers nothing. The handle is read once for each call: a
    // logout meanwhile must not turn the call into one on handle 0.
    const int32_t handle = LoginHandle();
    if (handle == 0) {
        return false;
    }
    auto transmit = DEVLINK_SDK(&sdk_, TransmitInfoForWeb);
    if (transmit == nullptr) {
        return false;
    }
    return transmit(handle, request, static_cast<int32_t>(std::strlen(request)), reply, replySize, 0,
                    kTransmitWaitMs) != 0;
}

// Sends text with an optional attachment and splits the answer into text and binary. binary->size
// goes in as the capacity and comes out as the length received; on failure neither reply nor
// binary is changed.
bool DeviceLine::TransmitInfoEx(const char* request, char* reply, int replySize, const void* attachment,
                                int attachmentLength, TransmitBinary* binary, int waitMs) {
    if (!record_ || request == nullptr || reply == nullptr || replySize < 0) {
        return false;
    }
    const int capacity = binary == nullptr ? 0 : std::max(binary->size, 0);
    auto transmit = DEVLINK_SDK(&sdk_, TransmitInfoForWebEx);
    const int32_t handle = LoginHandle();
    if (transmit == nullptr || handle == 0) {
        return false;
    }
    std::vector<uint8_t> work;
    try {
        // The SDK puts text and attachment back to back in one buffer, so it needs room for both:
        // a reply of 1024 bytes and a binary of 4096 make 5120.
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
    if (transmit(handle, &in, &out, waitMs) == 0) {
        return false;
    }
    // Each length is held to its own destination, not to the shared buffer: 2000 bytes of text
    // would fit in the 5120 above but overrun a reply of 1024.
    if (out.textLength < 0 || out.attachmentLength < 0 || out.textLength > replySize ||
        out.attachmentLength > capacity) {
        return false;
    }
    std::memcpy(reply, work.data(), static_cast<size_t>(out.textLength));
    if (binary != nullptr) {
        if (out.attachmentLength > 0 && binary->buffer != nullptr) {
            // The attachment starts right after the text that came, not at replySize: after 200
            // bytes of text it is at offset 200.
            std::memcpy(binary->buffer, work.data() + out.textLength,
                        static_cast<size_t>(out.attachmentLength));
        }
        binary->size = out.attachmentLength;
    }
    return true;
}

bool DeviceLine::AttachTransmitInfo(const char* request, char* reply, int replySize,
                                    const NotificationHandler* consumer) {
    return Attach(request, reply, replySize, consumer, nullptr);
}

bool DeviceLine::AttachTransmitInfoRelayed(const char* request, char* reply, int replySize,
                                           std::shared_ptr<Partsdeck::NotificationRelay> relay) {
    if (!relay) {
        return false;
    }
    // Read before the move empties relay; inside a single call the order of the two arguments
    // would be open. The subscription then holds the relay for as long as it is listed.
    const NotificationHandler* consumer = relay->Consumer();
    return Attach(request, reply, replySize, consumer, std::move(relay));
}

bool DeviceLine::Attach(const char* request, char* reply, int replySize, const NotificationHandler* consumer,
                        std::shared_ptr<Partsdeck::NotificationRelay> relay) {
    Json::Value parsed;
    if (!record_ || request == nullptr || reply == nullptr || !ParseRequest(request, parsed)) {
        return false;
    }
    auto attach = DEVLINK_SDK(&sdk_, AttachTransmitInfo);
    const int32_t login = LoginHandle();
    if (attach == nullptr || login == 0) {
        return false;
    }
    DeviceRecord& record = *record_;
    WirelinkApi::AttachIn in{};
    in.size = sizeof(in);
    in.callback = &DeviceLine::OnSubscriptionData;
    // The SDK keeps a bare address that holds no reference, so the record must live as long as the
    // callback can still come.
    in.user = &record;
    in.request = request;
    in.requestLength = static_cast<int32_t>(std::strlen(request));
    WirelinkApi::AttachOut out{};
    out.size = sizeof(out);
    out.reply = reply;
    out.replySize = replySize;
    // One attach at a time per record, whichever thread makes it: a notification whose handle the
    // SDK has not returned yet belongs to the one pending attach.
    std::lock_guard<std::mutex> attaching(record.attachMutex);
    // The subscription is listed as pending before the call, under a short lock: a notification that
    // comes before the attach returns finds it, and the device's other notifications do not wait for
    // an attach that may take the SDK's whole wait.
    std::list<DeviceSubscription>::iterator pending;
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        // The braces are evaluated left to right, so the consumer is copied before the relay is
        // moved. A null consumer becomes an empty one, which the callback passes over.
        pending = record.subscriptions.insert(
            record.subscriptions.end(),
            DeviceSubscription{kPendingAttach, SubscriptionKey(parsed),
                               consumer != nullptr ? *consumer : NotificationHandler(), std::move(relay),
                               FilterChannels(parsed)});
    }
    const int32_t handle = attach(login, &in, &out, kTransmitWaitMs);
    std::lock_guard<std::mutex> lock(record.mutex);
    if (handle == 0) {
        // Left in the list, this entry could be taken for the next attach's pending one and
        // receive its notifications.
        record.subscriptions.erase(pending);
        return false;
    }
    pending->attachHandle = handle;
    return true;
}

// True means that the request parsed and the list was brought up to date, whether or not the SDK
// accepted the detach or an entry matched.
bool DeviceLine::DetachTransmitInfo(const char* request, char* reply, int replySize) {
    Json::Value parsed;
    if (!record_ || request == nullptr || !ParseRequest(request, parsed)) {
        return false;
    }
    DeviceRecord& record = *record_;
    const int32_t login = LoginHandle();
    // Without a login there is nothing to ask the device, but the entry below must still go.
    if (auto detach = login != 0 ? DEVLINK_SDK(&sdk_, DetachTransmitInfo) : nullptr) {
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
        detach(login, &in, &out, kTransmitWaitMs);
    }
    const uint32_t key = SubscriptionKey(parsed);
    const Json::Value channels = FilterChannels(parsed);
    std::lock_guard<std::mutex> lock(record.mutex);
    // A pending attach is not a subscription yet; its own call ends it. A detach that names its
    // channels ends the subscription of those channels first, as the device does.
    const auto attached = [key](const DeviceSubscription& s) {
        return s.key == key && s.attachHandle != kPendingAttach;
    };
    auto found = record.subscriptions.end();
    // Several subscriptions can share a key. With 517 attached for Channels [0] and then [1], a
    // detach naming [1] drops the second. The arrays must agree in content and order; with no
    // channels, or none that match, the oldest attached entry of the key goes, here the one for
    // [0].
    if (channels.isArray()) {
        found =
            std::find_if(record.subscriptions.begin(), record.subscriptions.end(),
                         [&](const DeviceSubscription& s) { return attached(s) && s.channels == channels; });
    }
    if (found == record.subscriptions.end()) {
        found = std::find_if(record.subscriptions.begin(), record.subscriptions.end(), attached);
    }
    if (found != record.subscriptions.end()) {
        record.subscriptions.erase(found);
    }
    return true;
}

// The SDK must return exactly size bytes. A shorter answer is a failure even if buffer was
// written, since the caller's structure would be filled only in part.
bool DeviceLine::GetDevConfig(int command, int channel, void* buffer, int size) {
    auto getDevConfig = DEVLINK_SDK(&sdk_, GetDevConfig);
    const int32_t handle = LoginHandle();
    if (getDevConfig == nullptr || handle == 0) {
        return false;
    }
    int32_t returned = 0;
    return getDevConfig(handle, command, channel, buffer, size, &returned, 500) != 0 && returned == size;
}

int32_t DeviceLine::OnSubscriptionData(int32_t attachHandle, const WirelinkApi::Notification* notification,
                                       void* user) {
    auto* record = static_cast<DeviceRecord*>(user);
    if (record == nullptr || notification == nullptr) {
        return 0;
    }
    // Held through the consumer's call, so a detach cannot erase the entry during a delivery. The
    // consumer must not attach or detach on this record from inside that call, as both take this
    // mutex.
    std::lock_guard<std::mutex> lock(record->mutex);
    auto found =
        std::find_if(record->subscriptions.begin(), record->subscriptions.end(),
                     [attachHandle](const DeviceSubscription& s) { return s.attachHandle == attachHandle; });
    if (found == record->subscriptions.end()) {
        // A handle the SDK has not yet returned belongs to the attach in flight (one at a time per
        // record): the pending subscription takes it.
        found = std::find_if(record->subscriptions.begin(), record->subscriptions.end(),
                             [](const DeviceSubscription& s) { return s.attachHandle == kPendingAttach; });
        if (found == record->subscriptions.end() || attachHandle == kPendingAttach) {
            return 0;
        }
        found->attachHandle = attachHandle;
    }
    if (!found->consumer.empty()) {
        // Text and attachment lie back to back: after 300 bytes of text the attachment is at
        // offset 300. No text length is passed, so the second pointer also marks where the text
        // ends.
        found->consumer(notification->data, notification->data + notification->textLength,
                        notification->attachmentLength);
    }
    return 0;
}

}  // namespace Devlink
