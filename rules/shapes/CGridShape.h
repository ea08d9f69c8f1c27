#pragma once
// The grid ("GridShape"): a convex four-cornered outline ("Polygon") cut by dividing lines
// ("LineShape") that run from one of its edges to another. The grid draws nothing itself: the
// parts draw and take the mouse themselves, and the grid's hooks keep every line's ends on the
// outline: moving the outline carries the lines, reshaping it slides the ends along the changed
// edges, and a line slides only along the edges it ends on, crossing neither the outline nor
// another line.
#include <vector>

#include "framework/SharedPtr.h"
#include "interfaces/IRulepenFactorySet.h"
#include "rules/shapes/CRulepen.h"

namespace Rulepen {

class CGridShape : public CRulepen {
  public:
    CGridShape(int nodeIndex, int playerID, const ComponentContext* context);

    bool Init(const char* markedName, const char* data, const char* param) override;
    // {markedName: {"Polygon": [[x, y], ...], "LineShape": [[[x0, y0], [x1, y1]], ...]}} on the grid;
    // "" without an outline.
    const char* GetConfigData() override;
    bool Redraw() override { return false; }
    bool Detach() override;

    bool AcceptLButtonDown(int kind, WinEventArgs* event, int* bid, int* rank) override;

    // "Polygon" makes the outline, "LineShape" a dividing line; any other name nothing.
    CRulepen* AddSubShape(const char* markedName, const char* data, const char* param, int id) override;
    CRulepen* FindSubShape(int shapeID) override;
    bool DeleteSubShape(int shapeID) override;

    CRulepen* OutlinePart() const { return outlinePart_; }
    const std::vector<CRulepen*>& LineParts() const { return lineParts_; }
    bool PressedInside() const { return pressedInside_ != 0; }

  private:
    // The outline's hooks.
    int CarryLines(CRulepen* outline, wpRect* bounds, PointList& points, wpPoint from, wpPoint to);
    int ReshapeWithLines(CRulepen* outline, wpRect* bounds, PointList& candidate, wpPoint vertex, wpPoint& target);
    // The lines' hooks.
    int SlideLine(CRulepen* line, wpRect* bounds, PointList& points, wpPoint from, wpPoint to);
    int SlideLineEnd(CRulepen* line, wpRect* bounds, PointList& points, wpPoint end, wpPoint& target);

    // Moves end `index` of `ends` towards `target` along the outline edge it lies on; false when it
    // lies on none, would leave the edge, come within 4 pixels of a corner or newly cross an outline
    // edge, or (with `checkLines`) newly cross another line than `line`.
    bool SlideEnd(const CRulepen* line, PointList& ends, int index, wpPoint target, bool checkLines) const;
    bool CrossesOtherLine(const CRulepen* line, const PointList& ends) const;
    // The edges (index i: corner i to the next) the segment strictly crosses, ends on an edge not
    // counted.
    std::vector<bool> EdgesCrossed(const PointList& ends) const;
    PointList OutlinePoints() const;
    void DetachLines();

    Foundation::CSharedPtr<Partsdeck::IRulepenFactorySet> factory_;
    CRulepen* outlinePart_ = nullptr;
    std::vector<CRulepen*> lineParts_;
    int pressedInside_ = 0;
};

}  // namespace Rulepen
