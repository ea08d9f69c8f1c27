#pragma once
// The closed polygon drawn vertex by vertex: a rule's area, a detect region with its exclude
// regions inside, a track region or the calibration area. Its border never crosses itself; a
// vertex drag keeps it inside its parent and around its children.
#include "rules/engine/CShapeBase.h"

namespace Ruledraw {

class CShapeRegion : public CShapeBase {
  public:
    CShapeRegion(int32_t kind, int32_t pointLimit, CRuledraw* textSource);

    bool IsClosingEdgeCrossing() override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t flags, int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t flags, int32_t x, int32_t y) override;
    void TrackPointer(int32_t flags, int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t flags, int32_t x, int32_t y) override;
    void OnMouseMove(int32_t flags, int32_t x, int32_t y) override;
    void Draw(CDrawContext* context) override;

    // Whether the segment from (x, y) to the last vertex crosses an edge.
    bool NewEdgeCrosses(int32_t x, int32_t y);
    // Whether vertex k moved to (x, y) makes its two edges cross another edge.
    bool MovedVertexCrosses(int32_t k, int32_t x, int32_t y);

  private:
    bool HasVertex(int32_t x, int32_t y) const;
    // The vertex-drag check of vertex k to (x, y); the caller holds the lock.
    bool AcceptsVertexMove(int32_t k, int32_t x, int32_t y);
    void DrawDirectionArrow(CDrawContext* context, const std::vector<Point>& points, int32_t direction,
                            const DrawColour& colour);
};

}  // namespace Ruledraw
