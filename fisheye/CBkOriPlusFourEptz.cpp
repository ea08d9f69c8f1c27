/*
 * Splits the node into a left column for the picture and a 2 by 2 block of windows, and answers
 * the mouse on both. The constructor stores lambdas in hooks_, which get their geometry from
 * Rects, Original or the node size. Draw paints from the same Rects, so lines and hit areas agree.
 * ApplyRegions replaces the starting fraction with one measured from region widths.
 */
#include "fisheye/CBkOriPlusFourEptz.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkOriPlusFourEptz", CBkOriPlusFourEptz);

CBkOriPlusFourEptz::CBkOriPlusFourEptz(CFisheye* owner, const int* nodeIndex)
    : CBkOriPlusFourEptz(owner, nodeIndex, Shape{{1, 2, 3, 4}, 0, 3, 0, false, -1}, 0) {}

// Shared with the panorama variant, which passes another shape and reference 1 and then replaces
// some of the hooks set here.
CBkOriPlusFourEptz::CBkOriPlusFourEptz(CFisheye* owner, const int* nodeIndex, Shape shape, int pictureReference)
    : CBkEptzLayout(owner, nodeIndex, std::move(shape)), pictureReference_(pictureReference) {
    fraction_ = 0.3;
    hooks_.inOriginal = [this](int x, int y) {
        const wpRect o = Original();
        // Edges count as inside. The height test turns down the empty rectangle of an unknown node
        // size, which would otherwise accept the point 0, 0.
        if (!(x >= 0 && x <= o.right && y >= 0 && y <= o.bottom) || o.bottom <= 0) {
            return false;
        }
        SetSelectedIndex(0);
        return true;
    };
    hooks_.hitMarker = [this](int x, int y) {
        return HitOutline(static_cast<float>(x), static_cast<float>(y), Original());
    };
    hooks_.hitCell = [this](int x, int y) {
        std::array<wpRect, 5> rects{};
        return Rects(rects) ? HitRects(rects.data(), 5, x, y) : -1;
    };
    hooks_.dragMarker = [this](int x, int y) {
        int w = 0;
        int h = 0;
        if (NodeSize(w, h)) {
            DragMarkerOver(x, y, static_cast<float>(w * Fraction()), static_cast<float>(h), 0);
        }
    };
    hooks_.dragOriginal = [this](int x, int y) {
        DragEptzView(0, SelectedIndex(), false, 0, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y),
                     Original());
    };
    hooks_.dragCell = [this](int x, int y) {
        std::array<wpRect, 5> rects{};
        const int selected = SelectedIndex();
        // The range check keeps rects[selected] inside the array when no picture is selected.
        if (Rects(rects) && selected >= 0 && selected < 5) {
            MoveEptzByDrag(18, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y), rects[selected],
                           selected);
        }
    };
    hooks_.release = [this](int, int) { StopSteering(); };
}

wpRect CBkOriPlusFourEptz::Original() const {
    int w = 0;
    int h = 0;
    NodeSize(w, h);
    return wpRect{0, 0, static_cast<float>(w * Fraction()), static_cast<float>(h)};
}

bool CBkOriPlusFourEptz::Rects(std::array<wpRect, 5>& rects) const {
    int w = 0;
    int h = 0;
    if (!NodeSize(w, h)) {
        return false;
    }
    const double f = Fraction();
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    // Column edges are cut to whole pixels, and the last column takes the remainder: w = 1001 and
    // f = 0.25 give c = 250 and e = 625, so the window columns are 375 and 376 wide. An odd height
    // likewise leaves the extra pixel to the lower row.
    const float c = static_cast<float>(static_cast<int>(w * f));
    const float e = static_cast<float>(static_cast<int>(w * ((1 - f) * 0.5 + f)));
    const float half = static_cast<float>(h / 2);
    rects = {wpRect{0, 0, c, H}, wpRect{c, 0, e, half}, wpRect{e, 0, W, half}, wpRect{c, half, e, H},
             wpRect{e, half, W, H}};
    return true;
}

void CBkOriPlusFourEptz::Draw(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    std::array<wpRect, 5> rects{};
    if (render == nullptr || !Rects(rects)) {
        return;
    }
    // rects[4] ends at the node's right and bottom edges, so its corner gives the node size.
    const float W = rects[4].right;
    const float H = rects[4].bottom;
    const float c = rects[1].left;
    const float e = rects[2].left;
    const float half = rects[3].top;
    const wpRect node{0, 0, W, H};
    DrawFrame(render, dc, node, 0, 0, W, H, 1.0f, kGridColour);
    DrawSegment(render, dc, node, c, 0, c, H, 1.0f, kGridColour);
    DrawSegment(render, dc, node, e, 0, e, H, 1.0f, kGridColour);
    DrawSegment(render, dc, node, c, half, W, half, 1.0f, kGridColour);
    const int selected = SelectedIndex();
    if (selected >= 0 && selected < 5) {
        DrawSelectedFrame(render, dc, node, rects[selected], selected);
    }
    DrawOutlinesByHover(dc, render, rects[0], pictureReference_, false);
}

bool CBkOriPlusFourEptz::ApplyRegions(const OutputRegion* regions) {
    if (regions == nullptr) {
        return false;
    }
    // Regions 0 to 2 form the top row: widths 200, 400 and 400 give a fraction of 0.2. A total of
    // 0 would divide by zero, so the old fraction stays and the result is still true.
    const int total = regions[0].width + regions[1].width + regions[2].width;
    if (total > 0) {
        fraction_ = static_cast<double>(regions[0].width) / total;
        ApplyRatio(total, regions[0].height);
    }
    return true;
}

}  // namespace Fisheye
