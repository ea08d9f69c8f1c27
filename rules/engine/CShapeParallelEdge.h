#pragma once
// A four-cornered area with two vertical edges that move on their own, with a direction arrow
// across its top edge.
#include "rules/engine/CShapeBase.h"

namespace Ruledraw {

class CShapeParallelEdge : public CShapeBase {
  public:
    CShapeParallelEdge(int32_t kind, int32_t pointLimit, int32_t ownerValue, CRuledraw* textSource);

    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t flags, int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t flags, int32_t x, int32_t y) override;
    void TrackPointer(int32_t flags, int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t, int32_t, int32_t) override {}
    void OnMouseMove(int32_t flags, int32_t x, int32_t y) override;
    void Draw(CDrawContext* context) override;

  private:
    void DragEdge(int32_t handle, int32_t x, int32_t y);

    int32_t minEdgeWidth_ = 20;
    int32_t minEdgeHeight_ = 20;
};

}  // namespace Ruledraw
