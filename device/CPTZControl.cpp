/*
 * Steers cameras and handles their presets and tours. Movements go through the SDK's control
 * function by login and channel, while presets, tours and object IDs go as JSON requests over the
 * device's line. objectIds_ ties each device and channel to the object ID callers hold, and
 * Command turns that ID back into the channel, so GetObjectID or an object request has to come
 * first. running_ remembers the command each channel still has to stop; stops that could not be
 * delivered are sent again when the device returns, and ReleaseDevice hands the rest to a store
 * that outlives the page.
 */
#include "device/CPTZControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/CRemoteDeviceMgr.h"
#include "device/DeviceLine.h"
#include "device/JsonRead.h"
#include "device/ProtocolName.h"
#include "device/SdkBinding.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/ICustomerInfoSet.h"

namespace Devlink {

namespace {

// Room for reply text without its end; buffers are one byte larger.
constexpr int kReplySize = 1023;
// The longest reply a listing (the presets) is read into.
constexpr std::size_t kLongestListing = 1024 * 1024;
// Has static storage, so a pointer to it returned to a caller stays valid.
const char kEmptyText[] = "";

// These numbers go to the SDK's control function unchanged. Zoom, focus and iris each take two
// neighbouring numbers, the first for direction 0 and the next for any other direction: zoom is 4
// or 5, focus 6 or 7, iris 8 or 9.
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

// Converting a double outside the int32_t range is undefined in C++, so infinities, NaN and values
// at or beyond the limits become 0. Other values lose their fraction towards zero: -3413.3 gives
// -3413.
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
    // Calls posted by RequestLater share this flag, and their completion uses this object, so it
    // is lowered before anything else is taken down.
    alive_->store(false);
    // The device manager is held only once OnImplComLoaded has found it; without it no handlers
    // were connected.
    if (deviceMgr_) {
        deviceMgr_->DisconnectReturnFirst(CRemoteDeviceMgr::StateHandler(this, &CPTZControl::OnDeviceBack));
        deviceMgr_->DisconnectLoginFirst(CRemoteDeviceMgr::StateHandler(this, &CPTZControl::OnDeviceLogin));
    }
    Foundation::DisconnectHostSignal(context_, "PluginInitializedSignal",
                                     fastdelegate::FastDelegate0<>(this, &CPTZControl::OnPluginInitialized));
    Foundation::DisconnectHostSignal(context_, "ImplComLoaded",
                                     fastdelegate::FastDelegate0<>(this, &CPTZControl::OnImplComLoaded));
}

// Until this has run deviceMgr_ is empty, and the methods that need a device refuse or fall back.
void CPTZControl::OnImplComLoaded() {
    deviceMgr_ = Foundation::QueryInterfaceSetOf<CRemoteDeviceMgr>(context_, "Protocol2");
    if (deviceMgr_) {
        deviceMgr_->ConnectReturnFirst(CRemoteDeviceMgr::StateHandler(this, &CPTZControl::OnDeviceBack));
        deviceMgr_->ConnectLoginFirst(CRemoteDeviceMgr::StateHandler(this, &CPTZControl::OnDeviceLogin));
    }
}

void CPTZControl::OnPluginInitialized() {
    // The slots are filled only when the customer's protocol is the one this class serves;
    // otherwise the set is left as it is.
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
    set->RequestLater.bind(this, &CPTZControl::RequestLater);
}

// Answers from the table when it can; otherwise it asks the device on the calling thread and waits
// for the reply. Without a device or a usable reply it still returns an ID, a number from the
// counter. Such a number is enough for steering, because Command only uses it to find the channel.
unsigned int CPTZControl::GetObjectID(int deviceID, int channel) {
    const Key key{static_cast<uint32_t>(deviceID), channel};
    if (auto known = objectIds_.find(key); known != objectIds_.end()) {
        return static_cast<unsigned int>(known->second);
    }
    DeviceRecord* device = deviceMgr_ ? deviceMgr_->FindDevice(deviceID) : nullptr;
    int32_t fromDevice = 0;
    if (device != nullptr) {
        DeviceLine line = deviceMgr_->LineOf(*device);
        fromDevice = InstanceOn(line, channel);
    }
    return static_cast<unsigned int>(KeepObjectID(key, fromDevice));
}

// The first ID kept for a channel wins, so two requests that both asked the device end up with one
// ID. A fromDevice of 0 means the device named none, and the counter supplies the number.
int32_t CPTZControl::KeepObjectID(const Key& key, int32_t fromDevice) {
    if (auto known = objectIds_.find(key); known != objectIds_.end()) {
        return known->second;
    }
    const int32_t id = fromDevice != 0 ? fromDevice : ++objectIdCounter_;
    objectIds_[key] = id;
    return id;
}

// Tells two kinds of 0 apart through reached: false when no parsable reply came, true when the
// device answered without a usable number. It uses only the line it is given, so it also runs
// inside RequestLater's posted call.
int32_t CPTZControl::InstanceOn(Partsdeck::IDeviceLine& line, int channel, bool* reached) {
    // The channel the caller names, so that each channel gets the instance that steers its camera.
    const std::string request =
        R"({"method" : "ptz.factory.instance", "params" : {"channel":)" + std::to_string(channel) + "}}";
    Json::Value reply;
    const bool sent = SendOn(line, request, reply);
    if (reached != nullptr) {
        *reached = sent;
    }
    if (!sent) {
        return 0;
    }
    const Json::Value& result = JsonMember(reply, "result");
    // A result that does not fit a signed int is read as unsigned and keeps its bits in the cast;
    // GetObjectID casts it back to unsigned for the caller.
    return result.isInt() ? result.asInt() : static_cast<int32_t>(JsonUnsigned(result));
}

// The reverse of the objectIds_ lookup. The device must match too, since two devices may hand out
// the same number; -1 means the ID was never given out for this device or was dropped by
// ReleaseDevice.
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
    // A negative channel is an object ID this table does not know, so the command has no camera to
    // go to.
    if (login < 0 || channel < 0) {
        return false;
    }
    const RunningCommand sent{command, param1, param2, param3};
    // running_ changes only after the SDK accepted the command. A stop that fails therefore leaves
    // its entry in place, and StopRunning can try it again.
    if (!Control(login, channel, sent, start)) {
        return false;
    }
    // A positioning ends by itself; every other command runs until its stop.
    const Key key{static_cast<uint32_t>(deviceID), channel};
    if (!start) {
        running_.erase(key);
    } else if (command != kPositionByRect) {
        // One entry per channel: a new movement replaces the one before, and the parameters are
        // kept because the stop is sent with the same ones.
        running_[key] = sent;
    }
    return true;
}

// The SDK's last argument is a stop flag, so start is passed as 0 and stop as 1; a result other
// than 0 means success.
bool CPTZControl::Control(int32_t login, int32_t channel, const RunningCommand& command, bool start) {
    auto control = DEVLINK_SDK(context_, QVPTZControlEx);
    return control != nullptr && control(login, channel, command.command, command.param1, command.param2,
                                         command.param3, start ? 0 : 1) != 0;
}

// Sends the stop for each command still running on the device. Entries whose stop fails stay for
// the next attempt, and other devices are skipped.
void CPTZControl::StopRunning(uint32_t deviceID) {
    const int32_t login = deviceMgr_ ? deviceMgr_->GetLoginHandle(static_cast<int>(deviceID)) : 0;
    for (auto it = running_.begin(); it != running_.end();) {
        if (it->first.first != deviceID || !Control(login, it->first.second, it->second, false)) {
            ++it;
            continue;
        }
        // erase returns the next entry, so the loop advances by itself only where nothing was
        // erased.
        it = running_.erase(it);
    }
}

// Stops kept from earlier pages go first, then those of the commands this object started itself.
void CPTZControl::OnDeviceBack(unsigned int deviceID) {
    SendKeptStops(deviceID);
    StopRunning(deviceID);
}

// A fresh login sends only the kept stops; running_ is left to OnDeviceBack and ReleaseDevice.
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
    // Kept stops are filed by address and port rather than device ID, so they can be found again
    // under another login. One that fails again is put back for the next chance.
    for (const auto& [channel, motion] : kept.Take(device->ip, device->port)) {
        if (!Control(login, channel, motion, false)) {
            kept.Keep(device->ip, device->port, channel, motion);
        }
    }
}

// Forgets the device: running commands are stopped or handed on, then its object IDs are dropped.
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
        // The address and port come from the device's record; without one the command cannot be
        // filed and is simply forgotten.
        if (record != nullptr) {
            KeptPtzStops::ForLauncher().Keep(record->ip, record->port, it->first.second, it->second);
        }
        it = running_.erase(it);
    }
    // The IDs came from the login that ends here, so the next GetObjectID asks the device anew.
    std::erase_if(objectIds_, [device](const auto& entry) { return entry.first.first == device; });
}

// Turns a dragged rectangle into an offset from the window's centre and a zoom factor. For a
// window of 800 by 600 at 0,0 and a drag from 100,100 to 300,250, the middle is 200,175 against a
// centre of 400,300. That gives x = -200 * 16384 / 800 = -4096, y = -125 * 16384 / 600 = -3413 and
// zoom = 480000 / 30000 = 16.
CPTZControl::RectMove CPTZControl::RectParameters(const float* first, const float* second,
                                                  const wpRect& window) {
    const float cx = static_cast<float>((window.left + window.right) * 0.5);
    const float cy = static_cast<float>((window.top + window.bottom) * 0.5);
    const int32_t width = static_cast<int32_t>(std::fabs(static_cast<float>(window.right - window.left)));
    const int32_t height = static_cast<int32_t>(std::fabs(static_cast<float>(window.bottom - window.top)));
    const int32_t sx = static_cast<int32_t>((first[0] + second[0]) * 0.5);
    const int32_t sy = static_cast<int32_t>((first[1] + second[1]) * 0.5);
    // The offset is scaled so that the window's edges lie at -8192 and 8192, whatever its size.
    const float x = static_cast<float>((sx - cx) * 8192.0 * 2 / width);
    const float y = static_cast<float>((sy - cy) * 8192.0 * 2 / height);
    const int32_t dx = static_cast<int32_t>(second[0] - first[0]);
    const int32_t dy = static_cast<int32_t>(second[1] - first[1]);
    int32_t zoom = 0;
    // A drag less than a pixel wide or high has no area to divide by; zoom stays 0 and only the
    // offset counts.
    if (dx != 0 && dy != 0) {
        // The products are taken in 64 bits because width times height can exceed an int32_t.
        zoom = static_cast<int32_t>((static_cast<int64_t>(width) * height) / (static_cast<int64_t>(dx) * dy));
        // dx times dy is negative when the drag runs down and left or up and right. Turning the
        // sign for upward drags leaves it depending on the horizontal direction alone: left to
        // right gives a positive zoom, right to left a negative one.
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
    // Command gets the same three parameters for a start and a stop, but a start is not entered in
    // running_.
    const RectMove move = RectParameters(first, second, *window);
    return Command(deviceID, object, kPositionByRect, move.x, move.y, move.zoom, start);
}

// Diagonal moves pass the vertical speed as the first parameter and the level speed as the second.
// Moves along one axis, vertical ones included, leave the first at 0 and pass their speed as the
// second.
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
// Zoom, focus and aperture carry multiple where the one-axis moves carry their speed.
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

// The buffer starts zeroed and the device is offered one byte less than it holds, so the parser
// gets a terminated text. A reply that does not parse counts as a failure, like one that never
// came.
bool CPTZControl::SendOn(Partsdeck::IDeviceLine& line, const std::string& text, Json::Value& reply) {
    char buffer[kReplySize + 1] = {};
    return line.TransmitInfo(text.c_str(), buffer, kReplySize) && ParseJsonText(buffer, reply);
}

// Starts with 1024 bytes and doubles while the library reports the buffer as too small, up to 1
// MiB, which makes eleven attempts at most. Each attempt sends the request again, so it suits
// requests that only read. Any other error ends it at once, as does a library without
// GetLastError.
bool CPTZControl::SendListingOn(Partsdeck::IDeviceLine& line, const std::string& text, Json::Value& reply) {
    auto lastError = reinterpret_cast<WirelinkApi::Fn::GetLastError>(line.SdkFunction("GetLastError"));
    std::vector<char> buffer(kReplySize + 1);
    while (true) {
        // Clears what the failed attempt may have left, so old bytes cannot trail a shorter reply.
        std::fill(buffer.begin(), buffer.end(), '\0');
        // One byte stays 0, so the reply is always a terminated text.
        if (line.TransmitInfo(text.c_str(), buffer.data(), static_cast<int>(buffer.size() - 1))) {
            return ParseJsonText(buffer.data(), reply);
        }
        const bool tooSmall =
            lastError != nullptr && static_cast<uint32_t>(lastError()) == WirelinkApi::kErrorBufferTooSmall;
        if (!tooSmall || buffer.size() >= kLongestListing) {
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Runs on the calling thread and fails for an unknown device; the caller must have put the object
// into the request already.
bool CPTZControl::Send(int deviceID, const Json::Value& request, Json::Value& reply) {
    DeviceRecord* device = deviceMgr_ ? deviceMgr_->FindDevice(deviceID) : nullptr;
    if (device == nullptr) {
        return false;
    }
    DeviceLine line = deviceMgr_->LineOf(*device);
    return SendOn(line, Foundation::WriteStyledJson(request), reply);
}

bool CPTZControl::SendForListing(int deviceID, const Json::Value& request, Json::Value& reply) {
    DeviceRecord* device = deviceMgr_ ? deviceMgr_->FindDevice(deviceID) : nullptr;
    if (device == nullptr) {
        return false;
    }
    DeviceLine line = deviceMgr_->LineOf(*device);
    return SendListingOn(line, Foundation::WriteStyledJson(request), reply);
}

// Builds the request without its object, which callers add once they know it. The kind indexes the
// method table, so the table must follow the order of the kinds, and kObjectID, which has no
// method here, must not be passed.
Json::Value CPTZControl::RequestOf(const Partsdeck::PtzRequest& request) {
    using R = Partsdeck::PtzRequest;
    static const char* const kMethods[] = {"ptz.getPresets",   "ptz.gotoPreset", "ptz.setPreset",
                                           "ptz.removePreset", "ptz.start",      "ptz.start"};
    Json::Value out(Json::objectValue);
    out["method"] = kMethods[request.kind];
    Json::Value params(Json::objectValue);
    switch (request.kind) {
        case R::kGetPresets:
            // A listing has no parameters, but the member is still sent, as null.
            out["params"] = Json::Value();
            return out;
        case R::kGotoPreset: {
            const double s = PresetSpeed(request.speed);
            params["index"] = request.index;
            params["speed"] = Json::Value(Json::arrayValue);
            // The device gets the one speed three times, as an array.
            for (int i = 0; i < 3; ++i) {
                params["speed"].append(s);
            }
            break;
        }
        case R::kSetPreset:
            params["index"] = request.index;
            // A null name becomes an empty one, because a Json::Value cannot be built from a null
            // character pointer.
            params["name"] = request.name == nullptr ? "" : request.name;
            break;
        case R::kRemovePreset:
            params["index"] = request.index;
            break;
        default:
            // Both tour kinds share a method; the code tells starting from stopping, and arg1
            // carries the tour's index.
            params["code"] = request.kind == R::kStartTour ? "StartTour" : "StopTour";
            params["arg1"] = request.index;
            params["arg2"] = 0;
            params["arg3"] = 0;
            break;
    }
    out["params"] = params;
    return out;
}

// Only a boolean true is success; a missing result or one of another type is a failure.
bool CPTZControl::ResultOf(const Json::Value& reply) {
    const Json::Value& result = JsonMember(reply, "result");
    return result.isBool() && result.asBool();
}

// Returns nothing when the reply does not have the expected shape, which callers turn into an
// empty text. The result only has to be a boolean, its value is not looked at; a null list is
// accepted like an array.
std::optional<std::string> CPTZControl::PresetsOf(const Json::Value& reply) {
    if (!JsonMember(reply, "result").isBool()) {
        return std::nullopt;
    }
    const Json::Value& params = JsonMember(reply, "params");
    if (!params.isObject() || !params.isMember("presets")) {
        return std::nullopt;
    }
    const Json::Value& presets = params["presets"];
    if (!presets.isArray() && !presets.isNull()) {
        return std::nullopt;
    }
    return Foundation::WriteStyledJson(presets);
}

bool CPTZControl::SendForResult(int deviceID, unsigned int object, const Partsdeck::PtzRequest& request) {
    Json::Value sent = RequestOf(request);
    sent["object"] = static_cast<Json::UInt>(object);
    Json::Value reply;
    return Send(deviceID, sent, reply) && ResultOf(reply);
}

const char* CPTZControl::GetPresets(int deviceID, unsigned int object) {
    Json::Value request = RequestOf({Partsdeck::PtzRequest::kGetPresets, 0, 0, nullptr});
    request["object"] = static_cast<Json::UInt>(object);
    Json::Value reply;
    if (!SendForListing(deviceID, request, reply)) {
        return kEmptyText;
    }
    std::optional<std::string> presets = PresetsOf(reply);
    if (!presets) {
        return kEmptyText;
    }
    // The member owns the text behind the returned pointer, so the caller must copy it before the
    // next successful call replaces it.
    presetsText_ = std::move(*presets);
    return presetsText_.c_str();
}

float CPTZControl::PresetSpeed(int speed) {
    const int clamped = speed >= 8 ? 8 : (speed <= 1 ? 1 : speed);
    return static_cast<float>(clamped * 0.125);
}

bool CPTZControl::GotoPreset(int deviceID, unsigned int object, int index, int speed) {
    return SendForResult(deviceID, object, {Partsdeck::PtzRequest::kGotoPreset, index, speed, nullptr});
}

bool CPTZControl::SetPreset(int deviceID, unsigned int object, int index, const char* name) {
    return SendForResult(deviceID, object, {Partsdeck::PtzRequest::kSetPreset, index, 0, name});
}

bool CPTZControl::RemovePreset(int deviceID, unsigned int object, int index) {
    return SendForResult(deviceID, object, {Partsdeck::PtzRequest::kRemovePreset, index, 0, nullptr});
}

bool CPTZControl::StartTour(int deviceID, unsigned int object, int index) {
    return SendForResult(deviceID, object, {Partsdeck::PtzRequest::kStartTour, index, 0, nullptr});
}

bool CPTZControl::StopTour(int deviceID, unsigned int object, int index) {
    return SendForResult(deviceID, object, {Partsdeck::PtzRequest::kStopTour, index, 0, nullptr});
}

namespace {

// What the worker brings back: the object it resolved (0: none asked or none given) and the reply.
struct PtzReply {
    // Also 0 when the device answered without naming an instance.
    int32_t object = 0;
    bool reached = true;  // false: the object was asked for and the device did not answer
    bool sent = false;
    Json::Value reply;
};

}  // namespace

// Does the work of GetObjectID and the preset and tour calls without making the caller wait. run
// talks to the device using only copies and the line; done then updates objectIds_ and answers. A
// false return for a bad request means nothing was posted and no answer follows.
bool CPTZControl::RequestLater(int deviceID, int channel, const Partsdeck::PtzRequest* request,
                               const Partsdeck::LaterAnswer* answer) {
    using R = Partsdeck::PtzRequest;
    // The range check also protects RequestOf, whose method table is indexed by the kind.
    if (request == nullptr || answer == nullptr || request->kind < R::kGetPresets ||
        request->kind > R::kObjectID || !deviceMgr_ || deviceMgr_->FindDevice(deviceID) == nullptr) {
        return false;
    }
    const Key key{static_cast<uint32_t>(deviceID), channel};
    const auto known = objectIds_.find(key);
    const int32_t knownObject = known == objectIds_.end() ? 0 : known->second;
    const bool listing = request->kind == R::kGetPresets;
    const bool objectOnly = request->kind == R::kObjectID;
    // An object-only request never reaches RequestOf, as it has no entry in the method table.
    auto run = [sent = objectOnly ? Json::Value() : RequestOf(*request), knownObject, channel, listing,
                objectOnly](Partsdeck::IDeviceLine& line) {
        PtzReply got;
        // 0 stands for no known ID, so the instance is asked for first and the request proper
        // follows on the same line.
        got.object = knownObject != 0 ? knownObject : InstanceOn(line, channel, &got.reached);
        if (objectOnly || !got.reached) {
            return got;
        }
        Json::Value text = sent;
        text["object"] = static_cast<Json::UInt>(got.object);
        const std::string written = Foundation::WriteStyledJson(text);
        got.sent = listing ? SendListingOn(line, written, got.reply) : SendOn(line, written, got.reply);
        return got;
    };
    auto done = [this, key, knownObject, listing, objectOnly, to = *answer](PtzReply got, bool loginHeld) {
        // When nobody waits for the answer any more, a newly resolved object is not kept either.
        if (!to.Wanted()) {
            return;
        }
        // An object asked of a login that ended belongs to no login of the page; one the device did not
        // answer (a drop) is not made up: the request fails.
        if (!loginHeld || !got.reached) {
            to.done(0, listing ? kEmptyText : nullptr);
            return;
        }
        // Goes through KeepObjectID because another request may have stored an ID for the channel
        // meanwhile; that one then stays. An answer without an instance gets a counter number
        // here, as in GetObjectID.
        const int32_t object = knownObject != 0 ? knownObject : KeepObjectID(key, got.object);
        if (objectOnly) {
            to.done(object, nullptr);
            return;
        }
        if (listing) {
            const std::optional<std::string> presets = got.sent ? PresetsOf(got.reply) : std::nullopt;
            // The number is 1 for a listing even when no presets could be read; the empty text
            // tells that. The text belongs to this call, so the receiver has to copy it before
            // returning.
            to.done(1, presets ? presets->c_str() : kEmptyText);
            return;
        }
        to.done(got.sent && ResultOf(got.reply) ? 1 : 0, nullptr);
    };
    return deviceMgr_->PostDeviceCall(deviceID,
                                      Partsdeck::MakeDeviceCall(alive_, std::move(run), std::move(done)));
}

}  // namespace Devlink
