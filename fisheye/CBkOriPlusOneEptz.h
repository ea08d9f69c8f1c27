#pragma once
// "BkOriPlusOneEptz": the original picture (index 0) on the left, e-PTZ window 1 on the right; the
// split comes from the play library's output sizes, and nothing is drawn before they are known.
#include "fisheye/CBkEptzLayout.h"

namespace Fisheye {

class CBkOriPlusOneEptz : public CBkEptzLayout {
  public:
    CBkOriPlusOneEptz(CFisheye* owner, const int* nodeIndex);
    void Draw(HDC dc) override;
    const char* GetName() const override { return "BkOriPlusOneEptz"; }
    int GetModeCode() const override { return 24; }
    bool ApplyRegions(const OutputRegion* regions) override;
};

}  // namespace Fisheye
