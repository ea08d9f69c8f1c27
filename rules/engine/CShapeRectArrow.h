#pragma once
// A rectangle of any orientation, built from a base edge and a fixed depth on the side of a third
// click, with a direction arrow across it from one marker to the other.
#include "rules/engine/CShapeBase.h"

namespace Ruledraw {

class CShapeRectArrow : public CShapeBase {
  public:
    CShapeRectArrow(int32_t kind, int32_t pointLimit, int32_t ownerValue, CRuledraw* textSource);

    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t flags, int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t flags, int32_t x, int32_t y) override;
    void TrackPointer(int32_t flags, int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t, int32_t, int32_t) override {}
    void OnMouseMove(int32_t flags, int32_t x, int32_t y) override;
    bool Rescale() override;
    void Draw(CDrawContext* context) override;

    // The far corners of base a-b at depth d on the side of t: next to a, next to b.
    static void FarCorners(Point a, Point b, int32_t depth, Point t, Point* nextToA, Point* nextToB);

  private:
    // The caller holds the lock.
    void ComputeMarkers(int32_t depth);
    void DragCorner(int32_t corner, int32_t x, int32_t y);
};

}  // namespace Ruledraw
