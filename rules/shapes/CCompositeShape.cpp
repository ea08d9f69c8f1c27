/*
 * Gives the parts of a composite their setup, their share of a press and their teardown.
 * RoutePress offers a press to the sub-parts, then to the main part, and leaves the winner in
 * activeChild_; DetachPart clears that pointer when its part goes. PreviewMainMove tells how far
 * dependents have to follow the main part.
 */
#include "rules/shapes/CCompositeShape.h"

namespace Rulepen {

namespace {

constexpr int kActiveRank = 5;

}  // namespace

bool CCompositeShape::OnEventTaken(Foundation::IWinEventHandler*, WinEventArgs*, int, int) {
    return true;
}

bool CCompositeShape::RoutePress(const std::vector<CRulepen*>& subParts, CRulepen* mainPart, int kind,
                                 WinEventArgs* event, int* bid, int* rank) {
    activeChild_ = nullptr;
    for (CRulepen* part : subParts) {
        int partRank = 0;
        // The loop goes on after a hit: with ranks 5 and then 6 the second part becomes active and
        // *rank ends at 6. A part that answers true with rank 4 is deselected like one that
        // refuses.
        if (part->AcceptLButtonDown(kind, event, bid, &partRank) && partRank >= kActiveRank) {
            activeChild_ = part;
            if (rank != nullptr) {
                *rank = partRank;
            }
        } else {
            part->Select(false);
        }
    }
    if (activeChild_ != nullptr) {
        return true;
    }
    int mainRank = 0;
    if (mainPart != nullptr && mainPart->AcceptLButtonDown(kind, event, bid, &mainRank) &&
        mainRank >= kActiveRank) {
        activeChild_ = mainPart;
        if (rank != nullptr) {
            *rank = mainRank;
        }
        return true;
    }
    // The parts were given the same bid pointer, so whatever they wrote is replaced here.
    SetBid(bid, kPartsBid);
    return false;
}

void CCompositeShape::PreparePart(CRulepen* part, const char* markedName, const char* data, const char* param,
                                  int id) {
    part->ShapeHooks().EventTakenHook = ChildTakenHook();
    part->SetEventName(eventName_);
    part->SetTipSink(tipSink_);
    // The id comes before Init: a part that loads its data may report at once.
    part->SetShapeID(id);
    part->Init(markedName, data, param);
    part->ApplyStyleText(param);
}

void CCompositeShape::DetachPart(CRulepen* part) {
    if (part == nullptr) {
        return;
    }
    // This has to precede Detach, since the pointer may be dangling afterwards.
    if (activeChild_ == part) {
        activeChild_ = nullptr;
    }
    part->Detach();
}

bool CCompositeShape::PreviewMainMove(CRulepen* main, const wpRect* bounds, const PointList& points,
                                      wpPoint from, wpPoint to, wpPoint& offset) {
    if (main == nullptr || points.empty()) {
        return false;
    }
    // The copy keeps the main part's own points untouched. If its first point goes from (100, 100)
    // to (120, 100), the offset is (20, 0).
    PointList moved = points;
    if (!main->ShiftWhole(bounds, moved, from, to)) {
        return false;
    }
    offset = wpPoint{moved.front().x - points.front().x, moved.front().y - points.front().y};
    return true;
}

}  // namespace Rulepen
