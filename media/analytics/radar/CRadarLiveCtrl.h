#pragma once
// What a radar sees, live, over its map picture: the detection area as a translucent pie, the guard
// lines with their crossing directions, and every tracked target as a marker with its id and a short
// trail. Targets come from the device's alarm-point subscription on the device's callback thread;
// page calls and window changes arrive on the component thread, the draw callback through the
// player's draw signal. The tracks and the drawn geometry share one lock; the draw callback takes a
// copy under it and draws without holding it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <mutex>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/NotificationRelay.h"
#include "media/analytics/radar/CRadarDataManager.h"
#include "media/analytics/radar/RadarGuardLine.h"
#include "media/analytics/radar/RadarMapView.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"
#include "media/core/RectHelpers.h"

namespace Avcore {

class CPicturePlayerCtrl;
class CRadarMapCalibration;

struct RadarTrackPoint {
    float x;  // 0..8192 grid
    float y;
    int TrackID;
    int PointType;
};

class CRadarLiveCtrl {
  public:
    static constexpr int kGridSize = 8192;
    static constexpr size_t kMaxTrackPoints = 21;
    // Tracks kept at once: a notification's further new tracks wait until one ends.
    static constexpr size_t kMostTracks = 128;
    static constexpr int kProc = 123;
    static constexpr int kReplySize = 1024;
    static constexpr int kReplyLimit = 1023;
    static constexpr int kDeviceWaitMs = 20000;

    // What a draw needs, copied under the lock.
    struct Picture {
        RadarMapView view;
        double direction = 270;
        int windowWidth = 0;
        int windowHeight = 0;
        std::vector<RadarGuardLine> guardLines;
        std::map<int, std::vector<RadarTrackPoint>> tracks;  // newest point first
    };

    explicit CRadarLiveCtrl(const ComponentContext* context);
    CRadarLiveCtrl(const CRadarLiveCtrl&) = delete;
    CRadarLiveCtrl& operator=(const CRadarLiveCtrl&) = delete;
    ~CRadarLiveCtrl();

    // Page method: the synchronous road (the page host's, the older interface's), which waits for the
    // device on the component thread.
    bool ActiveRadarLive(int nodeIndex, unsigned int deviceId, bool enable);
    // The same, answered later: the device's part runs on its worker.
    void ActiveRadarLiveLater(int nodeIndex, unsigned int deviceId, bool enable, int id);

    int SubscriptionId() const { return subscriptionId_; }
    Picture PictureCopy() const;

    // The device's alarm-point notification: {"params": {"info": [...]}}.
    void OnAlarmPoints(const char* text, const char* binary, int length);
    // The player's draw callback.
    bool OnPlayerDraw(int, long, HDC dc);

  private:
    void OnImplComLoaded();
    void OnRegionChange(int windowId, const wpRect& rect);
    void OnPreLogout(unsigned int deviceID);
    void OnConnectionLost(unsigned int deviceID);
    void OnConnectionBack(unsigned int deviceID);
    void Subscribe();
    void Unsubscribe();
    // What the device's worker brought back for an enable.
    struct Fetched {
        CRadarDataManager::Replies replies;
        bool attached = false;
        std::string reply;
        int32_t login = 0;
    };
    void EnableLater(int nodeIndex, unsigned int deviceId, int id);
    void DisableLater(int id);
    void OnEnableFetched(uint64_t generation, int nodeIndex, unsigned int deviceId, int id,
                         const std::shared_ptr<Partsdeck::NotificationRelay>& relay, const Fetched& fetched);
    static int SubscriptionIdOf(const Fetched& fetched);
    static Fetched AttachOn(Partsdeck::IDeviceLine& line, const std::shared_ptr<Partsdeck::NotificationRelay>& relay);
    // Posts the detach of a subscription made on the worker; done() follows it on the component thread.
    void PostDetach(unsigned int deviceId, int subscriptionId, int32_t login, std::function<void()> done);
    // The window, the map view and the draw hook of an enable, once the configuration is known.
    void ShowLive(int nodeIndex, unsigned int deviceId, RadarCaps caps);
    void EndLive();
    void ClearTracks();
    void Redraw();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<CPicturePlayerCtrl> pictures_;
    Foundation::CSharedPtr<CRadarDataManager> data_;
    Foundation::CSharedPtr<CRadarMapCalibration> map_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    Partsdeck::IRemoteDeviceMgrSet::NotificationHandler notification_;
    // The target of a subscription made on the device's worker; cut when it ends or this goes.
    std::shared_ptr<Partsdeck::NotificationRelay> relay_;
    LivenessFlag alive_ = MakeLivenessFlag();
    // Every enable, disable, pre-logout or drop starts a new one: a completion of an older one lets go.
    uint64_t generation_ = 0;
    int32_t login_ = 0;  // the login the subscription was made on

    mutable std::mutex mutex_;  // guards picture_
    Picture picture_;

    int subscriptionId_ = 0;
    bool subscribed_ = false;  // the device holds our alarm-point subscription
    bool enabled_ = false;
    unsigned int deviceId_ = 0;
    int nodeIndex_ = -1;
    int window_ = -1;
    int playerId_ = 0;
    int mapWidth_ = 0;
    int mapHeight_ = 0;
    wpRect windowRect_{0, 0, 0, 0};
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRadarLiveCtrl);
