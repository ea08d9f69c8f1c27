/*
 * Runs the layouts in which two or four e-PTZ windows fill the node and the main picture floats
 * above them in a square. Pointer input comes in by two routes: the hooks set in the constructor
 * work in node coordinates, while OnViewEvent gets points in the view's own coordinates and adds
 * the square's corner where a helper expects node ones. GetSecondViewRect is the shared source of
 * the square for placing, hit testing, dragging and drawing. The shown_ flag decides both whether
 * the view has a size and which form of the grid Draw paints. Without a view, Draw paints the
 * square's frame itself.
 */
#include "fisheye/CBkFloatingLayout.h"

#include <algorithm>

#include "fisheye/SavedLayout.h"

namespace Fisheye {

CBkFloatingLayout::CBkFloatingLayout(CFisheye* owner, const int* nodeIndex, Shape shape, Floating floating)
    : CBkEptzLayout(owner, nodeIndex, std::move(shape)), floating_(floating) {
    // The hooks capture this, so they must not be called after the layout is gone.
    hooks_.onPress = [this](bool shown) { OnPress(shown); };
    hooks_.inOriginal = [this](int x, int y) { return InSquare(static_cast<float>(x), static_cast<float>(y)); };
    hooks_.hitMarker = [this](int x, int y) {
        return HitOutlineOnSquare(static_cast<float>(x), static_cast<float>(y), false);
    };
    hooks_.hitCell = [this](int x, int y) { return HitWindowCell(x, y); };
    // Only the size of the square is passed, not its place, so the same call also serves
    // OnViewEvent, whose points start at the view's corner.
    hooks_.dragMarker = [this](int x, int y) {
        const wpRect s = GetSecondViewRect();
        DragMarkerOver(x, y, s.right - s.left, s.bottom - s.top, DragReference());
    };
    // In the node window the points are already the window's.
    hooks_.dragOriginal = [this](int x, int y) {
        DragFloating(pressX_, pressY_, static_cast<float>(x), static_cast<float>(y));
    };
    hooks_.dragCell = [this](int x, int y) {
        std::array<wpRect, 4> cells{};
        const int count = Cells(cells);
        const int selected = SelectedIndex();
        // Cells() returns 0 without a node, so this test also rejects a valid selection when there
        // is no geometry to drag in.
        if (selected < 0 || selected >= count) {
            return;
        }
        MoveEptzByDrag(shape_.panorama ? 2 : 18, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y),
                       cells[static_cast<size_t>(selected)], selected);
    };
    if (!shape_.panorama) {
        hooks_.release = [this](int, int) { StopSteering(); };
    }
}

CBkFloatingLayout::~CBkFloatingLayout() {
    // The pointer is cleared first, so an event that still arrives finds no view and OnViewEvent
    // returns false. Only then is the handler detached and the view shrunk to nothing, so the
    // square does not stay on screen after the layout has gone.
    Panekit::IView* view = view_.exchange(nullptr);
    if (view != nullptr) {
        view->SetEventHandler(Panekit::EventHandler());
        view->Place(0, 0, 0, 0);
        view->Redraw(true);
    }
}

// The side is twice a sixth of the shorter node side, in whole pixels. For a 1920 by 1080 node e
// is 180: the four window grid gets (780, 360) to (1140, 720), centred, and the two window form
// gets (780, 720) to (1140, 1080), resting on the bottom edge. Without a node the result is an
// empty rectangle, which InSquare treats as holding no point.
wpRect CBkFloatingLayout::GetSecondViewRect() const {
    int w = 0;
    int h = 0;
    if (!NodeSize(w, h)) {
        return wpRect{0, 0, 0, 0};
    }
    const int e = std::min(w, h) / 6;
    if (floating_.twoWindows) {
        return wpRect{static_cast<float>(w / 2 - e), static_cast<float>(h - 2 * e), static_cast<float>(w / 2 + e),
                      static_cast<float>(h)};
    }
    return wpRect{static_cast<float>(w / 2 - e), static_cast<float>(h / 2 - e), static_cast<float>(w / 2 + e),
                  static_cast<float>(h / 2 + e)};
}

void CBkFloatingLayout::SetSecondView(Panekit::IView* view) {
    // Stored before the handler is attached, because OnViewEvent refuses events while view_ is
    // null. A null view is accepted: Draw then paints the square in the node window.
    view_ = view;
    if (view != nullptr) {
        view->SetEventHandler(Panekit::EventHandler(this, &CBkFloatingLayout::OnViewEvent));
        PlaceView();
    }
    RefreshNode();
}

void CBkFloatingLayout::OnPress(bool shown) {
    // PlaceView reads shown_, so the flag has to change before the call. The node is redrawn as
    // well because its grid lines differ between the shown and the hidden square.
    shown_ = shown;
    PlaceView();
    RefreshNode();
}

void CBkFloatingLayout::PlaceView() {
    Panekit::IView* view = view_.load();
    if (view == nullptr) {
        return;
    }
    // An empty placement is how the view is hidden; it stays attached and gets its size back on
    // the next OnPress(true).
    if (!shown_) {
        view->Place(0, 0, 0, 0);
        return;
    }
    const wpRect s = GetSecondViewRect();
    view->Place(s.left, s.top, s.right - s.left, s.bottom - s.top);
}

void CBkFloatingLayout::RefreshNode() {
    // The display may be absent or its callback unbound; the redraw is then skipped, as it is when
    // the node has no view.
    if (!display_ || display_->GetWindowView.empty()) {
        return;
    }
    if (Panekit::IView* node = display_->GetWindowView(nodeIndex_)) {
        node->Redraw(true);
    }
}

bool CBkFloatingLayout::InSquare(float x, float y) const {
    const wpRect s = GetSecondViewRect();
    // All edges count as inside, so without the width test an empty rectangle would still contain
    // the point (0, 0).
    return s.right > s.left && x >= s.left && x <= s.right && y >= s.top && y <= s.bottom;
}

// Fills the cells in window order and returns how many are valid; entries past that count are left
// as they were. In the grid, n % 2 is the column and n / 2 the row, so on a 1920 by 1080 node
// window 2 is the lower left cell, (0, 540) to (960, 1080).
int CBkFloatingLayout::Cells(std::array<wpRect, 4>& cells) const {
    int w = 0;
    int h = 0;
    if (!NodeSize(w, h)) {
        return 0;
    }
    if (floating_.twoWindows) {
        cells[0] = wpRect{0, 0, static_cast<float>(w / 2), static_cast<float>(h)};
        cells[1] = wpRect{static_cast<float>(w / 2), 0, static_cast<float>(w), static_cast<float>(h)};
        return 2;
    }
    const float cw = static_cast<float>(w / 2);
    const float ch = static_cast<float>(h / 2);
    for (int n = 0; n < 4; ++n) {
        const float left = static_cast<float>(n % 2) * cw;
        const float top = static_cast<float>(n / 2) * ch;
        cells[static_cast<size_t>(n)] = wpRect{left, top, left + cw, top + ch};
    }
    return 4;
}

int CBkFloatingLayout::HitWindowCell(int x, int y) {
    std::array<wpRect, 4> cells{};
    const int count = Cells(cells);
    for (int n = 0; n < count; ++n) {
        const wpRect& c = cells[static_cast<size_t>(n)];
        // Neighbouring cells share their border, and the first match wins: on a node 1920 wide, x
        // = 960 in the upper half selects window 0, not 1. When nothing matches, the selection
        // stays as it was.
        if (x >= c.left && x <= c.right && y >= c.top && y <= c.bottom) {
            SetSelectedIndex(n);
            return n;
        }
    }
    return -1;
}

int CBkFloatingLayout::HitOutlineOnSquare(float x, float y, bool inView) {
    const wpRect s = GetSecondViewRect();
    // In the view the square starts at the origin; in the node it lies at its real place. The size
    // is the same in both cases.
    const wpRect main = inView ? wpRect{0, 0, s.right - s.left, s.bottom - s.top} : s;
    return HitOutline(x, y, main);
}

// Points must be in node coordinates, since they are measured against the square as it lies in the
// node. Value kind 5 is copied for a panorama and kind 3 for the original picture.
void CBkFloatingLayout::DragFloating(float pressX, float pressY, float x, float y) {
    const wpRect s = GetSecondViewRect();
    if (shape_.panorama) {
        DragEptzView(1, 0, true, 1, pressX, pressY, x, y, s);
        // With mountFlag_ at 1 the panorama's value stays in the second region only; SaveLayout
        // makes the same exception.
        if (mountFlag_ != 1) {
            SetEptzPoint(5, GetEptzValue(0, 5, true));
        }
        return;
    }
    DragEptzView(0, 0, true, 0, pressX, pressY, x, y, s);
    SetEptzPoint(3, GetEptzValue(0, 3, true));
}

// Returns false only when there is no view or no event; kinds it does not handle still return
// true. The view's points run from its own corner, so InSquare and DragFloating get them with
// s.left and s.top added: view point (10, 20) in a square at (780, 360) is node point (790, 380).
bool CBkFloatingLayout::OnViewEvent(WinEventArgs* event, int /*value*/) {
    if (view_.load() == nullptr || event == nullptr) {
        return false;
    }
    const float x = static_cast<float>(event->x);
    const float y = static_cast<float>(event->y);
    const wpRect s = GetSecondViewRect();
    switch (event->kind) {
        case 5:
            if (InSquare(s.left + x, s.top + y)) {
                // State 2 drags the outline under the pointer, state 3 drags the main picture. The
                // outline is tested first, so it wins where both lie under the point.
                dragState_ = HitOutlineOnSquare(x, y, true) >= 0 ? 2 : 3;
                pressX_ = x;
                pressY_ = y;
            }
            break;
        case 6:
            OnLButtonUp(event, 0);
            break;
        case 10:
            // Only a drag begun on the view moves anything: a pointer passing over it does not.
            if (dragState_ == 0 || Throttled()) {
                break;
            }
            // The marker drag takes view points as they are, whereas DragFloating needs both its
            // points moved into the node.
            if (dragState_ == 2) {
                DragMarkerOver(static_cast<int>(x), static_cast<int>(y), s.right - s.left, s.bottom - s.top,
                               DragReference());
            } else {
                DragFloating(pressX_ + s.left, pressY_ + s.top, static_cast<float>(static_cast<int>(x)) + s.left,
                             static_cast<float>(static_cast<int>(y)) + s.top);
            }
            // The start point advances only after a step has been applied. A throttled event
            // leaves it alone, so the next applied step covers the whole distance and no movement
            // is lost.
            pressX_ = x;
            pressY_ = y;
            break;
        case 11:
            // For a panorama this event also shows or hides the square, depending on whether the
            // point still lies inside it.
            if (shape_.panorama) {
                OnPress(InSquare(s.left + x, s.top + y));
            }
            HitOutlineOnSquare(x, y, true);
            break;
        case 12:
            if (!Throttled()) {
                const int index = HitOutlineOnSquare(x, y, true);
                // The wheel zooms only a window whose outline is under the pointer; elsewhere on
                // the view it does nothing.
                if (index >= 0) {
                    ZoomEptzByWheel(event->x, event->y, index, static_cast<int>(event->wheelDelta));
                }
            }
            break;
        default:
            break;
    }
    return true;
}

// Each window gets five points in a fixed order that DrawFourWindows relies on: the node corner,
// the middle of the top or bottom edge, the middle of the side edge, then where the horizontal and
// the vertical centre lines meet the square. For window 0 of a 1920 by 1080 node these are (0, 0),
// (960, 0), (0, 540), (780, 540) and (960, 360).
void CBkFloatingLayout::ComputeCornerPoints(int w, int h, const wpRect& s) {
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    const float hw = w / 2.0f;
    const float hh = h / 2.0f;
    corners_ = {{{0, 0}, {hw, 0}, {0, hh}, {s.left, hh}, {hw, s.top},
                 {W, 0}, {hw, 0}, {W, hh}, {s.right, hh}, {hw, s.top},
                 {0, H}, {hw, H}, {0, hh}, {s.left, hh}, {hw, s.bottom},
                 {W, H}, {hw, H}, {W, hh}, {s.right, hh}, {hw, s.bottom}}};
}

void CBkFloatingLayout::DrawOutlinesOnSquare(HDC dc, Panekit::IWindowRender* render, const wpRect& square,
                                             bool relative, bool allWindows) {
    const int selected = SelectedIndex();
    const int hover = Hover();
    for (size_t k = 0; k < shape_.windows.size(); ++k) {
        const int index = shape_.windows[k];
        const bool isSelected = index == selected;
        // Hover 1 draws the selected window alone and hover 0 draws them all, if the caller allows
        // it; any other value draws nothing. Colours and records go by the position k in
        // shape_.windows, not by the window index.
        if ((hover == 1 && isSelected) || (hover == 0 && allWindows)) {
            DrawEptzOutline(dc, index, PictureReference(), isSelected ? 4.0f : 2.0f, relative, render, square,
                            kColours[k], records_[k]);
        }
    }
}

void CBkFloatingLayout::Draw(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    int w = 0;
    int h = 0;
    if (render == nullptr || !NodeSize(w, h)) {
        return;
    }
    const wpRect square = GetSecondViewRect();
    if (floating_.twoWindows) {
        DrawTwoWindows(render, dc, w, h, square);
    } else {
        DrawFourWindows(render, dc, w, h, square);
    }
}

void CBkFloatingLayout::DrawFourWindows(Panekit::IWindowRender* render, HDC dc, int w, int h, const wpRect& s) {
    ComputeCornerPoints(w, h, s);
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    const wpRect node{0, 0, W, H};
    DrawFrame(render, dc, node, 0, 0, W, H, 1.0f, kGridColour);
    const int selected = SelectedIndex();
    // The selection indexes kColours, the cells and corners_, so outside 0 to 3 only the outer
    // frame is drawn.
    if (selected < 0 || selected > 3) {
        return;
    }
    const Colour colour = kColours[static_cast<size_t>(selected)];
    // With the square hidden the cells are complete, so a plain frame marks the selected one.
    if (!shown_) {
        const float hw = static_cast<float>(w / 2);
        const float hh = static_cast<float>(h / 2);
        DrawSegment(render, dc, node, 0, hh, W, hh, floating_.gridWidth, kGridColour);
        DrawSegment(render, dc, node, hw, 0, hw, H, floating_.gridWidth, kGridColour);
        std::array<wpRect, 4> cells{};
        Cells(cells);
        const wpRect& c = cells[static_cast<size_t>(selected)];
        DrawFrame(render, dc, node, c.left, c.top, c.right, c.bottom, 4.0f, colour);
        return;
    }
    const bool haveView = view_.load() != nullptr;
    // An attached view gets this frame from DrawSecondView instead.
    if (!haveView) {
        DrawFrame(render, dc, node, s.left, s.top, s.right, s.bottom, 4.0f, kSelectionColour);
    }
    const float hw = w / 2.0f;
    const float hh = h / 2.0f;
    // The grid lines stop at the square's edges, leaving its inside to the main picture.
    DrawSegment(render, dc, node, 0, hh, s.left, hh, 1.0f, kGridColour);
    DrawSegment(render, dc, node, s.right, hh, W, hh, 1.0f, kGridColour);
    DrawSegment(render, dc, node, hw, 0, hw, s.top, 1.0f, kGridColour);
    DrawSegment(render, dc, node, hw, s.bottom, hw, H, 1.0f, kGridColour);
    const int hover = Hover();
    if (hover != 0) {
        if (hover == 1) {
            DrawOutlinesOnSquare(dc, render, s, false, false);
        }
        return;
    }
    if (!haveView) {
        DrawOutlinesOnSquare(dc, render, s, false, true);
    }
    // The selected cell has lost its inner corner to the square, so four strokes run round it and
    // end at the square's sides. Window 3 starts at corners_[15].
    const Panekit::wpPoint* p = &corners_[static_cast<size_t>(selected) * 5];
    DrawSegment(render, dc, node, p[0].x, p[0].y, p[2].x, p[2].y, 4.0f, colour);
    DrawSegment(render, dc, node, p[0].x, p[0].y, p[1].x, p[1].y, 4.0f, colour);
    DrawSegment(render, dc, node, p[1].x, p[1].y, p[4].x, p[4].y, 4.0f, colour);
    DrawSegment(render, dc, node, p[2].x, p[2].y, p[3].x, p[3].y, 4.0f, colour);
}

void CBkFloatingLayout::DrawTwoWindows(Panekit::IWindowRender* render, HDC dc, int w, int h, const wpRect& s) {
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    const float hw = w / 2.0f;
    const wpRect node{0, 0, W, H};
    DrawFrame(render, dc, node, 0, 0, W, H, 1.0f, kGridColour);
    const int selected = SelectedIndex();
    if (selected < 0 || selected > 1) {
        return;
    }
    const Colour colour = kColours[static_cast<size_t>(selected)];
    if (!shown_) {
        DrawSegment(render, dc, node, hw, 0, hw, H, 4.0f, kGridColour);
        // Whole pixel halves, as in Cells(), so the frame matches the area that selects the
        // window.
        const float left = selected == 0 ? 0 : static_cast<float>(w / 2);
        const float right = selected == 0 ? static_cast<float>(w / 2) : W;
        DrawFrame(render, dc, node, left, 0, right, H, 4.0f, colour);
        return;
    }
    const bool haveView = view_.load() != nullptr;
    if (!haveView) {
        DrawFrame(render, dc, node, s.left, s.top, s.right, s.bottom, 4.0f, kSelectionColour);
    }
    // The square rests on the bottom edge, so the divider has only an upper part.
    DrawSegment(render, dc, node, hw, 0, hw, s.top, 4.0f, kGridColour);
    const int hover = Hover();
    if (hover != 0) {
        if (hover == 1) {
            DrawOutlinesOnSquare(dc, render, s, false, false);
        }
        return;
    }
    if (!haveView) {
        DrawOutlinesOnSquare(dc, render, s, false, true);
    }
    if (selected == 0) {
        DrawSegment(render, dc, node, 0, 0, hw, 0, 4.0f, colour);
        DrawSegment(render, dc, node, 0, 0, 0, H, 4.0f, colour);
        // Ends 4 pixels above the square, the width of its frame: at y = 716 when the square's top
        // is 720.
        DrawSegment(render, dc, node, hw, 0, hw, s.top - 4, 4.0f, colour);
        DrawSegment(render, dc, node, 0, H, s.left - 4, H, 4.0f, colour);
    } else {
        DrawSegment(render, dc, node, hw, 0, W, 0, 4.0f, colour);
        DrawSegment(render, dc, node, hw, 0, hw, s.top - 4, 4.0f, colour);
        DrawSegment(render, dc, node, W, 0, W, H, 4.0f, colour);
        DrawSegment(render, dc, node, s.right, H, W, H, 4.0f, colour);
    }
}

void CBkFloatingLayout::DrawSecondView(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    if (render == nullptr) {
        return;
    }
    const wpRect s = GetSecondViewRect();
    const float vw = s.right - s.left;
    const float vh = s.bottom - s.top;
    // The view has its own origin, so its frame starts at (0, 0) and the outlines are asked for in
    // relative form.
    const wpRect view{0, 0, vw, vh};
    DrawFrame(render, dc, view, 0, 0, vw, vh, 4.0f, kSelectionColour);
    DrawOutlinesOnSquare(dc, floating_.handsRender ? render : nullptr, s, true, true);
}

bool CBkFloatingLayout::SaveLayout(SavedLayout* saved) {
    if (saved == nullptr) {
        return false;
    }
    // Under a ceiling mount the panorama's value is not the camera's to keep.
    if (!(shape_.panorama && mountFlag_ == 1)) {
        saved->value = GetEptzValue(0, shape_.valueKind, true);
    }
    // Positions are stored under the window index, whatever its place in the list.
    for (int index : shape_.windows) {
        const std::array<int, 4> position = GetEptzRect(index);
        saved->SetPosition(index, position.data());
    }
    return true;
}

bool CBkFloatingLayout::RestoreLayout(const SavedLayout* saved, EptzTable* table, bool second) {
    if (saved == nullptr || table == nullptr) {
        return false;
    }
    // The second region shows only the main picture, so its table gets just that picture's value;
    // the window positions go into the first region's table.
    if (!second) {
        RestoreEptzTable(*saved, *table, shape_.panorama);
        return true;
    }
    if (shape_.panorama) {
        table->values.panoramaValue = saved->value;
    } else {
        table->values.originalValue = saved->value;
    }
    table->values.valid = 1;
    return true;
}

bool CBkFloatingLayout::ApplyRegions(const OutputRegion* regions) {
    if (regions == nullptr) {
        return false;
    }
    // Rebuilds the size of the full picture from its parts. Two regions of 960 by 1080, or a first
    // grid region of 960 by 540, both give 1920 by 1080. The two window form reads regions[1], so
    // the caller must supply at least two entries.
    if (floating_.twoWindows) {
        ApplyRatio(regions[0].width + regions[1].width, regions[0].height);
    } else {
        ApplyRatio(2 * regions[0].width, 2 * regions[0].height);
    }
    return true;
}

}  // namespace Fisheye
