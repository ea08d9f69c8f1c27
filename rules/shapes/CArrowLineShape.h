#pragma once
// A line whose last segment ends in an arrowhead, for lane and channelisation rules: finishing records
// whether it points up (3) or down (4) the picture, and every finished edit reports the points in
// the order that keeps that direction. 5 fixes the order.
#include "rules/shapes/CLineShape.h"

namespace Rulepen {

class CArrowLineShape : public CLineShape {
  public:
    // (shape id) after each finished-edit event.
    using ArrowChanged = fastdelegate::FastDelegate1<int, void>;

    CArrowLineShape(int nodeIndex, int playerID, const ComponentContext* context);

    bool Draw(int node, long ignored, HDC dc) override;
    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;
    bool SetDirection(int direction) override;
    bool OnDrawingCompleted() override;
    void ApplyEventName() override;

    ArrowChanged ArrowChangedHook;
    Color HandleColour{0, 255, 0, 1.0f};

  private:
    // Reverses the points when they run against the direction; true when it did.
    bool KeepDirection();
};

}  // namespace Rulepen
