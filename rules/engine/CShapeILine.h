#pragma once
// A vertical measuring line with short horizontal caps, kept inside its calibration region.
#include "rules/engine/CShapeBase.h"

namespace Ruledraw {

class CShapeILine : public CShapeBase {
  public:
    CShapeILine(int32_t kind, int32_t ownerValue, CRuledraw* textSource);

    int32_t HitTest(int32_t x, int32_t y) override;
    bool IsNearPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void OnLButtonUp(int32_t flags, int32_t x, int32_t y) override;
    void TrackPointer(int32_t flags, int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t, int32_t, int32_t) override {}
    void OnMouseMove(int32_t flags, int32_t x, int32_t y) override;
    void Draw(CDrawContext* context) override;
    bool CrossesPolyline(const std::vector<Point>& other) override;

    int32_t CapWidth() const { return capWidth_; }

  private:
    // Inside the limit shape (when there is one) and its segment from `from` off the limit's border.
    bool ReachableInsideLimit(Point from, Point to);
    void DrawCap(CDrawContext* context, Point at, const DrawColour& colour);

    int32_t capWidth_ = 10;
};

}  // namespace Ruledraw
