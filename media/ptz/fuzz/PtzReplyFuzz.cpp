// Fuzz target: a device's replies to PTZ steering, from the page methods of the media component's
// PTZ control through the device client's PTZ control and device manager to the device SDK: the PTZ
// object instances, the preset listing (grown while the device says the room is too small), the
// preset and tour commands. The input is the device's replies in order, split at zero bytes; the
// device answers each request with the next one (the last again when they run out) and, like the
// SDK, fills the room it is given to the last byte or refuses a reply longer than the room without
// using it up. After a budget of requests the device answers no more.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "device/CPTZControl.h"
#include "device/CRemoteDeviceMgr.h"
#include "device/CreateSvrObject.h"
#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/JsonText.h"
#include "framework/tests/FuzzInput.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPTZControlSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/ptz/CPTZControl.h"
#include "media/ptz/tests/PtzFakes.h"
#include "platform/ComponentThread.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace {

constexpr int kRequestBudget = 64;
constexpr int kWindow = 3;
constexpr int kPlayer = 21;
constexpr int32_t kLoginHandle = 1001;

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// The device behind the SDK: the replies in order, then silence.
struct ScriptedDevice {
    std::vector<std::string> replies;
    size_t next = 0;
    int asked = 0;
    int32_t lastError = 0;
};

ScriptedDevice* gDevice = nullptr;

namespace Sdk {

int32_t GetLastError() {
    return gDevice->lastError;
}
void SetNetworkParam(const WirelinkApi::NetworkParam*) {}
int32_t Logout(int32_t) {
    return 1;
}
int32_t LoginWithHighLevelSecurity(const WirelinkApi::LoginSecurityIn* in,
                                   WirelinkApi::LoginSecurityOut* out) {
    Check(in != nullptr && out != nullptr);
    out->deviceInfo.channels = 4;
    out->error = 0;
    return kLoginHandle;
}
int32_t QueryUserInfoNew(int32_t, WirelinkApi::UserRightsBlock* block, void*, int32_t) {
    Check(block != nullptr);
    return 1;
}
int32_t QVPTZControlEx(int32_t login, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    return login == kLoginHandle ? 1 : 0;
}
int32_t TransmitInfoForWeb(int32_t login, const char* request, int32_t requestLength, char* reply,
                           int32_t replySize, int32_t, int32_t) {
    Check(login == kLoginHandle && request != nullptr && requestLength >= 0);
    Check(static_cast<size_t>(requestLength) == std::strlen(request));
    Check(replySize > 0 && reply != nullptr);
    ScriptedDevice& device = *gDevice;
    if (device.asked >= kRequestBudget || device.replies.empty()) {
        device.lastError = static_cast<int32_t>(WirelinkApi::kErrorTimeout);
        return 0;
    }
    ++device.asked;
    const std::string& text = device.replies[std::min(device.next, device.replies.size() - 1)];
    if (text.size() > static_cast<size_t>(replySize)) {
        device.lastError = static_cast<int32_t>(WirelinkApi::kErrorBufferTooSmall);
        return 0;
    }
    ++device.next;
    std::memcpy(reply, text.data(), text.size());
    if (text.size() < static_cast<size_t>(replySize)) {
        reply[text.size()] = '\0';
    }
    return 1;
}

}  // namespace Sdk

#define SDK_ENTRY(Name) \
    { "WIRELINK_" #Name, reinterpret_cast<void*>(static_cast<WirelinkApi::Fn::Name>(&Sdk::Name)) }

struct Resolver {
    void* Resolve(const char* module, const char* name) {
        static const std::pair<const char*, void*> kEntries[] = {
            SDK_ENTRY(GetLastError),
            SDK_ENTRY(SetNetworkParam),
            SDK_ENTRY(Logout),
            SDK_ENTRY(QueryUserInfoNew),
            SDK_ENTRY(QVPTZControlEx),
            SDK_ENTRY(TransmitInfoForWeb),
            SDK_ENTRY(LoginWithHighLevelSecurity),
        };
        Check(module != nullptr && name != nullptr);
        for (const auto& [entry, function] : kEntries) {
            if (std::strcmp(entry, name) == 0) {
                return function;
            }
        }
        return nullptr;
    }
};

// The page's surroundings: the selected window, the customer facts, the last login.
struct Surroundings {
    int deviceID = 0;
    int SelectedWindow() { return kWindow; }
    const char* Protocol() { return "Protocol2"; }
    const char* Product() { return "Customer"; }
    int LastLogin() { return deviceID; }
};

// A text the PTZ control answers the page: none, or terminated and JSON when not empty.
void CheckAnswer(const char* text) {
    if (text == nullptr) {
        return;
    }
    Json::Value value;
    Check(*text == '\0' || Foundation::ParseJson(text, value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptedDevice device;
    device.replies = HostTesting::SplitAtZeros(data, size);
    gDevice = &device;
    Resolver resolver;
    Surroundings surroundings;
    PtzTesting::FakePlayers players;

    Foundation::CHostRegistries registries;
    ComponentContext context{};
    registries.FillContext(context);
    context.ResolveFunction.bind(&resolver, &Resolver::Resolve);
    Foundation::CSignal0<> loaded;
    Foundation::CSignal0<> initialised;
    Foundation::CSignal1<unsigned int> preLogout;
    registries.Signals().RegisterSignal("ImplComLoaded", &loaded);
    registries.Signals().RegisterSignal("PluginInitializedSignal", &initialised);
    registries.Signals().RegisterSignal("RemoteDevicePreLogoutSignal", &preLogout);
    auto deviceSet = HostTesting::RegisterEmptySet<Partsdeck::IRemoteDeviceMgrSet>(registries);
    auto ptzSet = HostTesting::RegisterEmptySet<Partsdeck::IPTZControlSet>(registries);
    auto customer = HostTesting::RegisterEmptySet<Partsdeck::ICustomerInfoSet>(registries);
    customer->GetNetProtocolType.bind(&surroundings, &Surroundings::Protocol);
    customer->GetProductType.bind(&surroundings, &Surroundings::Product);
    auto logins = HostTesting::RegisterEmptySet<Partsdeck::IDeviceManagerSet>(registries);
    logins->GetLastLoginResult.bind(&surroundings, &Surroundings::LastLogin);
    auto display = HostTesting::RegisterEmptySet<Partsdeck::IMultiNodeDisplayMgrSet>(registries);
    display->GetSelectedWindowId.bind(&surroundings, &Surroundings::SelectedWindow);
    auto playerSet = HostTesting::RegisterEmptySet<Partsdeck::IPlayerMgrSet>(registries);
    playerSet->GetActivePlayer.bind(&players, &PtzTesting::FakePlayers::GetActivePlayer);
    playerSet->GetPlayDeviceID.bind(&players, &PtzTesting::FakePlayers::GetPlayDeviceID);
    playerSet->GetPlayChannel.bind(&players, &PtzTesting::FakePlayers::GetPlayChannel);
    Check(Devlink::CreateSvrObject<Devlink::CPTZControl>(&context, "Protocol2") &&
          Devlink::CreateSvrObject<Devlink::CRemoteDeviceMgr>(&context, "Protocol2"));
    {
        Avcore::CPTZControl control(&context);
        loaded.Emit();
        initialised.Emit();
        Check(!deviceSet->LoginDevice.empty() && !ptzSet->GetPresets.empty());
        surroundings.deviceID = deviceSet->AddDevice("10.1.0.5", 37777, 37777, "admin", "secret1");
        Check(deviceSet->LoginDevice(surroundings.deviceID, "secret1", 0, 10) == 0);
        players.players[kPlayer] = PtzTesting::FakePlayers::Player{kWindow, surroundings.deviceID, 1};

        control.GetObjectID(static_cast<unsigned int>(surroundings.deviceID), kWindow);
        CheckAnswer(control.GetPresetInfo());
        control.GotoPreset(1, 5);
        control.SetPreset(2, "Door");
        control.RemovePreset(2);
        control.StartTour(1);
        control.StopTour(1);
        control.MoveUpperLeft(2, 5, true);
        control.MoveUpperLeft(2, 5, false);
        control.StartTourByChannel(2, 1);
        CheckAnswer(control.GetPresetInfo());
        const unsigned int object = ptzSet->GetObjectID(surroundings.deviceID, 3);
        CheckAnswer(ptzSet->GetPresets(surroundings.deviceID, object));
        preLogout.Emit(static_cast<unsigned int>(surroundings.deviceID));
        deviceSet->LogoutDevice(surroundings.deviceID);
    }
    registries.ClearInterfaces();
    // The logouts the release posted to the device workers end before this input's device goes.
    platform::WorkersInFlight::WaitIdle(5000);
    gDevice = nullptr;
    return 0;
}
