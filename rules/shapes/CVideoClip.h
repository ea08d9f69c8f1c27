#pragma once
// The video clip ("VideoClip"): a crop rectangle whose size is held between limits, a minimum
// resolution in picture pixels ("ResolutionLimit") or percentages of the window ("CropLimit"), in
// the window's aspect unless the param says {"ProportionalCrop": false}. Data: {markedName: four
// corners on the grid}.
#include "rules/shapes/CClipRectangle.h"

namespace Rulepen {

class CVideoClip : public CClipRectangle {
  public:
    using CClipRectangle::CClipRectangle;

    int ResizeCheck(const wpRect& bounds, const wpPoint& anchor, wpPoint& candidate) override;

    bool IsResolutionLimited() const { return resolutionLimit_; }

  protected:
    int Load(const char* data) override;
    void ReadParam(const char* param) override;

  private:
    struct Limits {
        int minWidth = 0;
        int minHeight = 0;
        int maxWidth = 0;
        int maxHeight = 0;
    };
    // The limits on a width x height area; false in resolution mode without a picture size.
    bool LimitsFor(float width, float height, Limits& limits);

    int minPercent_ = 50;
    int maxPercent_ = 100;
    bool proportionalCrop_ = true;
    float limitHeight_ = 0;
    float limitWidth_ = 0;
    bool resolutionLimit_ = false;
};

}  // namespace Rulepen
