#pragma once
// The two-point line of the analysis rules: free ("LineShape"), held vertical or horizontal while it
// is drawn and adjusted, or one of the named lane lines, whose marked name is its JSON key. The
// base of the arrow line.
#include <string>
#include <vector>

#include "rules/shapes/CMultiPointShape.h"

namespace Rulepen {

class CLineShape : public CMultiPointShape {
  public:
    // 0 free, 1 vertical, 2 horizontal, 5 a named lane line, 6 an arrow line.
    enum Kind { kFree = 0, kVertical = 1, kHorizontal = 2, kLane = 5, kArrow = 6 };
    // (a copy of the points, shape) after a point was added; false empties the list.
    using LinePointCheck = fastdelegate::FastDelegate2<PointList, CRulepen*, bool>;

    CLineShape(int nodeIndex, int playerID, const ComponentContext* context, int kind = kFree);

    bool Init(const char* markedName, const char* data, const char* param) override;
    // {key: points, markedName: points} on the grid; "" unless the line is complete.
    const char* GetConfigData() override;
    bool Redraw() override;

    bool Draw(int node, long ignored, HDC dc) override;
    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;
    // Moves by the whole-pixel difference without bounds.
    bool MoveBy(wpRect* bound, wpPoint from, wpPoint to) override;

    bool HitTest(wpPoint point, const PointList& points, int* code) override;
    int AddPoint(wpRect* windowRect, wpPoint anchor, wpPoint point) override;
    bool DragShape(wpRect* windowRect, PointList& points, wpPoint from, wpPoint to) override;
    bool DragPoint(wpRect* windowRect, PointList& points, int index, wpPoint to) override;
    bool CanFinish() override;
    bool OnDrawingCompleted() override;

    virtual void ApplyEventName();
    bool IsFull() const;
    bool IsComplete() const;

    int LineKind() const { return kind_; }
    // Keeps the kind the line was made with, whatever marked name Init gives it.
    void KeepKindOverName() { kindFromName_ = false; }
    const std::vector<std::string>& DepthLabels() const { return depthLabels_; }

    LinePointCheck LinePointCheckHook;

  protected:
    // The key the points are read under; `forWriting` writes kind 5 as "LineShape".
    std::string KeyOf(bool forWriting) const;
    // The "shapeType" of the page events.
    std::string ShapeTypeText() const;
    // The edit state the data give: 0 refused, 1 draw by mouse, 9 loaded.
    int Load(const char* data);
    // Tells the hooks of a drag; restores `before` when refused.
    bool ApproveDrag(PointList& points, const PointList& before);
    void DrawShowName(Panekit::IWindowRender& renderer, HDC dc, const ShapeDrawState& state,
                      const PointList& points, const Color& color);

    int kind_;
    bool kindFromName_ = true;
    bool isDepthLine_ = false;
    std::vector<std::string> depthLabels_;
};

}  // namespace Rulepen
