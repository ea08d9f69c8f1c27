/*
 * Places a root view in the host window or in a screen-sized popup, and repaints the windows
 * beneath it. After construction each change of position goes through ApplyRect, which stores the
 * rectangle, moves the root and reports a new size. SetRect feeds it while windowed, SetFullScreen
 * on the way in and out, and fullScreen_ decides whose rectangle counts. The cell and rectangle
 * helpers work on their arguments alone.
 */
#include "sdkshelf/panekit/PaneMainView.h"

#include <cmath>

namespace Panekit {
namespace {

constexpr const char* kScreenClass = "PanekitScreen";

// Absolute, so a rectangle with swapped edges still has a size of zero or more.
float Width(const wpRect& r) {
    return std::fabs(r.right - r.left);
}
float Height(const wpRect& r) {
    return std::fabs(r.bottom - r.top);
}

HWND MakeScreenWindow() {
    if (!platform::Windows::classExists(kScreenClass)) {
        platform::WindowClass windowClass;
        windowClass.name = kScreenClass;
        windowClass.procedure = &platform::Windows::defaultProcedure;
        windowClass.background = platform::rgb(0, 0, 0);
        platform::Windows::registerClass(windowClass);
    }
    platform::Rect screen;
    platform::Windows::windowRect(platform::Windows::desktop(), screen);
    platform::WindowSpec spec;
    spec.className = kScreenClass;
    spec.style = platform::WS_POPUP | platform::WS_VISIBLE;
    spec.width = screen.width();
    spec.height = screen.height();
    return platform::Windows::create(spec);
}

}  // namespace

// The root learns its main view before it is attached under the host. If the client rectangle
// cannot be read, rect_ stays all zero and the root is not placed here.
PaneMainView::PaneMainView(HWND host, int viewIdBase) : host_(host), viewIdBase_(viewIdBase) {
    root_.SetMainView(this);
    root_.SetElementsFromOrigin(true);
    root_.AttachUnder(host, viewIdBase_);
    // Until it is placed, the main view fills the host window.
    platform::Rect client;
    if (platform::Windows::clientRect(host, client)) {
        rect_ = wpRect{0, 0, static_cast<float>(client.width()), static_cast<float>(client.height())};
        root_.Place(0, 0, rect_.right, rect_.bottom);
    }
}

PaneMainView::~PaneMainView() {
    if (screenWindow_ != nullptr) {
        platform::Windows::destroy(screenWindow_);
    }
}

// A bad count or index gives an all-zero rectangle. out is cleared before display is read, so the
// two must be different objects.
void PaneMainView::GetCellRect(const wpRect* display, int cellCount, wpRect* out, int cellIndex,
                               int /*reserved*/, ArrangeMent /*arrangement*/) {
    if (out == nullptr) {
        return;
    }
    *out = wpRect{0, 0, 0, 0};
    if (display == nullptr || cellCount <= 0 || cellIndex < 0 || cellIndex >= cellCount) {
        return;
    }
    // A square-ish grid: as many columns as the square root rounded up, rows as needed.
    int columns = 1;
    while (columns * columns < cellCount) {
        ++columns;
    }
    // Rounds up: 5 cells in 3 columns give (5 + 3 - 1) / 3 = 2 rows, with one place left free in
    // the last.
    const int rows = (cellCount + columns - 1) / columns;
    const float cellWidth = Width(*display) / static_cast<float>(columns);
    const float cellHeight = Height(*display) / static_cast<float>(rows);
    const int column = cellIndex % columns;
    const int row = cellIndex / columns;
    // A cell's right edge comes from the same formula as its neighbour's left edge, so truncation
    // opens no gap: a width of 101 in 2 columns gives the edges 0, 50 and 101.
    out->left = std::trunc(display->left + cellWidth * static_cast<float>(column));
    out->top = std::trunc(display->top + cellHeight * static_cast<float>(row));
    out->right = std::trunc(display->left + cellWidth * static_cast<float>(column + 1));
    out->bottom = std::trunc(display->top + cellHeight * static_cast<float>(row + 1));
}

// The result is built before out is assigned, so in and out may be the same rectangle.
void PaneMainView::ShiftRect(wpRect* out, const wpRect* in, float dx, float dy) {
    if (out == nullptr || in == nullptr) {
        return;
    }
    *out = wpRect{in->left + dx, in->top + dy, in->right + dx, in->bottom + dy};
}

void PaneMainView::AdjustRect(wpRect* out, const wpRect* in, float dLeft, float dTop, float dRight,
                              float dBottom) {
    if (out == nullptr || in == nullptr) {
        return;
    }
    *out = wpRect{in->left + dLeft, in->top + dTop, in->right + dRight, in->bottom + dBottom};
}

void PaneMainView::ApplyRect(const wpRect& rect) {
    // Worked out before rect_ is overwritten. A pure move places the root again but does not reach
    // the layout callback.
    const bool resized = Width(rect) != Width(rect_) || Height(rect) != Height(rect_);
    {
        // Held for the store alone: a callback that asks for GetRect would otherwise lock the same
        // mutex twice on one thread.
        std::lock_guard<std::mutex> lock(rectMutex_);
        rect_ = rect;
    }
    root_.Place(rect.left, rect.top, Width(rect), Height(rect));
    if (resized && !layoutCallback_.empty()) {
        // The callback gets a copy, so what it writes there does not change rect_.
        wpRect reported = rect_;
        layoutCallback_(&reported);
    }
}

void PaneMainView::SetRect(float x, float y, float w, float h) {
    const wpRect rect{x, y, x + std::fabs(w), y + std::fabs(h)};
    if (fullScreen_) {
        // The screen decides the rectangle until full screen ends; the windowed one is kept.
        return;
    }
    ApplyRect(rect);
}

void PaneMainView::SetFullScreen(bool fullScreen) {
    if (fullScreen == fullScreen_) {
        return;
    }
    if (fullScreen) {
        screenWindow_ = MakeScreenWindow();
        // Leaves before fullScreen_ is set, so the view stays windowed and a later call can try
        // again.
        if (screenWindow_ == nullptr) {
            return;
        }
        // Saved first, because ApplyRect below replaces rect_ with the screen's size.
        windowedRect_ = rect_;
        fullScreen_ = true;
        root_.AttachUnder(screenWindow_, root_.identifier());
        platform::Windows::bringToTop(screenWindow_);
        platform::Rect screen;
        platform::Windows::clientRect(screenWindow_, screen);
        ApplyRect(wpRect{0, 0, static_cast<float>(screen.width()), static_cast<float>(screen.height())});
        Refresh();
        return;
    }
    fullScreen_ = false;
    // The root moves back before the popup goes, since destroying a window on Windows destroys its
    // children too.
    root_.AttachUnder(host_, root_.identifier());
    if (screenWindow_ != nullptr) {
        platform::Windows::destroy(screenWindow_);
        screenWindow_ = nullptr;
    }
    ApplyRect(windowedRect_);
    Refresh();
}

// A parent paints before its children. A window without a pane is passed over, but its children
// are still visited.
void PaneMainView::PaintTree(HWND window) {
    Pane* pane = Pane::Of(window);
    if (pane != nullptr) {
        pane->Paint();
    }
    for (HWND child : platform::Windows::children(window)) {
        PaintTree(child);
    }
}

void PaneMainView::Refresh() {
    PaintTree(root_.window());
}

bool PaneMainView::HandleKeyEvent(WinEventArgs* event) {
    if (event == nullptr || keyCallback_.empty()) {
        return false;
    }
    return keyCallback_(event);
}

wpRect* PaneMainView::GetRect(wpRect* out) {
    if (out != nullptr) {
        // Keeps a reader on another thread from seeing a rectangle that is only half written.
        std::lock_guard<std::mutex> lock(rectMutex_);
        *out = rect_;
    }
    return out;
}

// Shown when it and every window it lies in are visible.
bool PaneMainView::IsWindowShown(HWND window) {
    if (window == nullptr || !platform::Windows::isWindow(window)) {
        return false;
    }
    for (HWND w = window; w != nullptr; w = platform::Windows::parent(w)) {
        if (!platform::Windows::isVisible(w)) {
            return false;
        }
    }
    return true;
}

}  // namespace Panekit
