#include "device/CPTZControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/CRemoteDeviceMgr.h"
#include "device/JsonRead.h"
#include "device/ProtocolName.h"
#include "device/SdkBinding.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/ICustomerInfoSet.h"

namespace Devlink {

namespace {

constexpr int kReplySize = 1023;
// The longest reply a listing (the presets) is read into.
constexpr std::size_t kLongestListing = 1024 * 1024;
constexpr int kCarrierWait = 20000;
const char kEmptyText[] = "";

enum PtzCommand : int32_t {
    kUp = 0,
    kDown = 1,
    kLeft = 2,
    kRight = 3,
    kZoomFirst = 4,
    kFocusFirst = 6,
    kIrisFirst = 8,
    kUpperLeft = 32,
    kUpperRight = 33,
    kLowerLeft = 34,
    kLowerRight = 35,
    kPositionByRect = 51,
};

int32_t Truncate(double value) {
    if (!std::isfinite(value) || value >= 2147483647.0 || value <= -2147483648.0) {
        return 0;  // a window without width or height gives no finite offset
    }
    return static_cast<int32_t>(value);
}

}  // namespace

CPTZControl::CPTZControl(const ComponentContext* context) : context_(context) {
    Foundation::ConnectHostSignal(context_, "PluginInitializedSignal",
                                  fastdelegate::FastDelegate0<>(this, &CPTZControl::OnPluginInitialized));
    Foundation::ConnectHostSignal(context_, "ImplComLoaded",
                                  fastdelegate::FastDelegate0<>(this, &CPTZControl::OnImplComLoaded));
}

CPTZControl::~CPTZControl() {
    if (deviceMgr_) {
        deviceMgr_->DisconnectReturnFirst(CRemoteDeviceMgr::StateHandler(this, &CPTZControl::OnDeviceBack));
        deviceMgr_->DisconnectLoginFirst(CRemoteDeviceMgr::StateHandler(this, &CPTZControl::OnDeviceLogin));
    }
    Foundation::DisconnectHostSignal(context_, "PluginInitializedSignal",
                                     fastdelegate::FastDelegate0<>(this, &CPTZControl::OnPluginInitialized));
    Foundation::DisconnectHostSignal(context_, "ImplComLoaded",
                                     fastdelegate::FastDelegate0<>(this, &CPTZControl::OnImplComLoaded));
}

void CPTZControl::OnImplComLoaded() {
    deviceMgr_ = Foundation::QueryInterfaceSetOf<CRemoteDeviceMgr>(context_, "Protocol2");
    if (deviceMgr_) {
        deviceMgr_->ConnectReturnFirst(CRemoteDeviceMgr::StateHandler(this, &CPTZControl::OnDeviceBack));
        deviceMgr_->ConnectLoginFirst(CRemoteDeviceMgr::StateHandler(this, &CPTZControl::OnDeviceLogin));
    }
}

void CPTZControl::OnPluginInitialized() {
    if (!CustomerProtocolIs2(Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(context_, ""))) {
        return;
    }
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IPTZControlSet>(context_, "");
    if (!set) {
        return;
    }
    set->GetObjectID.bind(this, &CPTZControl::GetObjectID);
    set->ReleaseDevice.bind(this, &CPTZControl::ReleaseDevice);
    set->PositionByRect.bind(this, &CPTZControl::PositionByRect);
    set->MoveUpperLeft.bind(this, &CPTZControl::MoveUpperLeft);
    set->MoveUpwards.bind(this, &CPTZControl::MoveUpwards);
    set->MoveUpperRight.bind(this, &CPTZControl::MoveUpperRight);
    set->MoveLeft.bind(this, &CPTZControl::MoveLeft);
    set->MoveRight.bind(this, &CPTZControl::MoveRight);
    set->MoveLowerLeft.bind(this, &CPTZControl::MoveLowerLeft);
    set->MoveLower.bind(this, &CPTZControl::MoveLower);
    set->MoveLowerRight.bind(this, &CPTZControl::MoveLowerRight);
    set->ControlZoom.bind(this, &CPTZControl::ControlZoom);
    set->ControlFocus.bind(this, &CPTZControl::ControlFocus);
    set->ControlAperture.bind(this, &CPTZControl::ControlAperture);
    set->GetPresets.bind(this, &CPTZControl::GetPresets);
    set->GotoPreset.bind(this, &CPTZControl::GotoPreset);
    set->SetPreset.bind(this, &CPTZControl::SetPreset);
    set->RemovePreset.bind(this, &CPTZControl::RemovePreset);
    set->StartTour.bind(this, &CPTZControl::StartTour);
    set->StopTour.bind(this, &CPTZControl::StopTour);
}

unsigned int CPTZControl::GetObjectID(int deviceID, int channel) {
    const Key key{static_cast<uint32_t>(deviceID), channel};
    if (auto known = objectIds_.find(key); known != objectIds_.end()) {
        return static_cast<unsigned int>(known->second);
    }
    std::memset(reply_, 0, sizeof(reply_));
    // The channel the caller names, so that each channel gets the instance that steers its camera.
    const std::string request =
        R"({"method" : "ptz.factory.instance", "params" : {"channel":)" + std::to_string(channel) + "}}";
    int32_t id = 0;
    DeviceRecord* device = deviceMgr_ ? deviceMgr_->FindDevice(deviceID) : nullptr;
    Json::Value reply;
    if (device != nullptr && deviceMgr_->TransmitInfo(*device, reply_, request.c_str(), kReplySize) &&
        ParseJsonText(reply_, reply)) {
        const Json::Value& result = JsonMember(reply, "result");
        id = result.isInt() ? result.asInt() : static_cast<int32_t>(JsonUnsigned(result));
    }
    if (id == 0) {
        id = ++objectIdCounter_;
    }
    objectIds_[key] = id;
    return static_cast<unsigned int>(id);
}

int32_t CPTZControl::FindChannelKey(uint32_t deviceID, int32_t object) const {
    for (const auto& [key, id] : objectIds_) {
        if (key.first == deviceID && id == object) {
            return key.second;
        }
    }
    return -1;
}

bool CPTZControl::Command(int deviceID, unsigned int object, int32_t command, int32_t param1, int32_t param2,
                          int32_t param3, bool start) {
    // An unknown device is refused rather than steered with login handle 0.
    if (!deviceMgr_ || deviceMgr_->FindDevice(deviceID) == nullptr) {
        return false;
    }
    const int32_t login = deviceMgr_->GetLoginHandle(deviceID);
    const int32_t channel = FindChannelKey(static_cast<uint32_t>(deviceID), static_cast<int32_t>(object));
    if (login < 0 || channel < 0) {
        return false;
    }
    const RunningCommand sent{command, param1, param2, param3};
    if (!Control(login, channel, sent, start)) {
        return false;
    }
    // A positioning ends by itself; every other command runs until its stop.
    const Key key{static_cast<uint32_t>(deviceID), channel};
    if (!start) {
        running_.erase(key);
    } else if (command != kPositionByRect) {
        running_[key] = sent;
    }
    return true;
}

bool CPTZControl::Control(int32_t login, int32_t channel, const RunningCommand& command, bool start) {
    auto control = DEVLINK_SDK(context_, QVPTZControlEx);
    return control != nullptr && control(login, channel, command.command, command.param1, command.param2,
                                         command.param3, start ? 0 : 1) != 0;
}

void CPTZControl::StopRunning(uint32_t deviceID) {
    const int32_t login = deviceMgr_ ? deviceMgr_->GetLoginHandle(static_cast<int>(deviceID)) : 0;
    for (auto it = running_.begin(); it != running_.end();) {
        if (it->first.first != deviceID || !Control(login, it->first.second, it->second, false)) {
            ++it;
            continue;
        }
        it = running_.erase(it);
    }
}

void CPTZControl::OnDeviceBack(unsigned int deviceID) {
    SendKeptStops(deviceID);
    StopRunning(deviceID);
}

void CPTZControl::OnDeviceLogin(unsigned int deviceID) {
    SendKeptStops(deviceID);
}

const DeviceRecord* CPTZControl::Device(uint32_t deviceID) {
    return deviceMgr_ ? deviceMgr_->FindDevice(static_cast<int>(deviceID)) : nullptr;
}

// Whichever page logged the device in: the launcher keeps the stops, not the page that missed them.
void CPTZControl::SendKeptStops(uint32_t deviceID) {
    const DeviceRecord* device = Device(deviceID);
    if (device == nullptr) {
        return;
    }
    KeptPtzStops& kept = KeptPtzStops::ForLauncher();
    const int32_t login = deviceMgr_->GetLoginHandle(static_cast<int>(deviceID));
    for (const auto& [channel, motion] : kept.Take(device->ip, device->port)) {
        if (!Control(login, channel, motion, false)) {
            kept.Keep(device->ip, device->port, channel, motion);
        }
    }
}

void CPTZControl::ReleaseDevice(int deviceID) {
    const auto device = static_cast<uint32_t>(deviceID);
    StopRunning(device);
    // A command the device could not be told to stop (it is away) outlives the login and the page.
    const DeviceRecord* record = Device(device);
    for (auto it = running_.begin(); it != running_.end();) {
        if (it->first.first != device) {
            ++it;
            continue;
        }
        if (record != nullptr) {
            KeptPtzStops::ForLauncher().Keep(record->ip, record->port, it->first.second, it->second);
        }
        it = running_.erase(it);
    }
    std::erase_if(objectIds_, [device](const auto& entry) { return entry.first.first == device; });
}

CPTZControl::RectMove CPTZControl::RectParameters(const float* first, const float* second,
                                                  const wpRect& window) {
    const float cx = static_cast<float>((window.left + window.right) * 0.5);
    const float cy = static_cast<float>((window.top + window.bottom) * 0.5);
    const int32_t width = static_cast<int32_t>(std::fabs(static_cast<float>(window.right - window.left)));
    const int32_t height = static_cast<int32_t>(std::fabs(static_cast<float>(window.bottom - window.top)));
    const int32_t sx = static_cast<int32_t>((first[0] + second[0]) * 0.5);
    const int32_t sy = static_cast<int32_t>((first[1] + second[1]) * 0.5);
    const float x = static_cast<float>((sx - cx) * 8192.0 * 2 / width);
    const float y = static_cast<float>((sy - cy) * 8192.0 * 2 / height);
    const int32_t dx = static_cast<int32_t>(second[0] - first[0]);
    const int32_t dy = static_cast<int32_t>(second[1] - first[1]);
    int32_t zoom = 0;
    if (dx != 0 && dy != 0) {
        zoom = static_cast<int32_t>((static_cast<int64_t>(width) * height) / (static_cast<int64_t>(dx) * dy));
        if (first[1] > second[1]) {
            zoom = -zoom;
        }
    }
    return {Truncate(x), Truncate(y), zoom};
}

bool CPTZControl::PositionByRect(int deviceID, unsigned int object, const float* first, const float* second,
                                 const wpRect* window, bool start) {
    if (first == nullptr || second == nullptr || window == nullptr) {
        return false;
    }
    const RectMove move = RectParameters(first, second, *window);
    return Command(deviceID, object, kPositionByRect, move.x, move.y, move.zoom, start);
}

bool CPTZControl::MoveUpperLeft(int deviceID, unsigned int object, int verticalSpeed, int levelSpeed,
                                bool start) {
    return Command(deviceID, object, kUpperLeft, verticalSpeed, levelSpeed, 0, start);
}
bool CPTZControl::MoveUpwards(int deviceID, unsigned int object, int verticalSpeed, bool start) {
    return Command(deviceID, object, kUp, 0, verticalSpeed, 0, start);
}
bool CPTZControl::MoveUpperRight(int deviceID, unsigned int object, int verticalSpeed, int levelSpeed,
                                 bool start) {
    return Command(deviceID, object, kUpperRight, verticalSpeed, levelSpeed, 0, start);
}
bool CPTZControl::MoveLeft(int deviceID, unsigned int object, int levelSpeed, bool start) {
    return Command(deviceID, object, kLeft, 0, levelSpeed, 0, start);
}
bool CPTZControl::MoveRight(int deviceID, unsigned int object, int levelSpeed, bool start) {
    return Command(deviceID, object, kRight, 0, levelSpeed, 0, start);
}
bool CPTZControl::MoveLowerLeft(int deviceID, unsigned int object, int verticalSpeed, int levelSpeed,
                                bool start) {
    return Command(deviceID, object, kLowerLeft, verticalSpeed, levelSpeed, 0, start);
}
bool CPTZControl::MoveLower(int deviceID, unsigned int object, int verticalSpeed, bool start) {
    return Command(deviceID, object, kDown, 0, verticalSpeed, 0, start);
}
bool CPTZControl::MoveLowerRight(int deviceID, unsigned int object, int verticalSpeed, int levelSpeed,
                                 bool start) {
    return Command(deviceID, object, kLowerRight, verticalSpeed, levelSpeed, 0, start);
}
bool CPTZControl::ControlZoom(int deviceID, unsigned int object, int multiple, int direction, bool start) {
    return Command(deviceID, object, direction != 0 ? kZoomFirst + 1 : kZoomFirst, 0, multiple, 0, start);
}
bool CPTZControl::ControlFocus(int deviceID, unsigned int object, int multiple, int direction, bool start) {
    return Command(deviceID, object, direction != 0 ? kFocusFirst + 1 : kFocusFirst, 0, multiple, 0, start);
}
bool CPTZControl::ControlAperture(int deviceID, unsigned int object, int multiple, int direction,
                                  bool start) {
    return Command(deviceID, object, direction != 0 ? kIrisFirst + 1 : kIrisFirst, 0, multiple, 0, start);
}

Json::Value CPTZControl::Request(unsigned int object, const char* method) {
    Json::Value request(Json::objectValue);
    request["method"] = method;
    request["object"] = static_cast<Json::UInt>(object);
    return request;
}

bool CPTZControl::Send(int deviceID, const Json::Value& request, Json::Value& reply) {
    std::memset(reply_, 0, sizeof(reply_));
    const std::string text = Foundation::WriteStyledJson(request);
    return deviceMgr_ &&
           deviceMgr_->TransmitInfoOf(deviceID, text.c_str(), reply_, kReplySize, kCarrierWait) &&
           ParseJsonText(reply_, reply);
}

bool CPTZControl::SendForListing(int deviceID, const Json::Value& request, Json::Value& reply) {
    if (!deviceMgr_) {
        return false;
    }
    const std::string text = Foundation::WriteStyledJson(request);
    std::vector<char> buffer(sizeof(reply_));
    while (true) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        // One byte stays 0, so the reply is always a terminated text.
        if (deviceMgr_->TransmitInfoOf(deviceID, text.c_str(), buffer.data(),
                                       static_cast<int>(buffer.size() - 1), kCarrierWait)) {
            return ParseJsonText(buffer.data(), reply);
        }
        const bool tooSmall =
            static_cast<uint32_t>(GetSdkLastError(context_)) == WirelinkApi::kErrorBufferTooSmall;
        if (!tooSmall || buffer.size() >= kLongestListing) {
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool CPTZControl::SendForResult(int deviceID, unsigned int object, const char* method,
                                const Json::Value& params) {
    Json::Value request = Request(object, method);
    request["params"] = params;
    Json::Value reply;
    if (!Send(deviceID, request, reply)) {
        return false;
    }
    const Json::Value& result = JsonMember(reply, "result");
    return result.isBool() && result.asBool();
}

const char* CPTZControl::GetPresets(int deviceID, unsigned int object) {
    Json::Value request = Request(object, "ptz.getPresets");
    request["params"] = Json::Value();
    Json::Value reply;
    if (!SendForListing(deviceID, request, reply) || !JsonMember(reply, "result").isBool()) {
        return kEmptyText;
    }
    const Json::Value& params = JsonMember(reply, "params");
    if (!params.isObject() || !params.isMember("presets")) {
        return kEmptyText;
    }
    const Json::Value& presets = params["presets"];
    if (!presets.isArray() && !presets.isNull()) {
        return kEmptyText;
    }
    presetsText_ = Foundation::WriteStyledJson(presets);
    return presetsText_.c_str();
}

float CPTZControl::PresetSpeed(int speed) {
    const int clamped = speed >= 8 ? 8 : (speed <= 1 ? 1 : speed);
    return static_cast<float>(clamped * 0.125);
}

bool CPTZControl::GotoPreset(int deviceID, unsigned int object, int index, int speed) {
    const double s = PresetSpeed(speed);
    Json::Value params(Json::objectValue);
    params["index"] = index;
    params["speed"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < 3; ++i) {
        params["speed"].append(s);
    }
    return SendForResult(deviceID, object, "ptz.gotoPreset", params);
}

bool CPTZControl::SetPreset(int deviceID, unsigned int object, int index, const char* name) {
    Json::Value params(Json::objectValue);
    params["index"] = index;
    params["name"] = name == nullptr ? "" : name;
    return SendForResult(deviceID, object, "ptz.setPreset", params);
}

bool CPTZControl::RemovePreset(int deviceID, unsigned int object, int index) {
    Json::Value params(Json::objectValue);
    params["index"] = index;
    return SendForResult(deviceID, object, "ptz.removePreset", params);
}

bool CPTZControl::StartTour(int deviceID, unsigned int object, int index) {
    Json::Value params(Json::objectValue);
    params["code"] = "StartTour";
    params["arg1"] = index;
    params["arg2"] = 0;
    params["arg3"] = 0;
    return SendForResult(deviceID, object, "ptz.start", params);
}

bool CPTZControl::StopTour(int deviceID, unsigned int object, int index) {
    Json::Value params(Json::objectValue);
    params["code"] = "StopTour";
    params["arg1"] = index;
    params["arg2"] = 0;
    params["arg3"] = 0;
    return SendForResult(deviceID, object, "ptz.start", params);
}

}  // namespace Devlink
