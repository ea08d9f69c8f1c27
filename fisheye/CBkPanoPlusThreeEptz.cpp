/*
 * Divides the window into four cells and gives the mouse hooks their work on them. The handlers in
 * CFisheyeMode call these hooks: hitCell selects a window, and dragOriginal, dragMarker and
 * dragCell then act on that selection. The cells are worked out again in each hook, so no
 * rectangle is kept between calls.
 */
#include "fisheye/CBkPanoPlusThreeEptz.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkPanoPlusThreeEptz", CBkPanoPlusThreeEptz);

CBkPanoPlusThreeEptz::CBkPanoPlusThreeEptz(CFisheye* owner, const int* nodeIndex)
    : CBkOriPlusThreeEptz(owner, nodeIndex, Shape{{1, 2, 3}, 0, 5, 0, true, 2}, 1) {
    // Only a window's cell is taken: a press on the panorama's cell keeps the selection.
    hooks_.hitCell = [this](int x, int y) {
        std::array<wpRect, 4> cells{};
        if (!Cells(cells)) {
            return -1;
        }
        // Both edges count as inside, so a point on a shared edge goes to the lower index.
        for (int n = 0; n < 4; ++n) {
            const wpRect& c = cells[static_cast<size_t>(n)];
            if (x >= c.left && x <= c.right && y >= c.top && y <= c.bottom) {
                if (n == 0) {
                    return -1;
                }
                SetSelectedIndex(n);
                return n;
            }
        }
        return -1;
    };
    hooks_.dragMarker = [this](int x, int y) {
        int w = 0;
        int h = 0;
        if (NodeSize(w, h)) {
            DragMarkerOver(x, y, static_cast<float>(w / 2), static_cast<float>(h / 2), mountFlag_ == 1 ? 2 : 1);
        }
    };
    hooks_.dragOriginal = [this](int x, int y) {
        std::array<wpRect, 4> cells{};
        if (Cells(cells)) {
            DragEptzView(1, SelectedIndex(), false, 1, pressX_, pressY_, static_cast<float>(x),
                         static_cast<float>(y), cells[0]);
        }
    };
    // OnMouseMove leaves the press point alone during a cell drag, so this passes the whole way
    // since the press.
    hooks_.dragCell = [this](int x, int y) {
        std::array<wpRect, 4> cells{};
        const int selected = SelectedIndex();
        if (Cells(cells) && selected >= 1 && selected <= 3) {
            MoveEptzByDrag(2, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y), cells[selected],
                           selected);
        }
    };
    hooks_.release = nullptr;
}

bool CBkPanoPlusThreeEptz::ApplyRegions(const OutputRegion* regions) {
    if (regions == nullptr) {
        return false;
    }
    // One region is a quarter of the grid: 640 by 480 gives 1280 by 960.
    ApplyRatio(2 * regions[0].width, 2 * regions[0].height);
    return true;
}

}  // namespace Fisheye
