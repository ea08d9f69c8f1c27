#pragma once
// "BkPanoPlusSixEptz": two rows of three e-PTZ windows (0 to 5) above a panorama (index 6) that
// takes the layout fraction of the height; the windows show where they look on the panorama.
#include <array>

#include "fisheye/CBkEptzLayout.h"

namespace Fisheye {

class CBkPanoPlusSixEptz : public CBkEptzLayout {
  public:
    CBkPanoPlusSixEptz(CFisheye* owner, const int* nodeIndex);
    void Draw(HDC dc) override;
    const char* GetName() const override { return "BkPanoPlusSixEptz"; }
    int GetModeCode() const override { return 12; }
    bool ApplyRegions(const OutputRegion* regions) override;

  private:
    // Windows 0 to 5, then the panorama; false without a node.
    bool Rects(std::array<wpRect, 7>& rects) const;
};

}  // namespace Fisheye
