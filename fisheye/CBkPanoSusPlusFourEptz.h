#pragma once
// "BkPanoSusPlusFourEptz": four windows, a panorama floating in the centre.
#include "fisheye/CBkFloatingLayout.h"

namespace Fisheye {

class CBkPanoSusPlusFourEptz : public CBkFloatingLayout {
  public:
    CBkPanoSusPlusFourEptz(CFisheye* owner, const int* nodeIndex);
    const char* GetName() const override { return "BkPanoSusPlusFourEptz"; }

  protected:
    int DragReference() const override { return mountFlag_ == 1 ? 2 : 1; }
};

}  // namespace Fisheye
