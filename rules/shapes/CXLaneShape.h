#pragma once
// The lane set of traffic scenes ("XLaneShape"): a list of lanes, each bounded by a left and a
// right boundary (arrow lines) and carrying up to ten lane lines of fixed kinds that run across it
// from the left boundary to the right one. The page adds the elements one by one; each is a shape
// of its own that draws itself and reports itself. The lane set ties them together through their
// hooks: the boundaries stay in order and the lane convex, the lines keep their ends on the
// boundaries, a drawn line is cut into one segment per lane, and a press inside a finished lane
// drags the whole lane. It draws the joining lines that close each lane into an outline. Its window
// events are its own (the lane under the pointer, whole-lane drags) except OnEventTaken, which it
// shares with the other composites.
//
// Locking: the elements call the hooks while holding their own mutex, and the hooks take the lane
// set's. The draw thread holds the lane set's mutex, so it reads the elements only through their
// published snapshots and never waits for an element's mutex.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "framework/SharedPtr.h"
#include "interfaces/IRulepenFactorySet.h"
#include "rules/shapes/CArrowLineShape.h"
#include "rules/shapes/CCompositeShape.h"
#include "rules/shapes/CLineShape.h"

namespace Rulepen {

class CXLaneShape : public CCompositeShape {
  public:
    static constexpr int kLaneLineKinds = 10;

    struct LaneLineSlot {
        CLineShape* line = nullptr;
        int kind = -1;  // -1 while empty
        bool configured = false;  // given data, or fitted from a drawn line
    };
    struct LaneRecord {
        CArrowLineShape* left = nullptr;
        CArrowLineShape* right = nullptr;  // none while the lane waits for it
        std::array<LaneLineSlot, kLaneLineKinds> slots{};
    };
    struct LinePosition {
        float leftPos = 0;
        float rightPos = 0;
    };

    CXLaneShape(int nodeIndex, int playerID, const ComponentContext* context);
    ~CXLaneShape() override;

    // --- window events: the element under the pointer gets them ---
    bool AcceptLButtonDown(int kind, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptLButtonUp(int kind, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptKind11(int kind, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptMouseMove(int kind, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptLButtonDblClk(int kind, WinEventArgs* event, int* bid, int* rank) override;
    int OnLButtonDown(WinEventArgs* event, int rank) override;
    int OnLButtonUp(WinEventArgs* event, int rank) override;
    int OnKind11(WinEventArgs* event, int rank) override;
    int OnMouseMove(WinEventArgs* event, int rank) override;
    // OnEventTaken is the composites' one: the elements keep their state when another handler takes
    // a press.

    // --- IRulepen ---
    // Keeps the marked name; the lane set has no description of its own.
    bool Init(const char* markedName, const char* data, const char* param) override;
    bool Select(bool selected) override;
    bool Detach() override;

    // --- the elements ---
    // "LeftLane" starts a lane, "RightLane" completes the last one, a lane-line name fills that
    // kind's slot of the lane named by "leftLaneShapeID" in `param` (else of the first lane with
    // the slot free). Null when the element has no place.
    CRulepen* AddSubShape(const char* markedName, const char* data, const char* param, int id) override;
    // Boundaries and configured lines of complete lanes up to the first incomplete one.
    CRulepen* FindSubShape(int shapeID) override;
    // A boundary takes its whole lane with it.
    bool DeleteSubShape(int shapeID) override;
    bool Draw(int node, long ignored, HDC dc) override;
    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;

    // --- what tests read (component thread) ---
    const std::vector<LaneRecord>& Lanes() const { return laneList_; }
    bool PositionOf(const CRulepen* line, LinePosition& position) const;
    bool LaneDragging() const { return laneDragging_; }
    // The window's edge lines, one pixel inside its sides. They come from the lane set's current video
    // rectangle each time (under the mutex), so a relayout or a first size moves them with the lanes.
    PointList LeftWindowEdge() const;
    PointList RightWindowEdge() const;

  private:
    // --- boundary hooks ---
    bool CheckBoundaryPoints(const PointList& points, CRulepen* boundary, bool drawing);
    void BoundaryChanged(CRulepen* boundary, const PointList& points);
    int BoundaryMoved(CRulepen* boundary, wpRect* bounds, PointList& points, wpPoint from, wpPoint to);
    int BoundaryEndDragged(CRulepen* boundary, wpRect* bounds, PointList& points, wpPoint dragged,
                           wpPoint& position);
    void ReportLaneLines(int shapeID);
    // --- lane-line hooks ---
    int LaneLineMoved(CRulepen* line, wpRect* bounds, PointList& points, wpPoint from, wpPoint to);
    int LaneLineEndDragged(CRulepen* line, wpRect* bounds, PointList& points, wpPoint dragged, wpPoint& position);
    int LaneLineDrawn(CRulepen* line);

    // Places every configured line of every lane at its remembered positions, `points` standing
    // for the boundary's own; false when a lane stops the refit.
    bool RefitLaneLines(const PointList& points, CRulepen* boundary);
    // Puts a line loaded from data onto its lane's boundaries.
    void FitLoadedLine(LaneRecord& lane, CRulepen* line, PointList& points);
    void ReportLane(int shapeID);
    void SendElementEvent(CRulepen* element, int eventType, int preState, int curState);
    void SendCutEvent(const LaneRecord& lane, const LaneLineSlot& slot, const wpPoint& left, const wpPoint& right);
    void MoveLane(CRulepen* element, wpPoint from, wpPoint to);

    CRulepen* AddBoundary(const std::string& name, const char* data, const char* param, int id);
    CRulepen* AddLaneLine(const std::string& name, int kind, const char* data, const char* param, int id);
    bool LastLaneWaitsForRight();
    // The slot of the kind in the lane the line goes to, holding its line (made when missing).
    LaneLineSlot* SlotForLine(int kind, const char* param);
    CRulepen* CreateElement(const char* type);
    void DetachLine(LaneLineSlot& slot);
    void DetachLane(LaneRecord& lane);
    void Forget(CRulepen* element);

    // The kind of a lane line by its marked name; -1 for no lane line.
    int KindOf(const std::string& name) const;
    LaneRecord* LaneOfBoundary(const CRulepen* boundary);
    LaneRecord* LaneOfBoundaryID(int shapeID);
    // The first lane whose slot of the line's kind holds it; null for a line of no lane.
    LaneRecord* LaneOfLine(const CRulepen* line, int* kind);
    using AcceptOperation = bool (Foundation::IWinEventHandler::*)(int, WinEventArgs*, int*, int*);
    // kPress and kPointerPress select as a press does, kRelease only a lane line; kPointer skips a
    // lane whose right boundary is being drawn; only kPress may start a lane drag.
    enum class HitMode { kPress, kPointerPress, kPointer, kRelease };
    // Asks the elements lane by lane; the first one hit becomes the active child and the answer is
    // the lane set's bid with the element's rank.
    bool SearchHit(WinEventArgs* event, int* bid, int* rank, AcceptOperation accept, HitMode mode);
    void SelectForHit(LaneRecord& lane, CRulepen* element, HitMode mode);
    // A press inside a finished lane, away from its elements, starts dragging the whole lane.
    bool StartLaneDrag(LaneRecord& lane, WinEventArgs* event, int* bid);
    int VideoWidth() const;
    int VideoHeight() const;

    Foundation::CSharedPtr<Partsdeck::IRulepenFactorySet> factorySet_;
    std::vector<LaneRecord> laneList_;
    std::map<std::string, int> laneKinds_;
    std::map<const CRulepen*, LinePosition> linePositions_;
    wpPoint pointerPoint_{-1.0f, -1.0f};
    bool laneDragging_ = false;
};

}  // namespace Rulepen
