#pragma once
// "FtOriSusPlusFourEptz": the camera's four e-PTZ pictures in a 2 by 2 grid with the original picture floating in the centre, sized by the camera's overlay reply; markers "1" to "4".
#include <atomic>

#include "fisheye/CFtLayout.h"

namespace Fisheye {

class CFtOriSusPlusFourEptz : public CFtLayout {
  public:
    CFtOriSusPlusFourEptz(CFisheye* owner, const int* nodeIndex);
    const char* GetName() const override { return "FtOriSusPlusFourEptz"; }
    void Draw(HDC dc) override;

  protected:
    bool OriginalRect(wpRect& rect) const override;
    int Cells(std::array<wpRect, 4>& cells) const override;
    void ZoomPoint(int x, int y, int index, const wpRect& cell, Json::Value& params) const override;

  private:
    std::atomic<double> fw_{0.0};
    std::atomic<double> fh_{0.0};
    std::atomic<bool> overlayShown_{true};
};

}  // namespace Fisheye
