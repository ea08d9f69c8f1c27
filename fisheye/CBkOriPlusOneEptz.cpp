/*
 * Splits the node at one vertical line into the picture on the left and a single window on the
 * right. The hooks compare points with that line and turn drags into window moves, while Draw
 * paints the frames and the window's outline over the picture. ApplyRegions sets the fraction that
 * places the line.
 */
#include "fisheye/CBkOriPlusOneEptz.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkOriPlusOneEptz", CBkOriPlusOneEptz);

CBkOriPlusOneEptz::CBkOriPlusOneEptz(CFisheye* owner, const int* nodeIndex)
    : CBkEptzLayout(owner, nodeIndex, Shape{{1}, 0, 3, 0, false, -1}) {
    hooks_.setHover = nullptr;  // this layout always shows its one outline
    hooks_.inOriginal = [this](int x, int) {
        int w = 0;
        int h = 0;
        // Only x is compared, because the picture has the full height. With w = 1000 and a
        // fraction of 0.25, x = 249 is the picture and x = 251 is the window.
        if (!NodeSize(w, h) || x < 0 || x >= w * Fraction()) {
            return false;
        }
        SetSelectedIndex(0);
        return true;
    };
    hooks_.hitMarker = [this](int x, int y) {
        bool inside = false;
        {
            // The lock covers just the reading of the record. It is released before
            // SetSelectedIndex, which would deadlock if it took this non-recursive mutex itself.
            // Window 1 uses record 0, since index 0 is the picture.
            std::lock_guard<std::mutex> lock(outlineLock_);
            inside = PointInOutline(RecordAt(0), static_cast<float>(x), static_cast<float>(y));
        }
        if (!inside) {
            return -1;
        }
        SetSelectedIndex(1);
        return 1;
    };
    hooks_.hitCell = [this](int x, int) {
        int w = 0;
        int h = 0;
        if (!NodeSize(w, h) || !(x > w * Fraction() && x < w)) {
            return -1;
        }
        SetSelectedIndex(1);
        return 1;
    };
    hooks_.dragMarker = [this](int x, int y) {
        int w = 0;
        int h = 0;
        if (NodeSize(w, h)) {
            DragMarkerOver(x, y, static_cast<float>(w * Fraction()), static_cast<float>(h), 0);
        }
    };
    hooks_.dragCell = [this](int x, int y) {
        int w = 0;
        int h = 0;
        if (NodeSize(w, h)) {
            const wpRect cell{0, 0, static_cast<float>((1 - Fraction()) * w), static_cast<float>(h)};
            MoveEptzByDrag(18, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y), cell,
                           SelectedIndex());
        }
    };
    hooks_.release = [this](int, int) { StopSteering(); };
}

void CBkOriPlusOneEptz::Draw(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    int w = 0;
    int h = 0;
    const double f = Fraction();
    // A fraction of 0 would leave the picture no width, so not even the grid is painted then.
    if (f == 0.0 || render == nullptr || !NodeSize(w, h)) {
        return;
    }
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    const float split = static_cast<float>(w * f);
    const wpRect node{0, 0, W, H};
    DrawFrame(render, dc, node, 0, 0, W, H, 1.0f, kGridColour);
    const int selected = SelectedIndex();
    if (selected == 0) {
        DrawFrame(render, dc, node, 0, 0, split, H, 4.0f, kSelectionColour);
    } else if (selected == 1) {
        // The window's frame has the colour of its outline on the picture, which ties the two
        // together.
        DrawFrame(render, dc, node, split, 0, W, H, 4.0f, kColours[0]);
    }
    DrawEptzOutline(dc, 1, 0, 4.0f, false, render, wpRect{0, 0, split, H}, kColours[0], RecordAt(0));
}

bool CBkOriPlusOneEptz::ApplyRegions(const OutputRegion* regions) {
    if (regions == nullptr) {
        return false;
    }
    // Widths 400 and 600 give a fraction of 0.4 and a ratio of 1000 to region 0's height. A total
    // of 0 changes nothing yet still returns true; a null pointer alone gives false.
    const int total = regions[0].width + regions[1].width;
    if (total > 0) {
        fraction_ = static_cast<double>(regions[0].width) / total;
        ApplyRatio(total, regions[0].height);
    }
    return true;
}

}  // namespace Fisheye
