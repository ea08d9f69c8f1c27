#pragma once
// A composite of one main part and sub-parts that depend on it: finding, showing, selecting,
// reporting and removing the parts is the same for every such composite; removing the main part
// removes the sub-parts with it. Subclasses make the parts and give them their hooks.
#include <vector>

#include "rules/shapes/CCompositeShape.h"

namespace Rulepen {

class CMainPartShape : public CCompositeShape {
  public:
    using CCompositeShape::CCompositeShape;

    // Routes the press to the sub-parts first, then to the main part.
    bool AcceptLButtonDown(int kind, WinEventArgs* event, int* bid, int* rank) override;

    CRulepen* FindSubShape(int shapeID) override;
    bool DeleteSubShape(int shapeID) override;
    bool Show(bool shown) override;
    bool OnOtherSelected(CRulepen* other) override;
    // A change of everything (event 0) reaches every sub-part; the main part hears every change.
    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;

    bool Init(const char* markedName, const char* data, const char* param) override;
    bool Detach() override;

  protected:
    // Called for a sub-part about to be detached, before it is.
    virtual void OnSubPartRemoved(CRulepen*) {}
    // Detaches and forgets the main part and every sub-part.
    void DetachMainPart();
    void DetachSubParts();
    // The part's points as it hands them over.
    static PointList PointsOf(CRulepen* part);
    // The main part's points closed by its first one; empty without a main part.
    PointList MainOutline() const;

    CRulepen* mainPart_ = nullptr;
    std::vector<CRulepen*> subParts_;
};

}  // namespace Rulepen
