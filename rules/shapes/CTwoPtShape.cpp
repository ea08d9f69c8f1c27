/*
 * Turns presses, moves and releases into drawing, moving or reshaping a shape, and reports the
 * finished operation through the state hook. editState holds the step: 1 waits for a drawing
 * press, 2 and 7 draw, 10 and 11 move the whole shape, 12 and 13 drag one handle, 8 and 9 rest
 * unselected and selected. In each pair of drag states the first means pressed and the second
 * moved, so work such as setting the window text is done once, on the first move.
 */
#include "rules/shapes/CTwoPtShape.h"

namespace Rulepen {

namespace {

constexpr int kTakeBid = 4;
constexpr int kRankDrawing = 6;
constexpr int kRankOnShape = 4;
constexpr int kRankBeside = 3;

void SetPriorities(int* bid, int* rank, int rankValue) {
    if (bid != nullptr) {
        *bid = kTakeBid;
    }
    if (rank != nullptr) {
        *rank = rankValue;
    }
}

}  // namespace

bool CTwoPtShape::IsDragState() const {
    const int state = drawState_.editState;
    return state == 2 || state == 7 || (state >= 10 && state <= 13);
}

bool CTwoPtShape::AcceptLButtonDown(int, WinEventArgs* event, int* bid, int* rank) {
    if (event == nullptr) {
        return false;
    }
    const wpPoint point = PointOf(*event);
    if (!drawState_.shown || !enabled_) {
        // A hidden or disabled shape still takes a hit while function selection is on, but leaves
        // bid and rank as they were.
        return functionSelect_ == 1 && HitTest(point, points_);
    }
    const int state = drawState_.editState;
    if (state == 1) {
        SetPriorities(bid, rank, kRankDrawing);
        return true;
    }
    if (state == 8 || state == 9) {
        SetPriorities(bid, rank, HitTest(point, points_) ? kRankOnShape : kRankBeside);
        return true;
    }
    return false;
}

bool CTwoPtShape::AcceptLButtonUp(int, WinEventArgs* event, int* bid, int* rank) {
    // enabled_ is not asked here, so a shape disabled in the middle of a drag can still finish it.
    if (event == nullptr || !drawState_.shown || !IsDragState()) {
        return false;
    }
    SetPriorities(bid, rank, kRankDrawing);
    return true;
}

bool CTwoPtShape::AcceptMouseMove(int, WinEventArgs* event, int* bid, int* rank) {
    return AcceptLButtonUp(0, event, bid, rank);
}

void CTwoPtShape::StartDrag(wpPoint point) {
    if (drawState_.handleIndex >= 0) {
        drawState_.editState = 12;
        // A handle drag is measured from the handle's own position, not the pointer, so a press
        // slightly off the handle adds no offset.
        drawState_.anchorPoint = GetHandlePoint(drawState_.handleIndex, points_);
        return;
    }
    drawState_.editState = 10;
    drawState_.anchorPoint = point;
}

int CTwoPtShape::OnLButtonDown(WinEventArgs* event, int rank) {
    if (event == nullptr) {
        return 0;
    }
    const wpPoint point = PointOf(*event);
    // Sent before the shown and enabled test, because hidden and disabled shapes report function
    // selection too; for them nothing else happens.
    if (functionSelect_ == 1 && HitTest(point, points_) && !hooks_.StateNotifyHook.empty()) {
        hooks_.StateNotifyHook(1, lastOperation_, 3, &event->windowRect);
    }
    if (!drawState_.shown || !enabled_) {
        return 1;
    }
    ShowTip("");
    switch (drawState_.editState) {
        case 1:
            // Only an answer of 2 lets drawing begin. With any other the state stays 1, so a later
            // press can try again.
            if (!hooks_.BeginDrawHook.empty() && hooks_.BeginDrawHook(this, point) != 2) {
                return -1;
            }
            drawState_.editState = 2;
            drawState_.anchorPoint = point;
            break;
        case 8:
            if (rank >= kRankOnShape) {
                drawState_.selected = true;
                StartDrag(point);
            }
            break;
        case 9:
            if (rank == kRankBeside) {
                drawState_.selected = false;
                drawState_.editState = 8;
            } else {
                drawState_.selected = true;
                StartDrag(point);
            }
            ShowTip("");
            break;
        default:
            break;
    }
    Refresh();
    return 1;
}

void CTwoPtShape::SetCursorPoint(wpPoint point, const wpRect& bound) {
    drawState_.cursorPoint = ClampCursorPoint(point, drawState_.anchorPoint, bound);
}

int CTwoPtShape::OnMouseMove(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 0;
    }
    const wpPoint point = PointOf(*event);
    wpRect* bound = &event->windowRect;
    const wpPoint anchor = drawState_.anchorPoint;
    switch (drawState_.editState) {
        case 2:
            drawState_.editState = 7;
            SetNodeWindowText(1);
            // A refused point leaves cursorPoint at its last value, which matters because
            // OnLButtonUp may finish the drawing with it.
            if (!AcceptDrawPoint(bound, anchor, point)) {
                return 1;
            }
            SetCursorPoint(point, *bound);
            lastOperation_ = 2;
            break;
        case 7:
            if (AcceptDrawPoint(bound, anchor, point)) {
                SetCursorPoint(point, *bound);
            }
            break;
        case 10:
            drawState_.editState = 11;
            SetNodeWindowText(1);
            MoveShape(this, bound, points_, anchor, point);
            lastOperation_ = 4;
            break;
        case 11:
            MoveShape(this, bound, points_, anchor, point);
            break;
        case 12:
            drawState_.editState = 13;
            SetNodeWindowText(1);
            MoveHandle(this, bound, points_, drawState_.handleIndex, anchor, point);
            lastOperation_ = 5;
            break;
        case 13:
            MoveHandle(this, bound, points_, drawState_.handleIndex, anchor, point);
            break;
        default:
            break;
    }
    Refresh();
    return 1;
}

int CTwoPtShape::OnLButtonUp(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 0;
    }
    const wpPoint point = PointOf(*event);
    wpRect* bound = &event->windowRect;
    const wpPoint anchor = drawState_.anchorPoint;
    SetNodeWindowText(0);
    // Saved before the cases below reset it to 3, so that the hook learns what was finished: after
    // a handle drag it gets (0, 5, 3).
    const int preState = lastOperation_;
    switch (drawState_.editState) {
        case 2:
        case 7: {
            int result = FinishDrawing(bound, anchor, point);
            // 8 means the drawing is complete. A release at an unusable point gets a second try
            // with the last cursor point; if that fails too, the state stays 2 or 7 and a later
            // release can end it.
            if (result != 8) {
                result = FinishDrawing(bound, anchor, drawState_.cursorPoint);
            }
            if (result != 8) {
                return 1;
            }
            drawState_.editState = 9;
            drawState_.selected = true;
            lastOperation_ = 3;
            OnDrawingFinished();
            break;
        }
        // A press without a move changes no points, so only the state goes back to rest. A handle
        // press in 12, in contrast, still applies the release point.
        case 10:
            drawState_.editState = 9;
            lastOperation_ = 3;
            break;
        case 11:
            MoveShape(this, bound, points_, anchor, point);
            drawState_.editState = 9;
            lastOperation_ = 3;
            break;
        case 12:
        case 13:
            MoveHandle(this, bound, points_, drawState_.handleIndex, anchor, point);
            drawState_.editState = 9;
            lastOperation_ = 3;
            break;
        default:
            return 1;
    }
    // The hook comes last, when points, state and lastOperation_ are final, so a handler that
    // reads the shape finds the finished result.
    Refresh();
    if (!hooks_.StateNotifyHook.empty()) {
        hooks_.StateNotifyHook(0, preState, 3, bound);
    }
    return 1;
}

}  // namespace Rulepen
