/*
 * Handles two side by side cells with the original picture standing on the bottom edge, centred
 * across. The overlay hook keeps its width and its top as fractions of the window; OriginalRect
 * derives the rectangle from them, and Draw fits the selection lines and labels around it. Nothing
 * is drawn until both fractions are nonzero and a press has reported the overlay as shown, because
 * the flag starts false.
 */
#include "fisheye/CFtOriSusPlusTwoEptz.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("FtOriSusPlusTwoEptz", CFtOriSusPlusTwoEptz);

CFtOriSusPlusTwoEptz::CFtOriSusPlusTwoEptz(CFisheye* owner, const int* nodeIndex)
    : CFtLayout(owner, nodeIndex, 2, 1, 0) {
    hooks_.onPress = [this](bool shown) {
        SetOverlay(shown ? 2 : 1);
        overlayShown_ = shown;
    };
    // The left position and the bottom are not kept: the original is centred across and reaches
    // down to the window's edge.
    hooks_.onOverlayRegion = [this](int x0, int y0, int x1, int) {
        fw_ = (x1 - x0) / 8191.0;
        fy_ = y0 / 8191.0;
    };
}

bool CFtOriSusPlusTwoEptz::OriginalRect(wpRect& rect) const {
    int w = 0;
    int h = 0;
    if (!Size(w, h)) {
        return false;
    }
    const double fw = fw_.load();
    // With w 1000 and fw 0.4 the sides fall at 300 and 700.
    rect = wpRect{static_cast<float>(w * (1 - fw) / 2), static_cast<float>(h * fy_.load()),
                  static_cast<float>(w * (1 + fw) / 2), static_cast<float>(h)};
    return true;
}

int CFtOriSusPlusTwoEptz::Cells(std::array<wpRect, 4>& cells) const {
    int w = 0;
    int h = 0;
    if (!Size(w, h)) {
        return 0;
    }
    const float hw = static_cast<float>(w / 2);
    cells[0] = wpRect{0, 0, hw, static_cast<float>(h)};
    cells[1] = wpRect{hw, 0, 2 * hw, static_cast<float>(h)};
    return 2;
}

// A cell has half the width but the full height, so only x is taken relative to its cell and
// doubled: at width 1000, x 700 in cell 1 gives (700 - 500) * 2 = 400.
void CFtOriSusPlusTwoEptz::ZoomPoint(int x, int y, int index, const wpRect&, Json::Value& params) const {
    int w = 0;
    int h = 0;
    Size(w, h);
    params["nX"] = static_cast<double>((x - (w / 2) * index) * 2);
    params["nY"] = y;
}

void CFtOriSusPlusTwoEptz::Draw(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    int w = 0;
    int h = 0;
    const double fw = fw_.load();
    const double fy = fy_.load();
    if (render == nullptr || !Size(w, h) || fw == 0 || fy == 0 || !overlayShown_) {
        return;
    }
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    const float hw = static_cast<float>(w / 2);
    const wpRect node{0, 0, W, H};
    wpRect o{};
    OriginalRect(o);
    DrawFrame(render, dc, node, 0, 0, W, H, 1.0f, kGridColour);
    DrawFrame(render, dc, node, o.left, o.top, o.right, o.bottom, 1.0f, kSelectionColour);
    const int selected = SelectedIndex();
    if (selected == 0 || selected == 1) {
        const Colour colour = kColours[static_cast<size_t>(selected)];
        const float outer = selected == 0 ? 0 : W;
        DrawSegment(render, dc, node, selected == 0 ? 0 : hw, 0, selected == 0 ? hw : W, 0, 1.0f, colour);
        DrawSegment(render, dc, node, outer, 0, outer, H, 1.0f, colour);
        // The bottom edge stops where the original begins, as does the divider below, so the
        // selection colour does not cross the picture.
        if (selected == 0) {
            DrawSegment(render, dc, node, 0, H, o.left, H, 1.0f, colour);
        } else {
            DrawSegment(render, dc, node, o.right, H, W, H, 1.0f, colour);
        }
        DrawSegment(render, dc, node, hw, 0, hw, o.top, 1.0f, colour);
    }
    std::vector<Panekit::wpPoint> centres;
    for (int i = 0; i < 2; ++i) {
        const Marker m = MarkerAt(i);
        // The original's height is the part 1 - fy of the window, which scales the marker's y.
        centres.push_back(Panekit::wpPoint{static_cast<float>(o.left + m.nX * W * fw / 8191),
                                           static_cast<float>(o.top + m.nY * H * (1 - fy) / 8191)});
    }
    DrawLabels(render, dc, node, centres);
}

}  // namespace Fisheye
