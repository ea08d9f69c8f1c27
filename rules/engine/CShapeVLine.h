/*
 * Declares a two-point shape whose drawing and end edits follow only the pointer's y, so both ends
 * keep one x; moving the whole line may change it.
 */
#pragma once
// A plain vertical line.
#include "rules/engine/CShapeBase.h"

namespace Ruledraw {

class CShapeVLine : public CShapeBase {
  public:
    CShapeVLine(int32_t kind, int32_t ownerValue, CRuledraw* textSource);

    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t flags, int32_t x, int32_t y) override;
    void TrackPointer(int32_t flags, int32_t x, int32_t y) override;
    void OnMouseMove(int32_t flags, int32_t x, int32_t y) override;
    void Draw(CDrawContext* context) override;
};

}  // namespace Ruledraw
