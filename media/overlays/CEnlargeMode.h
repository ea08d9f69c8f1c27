#pragma once
// One window's magnifier: a band dragged over the window becomes the part of the picture shown (the
// region), the wheel zooms about the pointer, a drag pans, and each click on the enlarged view is
// reported to the page as a point of the whole picture ("EnlargePoint") and drawn as a marker. All
// positions are on the 0..8191 grid of the picture. The derived modes make a region visible (the
// live picture through the play library, or a still picture) and draw.
//
// A mode lives as long as its draw connection: the connection's owner destroys it. Mouse work and
// settings run on the component thread; the draw callback reads the band only through the ring and
// the region, point and settings as plain values.
#include <functional>

#include <map>
#include <string>
#include "interfaces/DeviceCallLater.h"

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

class CEnlargeMode : public Foundation::IWinEventHandler {
  public:
    static constexpr float kGrid = 8191.0f;
    // The widest marker and band a page may ask for, in pixels.
    static constexpr int kMostBold = 64;

    enum State : int {
        Inactive = 1,
        WaitingForBand = 2,
        BandPressed = 3,
        BandDragging = 4,
        Enlarged = 5,
        PickingPoints = 6,
        EnlargedPressed = 7,
        Panning = 8,
    };

    // (mode) told when the mode's player ends, before the mode detaches.
    using ClosedHandler = fastdelegate::FastDelegate1<CEnlargeMode*>;
    // (render, dc, point, clip, radius, bold, colour)
    using ShapeDrawer = void (*)(Panekit::IWindowRender&, HDC, const wpPoint&, const wpRect&, int, int,
                                 const Panekit::wpColor&);

    CEnlargeMode(const ComponentContext* context, int nodeIndex);
    CEnlargeMode(const CEnlargeMode&) = delete;
    CEnlargeMode& operator=(const CEnlargeMode&) = delete;
    ~CEnlargeMode() override = default;

    virtual const char* GetModeName() = 0;
    virtual bool SetPictureSource(const char* name) = 0;
    // The same for a caller that does not wait: answer(fetched) follows, at once or once the
    // device's worker is back (only while alive is up).
    virtual void SetPictureSourceLater(const char* name, const Partsdeck::DeviceCallAlive& /*alive*/,
                                       std::function<void(bool)> answer) {
        answer(SetPictureSource(name));
    }
    virtual bool DrawEnlarged(int nodeIndex, long port, HDC dc) = 0;
    virtual bool SetOperationRegion(float left, float top, float right, float bottom);
    virtual bool SetEnlargeMouseOpt(bool select, bool scroll, bool drag);
    virtual bool BeginEnlargeShape(const char* shape, const char* param);
    virtual bool EndEnlargeShape();

    // Joins the window's event handlers and the player's draw and status signals; the creators call
    // it once the mode is whole, since the draw callback may run at once on the play library thread.
    void Attach();
    // Leaves the window and the player; dropping the draw connection destroys the mode.
    bool DetachMode();
    void SetClosedHandler(const ClosedHandler& handler) { closed_ = handler; }
    bool OnModePlayerStatus(int nodeIndex, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                            Partsdeck::IPlayerMgrSet::PlayingSubState subState);

    int CurrentState() const { return state_; }
    const wpRect& Region() const { return region_; }
    const wpPoint& Point() const { return point_; }

    bool AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptLButtonUp(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptRButtonDown(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptMouseMove(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptMouseWheel(int, WinEventArgs*, int*, int*) override;
    int OnLButtonDown(WinEventArgs* event, int) override;
    int OnLButtonUp(WinEventArgs* event, int) override;
    int OnRButtonDown(WinEventArgs* event, int) override;
    int OnMouseMove(WinEventArgs* event, int) override;
    int OnMouseWheel(WinEventArgs* event, int) override;

    // The region moved by (-dx, -dy), pushed back inside the grid with its size kept.
    static wpRect OffsetRegionInGrid(const wpRect& region, int dx, int dy);

  protected:
    // Makes a region visible; false when it cannot be shown.
    virtual bool ApplyRegion(float left, float top, float right, float bottom, int gridWidth, int gridHeight,
                             bool enable) = 0;
    // The pixel size that the marker's radius scales with; false when unknown.
    virtual bool MarkerPictureSize(int& width, int& height) = 0;

    // The band and the marker over a window whose screen rectangle is `clip`; false when the marker
    // cannot be scaled.
    bool DrawBandAndMarker(Panekit::IWindowRender& render, HDC dc, const wpRect& clip);
    Panekit::IWindowRender* RenderOf(HDC dc);
    wpRect ScreenRect();
    int ActivePlayer();
    bool ApplyWholeGrid();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    int nodeIndex_;
    int player_ = 0;
    wpRect operationRegion_{0, 0, kGrid, kGrid};
    bool select_ = true;
    bool scroll_ = true;
    bool drag_ = true;
    wpPoint point_{-1, -1};
    int state_ = Inactive;
    wpRect region_{0, 0, kGrid, kGrid};
    wpPoint lastWheel_{0, 0};
    wpPoint panAnchor_{0, 0};
    wpPoint press_{0, 0};
    wpPoint zoomRatios_{-1, -1};
    wpPoint wheelFocus_{0, 0};
    Panekit::wpColor shapeColor_{255.0f, 0.0f, 0.0f, 1.0f};
    int bold_ = 2;
    int radius_ = 5;
    std::string coordinate_ = "screen";
    ShapeDrawer shapeDrawer_ = nullptr;
    std::map<std::string, ShapeDrawer> shapes_;
    CLatestValueRing<ShownRect> bandRing_;
    ClosedHandler closed_;

  private:
    void ResetMode();
    wpPoint GridPointOf(const WinEventArgs& event) const;
    wpPoint PickedPoint(const wpPoint& grid) const;
    void ReportPoint();
    Partsdeck::IPlayerMgrSet::DrawHandler DrawHandler();
    Partsdeck::IPlayerMgrSet::StatusHandler StatusHandler();

    bool connected_ = false;
};

}  // namespace Avcore
