#pragma once
// The ellipse inscribed in an axis-aligned rectangle ("OvalShape"), drawn corner to corner and
// edited by eight handles: the four corners (0, 2, 4, 6) and the four edge middles (1, 3, 5, 7).
// Its points are the rectangle's corners (left, top), (right, top), (right, bottom), (left, bottom).
#include "rules/shapes/CTwoPtShape.h"

namespace Rulepen {

class COvalShape : public CTwoPtShape {
  public:
    COvalShape(int nodeIndex, int playerID, const ComponentContext* context);

    // {"OvalShape": [[x0, y0], [x1, y1]]} on the grid; empty data lets the user draw it.
    bool Init(const char* markedName, const char* data, const char* param) override;
    // {"OvalShape": [[x0, y0], [x2, y2]]}; "" without the four corners.
    const char* GetConfigData() override;
    bool Redraw() override;

    bool Draw(int node, long ignored, HDC dc) override;
    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;

    bool HitTest(wpPoint point, const PointList& points) override;
    // The corner held while the handle is dragged.
    wpPoint GetHandlePoint(int index, const PointList& points) override;
    bool AcceptDrawPoint(wpRect* videoRect, wpPoint anchor, wpPoint point) override;
    bool MoveShape(CRulepen* shape, wpRect* videoRect, PointList& points, wpPoint anchor, wpPoint point) override;
    bool MoveHandle(CRulepen* shape, wpRect* videoRect, PointList& points, int handleIndex, wpPoint anchor,
                    wpPoint point) override;
    int FinishDrawing(wpRect* videoRect, wpPoint anchor, wpPoint point) override;
    bool OnDrawingFinished() override { return true; }

    // The eight handle positions of four corners.
    static PointList Handles(const PointList& corners);

  private:
    Json::Value GridCorners(int width, int height) const;
};

}  // namespace Rulepen
