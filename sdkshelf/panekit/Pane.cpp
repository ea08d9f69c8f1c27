/*
 * Gives a layout item a real child window and turns that window's messages into event records for
 * the derived pane. The window procedure finds the Pane through the window's user data;
 * HandleMessage then paints, forwards a key to the main view, or maps a mouse message to a kind
 * number and passes a filled record to OnMouse. The rectangle is shared between threads under
 * rectMutex_, while the pressed-button bits are one variable for all panes. PlaceAt may come
 * before AttachUnder: the stored rectangle is used when the window is made.
 */
#include "sdkshelf/panekit/Pane.h"

#include <cmath>
#include <cstring>

#include "platform/MessageNumbers.h"
#include "sdkshelf/panekit/PaneMainView.h"

namespace Panekit {
namespace {

constexpr const char* kClassName = "PanekitPane";

std::intptr_t PaneProcedure(HWND window, std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    Pane* pane = Pane::Of(window);
    // A window whose user data is zero, as it is once the destructor has cleared it, takes the
    // default handling here and never reaches a dying object.
    if (pane == nullptr) {
        return platform::Windows::defaultProcedure(window, message, wParam, lParam);
    }
    return pane->HandleMessage(message, wParam, lParam);
}

int Truncated(float value) {
    return static_cast<int>(value);
}

// The buttons pressed over a pane and not yet released, for sources whose moves carry no button
// bits. Pane messages arrive on the window thread only.
int pressedButtons = 0;
constexpr int kLeftPressed = 1;
constexpr int kRightPressed = 2;

bool ButtonHeld(std::intptr_t wParam) {
    return (wParam & (platform::MK_LBUTTON | platform::MK_RBUTTON)) != 0 || pressedButtons != 0;
}

// Kind 7, the double click, counts as a press because a release follows it: 5, 6, 7, 6 ends with
// the left bit clear. Each side has its own bit, so left and right down give 3, and letting the
// left go leaves 2.
void TrackButtons(int kind) {
    switch (kind) {
        case 5:
        case 7:
            pressedButtons |= kLeftPressed;
            break;
        case 6:
            pressedButtons &= ~kLeftPressed;
            break;
        case 8:
            pressedButtons |= kRightPressed;
            break;
        case 9:
            pressedButtons &= ~kRightPressed;
            break;
        default:
            break;
    }
}

}  // namespace

// Kind 11 is not found here: HandleMessage derives it from 10 when no button is held. It also
// takes key messages before it asks for a kind.
int EventKindOf(std::uint32_t message) {
    switch (message) {
        case platform::WM_LBUTTONDOWN:
            return 5;
        case platform::WM_LBUTTONUP:
            return 6;
        case platform::WM_LBUTTONDBLCLK:
            return 7;
        case platform::WM_RBUTTONDOWN:
            return 8;
        case platform::WM_RBUTTONUP:
            return 9;
        case platform::WM_MOUSEMOVE:
            return 10;
        case platform::WM_MOUSEWHEEL:
            return 12;
        case platform::WM_KEYDOWN:
            return 15;
        default:
            return 0;
    }
}

bool LayoutNode::Attach(ILayoutItem* parent, int /*kind*/, int identifier) {
    auto* parentNode = dynamic_cast<LayoutNode*>(parent);
    if (parentNode == nullptr) {
        return false;
    }
    // Fails while the parent pane has no window yet, so a tree must be attached from the top down.
    return owner_.AttachUnder(parentNode->owner().window(), identifier);
}

bool LayoutNode::AddChild(ILayoutItem* child) {
    // Only checks that the child is one of these nodes; nothing is recorded, as the window link is
    // made by the child's own Attach.
    return dynamic_cast<LayoutNode*>(child) != nullptr;
}

Pane::Pane() = default;

Pane::~Pane() {
    if (window_ != nullptr && platform::Windows::isWindow(window_)) {
        // Cleared before the destroy call, since messages sent during destruction would otherwise
        // reach HandleMessage when the derived class and its PaintContent are already gone.
        platform::Windows::setUserData(window_, 0);
        platform::Windows::destroy(window_);
    }
}

Pane* Pane::Of(HWND window) {
    // User data is read as a Pane pointer only for windows of this class; in another window the
    // same slot may hold anything.
    if (window == nullptr || platform::Windows::className(window) != kClassName) {
        return nullptr;
    }
    return reinterpret_cast<Pane*>(platform::Windows::userData(window));
}

void Pane::EnsureWindowClass() {
    if (platform::Windows::classExists(kClassName)) {
        return;
    }
    platform::WindowClass windowClass;
    windowClass.name = kClassName;
    windowClass.procedure = &PaneProcedure;
    platform::Windows::registerClass(windowClass);
}

bool Pane::AttachUnder(HWND parent, int identifier) {
    if (parent == nullptr || !platform::Windows::isWindow(parent)) {
        return false;
    }
    identifier_ = identifier;
    if (window_ != nullptr && platform::Windows::isWindow(window_)) {
        // An existing window is only moved to the new parent, under the new identifier; it is
        // neither placed nor painted again here.
        platform::Windows::setParent(window_, parent);
        return true;
    }
    EnsureWindowClass();
    platform::WindowSpec spec;
    spec.className = kClassName;
    spec.style = platform::WS_CHILD | platform::WS_VISIBLE;
    spec.parent = parent;
    const wpRect placed = rect();
    spec.x = Truncated(placed.left);
    spec.y = Truncated(placed.top);
    spec.width = Width();
    spec.height = Height();
    window_ = platform::Windows::create(spec);
    if (window_ == nullptr) {
        return false;
    }
    // Stored only after creation, so the pointer must be in place before Paint and before later
    // messages can find the pane.
    platform::Windows::setUserData(window_, reinterpret_cast<std::intptr_t>(this));
    Paint();
    return true;
}

int Pane::Width() const {
    const wpRect r = rect();
    return Truncated(std::fabs(r.right - r.left));
}

int Pane::Height() const {
    const wpRect r = rect();
    return Truncated(std::fabs(r.bottom - r.top));
}

void Pane::PlaceAt(float x, float y, float w, float h) {
    {
        // The lock ends with this block because Width and Height below call rect(), which locks
        // the same non-recursive mutex and would deadlock.
        std::lock_guard<std::mutex> lock(rectMutex_);
        // A negative size counts by its magnitude: x 20 with w -50 gives left 20 and right 70.
        rect_ = wpRect{x, y, x + std::fabs(w), y + std::fabs(h)};
    }
    if (window_ == nullptr) {
        return;
    }
    platform::Windows::move(window_, Truncated(x), Truncated(y), Width(), Height(), false);
    Paint();
}

void Pane::Paint() {
    if (window_ == nullptr) {
        return;
    }
    auto dc = platform::DrawingContext::forWindow(window_);
    if (!dc) {
        return;
    }
    if (dc->target() != nullptr && ClearsBeforePaint()) {
        dc->target()->fill(platform::rgb(0, 0, 0), 0);
    }
    PaintContent(*dc);
}

void Pane::Invalidate() {
    if (window_ != nullptr) {
        platform::Windows::invalidate(window_, true, false);
    }
}

PaneMainView* Pane::MainViewOf() const {
    // The nearest pane with a main view wins, starting with this one. Windows of other classes on
    // the way give null from Of and are stepped over. Without a window the loop does not run and
    // the pane's own pointer is returned.
    for (HWND w = window_; w != nullptr; w = platform::Windows::parent(w)) {
        Pane* pane = Of(w);
        if (pane != nullptr && pane->mainView_ != nullptr) {
            return pane->mainView_;
        }
    }
    return mainView_;
}

WinEventArgs Pane::MakeEvent(int kind, int x, int y) const {
    WinEventArgs event;
    // Fields not set below, such as keyCode and wheelDelta, thereby read as 0.
    std::memset(&event, 0, sizeof(event));
    event.kind = kind;
    event.viewId = identifier_;
    event.windowRect = wpRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())};
    event.secondRect = event.windowRect;
    event.x = x;
    event.y = y;
    return event;
}

void Pane::ForwardKey(std::uint16_t key) {
    PaneMainView* mainView = MainViewOf();
    if (mainView == nullptr) {
        return;
    }
    WinEventArgs event = MakeEvent(15, 0, 0);
    event.keyCode = key;
    mainView->HandleKeyEvent(&event);
}

std::intptr_t Pane::HandleMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    if (message == platform::WM_PAINT) {
        Paint();
        // Without this the window would stay marked as needing paint and the paint message would
        // keep coming.
        platform::Windows::validate(window_);
        return 0;
    }
    if (message == platform::WM_ERASEBKGND && ErasesToNothing()) {
        // A nonzero result tells the system that the erase is done.
        return 1;
    }
    if (message == platform::WM_KEYDOWN) {
        ForwardKey(static_cast<std::uint16_t>(wParam));
        return 0;
    }
    int kind = EventKindOf(message);
    if (kind == 0) {
        return platform::Windows::defaultProcedure(window_, message, wParam, lParam);
    }
    if (kind == 10 && !ButtonHeld(wParam)) {
        kind = 11;  // the hover move: no button held
    }
    TrackButtons(kind);
    if (kind == 5 || kind == 8) {
        // Keys follow the window that was clicked last, as they follow the focus.
        platform::Windows::setFocus(window_);
    }
    // A left drag stays with the view that it began in, also beyond the view's edges.
    if (kind == 5 && KeepsDrags()) {
        platform::Windows::setCapture(window_);
    } else if (kind == 6 && platform::Windows::capture() == window_) {
        // Released only when this window holds the capture, so a button going up here does not end
        // another window's drag.
        platform::Windows::releaseCapture();
    }
    WinEventArgs event = MakeEvent(kind, platform::lowWord(lParam), platform::highWord(lParam));
    if (kind == 12) {
        // Wheel messages carry screen coordinates, unlike the other mouse messages, so the point
        // set by MakeEvent is replaced by its client position.
        platform::Point screen{platform::lowWord(lParam), platform::highWord(lParam)};
        platform::Windows::screenToClient(window_, screen);
        event.x = screen.x;
        event.y = screen.y;
        event.wheelDelta = platform::highWord(wParam);
    }
    OnMouse(event);
    return 0;
}

}  // namespace Panekit
