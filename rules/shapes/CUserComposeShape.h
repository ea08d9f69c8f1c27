#pragma once
// The page's own combination of shapes ("UserComposeShape"): a main part (the first shape added)
// and dependent parts of any type, each tied to the main part by its "ShapeOperity" flags:
// "Inter" keeps the part inside the main part, "Cross" makes it a line across the main part with
// its ends on the main part's outline. The hooks enforce the flags while the parts are drawn,
// moved and reshaped; a dependent part moves only along with the main part.
#include <map>
#include <vector>

#include "framework/SharedPtr.h"
#include "interfaces/IRulepenFactorySet.h"
#include "rules/shapes/CMainPartShape.h"

namespace Rulepen {

class CUserComposeShape : public CMainPartShape {
  public:
    static constexpr int kInter = 1;
    static constexpr int kCross = 2;

    struct DependentPart {
        int flags;
        CRulepen* part;
    };

    CUserComposeShape(int nodeIndex, int playerID, const ComponentContext* context);
    ~CUserComposeShape() override = default;

    bool AcceptLButtonDown(int kind, WinEventArgs* event, int* bid, int* rank) override;

    CRulepen* AddSubShape(const char* markedName, const char* data, const char* param, int id) override;
    // {"ShapeOperity": {"Inter": bool, "Cross": bool}} as flags; 0 for anything else.
    static int ParseShapeOperity(const char* param);

    CRulepen* MainPart() const { return mainPart_; }
    // The dependent parts in the order they were added, with their flags.
    std::vector<DependentPart> DependentParts() const;

  private:
    int FlagsOf(CRulepen* part) const;
    void OnSubPartRemoved(CRulepen* part) override;

    int MainMoved(CRulepen* main, wpRect* bounds, PointList& points, wpPoint from, wpPoint to);
    int MainVertexDragged(CRulepen* main, wpRect*, PointList&, wpPoint dragged, wpPoint& position);
    int DependentMoved(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint);
    int DependentPointDragged(CRulepen* part, wpRect*, PointList& points, wpPoint dragged, wpPoint& position);
    int DependentPointDrawn(CRulepen* part, wpRect*, PointList& points, wpPoint anchor, wpPoint point);
    int DependentBeginDraw(CRulepen* part, wpPoint point);
    int PartHitTest(CRulepen* part, wpPoint point);

    Foundation::CSharedPtr<Partsdeck::IRulepenFactorySet> factory_;
    // The "ShapeOperity" flags of every dependent part.
    std::map<const CRulepen*, int> flags_;
};

}  // namespace Rulepen
