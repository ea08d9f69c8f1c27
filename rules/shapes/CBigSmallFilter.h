#pragma once
// The big/small object size filter ("BigSmallFilterBox"): a main shape without points of its own
// that owns at most one "DRectBig" and one "DRectSmall" box, hands the pointer to the box that
// takes the press and keeps the big box larger than the small one.
#include "rules/shapes/CBigSmallRectangle.h"
#include "rules/shapes/CPartRoutingShape.h"

namespace Rulepen {

class CBigSmallFilter : public CPartRoutingShape {
  public:
    using CPartRoutingShape::CPartRoutingShape;

    bool Init(const char* markedName, const char* data, const char* param) override;
    bool Detach() override;

    bool AcceptLButtonDown(int kind, WinEventArgs* event, int* bid, int* rank) override;

    // "DRectBig" or "DRectSmall" once each; data {"Rectangle": [w, h]} centre a w x h grid box.
    CRulepen* AddSubShape(const char* markedName, const char* data, const char* param, int id) override;
    CRulepen* FindSubShape(int shapeID) override;
    bool DeleteSubShape(int shapeID) override;
    bool Show(bool shown) override;
    bool OnOtherSelected(CRulepen* other) override;

    CBigSmallRectangle* BigBox() const { return bigBox_; }
    CBigSmallRectangle* SmallBox() const { return smallBox_; }

  private:
    // The big box's new corners must stay wider and higher than the finished small box.
    int BigBoxCheck(CRulepen*, wpRect*, PointList& corners, wpPoint, wpPoint&);
    // The small box spanned by anchor and pointer must stay narrower and lower than the big box.
    int SmallBoxResizeCheck(CRulepen*, wpRect*, PointList&, wpPoint anchor, wpPoint& pointer);
    int SmallBoxDrawCheck(CRulepen*, wpRect*, PointList&, wpPoint anchor, wpPoint pointer);
    // The finished small box's corners 0 and 2, else the zero rectangle.
    wpRect SmallBoxRect();
    static bool Finished(const CBigSmallRectangle* box) {
        return box != nullptr && box->EditState() >= 8 && box->Points().size() == 4;
    }

    CBigSmallRectangle* bigBox_ = nullptr;
    CBigSmallRectangle* smallBox_ = nullptr;
};

}  // namespace Rulepen
