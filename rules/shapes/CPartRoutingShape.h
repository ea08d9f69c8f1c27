#pragma once
// The base of a shape that owns parts and hands the pointer to the part that took the press: the
// release, the moves and the double click go to `activeChild_`, and the shape bids 5 for the
// release and the moves (4 for the double click). Where the shape's own rules say so the bid
// overrules what the part answered; otherwise it comes first and the part may change it.
// Subclasses pick `activeChild_` in their AcceptLButtonDown and forget it when the part goes.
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

    CRulepen* ActiveChild() const { return activeChild_; }

  protected:
    static constexpr int kPartsBid = 5;

    static void SetBid(int* bid, int value) {
        if (bid != nullptr) {
            *bid = value;
        }
    }

    // Whether the bid of 5 is given before the part answers, which may change it, rather than
    // after, overruling it.
    virtual bool BidsBeforePart() const { return false; }

    // Gives the bid and asks the active part, if any, in the order BidsBeforePart tells.
    template <typename Ask>
    bool Route(int* bid, Ask askPart);

    CRulepen* activeChild_ = nullptr;
};

}  // namespace Rulepen
