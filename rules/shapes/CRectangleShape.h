#pragma once
// The plain rectangle ("Rectangle", "Rect"): four corners in the order first corner, (second x,
// first y), second corner, (first x, second y), stored normalised after a drawing or a corner
// drag; a handle on each corner. Points 0 and 2 are always opposite corners.
#include "rules/shapes/CTwoPtShape.h"

namespace Rulepen {

class CRectangleShape : public CTwoPtShape {
  public:
    CRectangleShape(int nodeIndex, int playerID, const ComponentContext* context);

    // {"Rectangle": [[x0, y0], [x1, y1]]} on the grid; empty data lets the user draw it.
    bool Init(const char* markedName, const char* data, const char* param) override;
    // {markedName: [[x0, y0], [x2, y2]]} on the grid; "" unless the shape has its four corners.
    const char* GetConfigData() override;
    bool Redraw() override;

    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;
    bool Draw(int node, long ignored, HDC dc) override;
    bool MoveBy(wpRect* bound, wpPoint from, wpPoint to) override;

    bool HitTest(wpPoint point, const PointList& points) override;
    wpPoint GetHandlePoint(int index, const PointList& points) override;
    bool AcceptDrawPoint(wpRect* videoRect, wpPoint anchor, wpPoint point) override;
    bool MoveShape(CRulepen* shape, wpRect* videoRect, PointList& points, wpPoint anchor,
                   wpPoint point) override;
    bool MoveHandle(CRulepen* shape, wpRect* videoRect, PointList& points, int handleIndex, wpPoint anchor,
                    wpPoint point) override;
    int FinishDrawing(wpRect* videoRect, wpPoint anchor, wpPoint point) override;
    bool OnDrawingFinished() override;

  protected:
    static constexpr const char* kShapeType = "Rectangle";

    // Points 0 and 2 of the whole picture on the grid of a width x height rectangle.
    Json::Value GridCorners(int width, int height) const;
};

}  // namespace Rulepen
