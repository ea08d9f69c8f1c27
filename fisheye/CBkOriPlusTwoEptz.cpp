/*
 * Shows the picture and two windows as three full-height columns. Rects turns the node size and
 * the fraction into column edges, which Draw and most hooks share, so a change of the fraction
 * moves the painted lines and the hit areas together. ApplyRegions derives that fraction from the
 * widths of the three regions.
 */
#include "fisheye/CBkOriPlusTwoEptz.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkOriPlusTwoEptz", CBkOriPlusTwoEptz);

CBkOriPlusTwoEptz::CBkOriPlusTwoEptz(CFisheye* owner, const int* nodeIndex)
    : CBkEptzLayout(owner, nodeIndex, Shape{{1, 2}, 0, 3, 0, false, -1}) {
    // Starting share of the picture column, kept until ApplyRegions gets a positive total width.
    fraction_ = 0.3;
    hooks_.inOriginal = [this](int x, int y) {
        std::array<wpRect, 3> rects{};
        if (!Rects(rects) || x < 0 || x > rects[0].right || y < 0 || y > rects[0].bottom) {
            return false;
        }
        SetSelectedIndex(0);
        return true;
    };
    hooks_.hitMarker = [this](int x, int y) {
        int w = 0;
        int h = 0;
        NodeSize(w, h);
        // The outline test takes the picture's width before truncation: w = 1001 and a fraction of
        // 0.25 give 250.25 here but 250 in Rects.
        return HitOutline(static_cast<float>(x), static_cast<float>(y),
                          wpRect{0, 0, static_cast<float>(w * Fraction()), static_cast<float>(h)});
    };
    hooks_.hitCell = [this](int x, int y) {
        std::array<wpRect, 3> rects{};
        return Rects(rects) ? HitRects(rects.data(), 3, x, y) : -1;
    };
    hooks_.dragMarker = [this](int x, int y) {
        int w = 0;
        int h = 0;
        if (NodeSize(w, h)) {
            DragMarkerOver(x, y, static_cast<float>(w * Fraction()), static_cast<float>(h), 0);
        }
    };
    hooks_.dragOriginal = [this](int x, int y) {
        std::array<wpRect, 3> rects{};
        if (Rects(rects)) {
            DragEptzView(0, SelectedIndex(), false, 0, pressX_, pressY_, static_cast<float>(x),
                         static_cast<float>(y), rects[0]);
        }
    };
    hooks_.dragCell = [this](int x, int y) {
        std::array<wpRect, 3> rects{};
        const int selected = SelectedIndex();
        // Only windows 1 and 2 are moved this way; the picture, index 0, has its own drag hook.
        if (Rects(rects) && selected > 0 && selected < 3) {
            MoveEptzByDrag(18, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y), rects[selected],
                           selected);
        }
    };
    hooks_.release = [this](int, int) {
        // Steering is stopped only if a window is selected; a release with the picture or nothing
        // selected does nothing.
        if (SelectedIndex() > 0) {
            StopSteering();
        }
    };
}

bool CBkOriPlusTwoEptz::Rects(std::array<wpRect, 3>& rects) const {
    int w = 0;
    int h = 0;
    if (!NodeSize(w, h)) {
        return false;
    }
    const double f = Fraction();
    // The second edge is built on the truncated first one. With w = 1001 and f = 0.25, c is 250
    // and d is 375.375 + 250 cut to 625, so the windows are 375 and 376 wide.
    const int c = static_cast<int>(w * f);
    const float d = static_cast<float>(static_cast<int>(w * (1 - f) * 0.5 + c));
    const float H = static_cast<float>(h);
    rects = {wpRect{0, 0, static_cast<float>(c), H}, wpRect{static_cast<float>(c), 0, d, H},
             wpRect{d, 0, static_cast<float>(w), H}};
    return true;
}

void CBkOriPlusTwoEptz::Draw(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    std::array<wpRect, 3> rects{};
    if (render == nullptr || !Rects(rects)) {
        return;
    }
    // The last column reaches the node's right and bottom edges, so its corner gives the node size
    // without a second query.
    const float W = rects[2].right;
    const float H = rects[2].bottom;
    const wpRect node{0, 0, W, H};
    DrawFrame(render, dc, node, 0, 0, W, H, 1.0f, kGridColour);
    DrawSegment(render, dc, node, rects[1].left, H, rects[1].left, 0, 1.0f, kGridColour);
    DrawSegment(render, dc, node, rects[2].left, H, rects[2].left, 0, 1.0f, kGridColour);
    const int selected = SelectedIndex();
    if (selected >= 0 && selected < 3) {
        DrawSelectedFrame(render, dc, node, rects[selected], selected);
    }
    DrawOutlinesByHover(dc, render, rects[0], 0, false);
}

bool CBkOriPlusTwoEptz::ApplyRegions(const OutputRegion* regions) {
    if (regions == nullptr) {
        return false;
    }
    // The regions lie side by side, so widths add up and region 0's height stands for the whole.
    // Widths 200, 400 and 400 give 0.2; a total of 0 keeps the previous fraction and avoids the
    // division.
    const int total = regions[0].width + regions[1].width + regions[2].width;
    if (total > 0) {
        fraction_ = static_cast<double>(regions[0].width) / total;
        ApplyRatio(total, regions[0].height);
    }
    return true;
}

}  // namespace Fisheye
