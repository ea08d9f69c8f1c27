#pragma once
// The region clip ("RegionClip"): a crop rectangle held to the aspect of a minimum size given in
// picture pixels and never smaller than it. Data: {markedName: [[min width, min height], [x1, y1],
// [x2, y2]]}, the corners on the grid (all 0: centred at the minimum).
#include "rules/shapes/CClipRectangle.h"

namespace Rulepen {

class CRegionClip : public CClipRectangle {
  public:
    CRegionClip(int nodeIndex, int playerID, const ComponentContext* context);

    bool OnScaled(float xScale, float yScale) override;
    int ResizeCheck(const wpRect& bounds, const wpPoint& anchor, wpPoint& candidate) override;

    int MinWindowWidth() const { return minWindowWidth_; }
    int MinWindowHeight() const { return minWindowHeight_; }

  protected:
    int Load(const char* data) override;

  private:
    int minPixelWidth_ = 0;
    int minPixelHeight_ = 0;
    int minWindowWidth_ = 0;
    int minWindowHeight_ = 0;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
};

}  // namespace Rulepen
