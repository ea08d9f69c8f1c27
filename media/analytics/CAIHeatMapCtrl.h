#pragma once
// The AI heat map: the page asks a device's video statistics service for a heat map (or the tracks
// people walked) of a channel and time span; the device streams the data to a subscription, a
// picture mixer made by the requested type composes it over the selected window, and the page may
// save the picture. The data arrives on the device client's thread, so the current mixer is held
// under a lock and used through shared copies. The device's object and subscription are made on the
// device's worker ("CreateAIHeatMap" answers later); a logout, a drop or a new request while they are
// made lets go of what the worker brings back.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <json/json.h>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/NotificationRelay.h"
#include "media/analytics/CPicMixProcess.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"

namespace Avcore {

class CAIHeatMapCtrl {
  public:
    static constexpr int kReplySize = 1024;
    static constexpr int kWaitMs = 20000;
    static constexpr std::int64_t kErrorBase = 0x13030000;

    explicit CAIHeatMapCtrl(const ComponentContext* context);
    CAIHeatMapCtrl(const CAIHeatMapCtrl&) = delete;
    CAIHeatMapCtrl& operator=(const CAIHeatMapCtrl&) = delete;
    ~CAIHeatMapCtrl();

    // Page methods. CreateAIHeatMap waits for the device (the page host's and the older interface's
    // road); CreateAIHeatMapLater answers once the device's worker is done.
    int CreateAIHeatMap(std::string type, std::string beginTime, std::string endTime, int ptzID, int channel);
    void CreateAIHeatMapLater(std::string type, std::string beginTime, std::string endTime, int ptzID,
                              int channel, int id);
    bool SetAIHeatMapParam(std::string param);
    bool SaveHeatMap(const Foundation::WritePath& filePath);

    // The device client's call for every message of the subscription.
    void OnHeatMapData(const char* text, const char* buffer, int length);

    std::shared_ptr<CPicMixProcess> mixer();
    int min() const { return min_; }
    int max() const { return max_; }
    // A device object is held (made and not yet torn down), or one is being made on the worker.
    bool HoldsDeviceObject() const { return object_ != 0; }
    bool Pending() const { return pending_; }

  private:
    // A device object and its subscription, as the device's part makes them.
    struct Held {
        std::uint64_t object = 0;
        std::uint64_t sid = 0;
        std::int32_t login = 0;  // the login it was made on; 0: whatever login the device had
    };
    void OnImplComLoaded();
    // The exit signal comes while the device manager still lives: the device object is left and
    // destroyed here, and the destructor (which may come after the manager went) has nothing to do.
    void OnLocalFuncExit();
    void OnPreLogout(unsigned int deviceID);
    void OnConnectionLost(unsigned int deviceID);
    int LatestLogin() const;
    int SelectedWindow() const;
    void ReplaceMixer(std::shared_ptr<CPicMixProcess> mixer);
    std::shared_ptr<CPicMixProcess> MakeMixer(const std::string& type) const;
    // Leaves the subscription and destroys the device object, when one is held: here when `wait`,
    // else on the device's worker. A request still being made lets go of what it gets.
    void TearDownDeviceObject(bool wait);
    // A teardown that waits where the caller waits by design (the older interface, a page's close).
    void TearDownWhereCallerWaits();
    // The mixer for a new request; -2 while the current one still works.
    int PrepareMixer(const std::string& type);
    // What a subscription's end leaves: the mixer and the Save method of a request that held.
    int Finish(const Held& held, int result, const std::shared_ptr<Partsdeck::NotificationRelay>& relay);

    // The device's part, on whichever thread the line runs: nothing of this object is touched.
    static Held MakeObject(Partsdeck::IDeviceLine& line, int channel);
    // Subscribes the object and asks for the data; 0, or the failure's code. A failure tears it down.
    static int Subscribe(Partsdeck::IDeviceLine& line, Held& held, const Json::Value& condition,
                         std::int64_t proc, const std::shared_ptr<Partsdeck::NotificationRelay>& relay);
    // Nothing when the login it was made on ended (its object and subscription went with it).
    static void TearDown(Partsdeck::IDeviceLine& line, const Held& held);
    static int ResultOfError(const Json::Value& reply);
    void OnObjectMade(std::uint64_t generation, int device, const std::string& type,
                      const Json::Value& condition, int id, Held held, bool loginHeld);
    void OnSubscribed(std::uint64_t generation, int device, int id,
                      const std::shared_ptr<Partsdeck::NotificationRelay>& relay, Held held, int result,
                      bool loginHeld);
    // A device object that came back to no request: torn down on its device's worker.
    void LetGoOf(int device, const Held& held);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    std::mutex mixerMutex_;
    std::shared_ptr<CPicMixProcess> mixer_;
    std::atomic<int> min_{1};
    std::atomic<int> max_{10};
    std::atomic<int> node_{0};
    int deviceId_ = 0;  // the device whose object and subscription are held (or being made)
    std::uint64_t object_ = 0;
    std::uint64_t sid_ = 0;
    std::int32_t login_ = 0;
    // Every request, teardown or drop starts a new one: a completion of an older one lets go.
    std::uint64_t generation_ = 0;
    bool pending_ = false;
    Partsdeck::IRemoteDeviceMgrSet::NotificationHandler handler_;
    // Where the subscription delivers; cut when it ends or this goes.
    std::shared_ptr<Partsdeck::NotificationRelay> relay_;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CAIHeatMapCtrl);
