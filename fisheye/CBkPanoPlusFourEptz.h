#pragma once
// "BkPanoPlusFourEptz": a panorama (index 0) in the left column, e-PTZ windows 1 to 4 in a 2 by 2 grid on the right; window outlines sit on the panorama.
#include "fisheye/CBkOriPlusFourEptz.h"

namespace Fisheye {

class CBkPanoPlusFourEptz : public CBkOriPlusFourEptz {
  public:
    CBkPanoPlusFourEptz(CFisheye* owner, const int* nodeIndex);
    const char* GetName() const override { return "BkPanoPlusFourEptz"; }
    int GetModeCode() const override { return 11; }

};

}  // namespace Fisheye
