#pragma once
// A main shape with sub-shapes that stay inside it ("ComposeShape"): every part is a shape of the
// type its marked name gives, made through the shape factory and drawn by itself. The first part
// is the main one; sub-parts can be neither drawn, moved nor reshaped out of it, and a move of the
// main part carries them along.
#include <vector>

#include "framework/SharedPtr.h"
#include "interfaces/IRulepenFactorySet.h"
#include "rules/shapes/CMainPartShape.h"

namespace Rulepen {

class CComposeShape : public CMainPartShape {
  public:
    CComposeShape(int nodeIndex, int playerID, const ComponentContext* context);
    ~CComposeShape() override = default;

    CRulepen* AddSubShape(const char* markedName, const char* data, const char* param, int id) override;

    CRulepen* MainPart() const { return mainPart_; }
    const std::vector<CRulepen*>& SubParts() const { return subParts_; }

  private:
    bool InsideMain(const wpPoint& point) const;

    int CarrySubParts(CRulepen* main, wpRect* bounds, PointList& points, wpPoint from, wpPoint to);
    int KeepSubPartsInside(CRulepen*, wpRect*, PointList& points, wpPoint, wpPoint&);
    int MoveInsideMain(CRulepen* part, wpRect*, PointList& points, wpPoint from, wpPoint to);
    int PointInsideMain(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint& point);
    int AddedPointInsideMain(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint point);
    int FilterInsideMain(CRulepen*, wpPoint point);
    int RouteHit(CRulepen* part, wpPoint point);

    Foundation::CSharedPtr<Partsdeck::IRulepenFactorySet> factory_;
};

}  // namespace Rulepen
