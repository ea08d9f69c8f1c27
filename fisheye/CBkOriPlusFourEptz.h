#pragma once
// "BkOriPlusFourEptz": the original picture (index 0) in a left column of the layout fraction's
// width, e-PTZ windows 1 to 4 in a 2 by 2 grid on the right.
#include <array>

#include "fisheye/CBkEptzLayout.h"

namespace Fisheye {

class CBkOriPlusFourEptz : public CBkEptzLayout {
  public:
    CBkOriPlusFourEptz(CFisheye* owner, const int* nodeIndex);
    void Draw(HDC dc) override;
    const char* GetName() const override { return "BkOriPlusFourEptz"; }
    int GetModeCode() const override { return 10; }
    bool ApplyRegions(const OutputRegion* regions) override;

  protected:
    // The panorama variant: its shape and the reference its outlines are drawn with.
    CBkOriPlusFourEptz(CFisheye* owner, const int* nodeIndex, Shape shape, int pictureReference);
    // The five pictures' rectangles (0 the original), false without a node.
    bool Rects(std::array<wpRect, 5>& rects) const;
    wpRect Original() const;  // with the untruncated fraction's width

    int pictureReference_ = 0;
};

}  // namespace Fisheye
