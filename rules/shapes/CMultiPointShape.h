#pragma once
// The shapes edited as a list of vertices (points, polygons, lines): the first click starts the
// drawing, each further click adds a vertex, a right click or the last allowed vertex finishes it;
// a finished shape is selected, moved whole or changed vertex by vertex. The geometry of hits,
// added vertices and drags is the subclasses'.
//
// Edit states: 0 refused, 1 waiting for the first point, 2 first point pressed, 3 pressed and
// moved, 4 waiting for the next point, 5 next point pressed, 6 pressed and moved, 8 finished, 9
// finished and selected, 10/11 press and move of the body, 12/13 press and drag of a vertex.
// Reported states ("preState"/"curState"): 0 nothing drawn, 2 drawing, 3 idle, 4 moving, 5 adjusting.
#include "rules/shapes/CRulepen.h"

namespace Rulepen {

class CMultiPointShape : public CRulepen {
  public:
    // (points, shape, while drawing) after the list changed; false drops the change.
    using PointsCheck = fastdelegate::FastDelegate3<const PointList&, CRulepen*, bool, bool>;
    // (shape, the points kept) after a drag.
    using PointsCommit = fastdelegate::FastDelegate2<CRulepen*, const PointList&>;

    using CRulepen::CRulepen;

    bool AcceptLButtonDown(int, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptLButtonUp(int, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptRButtonDown(int, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptKind11(int, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptMouseMove(int, WinEventArgs* event, int* bid, int* rank) override;
    int OnLButtonDown(WinEventArgs* event, int rank) override;
    int OnLButtonUp(WinEventArgs* event, int rank) override;
    int OnRButtonDown(WinEventArgs* event, int rank) override;
    int OnKind11(WinEventArgs* event, int rank) override;
    int OnMouseMove(WinEventArgs* event, int rank) override;

    // The marked name and the style parameters ("LineThickness", "Direction"); false for a
    // parameter text that is not a JSON object.
    bool Init(const char* markedName, const char* data, const char* param) override;
    bool Redraw() override;

    // Whether the point hits the shape; `code` gets 6 on a vertex, 5 on the body (4 inside).
    virtual bool HitTest(wpPoint point, const PointList& points, int* code) = 0;
    // Adds a vertex: 8 when the shape is now full, 4 otherwise, the current state when refused.
    virtual int AddPoint(wpRect* windowRect, wpPoint anchor, wpPoint point) = 0;
    virtual bool DragShape(wpRect* windowRect, PointList& points, wpPoint from, wpPoint to) = 0;
    virtual bool DragPoint(wpRect* windowRect, PointList& points, int index, wpPoint to) = 0;
    virtual bool CanFinish();
    virtual bool OnDrawingCompleted() { return true; }

    // "LineThickness" and "Direction" of the parameter text; false when it is not a JSON object.
    bool ParseStyleParams(const char* param);

    PointsCheck PointsChangedHook;
    PointsCommit PointsCommitHook;

  protected:
    static wpPoint PointOf(const WinEventArgs& event) {
        return wpPoint{static_cast<float>(event.x), static_cast<float>(event.y)};
    }
    void NotifyHook(int pressed, int preState, int curState, wpRect* rect);
    // The pointer, clamped into the window, as the rubber band's end.
    void SetCurrentPoint(const WinEventArgs& event);
    void Complete(WinEventArgs& event, int preState);
    void RestartDrawing();

  private:
    bool AcceptsPointer() const;
    void PressFinished(const WinEventArgs& event, int rank);
    void PressSelected(const WinEventArgs& event, int rank);
};

}  // namespace Rulepen
