#pragma once
// "BkPanoPlusEightEptz": the 3 by 3 grid of the original-picture layout with a panorama (index 4) in the centre cell; a drag on it turns the panorama up or down, a drag in a window's cell moves the window by the offset.
#include "fisheye/CBkOriPlusEightEptz.h"

namespace Fisheye {

class CBkPanoPlusEightEptz : public CBkOriPlusEightEptz {
  public:
    CBkPanoPlusEightEptz(CFisheye* owner, const int* nodeIndex);
    const char* GetName() const override { return "BkPanoPlusEightEptz"; }
    int GetModeCode() const override { return 14; }

};

}  // namespace Fisheye
