#pragma once
// The oval ("OvalShape"): the ellipse inscribed in an axis-aligned box, drawn by dragging from one
// corner to the other. Four corners in the order (left, top), (right, top), (right, bottom),
// (left, bottom); eight handles, the corners and the edge middles (even indexes are corners).
// Loaded corners keep the order the data gave them.
#include "rules/shapes/CTwoPtShape.h"

namespace Rulepen {

class COvalShape : public CTwoPtShape {
  public:
    COvalShape(int nodeIndex, int playerID, const ComponentContext* context);

    // {"OvalShape": [[x0, y0], [x1, y1]]} on the grid; empty data lets the user draw it.
    bool Init(const char* markedName, const char* data, const char* param) override;
    // {"OvalShape": [[x0, y0], [x2, y2]]} on the grid; "" unless the shape has its four corners.
    const char* GetConfigData() override;
    bool Redraw() override;

    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;
    bool Draw(int node, long ignored, HDC dc) override;

    bool HitTest(wpPoint point, const PointList& points) override;
    wpPoint GetHandlePoint(int index, const PointList& points) override;
    bool AcceptDrawPoint(wpRect* videoRect, wpPoint anchor, wpPoint point) override;
    bool MoveShape(CRulepen* shape, wpRect* videoRect, PointList& points, wpPoint anchor,
                   wpPoint point) override;
    bool MoveHandle(CRulepen* shape, wpRect* videoRect, PointList& points, int handleIndex, wpPoint anchor,
                    wpPoint point) override;
    int FinishDrawing(wpRect* videoRect, wpPoint anchor, wpPoint point) override;
    bool OnDrawingFinished() override { return true; }

    // The eight handles: corner 0, top middle, corner 1, right middle, corner 2, bottom middle,
    // corner 3, left middle. Empty without four corners.
    static PointList HandlesOf(const PointList& corners);

  private:
    Json::Value GridCorners(int width, int height) const;
};

}  // namespace Rulepen
