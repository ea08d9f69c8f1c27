/*
 * Runs the grid layout's constructor with a panorama shape and reference 1, then sets the two drag
 * hooks; drawing stays inherited.
 */
#include "fisheye/CBkPanoPlusEightEptz.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkPanoPlusEightEptz", CBkPanoPlusEightEptz);

CBkPanoPlusEightEptz::CBkPanoPlusEightEptz(CFisheye* owner, const int* nodeIndex)
    : CBkOriPlusEightEptz(owner, nodeIndex, Shape{{0, 1, 2, 3, 5, 6, 7, 8}, 4, 5, 4, true, 2}, 1) {
    hooks_.dragOriginal = [this](int x, int y) {
        DragEptzView(1, SelectedIndex(), false, 1, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y),
                     CentreCell());
    };
    hooks_.dragCell = [this](int x, int y) {
        int w = 0;
        int h = 0;
        const int n = SelectedIndex();
        if (!NodeSize(w, h) || n < 0 || n > 8) {
            return;
        }
        // Column is n % 3 and row n / 3, in exact thirds: for 900 by 600, n = 5 starts at 600,
        // 200.
        const float left = static_cast<float>(n % 3) * (w / 3.0f);
        const float top = static_cast<float>(n / 3) * (h / 3.0f);
        MoveEptzByDrag(2, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y),
                       wpRect{left, top, left + w / 3.0f, top + h / 3.0f}, n);
    };
}

}  // namespace Fisheye
