#pragma once
// The calibration area with its rulers ("CalibrateRegion"): one polygon area, vertical rulers and
// up to two further lines (a horizontal ruler or a free line), every one a shape of the window.
// Rulers are drawn, dragged and reshaped only inside the area; a move of the area carries them,
// and when it ends the vertical rulers and the first line report their new places.
#include <vector>

#include "rules/shapes/CCompositeShape.h"
#include "rules/shapes/CRulepenDataMgr.h"

namespace Rulepen {

class CCalibrationRegion : public CCompositeShape {
  public:
    using CCompositeShape::CCompositeShape;
    ~CCalibrationRegion() override = default;

    // "Polygon" makes the area; any other name a ruler.
    CRulepen* AddSubShape(const char* markedName, const char* data, const char* param, int id) override;
    CRulepen* FindSubShape(int shapeID) override;
    bool DeleteSubShape(int shapeID) override;
    bool Show(bool shown) override;

    bool Init(const char* markedName, const char* data, const char* param) override;
    bool Detach() override;

    CRulepen* AreaPolygon() const { return areaPolygon_; }
    const std::vector<CRulepen*>& VerticalRulers() const { return verticalRulers_; }
    CRulepen* FirstLine() const { return firstLine_; }
    CRulepen* ExtraLine() const { return extraLine_; }

  private:
    CRulepen* AddArea(const char* markedName, const char* data, const char* param, int id);
    CRulepen* AddRuler(const char* markedName, const char* data, const char* param, int id);
    void DetachRulers();
    void Subscribe(int areaID);
    void Unsubscribe();
    CRulepenDataMgr::Handler AreaStateHandler() {
        return CRulepenDataMgr::Handler(this, &CCalibrationRegion::OnAreaState);
    }
    bool InArea(const wpPoint& point) const;
    // Both ends of every vertical ruler, the extra line and the first line inside the outline.
    bool RulersInside(const PointList& outline) const;

    int RulerPointDragged(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint& point);
    int RulerPointDrawn(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint point);
    int RulerMoved(CRulepen* ruler, wpRect*, PointList& points, wpPoint from, wpPoint to);
    int RulerBegun(CRulepen*, wpPoint point);
    int AreaCornerDragged(CRulepen*, wpRect*, PointList& corners, wpPoint old, wpPoint& position);
    int AreaMoved(CRulepen*, wpRect* bounds, PointList& corners, wpPoint from, wpPoint to);
    void OnAreaState(CRulepen* shape, int preState, int curState);

    CRulepen* areaPolygon_ = nullptr;
    std::vector<CRulepen*> verticalRulers_;
    CRulepen* firstLine_ = nullptr;
    CRulepen* extraLine_ = nullptr;
    bool subscribed_ = false;
    int subscribedID_ = 0;
};

}  // namespace Rulepen
