#pragma once
// The AI heat map: the page asks a device's video statistics service for a heat map (or the tracks
// people walked) of a channel and time span; the device streams the data to a subscription, a
// picture mixer made by the requested type composes it over the selected window, and the page may
// save the picture. The data arrives on the device client's thread, so the current mixer is held
// under a lock and used through shared copies.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "framework/LocalPath.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/analytics/CPicMixProcess.h"
#include "media/core/HostBindings.h"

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

    // Page methods.
    int CreateAIHeatMap(std::string type, std::string beginTime, std::string endTime, int ptzID, int channel);
    bool SetAIHeatMapParam(std::string param);
    bool SaveHeatMap(const Foundation::WritePath& filePath);

    // The device client's call for every message of the subscription.
    void OnHeatMapData(const char* text, const char* buffer, int length);

    std::shared_ptr<CPicMixProcess> mixer();
    int min() const { return min_; }
    int max() const { return max_; }

  private:
    void OnImplComLoaded();
    // The exit signal comes while the device manager still lives: the device object is left and
    // destroyed here, and the destructor (which may come after the manager went) has nothing to do.
    void OnLocalFuncExit();
    void OnPreLogout(unsigned int deviceID);
    void OnConnectionLost(unsigned int deviceID);
    int LatestLogin() const;
    void ReplaceMixer(std::shared_ptr<CPicMixProcess> mixer);
    std::shared_ptr<CPicMixProcess> MakeMixer(const std::string& type) const;
    // Leaves the subscription and destroys the device object, when one is held.
    void TearDownDeviceObject();
    int Subscribe(const Json::Value& condition);
    static int ResultOfError(const Json::Value& reply);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    std::mutex mixerMutex_;
    std::shared_ptr<CPicMixProcess> mixer_;
    std::atomic<int> min_{1};
    std::atomic<int> max_{10};
    std::atomic<int> node_{0};
    int deviceId_ = 0;  // the device whose object and subscription are held
    std::uint64_t object_ = 0;
    std::uint64_t sid_ = 0;
    Partsdeck::IRemoteDeviceMgrSet::NotificationHandler handler_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CAIHeatMapCtrl);
