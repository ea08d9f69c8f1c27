#pragma once
// The shapes drawn by pressing at one corner and releasing at the opposite one (rectangles and
// their variants): the mouse state machine of first press, rubber band, finish, select, move,
// handle drag and click-away. The geometry of hits, handles, moves and the finished shape is left
// to the subclasses.
//
// Edit states: 0 not drawing, 1 waiting for the first press, 2 pressed, 7 rubber band, 8 finished,
// 9 finished and selected, 10 pressed on the body, 11 moving, 12 pressed on a handle, 13 dragging a
// handle.
#include "rules/shapes/CRulepen.h"

namespace Rulepen {

class CTwoPtShape : public CRulepen {
  public:
    using CRulepen::CRulepen;

    bool AcceptLButtonDown(int, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptLButtonUp(int, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptMouseMove(int, WinEventArgs* event, int* bid, int* rank) override;
    int OnLButtonDown(WinEventArgs* event, int rank) override;
    int OnLButtonUp(WinEventArgs* event, int rank) override;
    int OnMouseMove(WinEventArgs* event, int rank) override;

    // Whether the point hits the shape; may set the handle under it.
    virtual bool HitTest(wpPoint point, const PointList& points) = 0;
    // Where a drag of the handle is anchored.
    virtual wpPoint GetHandlePoint(int index, const PointList& points) = 0;
    virtual bool AcceptDrawPoint(wpRect* videoRect, wpPoint anchor, wpPoint point) = 0;
    virtual bool MoveShape(CRulepen* shape, wpRect* videoRect, PointList& points, wpPoint anchor,
                           wpPoint point) = 0;
    virtual bool MoveHandle(CRulepen* shape, wpRect* videoRect, PointList& points, int handleIndex,
                            wpPoint anchor, wpPoint point) = 0;
    // The edit state after the release: 8 when the shape is finished.
    virtual int FinishDrawing(wpRect* videoRect, wpPoint anchor, wpPoint point) = 0;
    virtual bool OnDrawingFinished() { return true; }

  protected:
    static wpPoint PointOf(const WinEventArgs& event) {
        return wpPoint{static_cast<float>(event.x), static_cast<float>(event.y)};
    }

  private:
    // A press on a finished shape: a handle drag from the opposite corner, or a move.
    void StartDrag(wpPoint point);
    void SetCursorPoint(wpPoint point, const wpRect& bound);
    bool IsDragState() const;
};

}  // namespace Rulepen
