/*
 * Runs the state machine that turns mouse input into a list of vertices and later drags the whole
 * shape or one vertex. The Accept methods decide from the edit state and the hit whether an event
 * is wanted and at what rank; the On methods then act on it under mutex_ and move
 * drawState_.editState on. They rely on that filter, since several of them do not check the state
 * again. lastOperation_ holds the state last reported, so that a hook can be given both the former
 * and the new one.
 */
#include "rules/shapes/CMultiPointShape.h"

#include <climits>

#include "framework/JsonText.h"
#include "rules/shapes/CRulepenDataMgr.h"

namespace Rulepen {

namespace {

constexpr int kTakeBid = 4;
// The ranks share the scale of HitTest's codes (4 inside, 5 body, 6 vertex). A press beside the
// shape gets 3, just below the lowest hit, so the handlers can tell a hit from a miss by the rank
// alone.
constexpr int kRankDrawing = 6;
constexpr int kRankBeside = 3;
constexpr int kRankOnShape = 4;

void SetPriorities(int* bid, int* rank, int rankValue) {
    if (bid != nullptr) {
        *bid = kTakeBid;
    }
    if (rank != nullptr) {
        *rank = rankValue;
    }
}

}  // namespace

// --- acceptance ---

bool CMultiPointShape::AcceptLButtonDown(int, WinEventArgs* event, int* bid, int* rank) {
    const int state = drawState_.editState;
    if (event == nullptr || !drawState_.shown || !enabled_ || state == 0) {
        return false;
    }
    // While the shape is being drawn a press is taken wherever it falls, because it places a
    // vertex and need not hit anything.
    if (state >= 1 && state <= 4) {
        SetPriorities(bid, rank, kRankDrawing);
        return true;
    }
    // A composite's hit filter may say that the press belongs to another of its parts.
    const wpPoint point = PointOf(*event);
    const bool filtered = !hooks_.HitTestHook.empty() && hooks_.HitTestHook(this, point) == 1;
    int code = 0;
    // When the filter answers 1, HitTest is not run. An unselected shape then refuses the press,
    // while a selected one still takes it below as a miss.
    if (!filtered && HitTest(point, points_, &code)) {
        SetPriorities(bid, rank, code);
        return true;
    }
    // A selected shape also wants the press that misses it: rank 3 leads PressSelected to drop the
    // selection and go back to state 8.
    if (state == 9) {
        SetPriorities(bid, rank, kRankBeside);
        return true;
    }
    return false;
}

bool CMultiPointShape::AcceptLButtonUp(int, WinEventArgs* event, int* bid, int* rank) {
    const int state = drawState_.editState;
    // Only states entered by a press wait for a release; 4, 8 and 9 do not.
    const bool pressed = state == 2 || state == 3 || state == 5 || state == 6 || (state >= 10 && state <= 13);
    if (event == nullptr || !drawState_.shown || !pressed) {
        return false;
    }
    SetPriorities(bid, rank, kRankDrawing);
    return true;
}

bool CMultiPointShape::AcceptRButtonDown(int, WinEventArgs* event, int* bid, int* rank) {
    if (event == nullptr || !drawState_.shown) {
        return false;
    }
    SetPriorities(bid, rank, kRankDrawing);
    return drawState_.editState == 4 || drawState_.editState == 5;
}

bool CMultiPointShape::AcceptKind11(int, WinEventArgs* event, int* bid, int* rank) {
    if (event == nullptr || !drawState_.shown || drawState_.editState != 4) {
        return false;
    }
    SetPriorities(bid, rank, kRankDrawing);
    return true;
}

bool CMultiPointShape::AcceptMouseMove(int, WinEventArgs* event, int* bid, int* rank) {
    if (event == nullptr || !AcceptsPointer()) {
        return false;
    }
    SetPriorities(bid, rank, kRankDrawing);
    return true;
}

// State 4 is included although OnMouseMove has no case for it; between clicks the end of the
// rubber band is moved by OnKind11.
bool CMultiPointShape::AcceptsPointer() const {
    const int state = drawState_.editState;
    return drawState_.shown && ((state >= 2 && state <= 6) || (state >= 10 && state <= 13));
}

// --- handlers ---

void CMultiPointShape::NotifyHook(int pressed, int preState, int curState, wpRect* rect) {
    if (!hooks_.StateNotifyHook.empty()) {
        hooks_.StateNotifyHook(pressed, preState, curState, rect);
    }
}

void CMultiPointShape::SetCurrentPoint(const WinEventArgs& event) {
    const wpPoint point = PointOf(event);
    // An answer other than 2 leaves the cursor point where it was, so the rubber band stops at the
    // last accepted place.
    if (!hooks_.BeginDrawHook.empty() && hooks_.BeginDrawHook(this, point) != 2) {
        return;
    }
    drawState_.cursorPoint = ClampCursorPoint(point, drawState_.anchorPoint, event.windowRect);
}

// Selects a finished shape and starts a drag at once. A negative handleIndex means the body: state
// 10, reported as 4. Otherwise a vertex is held: state 12, reported as 5. A rank below 4 changes
// nothing.
void CMultiPointShape::PressFinished(const WinEventArgs& event, int rank) {
    if (rank < kRankOnShape) {
        return;
    }
    drawState_.selected = true;
    int next = 5;
    if (drawState_.handleIndex < 0) {
        drawState_.anchorPoint = PointOf(event);
        drawState_.editState = 10;
        next = 4;
    } else {
        drawState_.editState = 12;
    }
    wpRect rect = event.windowRect;
    NotifyHook(1, lastOperation_, next, &rect);
    // Stored after the hook has been called, because the hook needs the former value as its
    // preState.
    lastOperation_ = next;
}

// For a shape already selected, a press on the body is reported as 3; lastOperation_ becomes 4
// only with the first movement in OnMouseMove. A press on a vertex is not reported before the
// release.
void CMultiPointShape::PressSelected(const WinEventArgs& event, int rank) {
    if (rank == kRankBeside) {
        drawState_.selected = false;
        drawState_.editState = 8;
    } else if (drawState_.handleIndex < 0) {
        drawState_.anchorPoint = PointOf(event);
        drawState_.editState = 10;
        wpRect rect = event.windowRect;
        NotifyHook(1, lastOperation_, 3, &rect);
        lastOperation_ = 3;
    } else {
        drawState_.editState = 12;
    }
    ShowTip("");
}

int CMultiPointShape::OnLButtonDown(WinEventArgs* event, int rank) {
    if (event == nullptr) {
        return 0;
    }
    // The press changes the state the move and release handlers read under the same lock.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ShowTip("");
    switch (drawState_.editState) {
        case 1:
            // A refused first point returns -1 and leaves the state at 1, so the next press may
            // try again.
            if (!hooks_.BeginDrawHook.empty() && hooks_.BeginDrawHook(this, PointOf(*event)) != 2) {
                return -1;
            }
            drawState_.anchorPoint = PointOf(*event);
            drawState_.editState = 2;
            SetNodeWindowText(1);
            // Comes after the anchor is set, since the cursor point is clamped with regard to the
            // anchor.
            SetCurrentPoint(*event);
            lastOperation_ = 2;
            break;
        case 4:
            drawState_.anchorPoint = PointOf(*event);
            drawState_.editState = 5;
            lastOperation_ = 2;
            break;
        case 8:
            PressFinished(*event, rank);
            break;
        case 9:
            PressSelected(*event, rank);
            break;
        default:
            break;
    }
    drawState_.videoRect = event->windowRect;
    Refresh();
    return 1;
}

int CMultiPointShape::OnMouseMove(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    wpRect* rect = &event->windowRect;
    const wpPoint point = PointOf(*event);
    switch (drawState_.editState) {
        case 2:
            drawState_.editState = 3;
            // The first movement already hands the starting vertex to AddPoint. If that fills the
            // shape (8), it is finished here in state 9, and AcceptLButtonUp then refuses the
            // release.
            if (AddPoint(rect, drawState_.anchorPoint, point) == 8) {
                drawState_.editState = 9;
                drawState_.selected = true;
                NotifyHook(0, lastOperation_, 3, rect);
            }
            SetNodeWindowText(1);
            SetCurrentPoint(*event);
            break;
        // Nothing is added for a later vertex while the button is down; only the cursor follows,
        // and OnLButtonUp adds the vertex.
        case 5:
            drawState_.editState = 6;
            SetCurrentPoint(*event);
            break;
        case 3:
        case 6:
            SetCurrentPoint(*event);
            break;
        case 10:
            drawState_.editState = 11;
            SetNodeWindowText(1);
            DragShape(rect, points_, drawState_.anchorPoint, point);
            lastOperation_ = 4;
            break;
        case 11:
            DragShape(rect, points_, drawState_.anchorPoint, point);
            break;
        case 12:
            drawState_.editState = 13;
            SetNodeWindowText(1);
            DragPoint(rect, points_, drawState_.handleIndex, point);
            lastOperation_ = 5;
            break;
        case 13:
            DragPoint(rect, points_, drawState_.handleIndex, point);
            lastOperation_ = 5;
            break;
        default:
            break;
    }
    Refresh();
    return 1;
}

// preState is passed in because lastOperation_ is overwritten before the hook is called.
// OnDrawingCompleted runs before Refresh and the hook, so both see what the subclass did to the
// shape.
void CMultiPointShape::Complete(WinEventArgs& event, int preState) {
    drawState_.editState = 9;
    drawState_.selected = true;
    SetNodeWindowText(0);
    lastOperation_ = 3;
    OnDrawingCompleted();
    drawState_.videoRect = event.windowRect;
    Refresh();
    NotifyHook(0, preState, 3, &event.windowRect);
}

int CMultiPointShape::OnLButtonUp(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const int preState = lastOperation_;
    const wpPoint point = PointOf(*event);
    switch (drawState_.editState) {
        case 2:
        case 3:
        case 5:
        case 6:
            // A release on the first vertex adds no duplicate of it; the drawing waits in state 4
            // for another click.
            if (!points_.empty() && PointsEqual(point, points_.front())) {
                drawState_.editState = 4;
                break;
            }
            if (AddPoint(&event->windowRect, drawState_.anchorPoint, point) == 8) {
                Complete(*event, preState);
                break;
            }
            drawState_.editState = 4;
            drawState_.videoRect = event->windowRect;
            Refresh();
            break;
        case 10:
        case 11:
        case 12:
        case 13:
            drawState_.editState = 9;
            SetNodeWindowText(0);
            // Emit must come before lastOperation_ is reset to 3, as it passes on what was done: 4
            // for a move, 5 for a dragged vertex, or 3 when the body of a selected shape was
            // pressed and released without moving.
            if (dataMgr_) {
                dataMgr_->Emit(static_cast<unsigned>(shapeID_), this, lastOperation_);
            }
            lastOperation_ = 3;
            drawState_.videoRect = event->windowRect;
            Refresh();
            NotifyHook(0, preState, 3, &event->windowRect);
            break;
        default:
            break;
    }
    return 1;
}

// Takes no lock itself; OnRButtonDown and Redraw hold mutex_ when they call it.
void CMultiPointShape::RestartDrawing() {
    drawState_.editState = 1;
    lastOperation_ = 0;
    points_.clear();
    drawState_.selected = true;
    Refresh();
}

int CMultiPointShape::OnRButtonDown(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The edit state is not checked here. AcceptRButtonDown lets only states 4 and 5 through;
    // without that, a right click on a finished shape would complete it a second time.
    if (CanFinish()) {
        Complete(*event, lastOperation_);
        return 1;
    }
    // Too few points start the drawing again; enough points that cannot close (the subclass says
    // why) leave it going on.
    if (static_cast<int>(points_.size()) < minPointCount_) {
        RestartDrawing();
    }
    return 1;
}

int CMultiPointShape::OnKind11(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    SetCurrentPoint(*event);
    Refresh();
    return 1;
}

// --- IRulepen ---

bool CMultiPointShape::ParseStyleParams(const char* param) {
    if (param == nullptr || *param == '\0') {
        return true;
    }
    Json::Value root;
    if (!Foundation::ParseJson(param, root) || !root.isObject()) {
        return false;
    }
    const Json::Value& thickness = root["LineThickness"];
    // A missing, negative or non-integer value keeps the present thickness and does not make the
    // parse fail.
    if (thickness.isInt() && thickness.asInt() >= 0) {
        drawState_.lineThickness = thickness.asInt();
    }
    const Json::Value& direction = root["Direction"];
    if (direction.isInt()) {
        const int value = direction.asInt();
        // Values outside -1 to 6 become -1: 6 stays 6, while 7 and -2 both give -1.
        drawState_.direction = value < -1 || value > 6 ? -1 : value;
    }
    return true;
}

bool CMultiPointShape::Init(const char* markedName, const char* /*data*/, const char* param) {
    markedName_ = markedName != nullptr ? markedName : "";
    return ParseStyleParams(param);
}

bool CMultiPointShape::Redraw() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    RestartDrawing();
    return true;
}

bool CMultiPointShape::CanFinish() {
    return static_cast<int>(points_.size()) >= minPointCount_;
}

}  // namespace Rulepen
