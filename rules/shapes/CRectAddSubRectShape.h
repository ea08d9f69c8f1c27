#pragma once
// A detection region with sub-rectangles inside it ("RectAddSubRectShape"): the parts
// "DetectRegion" (one at a time) and "SubRect" (any number) are plain rectangles on the window.
// Sub-rectangles are drawn, moved and resized only inside the region; a region move carries them,
// a region resize may not leave one out, and a change of the region reports every part.
#include <vector>

#include "rules/shapes/CCompositeShape.h"

namespace Rulepen {

class CRectAddSubRectShape : public CCompositeShape {
  public:
    using CCompositeShape::CCompositeShape;
    ~CRectAddSubRectShape() override = default;

    bool AcceptLButtonDown(int kind, WinEventArgs* event, int* bid, int* rank) override;

    CRulepen* AddSubShape(const char* markedName, const char* data, const char* param, int id) override;
    CRulepen* FindSubShape(int shapeID) override;
    bool DeleteSubShape(int shapeID) override;
    bool Show(bool shown) override;
    bool OnOtherSelected(CRulepen* other) override;
    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;

    bool Init(const char* markedName, const char* data, const char* param) override;
    bool Detach() override;

    CRulepen* DetectRegion() const { return detectRegion_; }
    const std::vector<CRulepen*>& SubRects() const { return subRects_; }

  private:
    void DetachSubRects();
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

    CRulepen* detectRegion_ = nullptr;
    std::vector<CRulepen*> subRects_;
};

}  // namespace Rulepen
