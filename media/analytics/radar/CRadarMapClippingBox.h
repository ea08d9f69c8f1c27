#pragma once
// The 16 : 9 clipping box over the radar map shown in a video window: moved by a drag inside it,
// resized at 16 : 9 by a corner, the picture cut to it ("ClipRadarMap"), the cut kept at 1920 x 1080
// ("ComfirmRadarMapClipping") or dropped, and the map sent to the radar as its 1920 x 1080 JPEG
// ("UploadRadarMap"). Follows the map control's two signals. Page methods, window events and
// signals run on the component thread; the draw callback comes from the player's drawing thread and
// draws a copy of the box taken under a short lock.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/analytics/radar/CRadarDataManager.h"
#include "media/core/HostBindings.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/LivenessFlag.h"
#include "media/core/PendingStart.h"
#include "media/core/RectHelpers.h"
#include "media/players/CPicturePlayerCtrl.h"

namespace Avcore {

class CPageWorker;
class CRadarMapCalibration;

class CRadarMapClippingBox : public Foundation::IWinEventHandler {
  public:
    enum State : int { NoMap = 0, Shown = 9, PressedInside = 10, Moving = 11, PressedCorner = 12, Resizing = 13 };
    static constexpr int kTargetWidth = 1920;
    static constexpr int kTargetHeight = 1080;
    static constexpr int kAspectWidth = 16;
    static constexpr int kAspectHeight = 9;
    static constexpr float kMinimumSide = 4.0f;
    static constexpr const char* kCropFileName = "CropImage.jpg";
    static constexpr const char* kConfirmedFileName = "CropedImage.jpg";
    static constexpr const char* kConvertFileName = "Convert.jpg";
    static constexpr const char* kDeviceFolder = "/mnt/appdata/radarPicCur";
    static constexpr const char* kDeviceFileName = "radarmap.jpg";

    explicit CRadarMapClippingBox(const ComponentContext* context);
    CRadarMapClippingBox(const CRadarMapClippingBox&) = delete;
    CRadarMapClippingBox& operator=(const CRadarMapClippingBox&) = delete;
    ~CRadarMapClippingBox() override;

    // Page methods.
    bool ClipRadarMap();
    void ClipRadarMapLater(int id);
    bool CancelRadarMapClipping();
    bool ComfirmRadarMapClipping();
    void ComfirmRadarMapClippingLater(int id);
    bool UploadRadarMap();
    void UploadRadarMapLater(int id);

    // Corners 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, in window pixels.
    std::vector<wpPoint> Box() const;
    int State() const { return state_; }
    bool IsActive() const { return active_; }
    const std::string& CropFile() const { return cropFile_; }
    int MapWidth() const { return mapWidth_; }
    int MapHeight() const { return mapHeight_; }

    // The 16 : 9 fit of a size: 16 k x 9 k with k = min(w / 16, h / 9).
    static void AspectFit(int& width, int& height);
    // The box a window of that rectangle starts with: half its width, 16 : 9, about its centre.
    static std::vector<wpPoint> ResetBox(const wpRect& window);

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
    void OnMapReady(int value);
    void OnRegionChange(int windowId, const wpRect& rect);
    bool Activate(int deviceId, int window);
    void Deactivate();
    // The file an upload sends before its conversion: the pending cut, else the map; empty for none.
    std::string UploadSourceFile() const;
    // The size of the map as it now stands, as the data manager tells its readers.
    void TakeUploadSize(int width, int height);
    // The cut written to file is pending now, shown in its window (from the drawn picture when given),
    // with the box reset for the window's client rectangle.
    void TakeCut(const std::string& file, const wpRect& client, int width, int height,
                 const CPicturePlayerCtrl::WindowPicture* drawn);
    void FireClippingOp();
    // The scaled cut is the map now, shown in its window.
    void KeepScaledCut(const std::string& file);
    void SetState(int state);
    void MoveBox(const wpPoint& point, const wpRect& bounds);
    void ResizeBox(const wpPoint& point, const wpRect& bounds);
    void SetBox(const std::vector<wpPoint>& box);
    void Redraw();
    wpRect ClientRect() const;
    std::string WorkFile(const char* name) const;
    std::string MapFile() const;
    Partsdeck::IPlayerMgrSet::DrawHandler DrawHandler();
    fastdelegate::FastDelegate3<bool, int, int> ActiveHandler();
    fastdelegate::FastDelegate1<int> ReadyHandler();
    fastdelegate::FastDelegate2<int, const wpRect&> RegionHandler();

    ComponentContext context_{};
    Foundation::CSharedPtr<CRadarMapCalibration> map_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IRemoteFileManagerSet> files_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    Foundation::CSharedPtr<CPicturePlayerCtrl> pictures_;
    Foundation::CSharedPtr<CRadarDataManager> data_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<CPageWorker> pageWorker_;
    LivenessFlag alive_ = MakeLivenessFlag();

    mutable std::mutex mutex_;  // guards box_, state_ and drawWindow_ against the draw callback
    std::vector<wpPoint> box_{4, wpPoint{0, 0}};
    int state_ = NoMap;
    int drawWindow_ = -1;  // window_ as the draw callback reads it

    int window_ = -1;
    int nodeIndex_ = -1;
    int playerId_ = 0;
    int deviceId_ = 0;
    bool active_ = false;
    bool regionConnected_ = false;
    int selectedCorner_ = -1;
    // The upload on its way: one at a time, since the next would write the file it sends.
    std::unique_ptr<PendingStart> upload_;
    wpPoint anchor_{0, 0};
    std::string cropFile_;
    wpRect windowRect_{0, 0, 0, 0};
    int mapWidth_ = 0;
    int mapHeight_ = 0;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRadarMapClippingBox);
