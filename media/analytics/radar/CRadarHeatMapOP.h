#pragma once
// The radar-video calibration outline over one player's live video: the device's calibration-result
// subscription keeps the newest outline (points on the 0..8191 grid of the picture), and every frame
// of the player draws it as red lines within the window's drawing area, shrunk by the split mode's
// factors. Enable and disable run on the component thread, notifications on the device library's
// thread, the drawing on the play library's; the outline and the factors are shared under the
// overlay's lock and the drawing works on a copy. The attach and the detach go to the device's
// worker (nothing waits for them); the subscription's state is kept on the component thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/NotificationRelay.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/LivenessFlag.h"
#include "media/core/RectHelpers.h"

namespace Avcore {

class CRadarHeatMapOP : public Foundation::IWinEventHandler {
  public:
    static constexpr int kReplySize = 1024;
    static constexpr int kReplyLimit = 1023;
    static constexpr int kDeviceWaitMs = 20000;
    static constexpr float kGridMax = 8191.0f;
    // Points of the outline kept, the first ones the device lists.
    static constexpr size_t kMostOutlinePoints = 256;

    CRadarHeatMapOP(const ComponentContext* context, int window, int playerId);
    CRadarHeatMapOP(const CRadarHeatMapOP&) = delete;
    CRadarHeatMapOP& operator=(const CRadarHeatMapOP&) = delete;
    ~CRadarHeatMapOP() override;

    // Connects the drawing and subscribes, or disconnects and unsubscribes; asking for the state it
    // has changes nothing, so a second enable leaves one subscription at the device.
    bool Enable(bool enable);
    void SetFactors(float heightFactor, float widthFactor);

    bool IsEnabled() const { return enabled_; }
    // The device holds the subscription, or its attach is still on the device's worker.
    bool IsSubscribed() const { return subscribed_; }
    bool IsAttaching() const { return attaching_; }
    int SubscriptionId() const;
    std::vector<wpPoint> Outline() const;

    // The login of the player's device ends: the subscription is detached while it still answers.
    void EndWithLogin(unsigned int deviceID);
    // The device's connection dropped (the subscription went with it) or came back (subscribed again).
    void LoseConnection(unsigned int deviceID);
    void ConnectionBack(unsigned int deviceID);

    // The device's calibration-result notification.
    void OnCalibrateResult(const char* text, const char* binary, int length);
    // The player's draw callback.
    bool OnPlayerDraw(int window, long, HDC dc);

  private:
    void Subscribe();
    // Here where the caller waits by design (a logout made there follows at once), else on the worker.
    void Unsubscribe(bool wait);
    void OnAttached(std::uint64_t generation, int deviceId,
                    const std::shared_ptr<Partsdeck::NotificationRelay>& relay, std::int32_t login,
                    bool attached, bool loginHeld);
    // The device's part, on whichever thread the line runs: nothing of this object is touched.
    static bool Attach(Partsdeck::IDeviceLine& line,
                       const std::shared_ptr<Partsdeck::NotificationRelay>& relay);
    // Nothing when the login the subscription was made on ended (0: made on whatever login the device had).
    static void Detach(Partsdeck::IDeviceLine& line, int subscriptionId, std::int32_t login);
    void PostDetach(int deviceId, int subscriptionId, std::int32_t login,
                    std::shared_ptr<Partsdeck::NotificationRelay> relay);
    void ForgetOutline();
    int PlayerDevice() const;
    Partsdeck::IPlayerMgrSet::DrawHandler DrawHandler();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    Partsdeck::IRemoteDeviceMgrSet::NotificationHandler notification_;

    mutable std::mutex mutex_;  // guards the members below it
    int subscriptionId_ = 0;
    std::vector<wpPoint> outline_;  // the 0..8191 grid
    float heightFactor_ = 1.0f;
    float widthFactor_ = 1.0f;

    bool enabled_ = false;
    bool subscribed_ = false;  // the device holds the calibration-result subscription
    bool attaching_ = false;
    int deviceId_ = 0;        // the device it was made on
    std::int32_t login_ = 0;  // the login it was made on
    // Every enable, disable, logout or drop starts a new one: an attach of an older one lets go.
    std::uint64_t generation_ = 0;
    std::shared_ptr<Partsdeck::NotificationRelay> relay_;
    LivenessFlag alive_ = MakeLivenessFlag();
    int window_ = 0;
    int playerId_ = 0;
};

}  // namespace Avcore
