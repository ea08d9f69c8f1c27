#include "rules/shapes/CPartRoutingShape.h"

namespace Rulepen {

namespace {

constexpr int kDblClkBid = 4;

}  // namespace

bool CPartRoutingShape::AcceptLButtonUp(int kind, WinEventArgs* event, int* bid, int* rank) {
    const bool accepted = grabbed_ != nullptr && grabbed_->AcceptLButtonUp(kind, event, bid, rank);
    if (bid != nullptr) {
        *bid = kPartsBid;
    }
    return accepted;
}

bool CPartRoutingShape::AcceptMouseMove(int kind, WinEventArgs* event, int* bid, int* rank) {
    const bool accepted = grabbed_ != nullptr && grabbed_->AcceptMouseMove(kind, event, bid, rank);
    if (bid != nullptr) {
        *bid = kPartsBid;
    }
    return accepted;
}

bool CPartRoutingShape::AcceptLButtonDblClk(int, WinEventArgs*, int* bid, int*) {
    if (bid != nullptr) {
        *bid = kDblClkBid;
    }
    return grabbed_ != nullptr && grabbed_->EditState() < 8;
}

int CPartRoutingShape::OnLButtonDown(WinEventArgs* event, int rank) {
    return grabbed_ != nullptr ? grabbed_->OnLButtonDown(event, rank) : 1;
}

int CPartRoutingShape::OnLButtonUp(WinEventArgs* event, int rank) {
    return grabbed_ != nullptr ? grabbed_->OnLButtonUp(event, rank) : 1;
}

int CPartRoutingShape::OnMouseMove(WinEventArgs* event, int rank) {
    return grabbed_ != nullptr ? grabbed_->OnMouseMove(event, rank) : 1;
}

}  // namespace Rulepen
