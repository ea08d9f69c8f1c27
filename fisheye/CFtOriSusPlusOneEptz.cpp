/*
 * Handles one full-window cell with the original picture in its bottom right corner. The overlay
 * hook keeps the original's top left corner as fractions of the window, and OriginalRect and Draw
 * both extend it from there to the window's far edges. Draw waits until both fractions are
 * nonzero.
 */
#include "fisheye/CFtOriSusPlusOneEptz.h"

#include <json/json.h>

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("FtOriSusPlusOneEptz", CFtOriSusPlusOneEptz);

CFtOriSusPlusOneEptz::CFtOriSusPlusOneEptz(CFisheye* owner, const int* nodeIndex)
    : CFtLayout(owner, nodeIndex, 1, 1, 0) {
    hooks_.onPress = [this](bool shown) {
        SetOverlay(shown ? 2 : 1);
        overlayShown_ = shown;
    };
    // The far corner is ignored, since the original is taken to end at the window's bottom right.
    hooks_.onOverlayRegion = [this](int x0, int y0, int, int) {
        fx_ = x0 / 8191.0;
        fy_ = y0 / 8191.0;
    };
}

bool CFtOriSusPlusOneEptz::OriginalRect(wpRect& rect) const {
    int w = 0;
    int h = 0;
    if (!Size(w, h)) {
        return false;
    }
    rect = wpRect{static_cast<float>(w * fx_.load()), static_cast<float>(h * fy_.load()), static_cast<float>(w),
                  static_cast<float>(h)};
    return true;
}

int CFtOriSusPlusOneEptz::Cells(std::array<wpRect, 4>& cells) const {
    int w = 0;
    int h = 0;
    if (!Size(w, h)) {
        return 0;
    }
    cells[0] = wpRect{0, 0, static_cast<float>(w), static_cast<float>(h)};
    return 1;
}

// The one cell is the window itself, so the point needs neither an offset nor scaling.
void CFtOriSusPlusOneEptz::ZoomPoint(int x, int y, int, const wpRect&, Json::Value& params) const {
    params["nX"] = x;
    params["nY"] = y;
}

void CFtOriSusPlusOneEptz::Draw(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    int w = 0;
    int h = 0;
    const double fx = fx_.load();
    const double fy = fy_.load();
    if (render == nullptr || !Size(w, h) || fx == 0 || fy == 0 || !overlayShown_) {
        return;
    }
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    const wpRect node{0, 0, W, H};
    DrawFrame(render, dc, node, static_cast<float>(W * fx), static_cast<float>(H * fy), W, H, 4.0f,
              kSelectionColour);
    const Marker m = MarkerAt(0);
    // The original spans the part 1 - fx of the width. With W 1000, fx 0.6 and nX near 4096, the
    // label lands at about 0.5 * 400 + 600 = 800.
    DrawLabels(render, dc, node,
               {Panekit::wpPoint{static_cast<float>(m.nX * (1 - fx) * W / 8191 + W * fx),
                                 static_cast<float>(m.nY * (1 - fy) * H / 8191 + H * fy)}});
}

}  // namespace Fisheye
