/*
 * Arranges a 3 by 3 grid with the main picture in centre cell 4 and eight e-PTZ windows around it.
 * Each window has a small marker on the centre picture showing where it looks. Draw asks for the
 * current positions through DrawEptzMarker, which stores each marker's pixel box in its record;
 * HitSquare later tests the pointer against those boxes, so a marker can be hit only after it has
 * been drawn. The records are shared under outlineLock_.
 */
#include "fisheye/CBkOriPlusEightEptz.h"

#include <algorithm>

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkOriPlusEightEptz", CBkOriPlusEightEptz);

// The delegated constructor runs first and sets the hit tests and the marker drag; this one adds
// the picture drag, the cell drag and the release. The window list skips 4, so slot and window
// index differ from there on: window 5 is in slot 4.
CBkOriPlusEightEptz::CBkOriPlusEightEptz(CFisheye* owner, const int* nodeIndex)
    : CBkOriPlusEightEptz(owner, nodeIndex, Shape{{0, 1, 2, 3, 5, 6, 7, 8}, 4, 3, 4, false, -1}, 0) {
    hooks_.dragOriginal = [this](int x, int y) {
        DragEptzView(0, SelectedIndex(), false, 0, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y),
                     CentreCell());
    };
    hooks_.dragCell = [this](int x, int y) {
        MoveEptzByDrag(18, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y),
                       CellPixels(SelectedIndex()), SelectedIndex());
    };
    hooks_.release = [this](int, int) { StopSteering(); };
}

CBkOriPlusEightEptz::CBkOriPlusEightEptz(CFisheye* owner, const int* nodeIndex, Shape shape, int reference)
    : CBkEptzLayout(owner, nodeIndex, std::move(shape)), reference_(reference) {
    hooks_.inOriginal = [this](int x, int y) {
        if (!InCentre(x, y)) {
            return false;
        }
        // The centre becomes the selection only when the point is inside it; a miss leaves the
        // selection for the marker and cell tests to decide.
        SetSelectedIndex(4);
        return true;
    };
    hooks_.hitMarker = [this](int x, int y) { return HitSquare(x, y); };
    hooks_.hitCell = [this](int x, int y) { return HitGridCell(x, y); };
    hooks_.dragMarker = [this](int x, int y) {
        int w = 0;
        int h = 0;
        if (NodeSize(w, h)) {
            DragMarkerOver(x, y, static_cast<float>(w / 3), static_cast<float>(h / 3), reference_);
        }
    };
}

// Uses whole pixel thirds. On a 1000 by 600 node, cell 5 is column 2, row 1: (666, 200) to (999,
// 400). CentreCell keeps the fractions instead.
wpRect CBkOriPlusEightEptz::CellPixels(int cell) const {
    int w = 0;
    int h = 0;
    NodeSize(w, h);
    const float cw = static_cast<float>(w / 3);
    const float ch = static_cast<float>(h / 3);
    const float left = static_cast<float>(cell % 3) * cw;
    const float top = static_cast<float>(cell / 3) * ch;
    return wpRect{left, top, left + cw, top + ch};
}

wpRect CBkOriPlusEightEptz::CentreCell() const {
    int w = 0;
    int h = 0;
    NodeSize(w, h);
    return wpRect{w / 3.0f, h / 3.0f, 2 * w / 3.0f, 2 * h / 3.0f};
}

bool CBkOriPlusEightEptz::InCentre(int x, int y) const {
    int w = 0;
    int h = 0;
    if (!NodeSize(w, h)) {
        return false;
    }
    const wpRect c = CentreCell();
    return x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
}

int CBkOriPlusEightEptz::HitSquare(int x, int y) {
    int w = 0;
    int h = 0;
    if (!NodeSize(w, h)) {
        return -1;
    }
    std::vector<int> candidates;
    {
        // The boxes are read under the lock because DrawEptzMarker rewrites them. Markers can
        // overlap, so every match is collected, and the choice among them is made after the lock
        // is released.
        std::lock_guard<std::mutex> lock(outlineLock_);
        for (size_t k = 0; k < shape_.windows.size(); ++k) {
            const Panekit::wpPoint a = records_[k].pixels[0];
            const Panekit::wpPoint b = records_[k].pixels[1];
            if (x >= a.x && x <= b.x && y >= a.y && y <= b.y) {
                candidates.push_back(shape_.windows[k]);
            }
        }
    }
    const float left = static_cast<float>(w / 3);
    const float top = static_cast<float>(h / 3);
    // The centre cell starts at the same whole pixel third that DrawEptzMarker uses as its origin.
    return PickAndSelect(candidates, static_cast<float>(x), static_cast<float>(y),
                         wpRect{left, top, left + w / 3.0f, top + h / 3.0f});
}

int CBkOriPlusEightEptz::HitGridCell(int x, int y) {
    int w = 0;
    int h = 0;
    if (!NodeSize(w, h)) {
        return -1;
    }
    const float cw = w / 3.0f;
    const float ch = h / 3.0f;
    for (int n = 0; n < 9; ++n) {
        const float left = static_cast<float>(n % 3) * cw;
        const float top = static_cast<float>(n / 3) * ch;
        if (x >= left && x <= left + cw && y >= top && y <= top + ch) {
            SetSelectedIndex(n);
            // A point in the centre selects cell 4 but still returns -1, because no e-PTZ window
            // lives there. On a shared border the lower cell number wins.
            return n == 4 ? -1 : n;
        }
    }
    return -1;
}

void CBkOriPlusEightEptz::DrawEptzMarker(EptzWindow& window, HDC dc, Panekit::IWindowRender* render, int index,
                                         float width, Colour colour) {
    EptzRecord record{};
    record.command = kEptzGet;
    record.window = index;
    record.arg8 = reference_;
    CallEptzUpdate(record);
    // If the position cannot be read, nothing is drawn and the record keeps its previous box.
    if (record.result == 0) {
        return;
    }
    int w = 0;
    int h = 0;
    NodeSize(w, h);
    const wpRect node{0, 0, static_cast<float>(w), static_cast<float>(h)};
    // Scales a position from 0 to 8191 onto the centre cell, then drops the fraction. On a node
    // 1920 wide, 0 gives 640, 4095 gives 959 and 8191 gives 1280.
    const float mx = static_cast<float>(static_cast<int>(((record.position[0] * w) / 3) / 8191.0 + w / 3));
    const float my = static_cast<float>(static_cast<int>(((record.position[1] * h) / 3) / 8191.0 + h / 3));
    const float rowTop = h / 3.0f;
    const float rowBottom = 2 * h / 3.0f;
    // The box reaches 10 pixels each way from the point and is cut to the centre row vertically
    // only. On a node 1080 high the row is 360 to 720, so a point at y = 365 gives a box from 360
    // to 375.
    const float top = std::clamp(my - 10, rowTop, rowBottom);
    const float bottom = std::clamp(my + 10, rowTop, rowBottom);
    // std::clamp returns a value within range unchanged, so any difference means that edge was
    // cut; a cut edge is not drawn and the box looks open there.
    const bool topClamped = top != my - 10;
    const bool bottomClamped = bottom != my + 10;
    {
        // Position and box change together under the lock, so HitSquare cannot read a half updated
        // box.
        std::lock_guard<std::mutex> lock(outlineLock_);
        for (int i = 0; i < 4; ++i) {
            window.position[i] = record.position[i];
        }
        window.pixels[0] = Panekit::wpPoint{mx - 10, top};
        window.pixels[1] = Panekit::wpPoint{mx + 10, bottom};
        DrawSegment(render, dc, node, mx + 10, top, mx + 10, bottom, width, colour);
        DrawSegment(render, dc, node, mx - 10, bottom, mx - 10, top, width, colour);
        if (!topClamped) {
            DrawSegment(render, dc, node, mx - 10, top, mx + 10, top, width, colour);
        }
        if (!bottomClamped) {
            DrawSegment(render, dc, node, mx + 10, bottom, mx - 10, bottom, width, colour);
        }
    }
}

void CBkOriPlusEightEptz::Draw(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    int w = 0;
    int h = 0;
    // Below 3 pixels a third rounds down to 0 and the cells would have no size.
    if (render == nullptr || !NodeSize(w, h) || w < 3 || h < 3) {
        return;
    }
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    const float w3 = static_cast<float>(w / 3);
    const float w23 = static_cast<float>(2 * w / 3);
    const float h3 = static_cast<float>(h / 3);
    const float h23 = static_cast<float>(2 * h / 3);
    const wpRect node{0, 0, W, H};
    DrawFrame(render, dc, node, 0, 0, W, H, 1.0f, kGridColour);
    DrawSegment(render, dc, node, w3, 0, w3, H, 1.0f, kGridColour);
    DrawSegment(render, dc, node, w23, H, w23, 0, 1.0f, kGridColour);
    DrawSegment(render, dc, node, W, h3, 0, h3, 1.0f, kGridColour);
    DrawSegment(render, dc, node, W, h23, 0, h23, 1.0f, kGridColour);
    const int selected = SelectedIndex();
    if (selected >= 0 && selected < 9) {
        const wpRect cell = CellPixels(selected);
        DrawFrame(render, dc, node, cell.left, cell.top, cell.right, cell.bottom, 4.0f, ColourOf(selected));
    }
    const int hover = Hover();
    if (hover == 1) {
        const int slot = Slot(selected);
        // The selection may be the centre cell, which has no slot and so no marker.
        if (slot >= 0) {
            DrawEptzMarker(RecordAt(slot), dc, render, selected, 4.0f, kColours[static_cast<size_t>(slot)]);
        }
    } else if (hover == 0) {
        // Every marker is refreshed here, the selected one with a thicker line; hover values other
        // than 0 and 1 draw none.
        for (size_t k = 0; k < shape_.windows.size(); ++k) {
            const int index = shape_.windows[k];
            DrawEptzMarker(records_[k], dc, render, index, index == selected ? 4.0f : 2.0f, kColours[k]);
        }
    }
}

bool CBkOriPlusEightEptz::ApplyRegions(const OutputRegion* regions) {
    if (regions == nullptr) {
        return false;
    }
    // All nine cells are taken to be the size of the first: 640 by 360 gives 1920 by 1080.
    ApplyRatio(3 * regions[0].width, 3 * regions[0].height);
    return true;
}

}  // namespace Fisheye
