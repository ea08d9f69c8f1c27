/*
 * Lets a test drive the snap manager from both ends. Requests the manager sends go to FakeCarrier,
 * which records and answers them; a notification pushed with Notify goes back through a stored
 * subscription delegate, and what the manager makes of it lands in a Consumer. The fixture joins
 * the two through the registered sets, and a test calls StartUp and then Attach before it pushes
 * anything. Afterwards sent_ and deliveries_ hold both directions in order. These records have no
 * lock, so they suit calls made on one thread at a time.
 */
#pragma once
// The snap manager over a recording fake of the device client's carrier, a consumer that copies
// every delivery during the call, and a fixture with the host's registries and sets.
#include <gtest/gtest.h>
#include "interfaces/tests/DeviceCallsAtOnce.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <json/json.h>

#include "device/CSnapManager.h"
#include "device/SnapReadRules.h"
#include "device/SnapWordTables.h"
#include "device/tests/SnapRecordSize.h"
#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/ISnapManagerSet.h"

namespace SnapTesting {

using NotificationHandler = Partsdeck::IRemoteDeviceMgrSet::NotificationHandler;
using TransmitBinary = Partsdeck::IRemoteDeviceMgrSet::TransmitBinary;

// One request the carrier was given.
struct Sent {
    std::string slot;
    int device = 0;
    Json::Value request;
    int replySize = 0;
    int waitMs = 0;
    std::vector<unsigned char> data;
    // True only when the caller gave an output structure and its buffer pointer is set.
    bool hasOutput = false;
    int outputSize = 0;
};

// The device client's carrier: records every request, answers from a table by method, and keeps the
// subscription delegates so that a test can push notifications through them.
class FakeCarrier {
  public:
    void Bind(Partsdeck::IRemoteDeviceMgrSet& set) {
        set.TransmitInfoOf.bind(this, &FakeCarrier::TransmitInfoOf);
        set.TransmitInfoExOf.bind(this, &FakeCarrier::TransmitInfoExOf);
        set.AttachTransmitInfoOf.bind(this, &FakeCarrier::AttachTransmitInfoOf);
        set.DetachTransmitInfoOf.bind(this, &FakeCarrier::DetachTransmitInfoOf);
    }

    // Pushes a notification through the first subscription of the device, text and attachment in one
    // buffer as the device client hands them on.
    void Notify(int device, const std::string& text, const std::string& attachment) {
        // The handler gets no text length: the attachment pointer marks where the text ends. Text
        // "ab" with attachment "xyz" becomes "abxyz", passed as offset 0, offset 2 and length 3.
        // The buffer is gone when Notify returns, so the handler must copy what it keeps.
        std::string data = text + attachment;
        // A device without a subscription gets nothing and no failure is raised, so a test has to
        // subscribe first.
        for (const auto& [subscribed, handler] : handlers_) {
            if (subscribed == device) {
                handler(data.data(), data.data() + text.size(), static_cast<int>(attachment.size()));
                return;
            }
        }
    }

    std::vector<Sent> OfMethod(const std::string& method) const {
        std::vector<Sent> found;
        for (const Sent& sent : sent_) {
            if (sent.request["method"].asString() == method) {
                found.push_back(sent);
            }
        }
        return found;
    }

    std::vector<Sent> sent_;
    std::map<std::string, std::string> replies_;  // method -> reply text
    std::set<std::string> failing_;               // methods whose carrier call fails
    std::vector<std::pair<int, NotificationHandler>> handlers_;

  private:
    // The common end of all four slots. The request is recorded before the outcome is chosen, so a
    // failing one is found in sent_ too, and its reply buffer stays untouched.
    bool Answer(Sent sent, char* reply, int replySize) {
        // Copied out first, because sent is moved from on the next line.
        const std::string method = sent.request["method"].asString();
        sent_.push_back(std::move(sent));
        if (failing_.count(method) != 0) {
            return false;
        }
        // A reply set by the test wins over both defaults; without one, a method containing
        // ".factory.instance" is answered with 77 and the others with plain success.
        std::string text = R"({"result": true})";
        if (auto canned = replies_.find(method); canned != replies_.end()) {
            text = canned->second;
        } else if (method.find(".factory.instance") != std::string::npos) {
            text = R"({"result": 77})";
        }
        // Zero filling and copying at most replySize - 1 characters keep the reply terminated even
        // when it is cut: with replySize 8 the default reply ends after its first 7 characters.
        // replySize must be at least 1, or the subtraction wraps around.
        std::memset(reply, 0, static_cast<size_t>(replySize));
        std::strncpy(reply, text.c_str(), static_cast<size_t>(replySize) - 1);
        return true;
    }

    static Sent Record(const char* slot, int device, const char* request, int replySize, int waitMs) {
        Sent sent;
        sent.slot = slot;
        sent.device = device;
        // A request that is not valid JSON fails the test but does not stop it; the call is still
        // recorded and answered.
        EXPECT_TRUE(Foundation::ParseJson(request, sent.request)) << request;
        sent.replySize = replySize;
        sent.waitMs = waitMs;
        return sent;
    }

    bool TransmitInfoOf(int device, const char* request, char* reply, int replySize, int waitMs) {
        return Answer(Record("TransmitInfoOf", device, request, replySize, waitMs), reply, replySize);
    }

    bool TransmitInfoExOf(int device, const char* request, char* reply, int replySize, const void* data,
                          int length, TransmitBinary* out, int waitMs) {
        Sent sent = Record("TransmitInfoExOf", device, request, replySize, waitMs);
        if (data != nullptr && length > 0) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            sent.data.assign(bytes, bytes + length);
        }
        sent.hasOutput = out != nullptr && out->buffer != nullptr;
        // -1 tells a missing output structure from one whose size is 0.
        sent.outputSize = out == nullptr ? -1 : out->size;
        return Answer(std::move(sent), reply, replySize);
    }

    bool AttachTransmitInfoOf(int device, const char* request, char* reply, int replySize,
                              const NotificationHandler* handler, int waitMs) {
        if (Answer(Record("AttachTransmitInfoOf", device, request, replySize, waitMs), reply, replySize)) {
            // The delegate is copied, and only after the carrier call succeeded, so a failed
            // attach leaves Notify nothing to call.
            handlers_.emplace_back(device, *handler);
            return true;
        }
        return false;
    }

    // Detaching is only recorded and answered; the delegate stays in handlers_, so Notify can
    // still push through it afterwards.
    bool DetachTransmitInfoOf(int device, const char* request, char* reply, int replySize, int waitMs) {
        return Answer(Record("DetachTransmitInfoOf", device, request, replySize, waitMs), reply, replySize);
    }
};

// One delivery to a consumer, copied during the call as the media component does.
struct Delivery {
    void* sender;
    int alarmType;
    std::string text;                  // alarm type 1
    std::vector<unsigned char> bytes;  // the record
    std::string picture;
    std::vector<std::string> groupNames;  // heap texts of face recognition candidates
    std::vector<int> groupNameSizes;
    int deviceID = 0;  // the two last words: the notification's device and channel
    int channel = -1;
};

class Consumer {
  public:
    // The delegate holds this consumer's address, so the consumer must outlive its subscription.
    Partsdeck::ISnapManagerSet::SnapConsumer Delegate() {
        return Partsdeck::ISnapManagerSet::SnapConsumer(this, &Consumer::OnSnap);
    }
    // Fits deliveries of the JSON text type, the only ones whose text is filled. An index past the
    // last delivery throws from at().
    Json::Value Parsed(size_t index) const {
        Json::Value parsed;
        EXPECT_TRUE(Foundation::ParseJson(deliveries_.at(index).text, parsed));
        return parsed;
    }
    // The record of a delivery; the heap-owned record type keeps large records off the stack.
    template <class Record>
    std::unique_ptr<Record> As(size_t index) const {
        const Delivery& delivery = deliveries_.at(index);
        auto record = std::make_unique<Record>();
        EXPECT_EQ(delivery.bytes.size(), sizeof(Record)) << "alarm type " << delivery.alarmType;
        // After a size mismatch, which fails the check above, only the shorter length is copied,
        // so neither buffer is overrun. Pointers inside the record are copied as they were and may
        // no longer be valid; for candidate names read groupNames instead.
        std::memcpy(record.get(), delivery.bytes.data(), std::min(sizeof(Record), delivery.bytes.size()));
        return record;
    }

    std::vector<Delivery> deliveries_;

  private:
    int OnSnap(void* sender, int alarmType, void* data, unsigned char* picture, int length, int deviceID,
               int channel) {
        // The values follow the field order of Delivery. The picture is built with its length, so
        // zero bytes inside it are kept.
        Delivery delivery{
            sender, alarmType, "",       {},     std::string(reinterpret_cast<const char*>(picture), length),
            {},     {},        deviceID, channel};
        // Only this type carries a terminated text; for the others data points to a binary record
        // that must not be read as a string.
        if (alarmType == Partsdeck::kSnapAlarmJsonText) {
            delivery.text = static_cast<const char*>(data);
        }
        const auto* bytes = static_cast<const unsigned char*>(data);
        // The call gives the length of the picture but not of the record, so the record's size is
        // looked up by alarm type.
        delivery.bytes.assign(bytes, bytes + SnapTesting::RecordSize(alarmType));
        if (alarmType == Partsdeck::kSnapAlarmFaceRecognition) {
            const auto* record = static_cast<const Partsdeck::SnapFaceRecognitionRecord*>(data);
            for (int k = 0; k < record->candidateCount; ++k) {
                const Partsdeck::SnapFaceCandidate& candidate = record->candidates[k];
                // The record holds only a pointer to the name, so the text is copied while the
                // call lasts. A null pointer is kept as "(none)", so the entries stay in step with
                // the candidates.
                delivery.groupNames.emplace_back(candidate.groupName == nullptr ? "(none)"
                                                                                : candidate.groupName);
                delivery.groupNameSizes.push_back(candidate.groupNameSize);
            }
        }
        deliveries_.push_back(std::move(delivery));
        return 0;
    }
};

class CSnapManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registries_.FillContext(context_);
        registries_.Signals().RegisterSignal("ImplComLoaded", &implComLoaded_);
        registries_.Signals().RegisterSignal("PluginInitializedSignal", &pluginInitialized_);
        deviceSet_ = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>();
        carrier_.Bind(*deviceSet_);
        worker_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(deviceSet_);
        auto customer = RegisterEmpty<Partsdeck::ICustomerInfoSet>();
        customer->GetNetProtocolType.bind(this, &CSnapManagerTest::Protocol);
        customer->GetLocalAdapterAddress.bind(this, &CSnapManagerTest::LocalAddress);
        snapSet_ = RegisterEmpty<Partsdeck::ISnapManagerSet>();
        // Made last, so that the signals, the sets and the bound fakes are already in the
        // registries it is given.
        manager_ = std::make_unique<Sidegate::CSnapManager>(&context_);
    }

    void TearDown() override {
        // The manager goes first, while the sets it may still use as it ends are registered.
        manager_.reset();
        registries_.ClearInterfaces();
    }

    void StartUp(const char* protocol) {
        // Set before the signals, so that a handler asking for the protocol during them gets this
        // name.
        protocol_ = protocol;
        implComLoaded_.Emit();
        pluginInitialized_.Emit();
    }

    template <class Set>
    Foundation::CSharedPtr<Set> RegisterEmpty() {
        return HostTesting::RegisterEmptySet<Set>(registries_);
    }

    // The pointer leads into protocol_, so one kept from before a later StartUp may be stale.
    const char* Protocol() { return protocol_.c_str(); }
    // With adapterReadable_ false, neither buffer is written. Otherwise mac needs room for 18
    // characters and ip for 10, terminators included.
    bool LocalAddress(char* mac, char* ip) {
        if (!adapterReadable_) {
            return false;
        }
        std::strcpy(mac, "0A:1B:2C:3D:4E:5F");
        std::strcpy(ip, "192.0.2.7");
        return true;
    }

    // Subscribes the consumer under the proc type on the device.
    void Attach(Consumer& consumer, int proc, int device = 1) {
        // This local delegate ends with Attach, so the pointer to it is good only during the
        // AttachSnap call.
        const auto delegate = consumer.Delegate();
        // A failed assertion here leaves only Attach; the test body goes on.
        ASSERT_EQ(snapSet_->AttachSnap(device, 0, proc, 0, &delegate), 1);
    }

    // extra is placed straight before "PicID", so it must bring its own trailing comma: "Lane": 2,
    // gives {"Lane": 2,"PicID": 41, and so on. events must be a complete JSON value.
    static std::string Notification(const std::string& events, const std::string& extra = "") {
        return R"({"params": {"info": {)" + extra + R"("PicID": 41, "Events": )" + events + "}}}";
    }

    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    Foundation::CSignal0<> implComLoaded_;
    Foundation::CSignal0<> pluginInitialized_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> deviceSet_;
    Foundation::CSharedPtr<Partsdeck::ISnapManagerSet> snapSet_;
    FakeCarrier carrier_;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> worker_;
    std::string protocol_ = "Protocol3";
    bool adapterReadable_ = true;
    // Declared after the registries, the context and the carrier: members are destroyed in reverse
    // order, so the manager would go before them even without the reset in TearDown.
    std::unique_ptr<Sidegate::CSnapManager> manager_;
    // The length 12 counts 2 + 7 + 2 bytes and the literal's closing zero, so the picture ends in
    // a zero byte; compare it by length, not as a C string.
    const std::string picture_ = std::string("\xFF\xD8 scene \xFF\xD9", 12);
};

}  // namespace SnapTesting
