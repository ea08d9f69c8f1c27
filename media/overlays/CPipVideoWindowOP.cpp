/*
 * Moves an inset window with the left mouse button through the states Idle, Pressed and Dragging.
 * The Accept methods decide from the window's event key and the current state whether an event
 * belongs to this drag, and the On methods carry it out. Each move reads the rectangles afresh
 * from the display, so the only things remembered between events are the state and the last
 * pointer position used.
 */
#include "media/overlays/CPipVideoWindowOP.h"

#include "framework/ComponentHelpers.h"
#include "media/core/WinEventKey.h"

namespace Avcore {

CPipVideoWindowOP::CPipVideoWindowOP(const ComponentContext* context, int windowId) : windowId_(windowId) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
}

wpPoint CPipVideoWindowOP::MapPoint(const WinEventArgs& event) const {
    if (!display_ || display_->GetNodeSize.empty()) {
        // Without the mapping slot each point becomes 0,0, so the pointer appears not to move.
        return wpPoint{0, 0};
    }
    const Partsdeck::IMultiNodeDisplayMgrSet::IntPair mapped =
        display_->GetNodeSize(windowId_, Partsdeck::IMultiNodeDisplayMgrSet::IntPair{event.x, event.y});
    return wpPoint{static_cast<float>(mapped.first), static_cast<float>(mapped.second)};
}

void CPipVideoWindowOP::SetViewFlag(bool on) {
    if (display_ && !display_->SetWindowViewState.empty()) {
        display_->SetWindowViewState(windowId_, on ? 1 : 0);
    }
}

bool CPipVideoWindowOP::AcceptLButtonDown(int, WinEventArgs* event, int* primary, int*) {
    if (primary != nullptr) {
        *primary = 4;
    }
    // A press is taken only from Idle, so a second press during a drag does not reset the starting
    // point.
    return state_ == Idle && event != nullptr && event->windowKey == WinEventKeyOf(display_.get(), windowId_);
}

bool CPipVideoWindowOP::AcceptDragStep(const WinEventArgs* event, int* primary) const {
    if (event == nullptr || event->windowKey != WinEventKeyOf(display_.get(), windowId_)) {
        return false;
    }
    if (primary != nullptr) {
        *primary = 4;
    }
    // Moves and releases count only after a press this operator took; plain hovering over the
    // inset is refused.
    return state_ == Pressed || state_ == Dragging;
}

bool CPipVideoWindowOP::AcceptLButtonUp(int, WinEventArgs* event, int* primary, int*) {
    return AcceptDragStep(event, primary);
}

bool CPipVideoWindowOP::AcceptMouseMove(int, WinEventArgs* event, int* primary, int*) {
    return AcceptDragStep(event, primary);
}

int CPipVideoWindowOP::OnLButtonDown(WinEventArgs* event, int) {
    // The event is used without a null test, as AcceptLButtonDown refuses null.
    dragPoint_ = MapPoint(*event);
    state_ = Pressed;
    return 1;
}

int CPipVideoWindowOP::OnMouseMove(WinEventArgs* event, int) {
    // The view flag goes on at the first move, not at the press, so a click without movement does
    // not turn it on.
    if (state_ == Pressed) {
        SetViewFlag(true);
        state_ = Dragging;
    }
    const wpPoint q = MapPoint(*event);
    wpRect bounds{0, 0, 0, 0};
    wpRect inset{0, 0, 0, 0};
    if (display_) {
        // Stays -1 when the display cannot name the paired window, and that value is then passed
        // to the rectangle query.
        const int large =
            display_->GetPairedFirstWindow.empty() ? -1 : display_->GetPairedFirstWindow(windowId_, 0);
        if (!display_->GetWindowClientRect.empty()) {
            bounds = display_->GetWindowClientRect(large);
        }
        if (!display_->GetWindowCellRect.empty()) {
            inset = display_->GetWindowCellRect(windowId_);
        }
    }
    wpRect moved = inset;
    // The drag point advances only when the move is accepted. After a refused move, the next one
    // is still measured from the last accepted position.
    if (MoveRectWithinRect(q, inset, moved, dragPoint_, bounds)) {
        dragPoint_ = q;
        if (display_ && !display_->PlaceWindow.empty()) {
            display_->PlaceWindow(windowId_, moved);
        }
    }
    return 1;
}

int CPipVideoWindowOP::OnLButtonUp(WinEventArgs*, int) {
    state_ = Idle;
    // Cleared on each release, even when no move had turned it on.
    SetViewFlag(false);
    return 1;
}

}  // namespace Avcore
