#pragma once
// "BkOriPlusThreeEptz": a 2 by 2 grid, the original picture (index 0) in cell 0 and e-PTZ window n
// in cell n.
#include <array>

#include "fisheye/CBkEptzLayout.h"

namespace Fisheye {

class CBkOriPlusThreeEptz : public CBkEptzLayout {
  public:
    CBkOriPlusThreeEptz(CFisheye* owner, const int* nodeIndex);
    void Draw(HDC dc) override;
    const char* GetName() const override { return "BkOriPlusThreeEptz"; }
    int GetModeCode() const override { return 7; }
    bool ApplyRegions(const OutputRegion* regions) override;

  protected:
    CBkOriPlusThreeEptz(CFisheye* owner, const int* nodeIndex, Shape shape, int pictureReference);
    bool Cells(std::array<wpRect, 4>& cells) const;

    int pictureReference_ = 0;
};

}  // namespace Fisheye
