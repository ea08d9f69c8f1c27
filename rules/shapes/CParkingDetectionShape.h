#pragma once
// A row of parking spaces ("ParkingDetection"): an outer area of four points, one convex park
// polygon inside it and park lines across the polygon that cut it into spaces. The polygon and the
// lines are sub-shapes that draw and edit themselves; this shape routes the pointer to them, keeps
// every fitted line running from polygon edge P1-P2 to edge P3-P0 in the order the lines were
// added, draws the outer area and the space labels, and writes the spaces as one JSON array.
//
// `lock_` guards the line list, the space records, the outer points and every point replacement
// this shape makes in a sub-shape. The hooks run under a sub-shape's own mutex and take `lock_`;
// the draw thread holds `lock_` only for copies and reads the sub-shapes' points from what they
// published, so it never waits for a sub-shape's mutex while holding `lock_`.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "rules/shapes/CLineShape.h"
#include "rules/shapes/CPolygonShape.h"
#include "rules/shapes/CPartRoutingShape.h"

namespace Rulepen {

class CParkingDetectionShape : public CPartRoutingShape {
  public:
    // `name` is the param text the sub-shape was added with, `id` its shape id.
    struct SpaceRecord {
        std::string name;
        int id;
    };
    // A segment across the polygon: `A` on the P3-P0 side, `B` on the P1-P2 side.
    struct Divider {
        wpPoint A;
        wpPoint B;
    };
    // A line fitted to the polygon: point 0 on edge P1-P2, point 1 on edge P3-P0.
    struct Fit {
        bool fitted = false;
        bool rotated = false;  // the corners had to turn by one first
        PointList corners;     // the corners the fit used
        PointList line;
    };

    using CPartRoutingShape::CPartRoutingShape;
    ~CParkingDetectionShape() override;

    bool AcceptLButtonDown(int kind, WinEventArgs* event, int* bid, int* rank) override;
    bool OnEventTaken(Foundation::IWinEventHandler*, WinEventArgs*, int, int) override { return true; }

    // {"ParkingDetection": [[x, y] x 4]} on the grid: the outer area.
    bool Init(const char* markedName, const char* data, const char* param) override;
    // [{"data": [4 corners], "name": ..., "ID": ...}, ...] on the grid; "" without a polygon.
    const char* GetConfigData() override;
    bool Detach() override;

    // "ParkPolygon" (replaces the polygon) or "ParkLine".
    CRulepen* AddSubShape(const char* markedName, const char* data, const char* param, int id) override;
    CRulepen* FindSubShape(int shapeID) override;
    bool DeleteSubShape(int shapeID) override;
    // The polygon and the lines only; the outer area and the labels stay.
    bool Show(bool shown) override;
    bool Draw(int node, long ignored, HDC dc) override;

    // The line through a and b, extended, cut by the polygon's corners; while `mayRotate`, a line
    // across P0-P1 and P2-P3 turns the corners by one first. Fewer than 4 corners never fit.
    static Fit FitLine(const wpPoint& a, const wpPoint& b, const PointList& corners, bool mayRotate);

    // --- what tests read ---
    CPolygonShape* ParkPolygon() const { return parkPolygon_; }
    const std::vector<CLineShape*>& ParkLines() const { return parkLines_; }
    int Arrangement() const { return arrangement_.load(); }
    bool OuterSet() const { return outerSet_.load(); }
    std::vector<SpaceRecord> SpaceRecords();

  private:
    static constexpr int kArranged = 2;

    // The outer area shrunk by 2 pixels; false while the outer area is not four points.
    bool OuterInset(wpRect& inset);
    // Fits a line to the polygon's corners; a turn of the corners and the arrangement are applied.
    bool FitAndApply(const wpPoint& a, const wpPoint& b, PointList& fitted);
    void ApplyFit(const Fit& fit);
    int LineIndex(const CRulepen* line) const;
    // The three order checks on a candidate fit of the line at `index`.
    bool NeighbourCheck(int index, const PointList& fit, const PointList& corners) const;
    bool DiagonalCheck(int index, const PointList& fit, const PointList& corners) const;
    static bool CornerCheck(const PointList& fit, const PointList& corners);
    static std::vector<Divider> BuildDividers(const PointList& corners, const std::vector<PointList>& lines);
    void RemoveRecord(int id);
    void RemoveLine(CLineShape* line);
    void ForgetPolygon();

    // --- hooks of the sub-shapes ---
    int PolygonMoveCheck(CRulepen*, wpRect* windowRect, PointList& points, wpPoint from, wpPoint to);
    int PolygonCornerCheck(CRulepen*, wpRect*, PointList& corners, wpPoint old, wpPoint& to);
    int LineMoveCheck(CRulepen* line, wpRect*, PointList& points, wpPoint from, wpPoint to);
    int LineEndCheck(CRulepen* line, wpRect*, PointList& points, wpPoint old, wpPoint& to);

    std::atomic<bool> outerSet_{false};
    CPolygonShape* parkPolygon_ = nullptr;
    std::vector<CLineShape*> parkLines_;
    std::atomic<int> arrangement_{0};
    std::vector<SpaceRecord> spaceRecords_;
    std::recursive_mutex lock_;
};

}  // namespace Rulepen
