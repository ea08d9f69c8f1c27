/*
 * Reuses the column and 2 by 2 geometry, drawing and region handling of the picture layout for a
 * panorama. The base constructor installs its hooks first, and this one then overwrites those that
 * must behave differently, so the order matters. The outline and cell hit tests stay as inherited.
 */
#include "fisheye/CBkPanoPlusFourEptz.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkPanoPlusFourEptz", CBkPanoPlusFourEptz);

CBkPanoPlusFourEptz::CBkPanoPlusFourEptz(CFisheye* owner, const int* nodeIndex)
    : CBkOriPlusFourEptz(owner, nodeIndex, Shape{{1, 2, 3, 4}, 0, 5, 0, true, 2}, 1) {
    hooks_.inOriginal = [this](int x, int y) {
        std::array<wpRect, 5> rects{};
        // Tests against the whole-pixel column from Rects, where the inherited hook used the
        // untruncated width.
        if (!Rects(rects) || x < 0 || x > rects[0].right || y < 0 || y > rects[0].bottom) {
            return false;
        }
        SetSelectedIndex(0);
        return true;
    };
    // On a camera on the ceiling's underside the windows are placed on a reference of their own.
    hooks_.dragMarker = [this](int x, int y) {
        int w = 0;
        int h = 0;
        if (NodeSize(w, h)) {
            DragMarkerOver(x, y, static_cast<float>(w * Fraction()), static_cast<float>(h), mountFlag_ == 1 ? 2 : 1);
        }
    };
    hooks_.dragOriginal = [this](int x, int y) {
        std::array<wpRect, 5> rects{};
        if (Rects(rects)) {
            DragEptzView(1, SelectedIndex(), false, 1, pressX_, pressY_, static_cast<float>(x),
                         static_cast<float>(y), rects[0]);
        }
    };
    hooks_.dragCell = [this](int x, int y) {
        std::array<wpRect, 5> rects{};
        const int selected = SelectedIndex();
        if (Rects(rects) && selected >= 0 && selected < 5) {
            MoveEptzByDrag(2, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y), rects[selected],
                           selected);
        }
    };
    // Drops the inherited handler, so a release does not call StopSteering in this layout.
    hooks_.release = nullptr;
}

}  // namespace Fisheye
