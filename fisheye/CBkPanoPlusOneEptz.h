#pragma once
// "BkPanoPlusOneEptz": e-PTZ window 0 in the upper part (the layout fraction of the height), a
// panorama (index 1) below it carrying the window's outline.
#include "fisheye/CBkEptzLayout.h"

namespace Fisheye {

class CBkPanoPlusOneEptz : public CBkEptzLayout {
  public:
    CBkPanoPlusOneEptz(CFisheye* owner, const int* nodeIndex);
    void Draw(HDC dc) override;
    const char* GetName() const override { return "BkPanoPlusOneEptz"; }
    int GetModeCode() const override { return 4; }
    bool ApplyRegions(const OutputRegion* regions) override;

  private:
    wpRect Panorama() const;
};

}  // namespace Fisheye
