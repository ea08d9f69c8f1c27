// Fuzz target: a device's JSON-RPC replies and notifications through the snap manager. The input is
// up to three pieces split at the first two zero bytes:
//   the reply text the device gives to every request (the object instances, the subscription, the
//   face and work-suit appends),
//   the text of a notification on the subscription,
//   the attachment behind it (the pictures the notification's offsets point into).
// Every consumer delivery must stay inside the attachment it was cut from.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "device/CSnapManager.h"
#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ComponentHelpers.h"
#include "framework/tests/FuzzInput.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/ISnapManagerSet.h"
#include "interfaces/types/FaceAppendRecord.h"
#include "interfaces/types/WorkSuitAppendRecord.h"
#include "platform/ComponentThread.h"

namespace {

using NotificationHandler = Partsdeck::IRemoteDeviceMgrSet::NotificationHandler;
using TransmitBinary = Partsdeck::IRemoteDeviceMgrSet::TransmitBinary;

// The device: answers every request with the same reply text and keeps the subscriptions.
class ScriptedDevice {
  public:
    explicit ScriptedDevice(std::string reply) : reply_(std::move(reply)) {}

    void Bind(Partsdeck::IRemoteDeviceMgrSet& set) {
        set.TransmitInfoOf.bind(this, &ScriptedDevice::TransmitInfoOf);
        set.TransmitInfoExOf.bind(this, &ScriptedDevice::TransmitInfoExOf);
        set.AttachTransmitInfoOf.bind(this, &ScriptedDevice::AttachTransmitInfoOf);
        set.DetachTransmitInfoOf.bind(this, &ScriptedDevice::DetachTransmitInfoOf);
    }

    // `data` holds the notification text and its attachment, as the device client hands them on.
    void Notify(const std::string& data, size_t textLength) {
        for (const NotificationHandler& handler : handlers_) {
            handler(data.data(), data.data() + textLength, static_cast<int>(data.size() - textLength));
        }
    }

  private:
    bool Answer(char* reply, int replySize) {
        if (reply == nullptr || replySize <= 0) {
            return true;
        }
        const size_t room = static_cast<size_t>(replySize) - 1;
        const size_t length = reply_.size() < room ? reply_.size() : room;
        std::memcpy(reply, reply_.data(), length);
        reply[length] = '\0';
        return true;
    }
    bool TransmitInfoOf(int, const char*, char* reply, int replySize, int) { return Answer(reply, replySize); }
    bool TransmitInfoExOf(int, const char*, char* reply, int replySize, const void*, int, TransmitBinary*, int) {
        return Answer(reply, replySize);
    }
    bool AttachTransmitInfoOf(int, const char*, char* reply, int replySize, const NotificationHandler* handler,
                              int) {
        if (handler != nullptr) {
            handlers_.push_back(*handler);
        }
        return Answer(reply, replySize);
    }
    bool DetachTransmitInfoOf(int, const char*, char* reply, int replySize, int) { return Answer(reply, replySize); }

    std::string reply_;
    std::vector<NotificationHandler> handlers_;
};

// Checks each delivery against the attachment of the notification being handled.
class BoundedConsumer {
  public:
    Partsdeck::ISnapManagerSet::SnapConsumer Delegate() {
        return Partsdeck::ISnapManagerSet::SnapConsumer(this, &BoundedConsumer::OnSnap);
    }
    const unsigned char* attachment = nullptr;
    size_t attachmentLength = 0;

  private:
    int OnSnap(void*, int, void*, unsigned char* picture, int length, int, int) {
        if (length < 0) {
            __builtin_trap();
        }
        if (length > 0) {
            if (picture < attachment || picture + length > attachment + attachmentLength) {
                __builtin_trap();
            }
            // Reads every byte, so that the address checker sees a delivery that reaches too far.
            volatile unsigned sum = 0;
            for (int i = 0; i < length; ++i) {
                sum = sum + picture[i];
            }
        }
        return 0;
    }
};

using HostTesting::SplitAtZeros;

// The host's network answers.
struct Customer {
    const char* Protocol() { return "Protocol2"; }
    bool LocalAddress(char* mac, char* ip) {
        std::strcpy(mac, "0A:1B:2C:3D:4E:5F");
        std::strcpy(ip, "192.0.2.7");
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> parts = SplitAtZeros(data, size, 3);
    const std::string attachment = parts[2].empty() ? std::string(1, '\xff') : parts[2];

    Foundation::CHostRegistries registries;
    ComponentContext context{};
    registries.FillContext(context);
    Foundation::CSignal0<> loaded;
    Foundation::CSignal0<> initialised;
    registries.Signals().RegisterSignal("ImplComLoaded", &loaded);
    registries.Signals().RegisterSignal("PluginInitializedSignal", &initialised);
    auto deviceSet = HostTesting::RegisterEmptySet<Partsdeck::IRemoteDeviceMgrSet>(registries);
    ScriptedDevice device(parts[0]);
    device.Bind(*deviceSet);
    auto customer = HostTesting::RegisterEmptySet<Partsdeck::ICustomerInfoSet>(registries);
    Customer network;
    customer->GetNetProtocolType.bind(&network, &Customer::Protocol);
    customer->GetLocalAdapterAddress.bind(&network, &Customer::LocalAddress);
    auto snapSet = HostTesting::RegisterEmptySet<Partsdeck::ISnapManagerSet>(registries);
    {
        Sidegate::CSnapManager manager(&context);
        loaded.Emit();
        initialised.Emit();
        if (snapSet->AttachSnap.empty()) {
            __builtin_trap();  // the manager did not fill its set: nothing below would be reached
        }

        BoundedConsumer consumer;
        const std::string notification = parts[1] + attachment;
        consumer.attachment = reinterpret_cast<const unsigned char*>(notification.data()) + parts[1].size();
        consumer.attachmentLength = attachment.size();
        const auto delegate = consumer.Delegate();
        for (int proc : {Sidegate::CSnapManager::kEventProc, Sidegate::CSnapManager::kManualSnapProc}) {
            snapSet->AttachSnap(1, 0, proc, 0, &delegate);
        }
        device.Notify(notification, parts[1].size());

        Partsdeck::FaceAppendRecord face{};
        face.size = sizeof(face);
        face.operation = 1;
        char output[64] = {};
        snapSet->AppendFaces(1, &face, output, 0);
        Partsdeck::WorkSuitAppendRecord suit{};
        suit.size = sizeof(suit);
        snapSet->AppendWorkSuits(1, &suit, output, 0);
        snapSet->Snapshot(1, 0, 0);
        snapSet->DetachSnap(1, 0, Sidegate::CSnapManager::kEventProc);
    }
    registries.ClearInterfaces();
    // The logouts the release posted to the device workers end before this input's device goes.
    platform::WorkersInFlight::WaitIdle(5000);
    return 0;
}
