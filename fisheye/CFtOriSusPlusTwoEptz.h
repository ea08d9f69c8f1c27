#pragma once
// "FtOriSusPlusTwoEptz": the camera's two e-PTZ pictures side by side with the original picture floating at the bottom centre, placed by the camera's overlay reply; markers "1" and "2".
#include <atomic>

#include "fisheye/CFtLayout.h"

namespace Fisheye {

class CFtOriSusPlusTwoEptz : public CFtLayout {
  public:
    CFtOriSusPlusTwoEptz(CFisheye* owner, const int* nodeIndex);
    const char* GetName() const override { return "FtOriSusPlusTwoEptz"; }
    void Draw(HDC dc) override;

  protected:
    bool OriginalRect(wpRect& rect) const override;
    int Cells(std::array<wpRect, 4>& cells) const override;
    bool DoublesInDrag() const override { return false; }
    void ZoomPoint(int x, int y, int index, const wpRect& cell, Json::Value& params) const override;

  private:
    std::atomic<double> fw_{0.0};
    std::atomic<double> fy_{0.0};
    std::atomic<bool> overlayShown_{false};
};

}  // namespace Fisheye
