#pragma once
// The closed region ("Polygon"): at least three corners, at most 20, drawn click by click; no edge
// may cross another, and with the param "Convex" every click and drag keeps it convex. Whole moves
// stay inside the bounds (or the limit rectangle a parent sets) axis by axis.
#include "rules/shapes/CMultiPointShape.h"

namespace Rulepen {

class CPolygonShape : public CMultiPointShape {
  public:
    CPolygonShape(int nodeIndex, int playerID, const ComponentContext* context);

    // {"Polygon": [[x, y], ...]} on the grid; empty data lets the user draw it.
    bool Init(const char* markedName, const char* data, const char* param) override;
    // {"Polygon": [[x, y], ...]} of the whole picture; "" with fewer than three corners.
    const char* GetConfigData() override;
    bool Redraw() override;

    bool Draw(int node, long ignored, HDC dc) override;
    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;
    bool MoveBy(wpRect* bound, wpPoint from, wpPoint to) override;

    bool HitTest(wpPoint point, const PointList& points, int* code) override;
    int AddPoint(wpRect* windowRect, wpPoint anchor, wpPoint point) override;
    bool DragShape(wpRect* windowRect, PointList& points, wpPoint from, wpPoint to) override;
    // Strictly inside the limit rectangle when one is set, else the window.
    bool ShiftWhole(const wpRect* bounds, PointList& points, wpPoint from, wpPoint to) override;
    bool DragPoint(wpRect* windowRect, PointList& points, int index, wpPoint to) override;
    bool CanFinish() override;
    bool OnDrawingCompleted() override;

    // Bounds whole moves by `rect` instead of the window; true.
    bool SetLimitRect(const wpRect& rect);
    bool IsConvexOnly() const { return convex_; }

  private:
    static constexpr const char* kShapeType = "Polygon";

    // The edit state the data give: 0 refused, 1 draw by mouse, 9 loaded.
    int Load(const char* data);
    // The points of the whole picture on the grid of a width x height rectangle.
    Json::Value GridPoints(int width, int height) const;
    void DrawDirection(Panekit::IWindowRender& renderer, HDC dc, const ShapeDrawState& state,
                       const PointList& points, float thickness, const Color& color);

    bool convex_ = false;
    bool limitSet_ = false;
    wpRect limitRect_{0, 0, kGridMax, kGridMax};
};

}  // namespace Rulepen
