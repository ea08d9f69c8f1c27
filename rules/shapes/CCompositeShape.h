#pragma once
// The base of the shapes made of parts (a main area with sub-shapes, a region with sub-rectangles,
// lines and rulers of an area): the composite draws nothing of its own; its parts are ordinary
// shapes on the window. While a part is being drawn the composite hands it the pointer: the part
// that took the press gets the release, the moves and the double click. Parts keep their selection
// when another handler takes a press, since their EventTakenHook leads to the composite's answer.
#include <vector>

#include "rules/shapes/CPartRoutingShape.h"

namespace Rulepen {

class CCompositeShape : public CPartRoutingShape {
  public:
    using CPartRoutingShape::CPartRoutingShape;

    // Takes nothing: the composite has no state of its own to give up.
    bool OnEventTaken(Foundation::IWinEventHandler* taker, WinEventArgs* event, int bid, int rank) override;

  protected:
    // The part's answer may change the composite's bid of 5.
    bool BidsBeforePart() const override { return true; }

    // The press goes to the last sub-part that takes it with a secondary answer of 5 or more (the
    // others are deselected), else to the main part when it takes it so; otherwise the primary
    // answer becomes 5 and the press is not taken.
    bool RoutePress(const std::vector<CRulepen*>& subParts, CRulepen* mainPart, int kind, WinEventArgs* event,
                    int* bid, int* rank);
    // The delegate that makes a part keep its state when another handler takes a press.
    TakenHook ChildTakenHook() { return TakenHook(static_cast<CRulepen*>(this), &CRulepen::OnEventTaken); }
    // The composite's NotifyState as a part's StateNotifyHook.
    StateHook CompositeNotifyHook() { return StateHook(static_cast<CRulepen*>(this), &CRulepen::NotifyState); }
    // The composite's event name, tip, the part's id, data and style.
    void PreparePart(CRulepen* part, const char* markedName, const char* data, const char* param, int id);
    // Detaches the part (which may delete it) and forgets it as the active child.
    void DetachPart(CRulepen* part);
    // How far the main part's own whole drag would take its first point: its class's move made on a
    // copy of its points. False when the copy did not move, and the dependents stay.
    static bool PreviewMainMove(CRulepen* main, const wpRect* bounds, const PointList& points, wpPoint from,
                                wpPoint to, wpPoint& offset);
};

}  // namespace Rulepen
