#pragma once
// "BkOriSusPlusTwoEptz": two windows side by side, the original picture floating at the bottom centre.
#include "fisheye/CBkFloatingLayout.h"

namespace Fisheye {

class CBkOriSusPlusTwoEptz : public CBkFloatingLayout {
  public:
    CBkOriSusPlusTwoEptz(CFisheye* owner, const int* nodeIndex);
    const char* GetName() const override { return "BkOriSusPlusTwoEptz"; }

};

}  // namespace Fisheye
