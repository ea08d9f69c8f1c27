#pragma once
// A detection region with sub-rectangles inside it ("RectAddSubRectShape"): the parts
// "DetectRegion" (one at a time) and "SubRect" (any number) are plain rectangles on the window.
// Sub-rectangles are drawn, moved and resized only inside the region; a region move carries them,
// a region resize may not leave one out, and a change of the region reports every part. The region
// is the composite's main part, the sub-rectangles its sub-parts.
#include <vector>

#include "rules/shapes/CMainPartShape.h"

namespace Rulepen {

class CRectAddSubRectShape : public CMainPartShape {
  public:
    using CMainPartShape::CMainPartShape;
    ~CRectAddSubRectShape() override = default;

    CRulepen* AddSubShape(const char* markedName, const char* data, const char* param, int id) override;

    CRulepen* DetectRegion() const { return mainPart_; }
    const std::vector<CRulepen*>& SubRects() const { return subParts_; }

  private:
    // The part's rectangle of its first and third corner; false without them.
    static bool PartRect(CRulepen* part, wpRect& rect);
    bool InsideRegion(const wpPoint& point);

    int RegionMoved(CRulepen*, wpRect* bounds, PointList& points, wpPoint from, wpPoint to);
    int RegionResized(CRulepen*, wpRect*, PointList& corners, wpPoint, wpPoint&);
    int SubRectMoved(CRulepen*, wpRect*, PointList& points, wpPoint from, wpPoint to);
    int SubRectResized(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint& corner);
    int SubRectDrawn(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint corner);
    int SubRectBegun(CRulepen*, wpPoint point);
    int PartHit(CRulepen* part, wpPoint point);
};

}  // namespace Rulepen
