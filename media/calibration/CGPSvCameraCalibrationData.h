#pragma once
// The point editor over the still picture of the GPS calibration: as the calibration point editor,
// with typed points (type 1 points are fixed reference marks the mouse cannot move), a report only
// when a drag ends, positions kept relative to the local-enlarge region of the window, and every
// point drawn whatever its state. Component thread, except DrawPoints (the drawing thread).
#include "media/calibration/CManualCalibrationData.h"
#include "media/overlays/CLatestValueRing.h"

namespace Avcore {

// True when A and B have the same size, or A is wider than B.
bool RegionsComparable(const wpRect& a, const wpRect& b);
// A point of the window (whose rectangle is `window`) moved from region A's frame to region B's.
wpPoint ConvertRegionPoint(const wpPoint& point, const wpRect& a, const wpRect& b, const wpRect& window);

class CGPSvCameraCalibrationData : public CManualCalibrationData {
  public:
    static constexpr int kFixedType = 1;
    using RedrawCallback = fastdelegate::FastDelegate0<>;

    explicit CGPSvCameraCalibrationData(const ComponentContext* context);

    // Joins the window; the owner's callback hears placements by a click and finished drags.
    bool AttachEditor(int window, const PointCallback& callback);
    void SetRedrawCallback(const RedrawCallback& callback) { redrawCallback_ = callback; }
    bool AddTypedPoint(int id, int type, const wpPoint& position);
    void OnRegionChanged(const wpRect& oldRegion, const wpRect& newRegion);

    bool UndeterminePoint(int id) override;
    bool PublishPoints() override;
    bool DrawPoints(int key, long value, HDC dc) override;

    bool AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptLButtonUp(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptMouseMove(int, WinEventArgs* event, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int priority) override;
    int OnLButtonUp(WinEventArgs* event, int priority) override;
    int OnMouseMove(WinEventArgs* event, int priority) override;

    const wpRect& BaseRegion() const { return baseRegion_; }
    const wpRect& CurrentRegion() const { return currentRegion_; }

  private:
    void OnEditorPoint(int window, int id, const float* position, const wpRect* eventRect);
    bool SelectedIsFixed() const;
    wpRect WindowRect() const;
    wpPoint ToRegion(const wpPoint& point) const;

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    PointCallback ownerCallback_;
    RedrawCallback redrawCallback_;
    wpRect baseRegion_{0, 0, 0, 0};
    wpRect currentRegion_{0, 0, 0, 0};
    bool dragging_ = false;
    CLatestValueRing<PointSnapshot> toDraw_;
    PointSnapshot drawn_{};
    CTextPen labelPen_{};
};

}  // namespace Avcore
