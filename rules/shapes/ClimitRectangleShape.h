#pragma once
// A rectangle ("LimitRectangleShape") whose size may change by hand only between a minimum and a
// maximum given in pixels of a reference resolution: param {"limit": [reference width, reference
// height, max width, max height, min width, min height]}. Its configuration is written under its
// marked name.
#include <array>

#include "rules/shapes/CRectangleShape.h"

namespace Rulepen {

class ClimitRectangleShape : public CRectangleShape {
  public:
    ClimitRectangleShape(int nodeIndex, int playerID, const ComponentContext* context);

    // {"LimitRectangleShape": [[x0, y0], [x1, y1]]} on the grid.
    bool Init(const char* markedName, const char* data, const char* param) override;
    const char* GetConfigData() override;
    bool Draw(int node, long ignored, HDC dc) override;
    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;
    bool MoveHandle(CRulepen* shape, wpRect* videoRect, PointList& points, int handleIndex, wpPoint anchor,
                    wpPoint point) override;

    // False (the limits as they were) unless "limit" holds six usable values.
    bool ReadLimits(const char* param);

    int MaxWidth() const { return maxWidth_; }
    int MaxHeight() const { return maxHeight_; }
    int MinWidth() const { return minWidth_; }
    int MinHeight() const { return minHeight_; }

  private:
    int Load(const char* data);
    Json::Value GridCorners(const wpRect& rect) const;

    int maxWidth_ = 0;
    int maxHeight_ = 0;
    int minWidth_ = 0;
    int minHeight_ = 0;
    std::array<unsigned, 6> limitValues_{};
};

}  // namespace Rulepen
