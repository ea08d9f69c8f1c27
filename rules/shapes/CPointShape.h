#pragma once
// Marks of single positions ("PointShape"): one point by default, so one click completes it; each
// point is drawn as a circle ("Normal") or a cross ("Cross", the default). Points are dragged one by
// one, never as a whole.
#include "rules/shapes/CMultiPointShape.h"

namespace Rulepen {

class CPointShape : public CMultiPointShape {
  public:
    enum PointType { kNormal = 0, kCross = 1 };

    CPointShape(int nodeIndex, int playerID, const ComponentContext* context);

    // {"Point": [[x, y], ...]} on the grid; param {"PointType": "Normal" | "Cross"}.
    bool Init(const char* markedName, const char* data, const char* param) override;
    const char* GetConfigData() override;

    bool Draw(int node, long ignored, HDC dc) override;
    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;

    bool HitTest(wpPoint point, const PointList& points, int* code) override;
    int AddPoint(wpRect* windowRect, wpPoint anchor, wpPoint point) override;
    bool DragShape(wpRect* windowRect, PointList& points, wpPoint from, wpPoint to) override;
    // Only strictly inside the bounds.
    bool DragPoint(wpRect* windowRect, PointList& points, int index, wpPoint to) override;

    int Type() const { return pointType_; }

  private:
    int Load(const char* data);

    int pointType_ = kCross;
};

}  // namespace Rulepen
