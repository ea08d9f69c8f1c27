#pragma once
// "BkOriPlusEightEptz": a 3 by 3 grid, the original picture (index 4) in the centre cell and e-PTZ
// window n in cell n; each window shows on the original as a small square marker.
#include "fisheye/CBkEptzLayout.h"

namespace Fisheye {

class CBkOriPlusEightEptz : public CBkEptzLayout {
  public:
    CBkOriPlusEightEptz(CFisheye* owner, const int* nodeIndex);
    void Draw(HDC dc) override;
    const char* GetName() const override { return "BkOriPlusEightEptz"; }
    int GetModeCode() const override { return 13; }
    bool ApplyRegions(const OutputRegion* regions) override;

  protected:
    // The panorama variant shares the grid: its shape, picture reference, and drags differ.
    CBkOriPlusEightEptz(CFisheye* owner, const int* nodeIndex, Shape shape, int reference);
    // The 20 by 20 marker of a window over the centre cell; its square becomes the pixel outline.
    void DrawEptzMarker(EptzWindow& window, HDC dc, Panekit::IWindowRender* render, int index, float width,
                        Colour colour);
    bool InCentre(int x, int y) const;
    int HitSquare(int x, int y);
    int HitGridCell(int x, int y);
    wpRect CellPixels(int cell) const;  // whole-pixel cell
    wpRect CentreCell() const;          // float thirds

    int reference_;
};

}  // namespace Fisheye
