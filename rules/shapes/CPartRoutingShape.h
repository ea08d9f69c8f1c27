#pragma once
// The base of a shape that owns parts and hands the pointer to the part that took the press: the
// release, the moves and the double click go to `grabbed_`, and the shape always bids 5 for the
// release and the moves (4 for the double click), whatever the part answered. Subclasses pick
// `grabbed_` in their AcceptLButtonDown and forget it when the part goes.
#include "rules/shapes/CRulepen.h"

namespace Rulepen {

class CPartRoutingShape : public CRulepen {
  public:
    using CRulepen::CRulepen;

    bool AcceptLButtonUp(int kind, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptMouseMove(int kind, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptLButtonDblClk(int kind, WinEventArgs* event, int* bid, int* rank) override;
    int OnLButtonDown(WinEventArgs* event, int rank) override;
    int OnLButtonUp(WinEventArgs* event, int rank) override;
    int OnMouseMove(WinEventArgs* event, int rank) override;

  protected:
    static constexpr int kPartsBid = 5;

    CRulepen* grabbed_ = nullptr;
};

}  // namespace Rulepen
