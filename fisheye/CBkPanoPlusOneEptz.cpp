/*
 * Stacks one window above a panorama, divided at the fraction of the node's height. The hooks
 * decide by y alone which part was hit, and Panorama supplies the lower rectangle for outline
 * tests, panorama drags and drawing. ApplyRegions measures the fraction from the two region
 * heights.
 */
#include "fisheye/CBkPanoPlusOneEptz.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkPanoPlusOneEptz", CBkPanoPlusOneEptz);

CBkPanoPlusOneEptz::CBkPanoPlusOneEptz(CFisheye* owner, const int* nodeIndex)
    : CBkEptzLayout(owner, nodeIndex, Shape{{0}, 1, 4, 1, true, -1}) {
    // This is the window's share of the height; the panorama gets the remaining 0.3 until regions
    // arrive.
    fraction_ = 0.7;
    hooks_.setHover = nullptr;  // the one outline is always shown
    hooks_.inOriginal = [this](int, int y) {
        int w = 0;
        int h = 0;
        // The parts span the full width, so x is ignored. With h = 800 and a fraction of 0.75, y =
        // 601 is the panorama and y = 599 the window.
        if (!NodeSize(w, h) || !(y > h * Fraction() && y <= h)) {
            return false;
        }
        SetSelectedIndex(1);
        return true;
    };
    hooks_.hitMarker = [this](int x, int y) {
        if (!HitEptzAt(static_cast<float>(x), static_cast<float>(y), Panorama(), 0)) {
            return -1;
        }
        SetSelectedIndex(0);
        return 0;
    };
    hooks_.hitCell = [this](int, int y) {
        int w = 0;
        int h = 0;
        if (!NodeSize(w, h) || !(y >= 0 && y < h * Fraction())) {
            return -1;
        }
        SetSelectedIndex(0);
        return 0;
    };
    hooks_.dragMarker = [this](int x, int y) {
        int w = 0;
        int h = 0;
        if (NodeSize(w, h)) {
            // The marker moves over the panorama, whose height is the share left by the window:
            // 0.25 * 800 = 200.
            DragMarkerOver(x, y, static_cast<float>(w), static_cast<float>((1 - Fraction()) * h), 1);
        }
    };
    hooks_.dragOriginal = [this](int x, int y) {
        DragEptzView(1, SelectedIndex(), false, 0, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y),
                     Panorama());
    };
    hooks_.dragCell = [this](int x, int y) {
        int w = 0;
        int h = 0;
        if (NodeSize(w, h)) {
            const wpRect cell{0, 0, static_cast<float>(w), static_cast<float>(h * Fraction())};
            MoveEptzByDrag(18, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y), cell,
                           SelectedIndex());
        }
    };
    hooks_.release = [this](int, int) { StopSteering(); };
}

// The result of NodeSize is not checked, so w and h start at 0 to give an empty rectangle if they
// are not filled in.
wpRect CBkPanoPlusOneEptz::Panorama() const {
    int w = 0;
    int h = 0;
    NodeSize(w, h);
    return wpRect{0, static_cast<float>(h * Fraction()), static_cast<float>(w), static_cast<float>(h)};
}

void CBkPanoPlusOneEptz::Draw(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    int w = 0;
    int h = 0;
    // With a fraction of 0 the window would have no height, so nothing is painted.
    if (Fraction() == 0.0 || render == nullptr || !NodeSize(w, h)) {
        return;
    }
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    const wpRect node{0, 0, W, H};
    const wpRect panorama = Panorama();
    DrawFrame(render, dc, node, 0, 0, W, H, 1.0f, kGridColour);
    const int selected = SelectedIndex();
    if (selected == 0) {
        // The window's frame shares kColours[0] with its outline on the panorama; the panorama
        // gets the selection colour.
        DrawFrame(render, dc, node, 0, 0, W, panorama.top, 4.0f, kColours[0]);
    } else if (selected == 1) {
        DrawFrame(render, dc, node, 0, panorama.top, W, H, 4.0f, kSelectionColour);
    }
    DrawEptzOutline(dc, 0, 1, 4.0f, false, render, panorama, kColours[0], RecordAt(0));
}

bool CBkPanoPlusOneEptz::ApplyRegions(const OutputRegion* regions) {
    if (regions == nullptr) {
        return false;
    }
    // Here heights add up and region 0's width stands for both. Heights 600 and 200 give a
    // fraction of 0.75; a total of 0 leaves fraction and ratio untouched.
    const int total = regions[0].height + regions[1].height;
    if (total > 0) {
        fraction_ = static_cast<double>(regions[0].height) / total;
        ApplyRatio(regions[0].width, total);
    }
    return true;
}

}  // namespace Fisheye
