#pragma once
// "BkOriSusPlusFourEptz": four windows, the original picture floating in the centre.
#include "fisheye/CBkFloatingLayout.h"

namespace Fisheye {

class CBkOriSusPlusFourEptz : public CBkFloatingLayout {
  public:
    CBkOriSusPlusFourEptz(CFisheye* owner, const int* nodeIndex);
    const char* GetName() const override { return "BkOriSusPlusFourEptz"; }

};

}  // namespace Fisheye
