/*
 * Arranges six windows in two rows of three above a full-width panorama strip and handles drawing
 * and mouse work for them. Rects yields all seven rectangles, with the strip last at index 6, and
 * most hooks and Draw start from it. Window outlines lie on the strip, so marker hits are tested
 * there. ApplyRegions updates the strip's share of the height.
 */
#include "fisheye/CBkPanoPlusSixEptz.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkPanoPlusSixEptz", CBkPanoPlusSixEptz);

CBkPanoPlusSixEptz::CBkPanoPlusSixEptz(CFisheye* owner, const int* nodeIndex)
    : CBkEptzLayout(owner, nodeIndex, Shape{{0, 1, 2, 3, 4, 5}, 6, 4, 6, true, -1}) {
    // This is the panorama's share, so the windows get the other 0.8 of the height.
    fraction_ = 0.2;
    hooks_.inOriginal = [this](int x, int y) {
        std::array<wpRect, 7> rects{};
        // The reference is bound while the rectangle is still empty. Rects must stay the first
        // operand below, as it fills the array before p is read.
        const wpRect& p = rects[6];
        if (!Rects(rects) || x < p.left || x > p.right || y < p.top || y > p.bottom) {
            return false;
        }
        SetSelectedIndex(6);
        return true;
    };
    hooks_.hitMarker = [this](int x, int y) {
        std::array<wpRect, 7> rects{};
        if (!Rects(rects)) {
            return -1;
        }
        // Outlines can overlap on the strip, so each window hit is collected before PickAndSelect
        // settles on one.
        std::vector<int> candidates;
        for (int index : shape_.windows) {
            if (HitEptzAt(static_cast<float>(x), static_cast<float>(y), rects[6], index)) {
                candidates.push_back(index);
            }
        }
        return PickAndSelect(candidates, static_cast<float>(x), static_cast<float>(y), rects[6]);
    };
    hooks_.hitCell = [this](int x, int y) {
        std::array<wpRect, 7> rects{};
        if (!Rects(rects)) {
            return -1;
        }
        // Edges are inclusive and the first match wins, so a point on a shared edge goes to the
        // lower index: with w = 900, x = 300 in the top row selects 0, not 1. The strip becomes
        // selected too, but returns -1 because it is not a window.
        for (int n = 0; n < 7; ++n) {
            const wpRect& r = rects[static_cast<size_t>(n)];
            if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) {
                SetSelectedIndex(n);
                return n < 6 ? n : -1;
            }
        }
        return -1;
    };
    hooks_.dragMarker = [this](int x, int y) {
        int w = 0;
        int h = 0;
        if (NodeSize(w, h)) {
            DragMarkerOver(x, y, static_cast<float>(w), static_cast<float>(h * Fraction()), 1);
        }
    };
    hooks_.dragOriginal = [this](int x, int y) {
        std::array<wpRect, 7> rects{};
        if (Rects(rects)) {
            DragEptzView(1, SelectedIndex(), false, 0, pressX_, pressY_, static_cast<float>(x),
                         static_cast<float>(y), rects[6]);
        }
    };
    hooks_.dragCell = [this](int x, int y) {
        std::array<wpRect, 7> rects{};
        const int selected = SelectedIndex();
        // The array holds seven entries, yet index 6 is refused because the strip is not a window
        // to move.
        if (Rects(rects) && selected >= 0 && selected < 6) {
            MoveEptzByDrag(18, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y), rects[selected],
                           selected);
        }
    };
    hooks_.release = [this](int, int) { StopSteering(); };
}

bool CBkPanoPlusSixEptz::Rects(std::array<wpRect, 7>& rects) const {
    int w = 0;
    int h = 0;
    if (!NodeSize(w, h)) {
        return false;
    }
    // Window cells use whole pixels while the strip keeps its exact top. With w = 1000, h = 1002
    // and a fraction of 0.25, t is 751.5, each row is 751 / 2 = 375 high and each column 333 wide,
    // and the strip starts at 751.5.
    const double t = (1 - Fraction()) * h;
    const float rh = static_cast<float>(static_cast<int>(t) / 2);
    const float cw = static_cast<float>(w / 3);
    for (int n = 0; n < 6; ++n) {
        const float left = static_cast<float>(n % 3) * cw;
        const float top = static_cast<float>(n / 3) * rh;
        rects[static_cast<size_t>(n)] = wpRect{left, top, left + cw, top + rh};
    }
    rects[6] = wpRect{0, static_cast<float>(t), static_cast<float>(w), static_cast<float>(h)};
    return true;
}

void CBkPanoPlusSixEptz::Draw(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    std::array<wpRect, 7> rects{};
    int w = 0;
    int h = 0;
    if (render == nullptr || !Rects(rects) || !NodeSize(w, h)) {
        return;
    }
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    // The strip's top is truncated for the lines only, so 751.5 is painted at 751.
    const float top = static_cast<float>(static_cast<int>(rects[6].top));
    const float cw = static_cast<float>(w / 3);
    // Multiplying before dividing loses less to rounding: w = 1001 gives 667, while twice 333 is
    // 666.
    const float cw2 = static_cast<float>(2 * w / 3);
    const wpRect node{0, 0, W, H};
    DrawFrame(render, dc, node, 0, 0, W, H, 1.0f, kGridColour);
    DrawSegment(render, dc, node, 0, top, W, top, 1.0f, kGridColour);
    DrawSegment(render, dc, node, 0, top / 2, W, top / 2, 1.0f, kGridColour);
    DrawSegment(render, dc, node, cw, 0, cw, top, 1.0f, kGridColour);
    DrawSegment(render, dc, node, cw2, 0, cw2, top, 1.0f, kGridColour);
    const int selected = SelectedIndex();
    if (selected >= 0 && selected < 7) {
        DrawSelectedFrame(render, dc, node, rects[selected], selected);
    }
    DrawOutlinesByHover(dc, render, rects[6], 1, false);
}

bool CBkPanoPlusSixEptz::ApplyRegions(const OutputRegion* regions) {
    if (regions == nullptr) {
        return false;
    }
    // The two window rows are taken as equally high: 200 + 2 * 400 = 1000 gives a fraction of 0.2.
    // The ratio instead adds the real heights of regions 0 and 3, one from each row. The array
    // must reach index 6.
    const int total = regions[6].height + 2 * regions[0].height;
    if (total > 0) {
        fraction_ = static_cast<double>(regions[6].height) / total;
        ApplyRatio(regions[6].width, regions[0].height + regions[3].height + regions[6].height);
    }
    return true;
}

}  // namespace Fisheye
