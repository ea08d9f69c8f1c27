#pragma once
// A polyline: plain rule lines, the two lanes and the lane line of lane rules, and the horizontal
// and vertical calibration rulers.
#include "rules/engine/CShapeBase.h"

namespace Ruledraw {

class CShapeLine : public CShapeBase {
  public:
    CShapeLine(int32_t kind, int32_t pointLimit, int32_t ownerValue, CRuledraw* textSource);

    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t flags, int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t flags, int32_t x, int32_t y) override;
    void TrackPointer(int32_t flags, int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t flags, int32_t x, int32_t y) override;
    void OnMouseMove(int32_t flags, int32_t x, int32_t y) override;
    void Draw(CDrawContext* context) override;
    bool MakeVerticalRuler() override;
    bool MakeHorizontalRuler() override;
    bool SetRulerType(int32_t type) override;
    int32_t GetRulerType() override;
    void SetGuardLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;

    // The direction marks of a segment p1-p2 for a direction code, in the frame's font; shared with
    // the shapes that mark a direction the same way.
    static void DrawDirectionMarks(CDrawContext* context, Point p1, Point p2, int32_t direction,
                                   FontRecord font);

  private:
    bool GuardNearlyHorizontal() const;
    void ThrowAwaySinglePoint();
    void MoveEnd(int32_t index, int32_t x, int32_t y);
    void MoveWholeRuler(int32_t x, int32_t y);
    void MoveRulerEnd(int32_t x, int32_t y);
    void DrawSegments(CDrawContext* context, const Frame& frame, const DrawColour& laneColour, bool dashed);

    int32_t rulerType_ = -1;
};

}  // namespace Ruledraw
