#pragma once
// A segment with an arrowhead across its middle; the order of its points decides the arrow.
#include "rules/engine/CShapeBase.h"

namespace Ruledraw {

class CShapeMidArrowLine : public CShapeBase {
  public:
    CShapeMidArrowLine(int32_t kind, int32_t pointLimit, int32_t ownerValue, CRuledraw* textSource);

    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t flags, int32_t x, int32_t y) override;
    void TrackPointer(int32_t flags, int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t, int32_t, int32_t) override {}
    void OnMouseMove(int32_t flags, int32_t x, int32_t y) override;
    void Draw(CDrawContext* context) override;

  private:
    void DrawMiddleArrow(CDrawContext* context, Point p1, Point p2, const DrawColour& colour);
};

}  // namespace Ruledraw
