/*
 * Selects one of two stacked halves from a point's height and draws a thick frame around it, over
 * a thin frame for the whole window.
 */
#include "fisheye/CFtTwoPano.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("FtTwoPano", CFtTwoPano);

bool CFtTwoPano::SelectHalf(int y) {
    int w = 0;
    int h = 0;
    if (!NodeSize(w, h)) {
        return false;
    }
    // The middle line itself counts as the upper half: at height 1080, y 540 selects 0 and 541
    // selects 1.
    SetSelectedIndex(y > h / 2 ? 1 : 0);
    return true;
}

void CFtTwoPano::Draw(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    int w = 0;
    int h = 0;
    if (render == nullptr || !NodeSize(w, h)) {
        return;
    }
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    const float half = static_cast<float>(h / 2);
    const wpRect node{0, 0, W, H};
    DrawFrame(render, dc, node, 0, 0, W, H, 1.0f, kGridColour);
    // An index other than 1 falls back to the upper half.
    if (SelectedIndex() == 1) {
        DrawFrame(render, dc, node, 0, half, W, H, 4.0f, kColours[1]);
    } else {
        DrawFrame(render, dc, node, 0, 0, W, half, 4.0f, kColours[0]);
    }
}

}  // namespace Fisheye
