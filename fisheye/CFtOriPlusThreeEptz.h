#pragma once
// "FtOriPlusThreeEptz": the camera's 2 by 2 layout, the original picture in cell 0 with markers
// "1" to "3" of the e-PTZ pictures in cells 1 to 3 (page indices 2 to 4).
#include "fisheye/CFtLayout.h"

namespace Fisheye {

class CFtOriPlusThreeEptz : public CFtLayout {
  public:
    CFtOriPlusThreeEptz(CFisheye* owner, const int* nodeIndex) : CFtLayout(owner, nodeIndex, 3, 2, 1) {}
    const char* GetName() const override { return "FtOriPlusThreeEptz"; }
    void Draw(HDC dc) override;

  protected:
    bool OriginalRect(wpRect& rect) const override;
    int Cells(std::array<wpRect, 4>& cells) const override;
    void ZoomPoint(int x, int y, int index, const wpRect& cell, Json::Value& params) const override;
};

}  // namespace Fisheye
