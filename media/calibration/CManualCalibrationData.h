#pragma once
// The editor of numbered calibration points over one video window: at most 20 points, placed by a
// click, dragged with the left button, fixed or deleted by their owner, and drawn as crosses with
// their ids (plus an optional location marker) on every frame of the window's player.
//
// Every call comes on the component thread except DrawPoints, which the play library's drawing
// thread runs; the two meet only through whole snapshots in a latest-value ring.
//
//   CManualCalibrationData editor(&context);
//   editor.Attach(windowId, PointCallback(this, &COwner::OnPoint));
//   editor.Activate();
//   editor.OpenChannel(playerId);
//   editor.AddPoint(3, wpPoint{0, 0}, colour, false, kPointPlaced, "");  // pending until a click
#include <atomic>
#include <vector>

#include "framework/CBigNumber.h"
#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/calibration/CalibrationPoint.h"
#include "media/core/CTextPen.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/RectHelpers.h"
#include "media/overlays/CLatestValueRing.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class CManualCalibrationData : public Foundation::IWinEventHandler {
  public:
    static constexpr int kMaxPoints = PointSnapshot::kMaxPoints;
    static constexpr float kBoxSize = 30.0f;
    // (window, point id, the point's x and y, the event's first rectangle)
    using PointCallback = fastdelegate::FastDelegate4<int, int, const float*, const wpRect*>;
    using PublishedCallback = fastdelegate::FastDelegate0<>;
    using DrawDelegate = Partsdeck::IPlayerMgrSet::DrawHandler;

    explicit CManualCalibrationData(const ComponentContext* context);
    CManualCalibrationData(const CManualCalibrationData&) = delete;
    CManualCalibrationData& operator=(const CManualCalibrationData&) = delete;
    ~CManualCalibrationData() override;

    bool Attach(int window, const PointCallback& callback);
    bool Activate();
    bool Deactivate();
    bool OpenChannel(int playerId);
    void SetLocationPoint(const wpPoint& point);
    bool ClearAll();
    bool AddPoint(int id, const wpPoint& position, const float colour[4], bool useGivenState, int givenState,
                  const char* label);
    bool DeterminePoint(int id);
    bool DeletePoint(int id);
    bool DeleteAllPoints();
    bool OnVideoRectChanged(const wpRect& oldRect, const wpRect& newRect);
    void ShowLocation(bool show);
    void SetPublishedCallback(const PublishedCallback& callback) { publishedCallback_ = callback; }
    // Replaces what the player's draw notification calls; only before OpenChannel.
    void SetDrawDelegate(const DrawDelegate& draw) { drawDelegate_ = draw; }

    virtual bool UndeterminePoint(int id);
    virtual bool PublishPoints();
    // The player's draw notification, on the play library's drawing thread.
    virtual bool DrawPoints(int key, long value, HDC dc);

    // Foundation::IWinEventHandler.
    bool AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptLButtonUp(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptMouseMove(int, WinEventArgs* event, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int) override;
    int OnLButtonUp(WinEventArgs* event, int) override;
    int OnMouseMove(WinEventArgs* event, int) override;

    // The list, most recently added first; an owner that restores points replaces it whole.
    const std::vector<CalibrationPoint>& Points() const { return points_; }
    void ReplacePoints(const std::vector<CalibrationPoint>& points);
    wpPoint Location() const { return location_; }
    int Window() const { return window_; }
    int Player() const { return player_; }
    bool IsActive() const { return active_; }
    int Selected() const { return selected_; }

    // The 30 x 30 box of a position: left and top 15 less, truncated and not below 0.
    static wpRect HitBox(float x, float y);

  protected:
    // The points as a person sees them; the derived editors read and change them.
    std::vector<CalibrationPoint> points_;

  private:
    void DisconnectDraw();
    void SetDragging(bool dragging);
    void ReportPoint(const CalibrationPoint& point, const wpRect& eventRect);
    int FindPoint(int id) const;
    void DrawPoint(Panekit::IWindowRender* render, HDC dc, const wpRect& bounds, const PointSnapshot::Entry& point);
    void DrawLocation(Panekit::IWindowRender* render, HDC dc, const wpRect& bounds, float x, float y);

    ComponentContext context_{};
    int window_ = -1;
    int player_ = -1;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Panekit::wpColor placedColour_{255.0f, 255.0f, 0.0f, 1.0f};
    Panekit::wpColor determinedColour_{0.0f, 0.0f, 255.0f, 1.0f};
    int selected_ = -1;
    CLatestValueRing<PointSnapshot> published_;
    PointSnapshot drawCopy_{};
    PointCallback pointCallback_;
    bool active_ = false;
    wpPoint lastPointer_{0, 0};
    wpPoint location_{0, 0};
    Foundation::CBigNumber counter_;
    CTextPen labelPen_{};
    std::atomic<bool> showLocation_{true};
    PublishedCallback publishedCallback_;
    DrawDelegate drawDelegate_;
};

}  // namespace Avcore
