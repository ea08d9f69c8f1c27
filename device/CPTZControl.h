#pragma once
// Pan-tilt-zoom control: motions, zoom, focus, iris and rectangle positioning through the device
// SDK; presets and tours as JSON-RPC requests to the device's PTZ service. A caller asks for the
// object id of (device, channel) and names the camera by (device, object id) afterwards. Fills the
// "" copy of Partsdeck::IPTZControlSet when the page's protocol is "Protocol2".
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <json/json.h>

#include "device/KeptPtzStops.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IPTZControlSet.h"

namespace Partsdeck {
class IDeviceLine;
}

namespace Devlink {

class CRemoteDeviceMgr;
struct DeviceRecord;

class CPTZControl {
  public:
    explicit CPTZControl(const ComponentContext* context);
    CPTZControl(const CPTZControl&) = delete;
    CPTZControl& operator=(const CPTZControl&) = delete;
    ~CPTZControl();

    // Slots of the set.
    unsigned int GetObjectID(int deviceID, int channel);
    // Before a logout: stops what still runs on the device's cameras and forgets its object ids.
    void ReleaseDevice(int deviceID);
    bool PositionByRect(int deviceID, unsigned int object, const float* first, const float* second,
                        const wpRect* window, bool start);
    bool MoveUpperLeft(int deviceID, unsigned int object, int verticalSpeed, int levelSpeed, bool start);
    bool MoveUpwards(int deviceID, unsigned int object, int verticalSpeed, bool start);
    bool MoveUpperRight(int deviceID, unsigned int object, int verticalSpeed, int levelSpeed, bool start);
    bool MoveLeft(int deviceID, unsigned int object, int levelSpeed, bool start);
    bool MoveRight(int deviceID, unsigned int object, int levelSpeed, bool start);
    bool MoveLowerLeft(int deviceID, unsigned int object, int verticalSpeed, int levelSpeed, bool start);
    bool MoveLower(int deviceID, unsigned int object, int verticalSpeed, bool start);
    bool MoveLowerRight(int deviceID, unsigned int object, int verticalSpeed, int levelSpeed, bool start);
    bool ControlZoom(int deviceID, unsigned int object, int multiple, int direction, bool start);
    bool ControlFocus(int deviceID, unsigned int object, int multiple, int direction, bool start);
    bool ControlAperture(int deviceID, unsigned int object, int multiple, int direction, bool start);
    const char* GetPresets(int deviceID, unsigned int object);
    bool GotoPreset(int deviceID, unsigned int object, int index, int speed);
    bool SetPreset(int deviceID, unsigned int object, int index, const char* name);
    bool RemovePreset(int deviceID, unsigned int object, int index);
    bool StartTour(int deviceID, unsigned int object, int index);
    bool StopTour(int deviceID, unsigned int object, int index);
    // The same requests on the device's worker, the channel's object resolved there when not known yet.
    bool RequestLater(int deviceID, int channel, const Partsdeck::PtzRequest* request,
                      const Partsdeck::LaterAnswer* answer);

    // The SDK's parameters of a rectangle positioning: offsets X, Y and the zoom.
    struct RectMove {
        int32_t x;
        int32_t y;
        int32_t zoom;
    };
    static RectMove RectParameters(const float* first, const float* second, const wpRect& window);
    // The preset speed sent three times: the speed clamped to 1..8, in eighths.
    static float PresetSpeed(int speed);

  private:
    using Key = std::pair<uint32_t, int32_t>;  // device ID, channel
    // A continuous command started and not yet stopped, as the SDK was given it.
    using RunningCommand = PtzMotion;

    void OnPluginInitialized();
    void OnImplComLoaded();
    int32_t FindChannelKey(uint32_t deviceID, int32_t object) const;
    // The device's dropped connection came back: what ran at the loss is stopped first of all.
    void OnDeviceBack(unsigned int deviceID);
    // A new login of the device: the stops an earlier login could not send go first of all.
    void OnDeviceLogin(unsigned int deviceID);
    const DeviceRecord* Device(uint32_t deviceID);
    void SendKeptStops(uint32_t deviceID);
    // Sends the stops of the device's running commands; those the SDK took are forgotten.
    void StopRunning(uint32_t deviceID);
    bool Control(int32_t login, int32_t channel, const RunningCommand& command, bool start);
    bool Command(int deviceID, unsigned int object, int32_t command, int32_t param1, int32_t param2,
                 int32_t param3, bool start);
    // Sends a request to the device's PTZ service; false when no reply came or it does not parse.
    bool Send(int deviceID, const Json::Value& request, Json::Value& reply);
    // The same for a listing, whose reply can outgrow the fixed buffer: while the library answers
    // that the buffer is too small, asks again with twice the room, up to kLongestListing. Only for
    // reads, which the device may answer twice without harm.
    bool SendForListing(int deviceID, const Json::Value& request, Json::Value& reply);
    bool SendForResult(int deviceID, unsigned int object, const Partsdeck::PtzRequest& request);
    // The request's method and params (the object is set when it is sent).
    static Json::Value RequestOf(const Partsdeck::PtzRequest& request);
    // The device part, on whichever thread holds the line: no member of this object is touched there.
    // reached (when given) tells whether the device answered at all.
    static int32_t InstanceOn(Partsdeck::IDeviceLine& line, int channel, bool* reached = nullptr);
    static bool SendOn(Partsdeck::IDeviceLine& line, const std::string& text, Json::Value& reply);
    static bool SendListingOn(Partsdeck::IDeviceLine& line, const std::string& text, Json::Value& reply);
    // What a reply answers: the presets text of a listing (none when it is no listing), or the result.
    static std::optional<std::string> PresetsOf(const Json::Value& reply);
    static bool ResultOf(const Json::Value& reply);
    // The object id kept for (device, channel): the device's, or a number of ours when it gave none.
    int32_t KeepObjectID(const Key& key, int32_t fromDevice);

    int32_t objectIdCounter_ = 0;
    std::map<Key, int32_t> objectIds_;
    std::map<Key, RunningCommand> running_;
    const ComponentContext* context_;
    Foundation::CSharedPtr<CRemoteDeviceMgr> deviceMgr_;
    std::string presetsText_;
    const std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace Devlink

FOUNDATION_TYPE_NAME(class, Devlink::CPTZControl);
