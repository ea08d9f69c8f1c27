#pragma once
// The reference points of a stereo camera's calibration on one player's window: the user places a
// fixed number of points with the left button, picks one within 4 pixels to drag it, deletes the
// picked one with the right button; in check mode a click marks a check point and the page's verdict
// is drawn beside it. Points are window pixels, reported on the 0..8191 grid. Mouse events, page
// calls and the region-change signal come on the component thread; the draw callback runs on the
// play library's thread and reads the points from a latest-value ring and the check state under a
// lock.
#include <json/json.h>

#include <mutex>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "interfaces/types/WinTypes.h"
#include "interfaces/types/wpRect.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/RectHelpers.h"
#include "media/overlays/CLatestValueRing.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class CSteroCalbrationOP : public Foundation::IWinEventHandler {
  public:
    enum State : int { kInactive = 0, kPlacing = 7, kAllPlaced = 8, kPicked = 13 };
    // A point within this many pixels (in x and in y) of the pointer is hit.
    static constexpr int kHitTolerance = 4;
    // What the draw callback takes of the points.
    struct DrawRecord {
        std::vector<wpPoint> points;
        int current = -1;
    };

    CSteroCalbrationOP(int windowId, HWND window, int playerId, const ComponentContext* context);
    CSteroCalbrationOP(const CSteroCalbrationOP&) = delete;
    CSteroCalbrationOP& operator=(const CSteroCalbrationOP&) = delete;
    ~CSteroCalbrationOP() override;

    // What the page methods do with the operator of the selected window's player.
    bool SetNumType(int num, int type);
    bool SetConfig(const char* config);
    bool ClearAll();
    bool EnableCheck(bool enable);
    bool SetCheckResult(const char* result);
    bool SetEnabled(bool enabled);
    // Leaves the window: no handler, draw or signal of it stays connected.
    void Detach() { Leave(); }

    bool AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptLButtonUp(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptRButtonDown(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptMouseMove(int, WinEventArgs* event, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int secondary) override;
    int OnLButtonUp(WinEventArgs* event, int secondary) override;
    int OnRButtonDown(WinEventArgs* event, int secondary) override;
    int OnMouseMove(WinEventArgs* event, int secondary) override;

    // "videoPlayWinRegionChangeSignal".
    void OnWindowRegionChanged(int windowId, const wpRect& rect);
    // The player's draw signal, on the play library's thread.
    bool Draw(int windowId, long port, HDC dc);

    // Index of the first point within the tolerance of (x, y), -1 for none.
    int HitTest(float x, float y) const;

    int State() const { return state_; }
    int PointCount() const { return pointCount_; }
    int Type() const { return type_; }
    int CurrentIndex() const { return current_; }
    bool CheckMode() const { return checkMode_; }
    const std::vector<wpPoint>& Points() const { return points_; }

  private:
    // What the draw callback reads besides the points.
    struct CheckView {
        bool checkMode = false;
        wpPoint checkPoint{-1.0f, -1.0f};
        std::string result;
        wpRect window{0, 0, 0, 0};
    };

    void Join();
    void Leave();
    int EventKey() const;
    // The window's client rectangle, {0, 0, 8191, 8191} for a window of 10 pixels or less.
    wpRect TakeClientRect(bool replaceSmall);
    void SetWindowRect(const wpRect& rect);
    void SetCheckMode(bool on);
    void SetCheckPoint(const wpPoint& point);
    // No check point and no verdict.
    void ResetCheck();
    Json::Value ToGrid(const wpPoint& point) const;
    void Publish();
    void SendPoints();

    wpRect windowRect_{0, 0, 0, 0};
    int windowId_;
    HWND window_;
    int playerId_;
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translation_;
    int type_ = 0;
    int pointCount_ = -1;
    std::vector<wpPoint> points_;
    CLatestValueRing<DrawRecord> ring_;
    int current_ = -1;
    int state_ = kInactive;
    bool checkMode_ = false;
    bool enabled_ = true;
    bool joined_ = false;
    // A press placed or picked the current point: moves drag it until the release.
    bool dragging_ = false;
    mutable std::mutex checkMutex_;
    CheckView check_;
    Partsdeck::IPlayerMgrSet::DrawHandler drawHandler_;
};

}  // namespace Avcore
