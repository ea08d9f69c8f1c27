#pragma once
// "FtOriSusPlusOneEptz": the camera's one e-PTZ picture over the whole window with the original
// picture floating at the bottom right, where the camera's overlay reply puts it; marker "1".
#include <atomic>

#include "fisheye/CFtLayout.h"

namespace Fisheye {

class CFtOriSusPlusOneEptz : public CFtLayout {
  public:
    CFtOriSusPlusOneEptz(CFisheye* owner, const int* nodeIndex);
    const char* GetName() const override { return "FtOriSusPlusOneEptz"; }
    void Draw(HDC dc) override;

  protected:
    bool OriginalRect(wpRect& rect) const override;
    int Cells(std::array<wpRect, 4>& cells) const override;
    bool DoublesInDrag() const override { return false; }
    void ZoomPoint(int x, int y, int index, const wpRect& cell, Json::Value& params) const override;

  private:
    std::atomic<double> fx_{0.0};
    std::atomic<double> fy_{0.0};
    std::atomic<bool> overlayShown_{true};
};

}  // namespace Fisheye
