/*
 * Draws frames, dividers and marker labels for a 2 by 2 grid with the original picture centred
 * over it. The overlay hook stores the original's width and height as fractions of the window,
 * OriginalRect turns them into pixels, and Draw ends its inner lines and places its labels by that
 * rectangle. Until a region has arrived both fractions are 0 and nothing is drawn. They are
 * atomics, so the hook may run on another thread than Draw.
 */
#include "fisheye/CFtOriSusPlusFourEptz.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("FtOriSusPlusFourEptz", CFtOriSusPlusFourEptz);

CFtOriSusPlusFourEptz::CFtOriSusPlusFourEptz(CFisheye* owner, const int* nodeIndex)
    : CFtLayout(owner, nodeIndex, 4, 1, 0) {
    hooks_.onPress = [this](bool shown) {
        SetOverlay(shown ? 2 : 1);
        overlayShown_ = shown;
    };
    // Only the region's size counts, because the original stays centred. On the 8191 scale, x from
    // 2048 to 6144 gives 4096 / 8191, about half the window.
    hooks_.onOverlayRegion = [this](int x0, int y0, int x1, int y1) {
        fw_ = (x1 - x0) / 8191.0;
        fh_ = (y1 - y0) / 8191.0;
    };
}

bool CFtOriSusPlusFourEptz::OriginalRect(wpRect& rect) const {
    int w = 0;
    int h = 0;
    if (!Size(w, h)) {
        return false;
    }
    const double fw = fw_.load();
    const double fh = fh_.load();
    rect = wpRect{static_cast<float>(w * (0.5 - fw / 2)), static_cast<float>(h * (0.5 - fh / 2)),
                  static_cast<float>(w * (0.5 + fw / 2)), static_cast<float>(h * (0.5 + fh / 2))};
    return true;
}

int CFtOriSusPlusFourEptz::Cells(std::array<wpRect, 4>& cells) const {
    int w = 0;
    int h = 0;
    if (!Size(w, h)) {
        return 0;
    }
    // Integer halves keep cell edges on whole pixels: a width of 1001 gives two columns of 500,
    // and the last pixel column belongs to no cell.
    const float cw = static_cast<float>(w / 2);
    const float ch = static_cast<float>(h / 2);
    for (int i = 0; i < 4; ++i) {
        const float left = cw * static_cast<float>(i % 2);
        const float top = ch * static_cast<float>(i / 2);
        cells[static_cast<size_t>(i)] = wpRect{left, top, left + cw, top + ch};
    }
    return 4;
}

// A cell is half the window each way, so doubling the offset inside it gives full-window
// coordinates: at width 1000, x 700 in a right cell becomes (700 - 500) * 2 = 400.
void CFtOriSusPlusFourEptz::ZoomPoint(int x, int y, int, const wpRect& cell, Json::Value& params) const {
    params["nX"] = (x - static_cast<int>(cell.left)) * 2;
    params["nY"] = (y - static_cast<int>(cell.top)) * 2;
}

void CFtOriSusPlusFourEptz::Draw(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    int w = 0;
    int h = 0;
    const double fw = fw_.load();
    const double fh = fh_.load();
    if (render == nullptr || !Size(w, h) || fw == 0 || fh == 0 || !overlayShown_) {
        return;
    }
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    const float hw = static_cast<float>(w / 2);
    const float hh = static_cast<float>(h / 2);
    const wpRect node{0, 0, W, H};
    DrawFrame(render, dc, node, 0, 0, W, H, 1.0f, kGridColour);
    const int selected = SelectedIndex();
    // Without a valid selection only the outer frame appears; the check also keeps the index into
    // kColours within the four cells.
    if (selected < 0 || selected > 3) {
        return;
    }
    wpRect o{};
    OriginalRect(o);
    DrawFrame(render, dc, node, o.left, o.top, o.right, o.bottom, 1.0f, kSelectionColour);
    DrawSegment(render, dc, node, 0, hh, o.left, hh, 1.0f, kGridColour);
    DrawSegment(render, dc, node, o.right, hh, W, hh, 1.0f, kGridColour);
    DrawSegment(render, dc, node, hw, 0, hw, o.top, 1.0f, kGridColour);
    DrawSegment(render, dc, node, hw, o.bottom, hw, H, 1.0f, kGridColour);
    // The selected cell: its outer edges whole, the inner ones stopping at the floating original.
    const Colour colour = kColours[static_cast<size_t>(selected)];
    const bool right = selected % 2 == 1;
    const bool bottom = selected / 2 == 1;
    const float outerX = right ? W : 0;
    const float outerY = bottom ? H : 0;
    DrawSegment(render, dc, node, right ? hw : 0, outerY, right ? W : hw, outerY, 1.0f, colour);
    DrawSegment(render, dc, node, outerX, bottom ? hh : 0, outerX, bottom ? H : hh, 1.0f, colour);
    DrawSegment(render, dc, node, hw, bottom ? o.bottom : 0, hw, bottom ? H : o.top, 1.0f, colour);
    DrawSegment(render, dc, node, right ? o.right : 0, hh, right ? W : o.left, hh, 1.0f, colour);
    std::vector<Panekit::wpPoint> centres;
    for (int i = 0; i < 4; ++i) {
        const Marker m = MarkerAt(i);
        // Marker positions use the 8191 scale inside the original, so they are scaled by its size
        // and shifted by its corner.
        centres.push_back(Panekit::wpPoint{static_cast<float>(o.left + m.nX * W * fw / 8191),
                                           static_cast<float>(o.top + m.nY * H * fh / 8191)});
    }
    DrawLabels(render, dc, node, centres);
}

}  // namespace Fisheye
