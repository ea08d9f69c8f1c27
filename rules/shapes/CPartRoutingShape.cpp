/*
 * Passes releases, moves and handler calls to the active part; without one, the accept methods
 * return false and the handlers return 1.
 */
#include "rules/shapes/CPartRoutingShape.h"

namespace Rulepen {

namespace {

constexpr int kDblClkBid = 4;

}  // namespace

// `askPart` runs only while a part is active, so the callers' lambdas use `activeChild_`
// unchecked.
template <typename Ask>
bool CPartRoutingShape::Route(int* bid, Ask askPart) {
    if (BidsBeforePart()) {
        SetBid(bid, kPartsBid);
    }
    const bool accepted = activeChild_ != nullptr && askPart();
    // The part writes through the same `bid` pointer: its 3 becomes 5 here, but stands if the 5
    // came first.
    if (!BidsBeforePart()) {
        SetBid(bid, kPartsBid);
    }
    return accepted;
}

bool CPartRoutingShape::AcceptLButtonUp(int kind, WinEventArgs* event, int* bid, int* rank) {
    return Route(bid, [&] { return activeChild_->AcceptLButtonUp(kind, event, bid, rank); });
}

bool CPartRoutingShape::AcceptMouseMove(int kind, WinEventArgs* event, int* bid, int* rank) {
    return Route(bid, [&] { return activeChild_->AcceptMouseMove(kind, event, bid, rank); });
}

// The part's edit state alone decides: 7 accepts, 8 refuses, and the bid is written either way.
bool CPartRoutingShape::AcceptLButtonDblClk(int, WinEventArgs*, int* bid, int*) {
    SetBid(bid, kDblClkBid);
    return activeChild_ != nullptr && activeChild_->EditState() < 8;
}

int CPartRoutingShape::OnLButtonDown(WinEventArgs* event, int rank) {
    return activeChild_ != nullptr ? activeChild_->OnLButtonDown(event, rank) : 1;
}

int CPartRoutingShape::OnLButtonUp(WinEventArgs* event, int rank) {
    return activeChild_ != nullptr ? activeChild_->OnLButtonUp(event, rank) : 1;
}

int CPartRoutingShape::OnMouseMove(WinEventArgs* event, int rank) {
    return activeChild_ != nullptr ? activeChild_->OnMouseMove(event, rank) : 1;
}

}  // namespace Rulepen
