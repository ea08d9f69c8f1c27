#pragma once
// Crossing lines of the analysis rules: polylines of up to 20 points whose first segment shows
// which way a crossing counts, with "A" and "B" on its two sides and arrows between them.
// "DetectLine" counts both ways; "CaptureLine" adds bars across both ends and takes its direction
// from the style; "TarnLineShape" takes it from the parameter text as given.
// Directions: -1 no marks, 0 from "A" to "B", 1 from "B" to "A", others both ways.
#include <string>

#include "rules/shapes/CMultiPointShape.h"

namespace Rulepen {

class CDetectLineShape : public CMultiPointShape {
  public:
    CDetectLineShape(int nodeIndex, int playerID, const ComponentContext* context);

    bool Init(const char* markedName, const char* data, const char* param) override;
    // {typeKey: [[x, y], ...]} on the grid; "" with fewer than two points.
    const char* GetConfigData() override;
    bool Redraw() override;
    int OnRButtonDown(WinEventArgs* event, int rank) override;

    bool Draw(int node, long ignored, HDC dc) override;
    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;

    bool HitTest(wpPoint point, const PointList& points, int* code) override;
    int AddPoint(wpRect* windowRect, wpPoint anchor, wpPoint point) override;
    bool DragShape(wpRect* windowRect, PointList& points, wpPoint from, wpPoint to) override;
    bool DragPoint(wpRect* windowRect, PointList& points, int index, wpPoint to) override;
    bool CanFinish() override;
    bool OnDrawingCompleted() override;

    virtual void DrawLineEnds(Panekit::IWindowRender& renderer, HDC dc, const ShapeDrawState& state,
                              const wpPoint& p0, const wpPoint& p1, const Color& color, float width);
    virtual std::string GetTypeKey() const { return "DetectLine"; }
    virtual int ReadDirection(const char* param);

    // The two points 30 pixels off the segment's middle: `left` on the left going from p0 to p1.
    static void SidePoints(const wpPoint& p0, const wpPoint& p1, wpPoint& left, wpPoint& right);

  private:
    // The edit state the data give: 0 refused, 1 draw by mouse, 9 loaded.
    int Load(const char* data);
    void DrawDirectionMarks(Panekit::IWindowRender& renderer, HDC dc, const ShapeDrawState& state,
                            const wpPoint& p0, const wpPoint& p1, const Color& color, float width);
};

class CCaptureLineShape : public CDetectLineShape {
  public:
    using CDetectLineShape::CDetectLineShape;

    void DrawLineEnds(Panekit::IWindowRender& renderer, HDC dc, const ShapeDrawState& state, const wpPoint& p0,
                      const wpPoint& p1, const Color& color, float width) override;
    std::string GetTypeKey() const override { return "CaptureLine"; }
    int ReadDirection(const char* param) override;
};

class CTarnLineShape : public CDetectLineShape {
  public:
    using CDetectLineShape::CDetectLineShape;

    std::string GetTypeKey() const override { return "LineShape"; }
    int ReadDirection(const char* param) override;
};

}  // namespace Rulepen
