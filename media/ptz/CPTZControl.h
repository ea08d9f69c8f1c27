#pragma once
// Pan-tilt-zoom steering of the camera in the selected video window: moves, lens control, presets
// and tours, each forwarded to the device client's Partsdeck::IPTZControlSet for the device and PTZ
// object of that window's active player. For the product type "Customer" a finished PTZ-locate drag
// is sent to the device as a fast positioning command instead of the page event.
#include <functional>
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPTZControlSet.h"
#include "interfaces/IPTZLocateSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/PendingStart.h"
#include "media/ptz/IRectAreaSelOP.h"

namespace Avcore {

class CPTZControl {
  public:
    explicit CPTZControl(const ComponentContext* context);
    CPTZControl(const CPTZControl&) = delete;
    CPTZControl& operator=(const CPTZControl&) = delete;
    ~CPTZControl();

    // Page methods.
    unsigned int GetObjectID(unsigned int deviceID, int winID);
    bool MoveUpperLeft(int verticalSpeed, int levelSpeed, bool flag);
    bool MoveUpperRight(int verticalSpeed, int levelSpeed, bool flag);
    bool MoveLowerLeft(int verticalSpeed, int levelSpeed, bool flag);
    bool MoveLowerRight(int verticalSpeed, int levelSpeed, bool flag);
    bool MoveUpwards(int verticalSpeed, bool flag);
    bool MoveLeft(int levelSpeed, bool flag);
    bool MoveRight(int levelSpeed, bool flag);
    bool MoveLower(int verticalSpeed, bool flag);
    bool ControlZoom(int nMultiple, int flag, bool flag1);
    bool ControlFocus(int nMultiple, int flag, bool flag1);
    bool ControlAperture(int nMultiple, int flag, bool flag1);
    const char* GetPresetInfo();
    const char* GetPresetName(unsigned int deviceID, unsigned int objID, int index);
    bool GotoPreset(int index, int nSpeed);
    bool RemovePreset(int index);
    bool SetPreset(int index, const char* name);
    bool StartTour(int index);
    bool StopTour(int index);
    bool StartTourByChannel(int channel, int index);
    // The same, answered later (by the page's call id) once the device replied.
    void GetPresetInfoLater(int id);
    void GotoPresetLater(int index, int nSpeed, int id);
    void RemovePresetLater(int index, int id);
    void SetPresetLater(int index, const char* name, int id);
    void StartTourLater(int index, int id);
    void StopTourLater(int index, int id);
    void StartTourByChannelLater(int channel, int index, int id);
    // Moves and lens controls, answered later: the camera's object is asked for on the device's worker,
    // in line behind what the page queued before, so a stop never overtakes its move.
    void GetObjectIDLater(unsigned int deviceID, int winID, int id);
    void MoveUpperLeftLater(int verticalSpeed, int levelSpeed, bool flag, int id);
    void MoveUpperRightLater(int verticalSpeed, int levelSpeed, bool flag, int id);
    void MoveLowerLeftLater(int verticalSpeed, int levelSpeed, bool flag, int id);
    void MoveLowerRightLater(int verticalSpeed, int levelSpeed, bool flag, int id);
    void MoveUpwardsLater(int verticalSpeed, bool flag, int id);
    void MoveLeftLater(int levelSpeed, bool flag, int id);
    void MoveRightLater(int levelSpeed, bool flag, int id);
    void MoveLowerLater(int verticalSpeed, bool flag, int id);
    void ControlZoomLater(int nMultiple, int flag, bool flag1, int id);
    void ControlFocusLater(int nMultiple, int flag, bool flag1, int id);
    void ControlApertureLater(int nMultiple, int flag, bool flag1, int id);

    // The locate handler for the product type "Customer".
    void OnLocateDone(IRectAreaSelOP* selector, const float* start, const float* end, WinEventArgs* event);

  private:
    // The camera of the selected window: its device and PTZ object.
    struct Camera {
        int deviceId;
        unsigned int objectId;
    };
    // The same camera by its channel, for the later requests, which resolve the object on the device.
    struct Channel {
        int deviceId;
        int channel;
    };
    // A request of the page's call id that waits on its device.
    struct Pending {
        int deviceId = 0;
        std::unique_ptr<PendingStart> start;
    };
    // Slots by their arguments after (device, object): two values and a flag (diagonal moves and
    // lens controls), one value and a flag, an index.
    using TwoValueSlot = fastdelegate::FastDelegate5<int, unsigned int, int, int, bool, bool>;
    using OneValueSlot = fastdelegate::FastDelegate4<int, unsigned int, int, bool, bool>;
    using IndexSlot = fastdelegate::FastDelegate3<int, unsigned int, int, bool>;

    void OnImplComLoaded();
    void OnPluginInitialized();
    void OnRemoteDevicePreLogout(unsigned int deviceId);
    void OnRemoteDeviceLost(unsigned int deviceId);

    Camera SelectedCamera();
    Channel SelectedChannel();
    // What a later request's answer does with (result, text): 0 is the failure (a logout, a refused post).
    using Answer = std::function<void(int result, const char* text)>;
    // Posts the request under key (the page's call id, or a negative key of ours); waiting() answers
    // instead when the device client has no later road.
    void RequestLater(Channel camera, const Partsdeck::PtzRequest& request, int key,
                      const std::function<void()>& waiting, const Answer& answer);
    // The same for a page's preset or tour call: the answer is the device's (presets text or bool).
    void RequestForPage(Channel camera, const Partsdeck::PtzRequest& request, int id,
                        const std::function<void()>& waiting);
    // The camera's object on the device's worker, then move(object) on the component thread; the page's
    // call id hears what it returned (false when the object could not be had).
    void MoveLater(Channel camera, int id, const std::function<bool()>& waiting,
                   const std::function<bool(Camera)>& move);
    void ForwardLater(TwoValueSlot Partsdeck::IPTZControlSet::*slot, int first, int second, bool flag,
                      int id);
    void ForwardLater(OneValueSlot Partsdeck::IPTZControlSet::*slot, int value, bool flag, int id);
    // A logout of the device: what waits on it answers its failure now.
    void CancelPending(int deviceId);
    int ActivePlayerOf(int windowId);
    int DeviceOfPlayer(int playerId);
    unsigned int ObjectOfWindow(int deviceId, int windowId);
    unsigned int ObjectOfChannel(int deviceId, int channel);

    bool Forward(TwoValueSlot Partsdeck::IPTZControlSet::*slot, int first, int second, bool flag);
    bool Forward(OneValueSlot Partsdeck::IPTZControlSet::*slot, int value, bool flag);
    bool Forward(IndexSlot Partsdeck::IPTZControlSet::*slot, int index);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    Foundation::CSharedPtr<Partsdeck::IPTZLocateSet> locate_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IPTZControlSet> ptz_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    std::map<int, Pending> pending_;
    // Keys of the requests no page call asked for (a locate drag's positioning).
    int nextOwnKey_ = -1;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CPTZControl);
