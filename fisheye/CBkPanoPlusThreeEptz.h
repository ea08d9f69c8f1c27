#pragma once
// "BkPanoPlusThreeEptz": a 2 by 2 grid, a panorama (index 0) in cell 0 and e-PTZ window n in cell n.
#include "fisheye/CBkOriPlusThreeEptz.h"

namespace Fisheye {

class CBkPanoPlusThreeEptz : public CBkOriPlusThreeEptz {
  public:
    CBkPanoPlusThreeEptz(CFisheye* owner, const int* nodeIndex);
    const char* GetName() const override { return "BkPanoPlusThreeEptz"; }
    int GetModeCode() const override { return 8; }
    bool ApplyRegions(const OutputRegion* regions) override;
};

}  // namespace Fisheye
