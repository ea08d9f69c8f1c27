#pragma once
// The digital zoom of one player's window: a rubber band dragged over the window becomes the part
// of the decoded picture that the play library shows (display region 0); a drag in the zoomed
// window pans, the wheel zooms in and out about the pointer, a right press gives the zoom up through
// the owner's cancel handler. Mouse work and page events on the component thread; the band is drawn
// by the player's draw handlers from a latest-value ring, without a lock.
//
// Windows are named by the window id the display and the players know them by.
#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/RectHelpers.h"
#include "media/overlays/CLatestValueRing.h"
#include "media/overlays/ShownRect.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class CLocalEnlargeOP : public Foundation::IWinEventHandler {
  public:
    // (window id, player) -> true when the owner took the cancel over.
    using CancelHandler = fastdelegate::FastDelegate2<int, int, bool>;
    // (window id, region on the 0..8191 grid of the picture)
    using RegionHandler = fastdelegate::FastDelegate2<int, wpRect>;

    enum State : int {
        Detached = 1,
        Armed = 2,
        BandPressed = 3,
        BandDragging = 4,
        Zoomed = 5,
        PanPressed = 6,
        Panning = 7,
    };

    CLocalEnlargeOP(const ComponentContext* context, int windowId, int playerId, const CancelHandler& cancel);
    CLocalEnlargeOP(const CLocalEnlargeOP&) = delete;
    CLocalEnlargeOP& operator=(const CLocalEnlargeOP&) = delete;
    // An enabled operator leaves its window first.
    ~CLocalEnlargeOP() override;

    void SetRegionHandler(const RegionHandler& handler) { regionHandler_ = handler; }
    // Attaches to or leaves the window; true when nothing changes.
    bool SetEnabled(bool on);
    bool IsEnabled() const { return enabled_; }
    // The whole picture again, armed for a new band; true.
    bool ResetArea();
    void SetWheelDirection(int direction) { wheelDirection_ = direction; }
    const wpRect& Region() const { return region_; }
    int CurrentState() const { return state_; }
    const wpRect& Rect() const { return rect_; }

    // Foundation::IWinEventHandler.
    bool AcceptLButtonDown(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptLButtonUp(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptRButtonDown(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptMouseWheel(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptMouseMove(int, WinEventArgs*, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int) override;
    int OnLButtonUp(WinEventArgs* event, int) override;
    int OnRButtonDown(WinEventArgs* event, int) override;
    int OnMouseWheel(WinEventArgs* event, int) override;
    int OnMouseMove(WinEventArgs* event, int) override;

    // The player's draw handler.
    bool Draw(int windowId, long port, HDC dc);

    // Shows the rectangle (window pixels of a width x height window) of the picture; a zero
    // rectangle, or enable false, shows the whole picture. False when an enabling rectangle covers
    // no picture pixel.
    virtual bool ApplyRegion(const wpRect* rectangle, int width, int height, bool enable);
    // The page event of a band zoom.
    virtual void ReportRegion(wpRect region);
    virtual bool Disable();

    // The rectangle of the picture (pw x ph) that a width x height window shows for `rect`: the same
    // centre, the picture's aspect, kept inside the window.
    static wpRect AspectFitRect(const wpRect& rect, int width, int height, int pictureWidth, int pictureHeight);

  protected:
    // What the picture operator does besides the live steps.
    virtual void BeforeMove() {}
    virtual bool RefusesBand(const wpRect&) { return false; }
    virtual void AfterBandApplied() {}
    virtual void BeforeRightPress(const WinEventArgs&) {}
    virtual void AfterRefusedCancel(const WinEventArgs& event);
    virtual bool WheelBid(int* primary, int* secondary) const;

    bool Enable();
    void Reset();
    void StoreWindowSize(int width, int height);
    // Hands a band record to the draw side and asks for a drawing pass that shows it.
    void PublishBand(const wpRect& rect, bool show);
    void DragFlag(bool on);
    void ReportTo(const wpRect& region);
    wpRect BandTo(const wpPoint& pointer, const wpRect& window) const;
    bool PanOffsets(const WinEventArgs& event, int& dx, int& dy) const;
    wpRect OffsetRectInWindow(const wpRect& rect, int dx, int dy) const;
    void ZoomOutStep(wpRect& r, const wpPoint& p, float width, float height);
    void ZoomInStep(wpRect& r, const wpPoint& p, float width, float height);

    ComponentContext context_{};
    int windowId_;
    int viewIndex_ = -1;
    int playerId_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    wpPoint press_{0, 0};
    wpRect rect_{0, 0, 0, 0};
    wpPoint anchor_{0, 0};
    wpPoint focus_{0, 0};
    wpPoint lastWheel_{0, 0};
    wpPoint ratios_{-1.0f, -1.0f};
    int windowHeight_ = -1;
    int windowWidth_ = -1;
    int state_ = Detached;
    int wheelDirection_ = 0;
    Panekit::wpColor bandColor_{255.0f, 0.0f, 0.0f, 1.0f};
    CLatestValueRing<ShownRect> ring_;
    bool enabled_ = false;
    CancelHandler cancel_;
    wpRect region_{0, 0, 8191.0f, 8191.0f};
    RegionHandler regionHandler_;
};

}  // namespace Avcore
