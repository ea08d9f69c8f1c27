#pragma once
// "BkOriPlusTwoEptz": the original picture (index 0) in a left column of the layout fraction's
// width, e-PTZ windows 1 and 2 side by side on the right.
#include <array>

#include "fisheye/CBkEptzLayout.h"

namespace Fisheye {

class CBkOriPlusTwoEptz : public CBkEptzLayout {
  public:
    CBkOriPlusTwoEptz(CFisheye* owner, const int* nodeIndex);
    void Draw(HDC dc) override;
    const char* GetName() const override { return "BkOriPlusTwoEptz"; }
    int GetModeCode() const override { return 9; }
    bool ApplyRegions(const OutputRegion* regions) override;

  private:
    bool Rects(std::array<wpRect, 3>& rects) const;
};

}  // namespace Fisheye
