#pragma once
// The scale line of the radar map: the stored pixel line drawn over the map window, a new one drawn
// with the mouse and reported in map pixels ("MapCalbrationFinish"), and the line sent to the radar
// with its real length so the radar works out the map's real size ("CalculateMapRealSize"). Follows
// the map control's activation signal. Page methods, window events and signals run on the component
// thread; the draw callback comes from the player's drawing thread and draws a copy of the line
// taken under a short lock. The radar's map parameters and its real-size answer come from the
// device's worker.
#include <cstdint>
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/analytics/radar/CRadarDataManager.h"
#include "media/core/HostBindings.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/LivenessFlag.h"
#include "media/core/RectHelpers.h"

namespace Avcore {

class CPicturePlayerCtrl;
class CRadarMapCalibration;

class CRadarPixelLineCtrl : public Foundation::IWinEventHandler {
  public:
    enum State : int { Never = 0, WaitingForPress = 1, Pressed = 2, Dragging = 7, Complete = 8 };
    static constexpr int kReplySize = 1024;
    static constexpr int kReplyLimit = 1023;
    static constexpr int kDeviceWaitMs = 20000;

    // The line as it is drawn, in window pixels.
    struct Line {
        wpPoint start{0, 0};
        wpPoint end{0, 0};
        int state = Never;
    };

    explicit CRadarPixelLineCtrl(const ComponentContext* context);
    CRadarPixelLineCtrl(const CRadarPixelLineCtrl&) = delete;
    CRadarPixelLineCtrl& operator=(const CRadarPixelLineCtrl&) = delete;
    ~CRadarPixelLineCtrl() override;

    // Page methods. CalculateMapRealSize waits for the radar (the page host's and the older
    // interface's road); CalculateMapRealSizeLater answers once the device's worker is done.
    bool RedrawMapPixelLine();
    std::string CalculateMapRealSize(int distance);
    void CalculateMapRealSizeLater(int distance, int id);

    Line LineCopy() const;
    bool IsActive() const { return active_; }
    double Distance() const { return distance_; }

    bool AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptLButtonUp(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptMouseMove(int, WinEventArgs* event, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int) override;
    int OnLButtonUp(WinEventArgs* event, int) override;
    int OnMouseMove(WinEventArgs* event, int) override;

    // The player's draw callback.
    bool OnPlayerDraw(int, long, HDC dc);

  private:
    void OnImplComLoaded();
    void OnMapActive(bool shown, int deviceId, int window);
    void OnRegionChange(int windowId, const wpRect& rect);
    bool Activate(int window, int deviceId);
    // The stored line from the radar's map parameters, once they are back from the device's worker.
    void PlaceStoredLine();
    void Deactivate();
    // The request for the line's real size, or "" when there is nothing to ask.
    std::string RealSizeRequest(int distance, int& x0, int& y0, int& x1, int& y1);
    // The device's part, on whichever thread the line runs: the radar's reply ("" when none).
    static std::string AskRealSize(Partsdeck::IDeviceLine& line, const std::string& request);
    std::string KeepRealSize(const std::string& reply, int x0, int y0, int x1, int y1);
    void SetDragging(int flag);
    // A window point in map pixels; false when the window has no size.
    bool ToMap(const wpPoint& point, int& x, int& y) const;
    void Redraw();
    Partsdeck::IPlayerMgrSet::DrawHandler DrawHandler();
    fastdelegate::FastDelegate3<bool, int, int> ActiveHandler();
    fastdelegate::FastDelegate2<int, const wpRect&> RegionHandler();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<CPicturePlayerCtrl> pictures_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    Foundation::CSharedPtr<CRadarMapCalibration> map_;
    Foundation::CSharedPtr<CRadarDataManager> data_;

    mutable std::mutex mutex_;  // guards line_ and drawWindow_ against the draw callback
    Line line_;
    int drawWindow_ = 0;

    double distance_ = 0;
    int window_ = 0;
    int nodeIndex_ = 0;
    int playerId_ = 0;
    int deviceId_ = 0;
    bool active_ = false;
    bool regionConnected_ = false;
    // Every activation or deactivation starts a new one: map parameters of an older one are not placed.
    std::uint64_t generation_ = 0;
    LivenessFlag alive_ = MakeLivenessFlag();
    std::string result_;
    wpRect windowRect_{0, 0, 0, 0};
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRadarPixelLineCtrl);
