#pragma once
// "FtTwoPano": the camera's two panoramas one above the other; the mode frames the selected half
// (the upper one at first) and takes no gesture.
#include "fisheye/CFisheyeMode.h"

namespace Fisheye {

class CFtTwoPano : public CFisheyeMode {
  public:
    using CFisheyeMode::CFisheyeMode;
    const char* GetName() const override { return "FtTwoPano"; }
    void Draw(HDC dc) override;
    // The half of a point: 1 below the middle, else 0; false without a node.
    bool SelectHalf(int y);
};

}  // namespace Fisheye
