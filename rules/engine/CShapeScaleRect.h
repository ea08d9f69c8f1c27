#pragma once
// An axis-aligned rectangle whose height is always a fixed ratio of its width (0.5625: 16 by 9).
#include "rules/engine/CShapeBase.h"

namespace Ruledraw {

class CShapeScaleRect : public CShapeBase {
  public:
    CShapeScaleRect(int32_t kind, int32_t pointLimit, int32_t ownerValue, CRuledraw* textSource);

    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t flags, int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t flags, int32_t x, int32_t y) override;
    void TrackPointer(int32_t flags, int32_t x, int32_t y) override;
    void OnMouseMove(int32_t flags, int32_t x, int32_t y) override;
    void Draw(CDrawContext* context) override;

    float Ratio() const { return ratio_; }

  private:
    // The rectangle from a to (x, y) with the ratio's height; set only when both corners are in the
    // window. The caller holds the lock.
    bool SetProportional(Point a, int32_t x, int32_t y);
    void DragCorner(int32_t handle, int32_t x, int32_t y);
    int32_t HeightOf(int32_t width) const;

    float ratio_ = 0.5625f;
};

}  // namespace Ruledraw
