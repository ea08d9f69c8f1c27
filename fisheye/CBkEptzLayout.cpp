/*
 * Ties each e-PTZ window of a client-side layout to a slot, and through the slot to its outline
 * record and its colour. Drawing hands the records to DrawEptzOutline; the hit tests then search
 * them for the window under a point and make it the selected one. Marker drags and the end of
 * steering act on that selection, so a hit test has to come before them to change their target.
 * Window positions are measured on a scale of 0 to 8191 across the main picture.
 */
#include "fisheye/CBkEptzLayout.h"

#include <cmath>

#include "fisheye/SavedLayout.h"

namespace Fisheye {

// records_ is sized from shape_, not from the parameter, which has already been moved from. This
// relies on shape_ being declared before records_ in the class, because members are initialised in
// that order.
CBkEptzLayout::CBkEptzLayout(CFisheye* owner, const int* nodeIndex, Shape shape)
    : CFisheyeMode(owner, nodeIndex), shape_(std::move(shape)), records_(shape_.windows.size()) {
    keepsLayout_ = true;
    // The hook captures this, so it may run only while the layout exists.
    hooks_.setHover = [this](int hover) { hover_ = hover; };
}

int CBkEptzLayout::GetInstallMode() const {
    return shape_.fixedInstallMode >= 0 ? shape_.fixedInstallMode : installMode_;
}

void CBkEptzLayout::SetInstallMode(int mode) {
    // A layout with a fixed mode silently ignores the call. Mode 0 counts as fixed too; only a
    // negative value means the mode is stored.
    if (shape_.fixedInstallMode < 0) {
        installMode_ = mode;
    }
}

bool CBkEptzLayout::SaveLayout(SavedLayout* saved) {
    if (saved == nullptr) {
        return false;
    }
    saved->value = GetEptzValue(shape_.valueIndex, shape_.valueKind, false);
    for (int index : shape_.windows) {
        const std::array<int, 4> position = GetEptzRect(index);
        saved->SetPosition(index, position.data());
    }
    return true;
}

bool CBkEptzLayout::RestoreLayout(const SavedLayout* saved, EptzTable* table, bool /*second*/) {
    if (saved == nullptr || table == nullptr) {
        return false;
    }
    RestoreEptzTable(*saved, *table, shape_.panorama);
    return true;
}

const EptzWindow* CBkEptzLayout::Window(int index) const {
    const int slot = Slot(index);
    return slot < 0 ? nullptr : &records_[static_cast<size_t>(slot)];
}

// The result indexes both records_ and kColours, so kColours needs at least as many entries as the
// shape has windows. Callers must check for -1 before using it as an index.
int CBkEptzLayout::Slot(int index) const {
    for (size_t k = 0; k < shape_.windows.size(); ++k) {
        if (shape_.windows[k] == index) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

Colour CBkEptzLayout::ColourOf(int index) const {
    const int slot = Slot(index);
    return slot < 0 ? kSelectionColour : kColours[static_cast<size_t>(slot)];
}

void CBkEptzLayout::ApplyRatio(int width, int height) {
    // The node index from the first callback feeds the second, so nothing is done unless both are
    // bound.
    if (!display_ || display_->GetNodeIndexOfWindow.empty() || display_->SetWindowSourceSize.empty()) {
        return;
    }
    display_->SetWindowSourceSize(display_->GetNodeIndexOfWindow(nodeIndex_), 0, width, height);
}

void CBkEptzLayout::DrawOutlinesByHover(HDC dc, Panekit::IWindowRender* render, const wpRect& main, int reference,
                                        bool relative) {
    // Read once, because the hook can change the hover state while the outlines are being drawn.
    const int hover = Hover();
    const int selected = SelectedIndex();
    if (hover == 1) {
        const int slot = Slot(selected);
        // With the main picture selected there is no slot, so hover state 1 then draws nothing.
        if (slot >= 0) {
            DrawEptzOutline(dc, selected, reference, 4.0f, relative, render, main, kColours[slot], RecordAt(slot));
        }
        return;
    }
    if (hover != 0) {
        return;
    }
    for (size_t k = 0; k < shape_.windows.size(); ++k) {
        const int index = shape_.windows[k];
        DrawEptzOutline(dc, index, reference, index == selected ? 4.0f : 2.0f, relative, render, main, kColours[k],
                        records_[k]);
    }
}

int CBkEptzLayout::HitOutline(float x, float y, const wpRect& main) {
    std::vector<int> candidates;
    {
        // The lock covers only the search. PickAndSelect takes the same mutex, which is not
        // recursive, so calling it from inside this block would block the thread on itself.
        std::lock_guard<std::mutex> lock(outlineLock_);
        for (size_t k = 0; k < shape_.windows.size(); ++k) {
            if (PointInOutline(records_[k], x, y)) {
                candidates.push_back(shape_.windows[k]);
            }
        }
    }
    return PickAndSelect(candidates, x, y, main);
}

int CBkEptzLayout::PickAndSelect(const std::vector<int>& candidates, float x, float y, const wpRect& main) {
    std::vector<std::pair<int, int>> distances;
    const double width = main.right - main.left;
    const double height = main.bottom - main.top;
    {
        std::lock_guard<std::mutex> lock(outlineLock_);
        for (int index : candidates) {
            // Every candidate must be a window of this layout: the slot is not checked here, and
            // -1 would become a huge index.
            const EptzWindow& window = records_[static_cast<size_t>(Slot(index))];
            // Scales the centre to the picture: with left 100, width 800 and position 4095 it lies
            // at about 500.
            const double cx = main.left + window.position[0] * width / 8191.0;
            const double cy = main.top + window.position[1] * height / 8191.0;
            // Distances are cut to whole pixels, so 10.2 and 10.9 count as equal and PickNearest
            // decides between them.
            distances.emplace_back(index, static_cast<int>(std::hypot(x - cx, y - cy)));
        }
    }
    const int winner = PickNearest(distances);
    // Without a winner the earlier selection stays.
    if (winner >= 0) {
        SetSelectedIndex(winner);
    }
    return winner;
}

void CBkEptzLayout::DragMarkerOver(int x, int y, float mainWidth, float mainHeight, int reference) {
    if (mainWidth == 0 || mainHeight == 0) {
        return;
    }
    // Turns pixels into window units: 100 pixels on a picture 800 wide give 1023. The zero sizes
    // are turned away above because of this division.
    const auto dx = static_cast<int16_t>((x - pressX_) * 8191.0 / mainWidth);
    const auto dy = static_cast<int16_t>((y - pressY_) * 8191.0 / mainHeight);
    NudgeEptz(dx, dy, SelectedIndex(), reference);
}

int CBkEptzLayout::HitRects(const wpRect* rects, int count, int x, int y) {
    for (int k = 0; k < count; ++k) {
        const wpRect& r = rects[k];
        // Where two rectangles share an edge, a point on it goes to the lower index, as the search
        // stops at the first match.
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) {
            SetSelectedIndex(k);
            return k > 0 ? k : -1;
        }
    }
    return -1;
}

void CBkEptzLayout::DrawSelectedFrame(Panekit::IWindowRender* render, HDC dc, const wpRect& node,
                                      const wpRect& picture, int index) {
    // ColourOf gives the main picture kSelectionColour, since it has no slot.
    DrawFrame(render, dc, node, picture.left, picture.top, picture.right, picture.bottom, 4.0f, ColourOf(index));
}

void CBkEptzLayout::StopSteering() {
    MoveEptzByDrag(18, 0, 0, 0, 0, wpRect{0, 0, 1, 1}, SelectedIndex());
}

}  // namespace Fisheye
