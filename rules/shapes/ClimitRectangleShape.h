#pragma once
// A rectangle whose size may change only between limits ("LimitRectangleShape"): the param's
// "limit" gives a reference resolution and the largest and smallest width and height in its
// pixels, kept on the 0..8191 grid. Corners read from data keep their order; the configuration
// is written under the marked name.
#include <array>

#include "rules/shapes/CRectangleShape.h"

namespace Rulepen {

class ClimitRectangleShape : public CRectangleShape {
  public:
    ClimitRectangleShape(int nodeIndex, int playerID, const ComponentContext* context);

    // data {"LimitRectangleShape": [[x0, y0], [x1, y1]]} on the grid (empty: drawn by the user);
    // param {"limit": [refW, refH, maxW, maxH, minW, minH]}, read even when the data are refused.
    bool Init(const char* markedName, const char* data, const char* param) override;

    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;
    bool Draw(int node, long ignored, HDC dc) override;
    bool HitTest(wpPoint point, const PointList& points) override;
    bool MoveHandle(CRulepen* shape, wpRect* videoRect, PointList& points, int handleIndex, wpPoint anchor,
                    wpPoint point) override;

    int MaxWidth() const { return maxWidth_; }
    int MaxHeight() const { return maxHeight_; }
    int MinWidth() const { return minWidth_; }
    int MinHeight() const { return minHeight_; }

  private:
    // Keeps the limits unless "limit" holds six whole numbers of 0 or more with both references above 0.
    void ReadLimits(const char* param);
    int ReadRectangle(const char* data);

    int maxWidth_ = 0;
    int maxHeight_ = 0;
    int minWidth_ = 0;
    int minHeight_ = 0;
    std::array<unsigned, 6> limitValues_{};
};

}  // namespace Rulepen
