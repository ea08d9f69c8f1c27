/*
 * Places the picture and three windows in four equal cells and handles drawing and mouse work for
 * them. Cells computes the grid that Draw and most hooks use, numbered row by row so that a cell's
 * number is also its picture's index. There is no adjustable split here, so ApplyRegions passes on
 * a ratio and leaves the fraction alone.
 */
#include "fisheye/CBkOriPlusThreeEptz.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkOriPlusThreeEptz", CBkOriPlusThreeEptz);

CBkOriPlusThreeEptz::CBkOriPlusThreeEptz(CFisheye* owner, const int* nodeIndex)
    : CBkOriPlusThreeEptz(owner, nodeIndex, Shape{{1, 2, 3}, 0, 3, 0, false, -1}, 0) {}

// The public constructor delegates here, so the hooks are set in one place whatever shape and
// reference are given.
CBkOriPlusThreeEptz::CBkOriPlusThreeEptz(CFisheye* owner, const int* nodeIndex, Shape shape, int pictureReference)
    : CBkEptzLayout(owner, nodeIndex, std::move(shape)), pictureReference_(pictureReference) {
    hooks_.inOriginal = [this](int x, int y) {
        std::array<wpRect, 4> cells{};
        if (!Cells(cells) || x < 0 || x > cells[0].right || y < 0 || y > cells[0].bottom) {
            return false;
        }
        SetSelectedIndex(0);
        return true;
    };
    hooks_.hitMarker = [this](int x, int y) {
        int w = 0;
        int h = 0;
        NodeSize(w, h);
        // This rectangle is the exact half of the node, not the whole-pixel cell: a width of 801
        // gives 400.5 here and 400 in Cells.
        return HitOutline(static_cast<float>(x), static_cast<float>(y),
                          wpRect{0, 0, static_cast<float>(w * 0.5), static_cast<float>(h * 0.5)});
    };
    hooks_.hitCell = [this](int x, int y) {
        std::array<wpRect, 4> cells{};
        return Cells(cells) ? HitRects(cells.data(), 4, x, y) : -1;
    };
    hooks_.dragMarker = [this](int x, int y) {
        int w = 0;
        int h = 0;
        if (NodeSize(w, h)) {
            DragMarkerOver(x, y, static_cast<float>(w / 2), static_cast<float>(h / 2), 0);
        }
    };
    hooks_.dragOriginal = [this](int x, int y) {
        std::array<wpRect, 4> cells{};
        if (Cells(cells)) {
            DragEptzView(0, SelectedIndex(), false, 0, pressX_, pressY_, static_cast<float>(x),
                         static_cast<float>(y), cells[0]);
        }
    };
    hooks_.dragCell = [this](int x, int y) {
        std::array<wpRect, 4> cells{};
        const int selected = SelectedIndex();
        // Index 0 is left out because the picture is not a window that can be moved; the upper
        // bound protects the array access.
        if (Cells(cells) && selected > 0 && selected < 4) {
            MoveEptzByDrag(18, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y), cells[selected],
                           selected);
        }
    };
    hooks_.release = [this](int, int) { StopSteering(); };
}

bool CBkOriPlusThreeEptz::Cells(std::array<wpRect, 4>& cells) const {
    int w = 0;
    int h = 0;
    if (!NodeSize(w, h)) {
        return false;
    }
    // Integer halves keep the cells on whole pixels. For 801 by 601 a cell is 400 by 300, and cell
    // 3 (column 3 % 2 = 1, row 3 / 2 = 1) runs from 400, 300 to 800, 600.
    const float cw = static_cast<float>(w / 2);
    const float ch = static_cast<float>(h / 2);
    for (int n = 0; n < 4; ++n) {
        const float left = static_cast<float>(n % 2) * cw;
        const float top = static_cast<float>(n / 2) * ch;
        cells[static_cast<size_t>(n)] = wpRect{left, top, left + cw, top + ch};
    }
    return true;
}

void CBkOriPlusThreeEptz::Draw(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    std::array<wpRect, 4> cells{};
    int w = 0;
    int h = 0;
    // The node size is read as well because the cells can end one pixel before the node does, and
    // the outer frame must follow the node.
    if (render == nullptr || !Cells(cells) || !NodeSize(w, h)) {
        return;
    }
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    const wpRect node{0, 0, W, H};
    DrawFrame(render, dc, node, 0, 0, W, H, 1.0f, kGridColour);
    DrawSegment(render, dc, node, cells[1].left, H, cells[1].left, 0, 1.0f, kGridColour);
    DrawSegment(render, dc, node, W, cells[2].top, 0, cells[2].top, 1.0f, kGridColour);
    const int selected = SelectedIndex();
    if (selected >= 0 && selected < 4) {
        DrawSelectedFrame(render, dc, node, cells[selected], selected);
    }
    DrawOutlinesByHover(dc, render, cells[0], pictureReference_, false);
}

bool CBkOriPlusThreeEptz::ApplyRegions(const OutputRegion* regions) {
    if (regions == nullptr) {
        return false;
    }
    // Regions 0 and 1 span the top row, and 0 and 2 the left column: 400 + 400 by 300 + 300 gives
    // 800 by 600. Nothing is divided here, so no zero check comes first.
    ApplyRatio(regions[0].width + regions[1].width, regions[0].height + regions[2].height);
    return true;
}

}  // namespace Fisheye
