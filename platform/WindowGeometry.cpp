/*
 * Answers where windows are and which one lies under a point, and changes place, size, order and
 * visibility. Each window's rectangle is held relative to its container, so screen positions are
 * worked out on request and children follow a moved parent with no change of their own. move, show
 * and bringToTop are setPosition with different flags, so state, raster, messages and events
 * change in one order for them. State is read and written under the desktop mutex, and messages go
 * out only after it is released, because window procedures may call back into these methods.
 */
#include <algorithm>

#include "platform/MessageNumbers.h"
#include "platform/WindowState.h"
#include "platform/Windows.h"

namespace platform {

using namespace detail;

bool Windows::windowRect(HWND window, Rect& screenRect) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    if (w == nullptr) {
        return false;
    }
    // The desktop's stored rectangle is given back unchanged; other windows keep theirs relative
    // to a container, so only their size is taken from it and the corner comes from screenOrigin.
    if (window == d.desktop) {
        screenRect = w->rect;
        return true;
    }
    const Point origin = d.screenOrigin(*w);
    screenRect = Rect{origin.x, origin.y, origin.x + w->rect.width(), origin.y + w->rect.height()};
    return true;
}

bool Windows::clientRect(HWND window, Rect& rect) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    if (w == nullptr) {
        return false;
    }
    // The client area is the whole window: no frame or caption is taken off. That is why
    // screenToClient and clientToScreen can use the window's own corner as the client origin.
    rect = Rect{0, 0, w->rect.width(), w->rect.height()};
    return true;
}

bool Windows::screenToClient(HWND window, Point& point) {
    Rect rect;
    if (!windowRect(window, rect)) {
        return false;
    }
    // With the window's corner at (100, 50) on the screen, the screen point (130, 75) becomes (30,
    // 25). On failure the point is left as it came.
    point.x -= rect.left;
    point.y -= rect.top;
    return true;
}

bool Windows::clientToScreen(HWND window, Point& point) {
    Rect rect;
    if (!windowRect(window, rect)) {
        return false;
    }
    point.x += rect.left;
    point.y += rect.top;
    return true;
}

// Works in two halves: under the mutex it updates the state and notes what really changed, then
// without the mutex it resizes the raster and tells the window, the hooks and the paint queue.
// False only for an unknown window or the desktop; a call that changes nothing answers true and
// sends nothing.
bool Windows::setPosition(HWND window, HWND insertAfter, int x, int y, int width, int height,
                          std::uint32_t flags) {
    auto& d = desktopState();
    WindowPtr target;
    bool moved = false;
    bool sized = false;
    bool reordered = false;
    bool shown = false;
    bool hidden = false;
    Rect now;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* w = d.find(window);
        if (w == nullptr || window == d.desktop) {
            return false;
        }
        // The shared pointer keeps the window's data alive once the mutex is released, as another
        // thread may destroy the window before the raster is resized.
        target = d.share(window);
        Rect next = w->rect;
        if ((flags & SWP_NOMOVE) == 0) {
            next = Rect{x, y, x + next.width(), y + next.height()};
        }
        if ((flags & SWP_NOSIZE) == 0) {
            // Taken from the new left and top, so this must follow the move above. A negative size
            // counts as 0.
            next.right = next.left + std::max(width, 0);
            next.bottom = next.top + std::max(height, 0);
        }
        moved = next.left != w->rect.left || next.top != w->rect.top;
        sized = next.width() != w->rect.width() || next.height() != w->rect.height();
        w->rect = next;
        now = next;
        if ((flags & SWP_NOZORDER) == 0) {
            WindowData* up = d.find(w->container);
            if (up != nullptr) {
                auto& siblings = up->children;
                const auto before = siblings;
                // The window leaves the list before the place is looked up, so the insertion
                // cannot duplicate it. The front of the list is the top: with {A, B, C}, putting C
                // after A gives {A, B}, then {A, C, B}. An insertAfter that is no sibling, or is
                // the window itself, puts it on top.
                std::erase(siblings, window);
                auto place = siblings.begin();
                if (insertAfter == HWND_BOTTOM) {
                    place = siblings.end();
                } else if (insertAfter != HWND_TOP) {
                    auto after = std::find(siblings.begin(), siblings.end(), insertAfter);
                    place = after == siblings.end() ? siblings.begin() : after + 1;
                }
                siblings.insert(place, window);
                reordered = siblings != before;
            }
        }
        if ((flags & SWP_SHOWWINDOW) != 0 && (w->style & WS_VISIBLE) == 0) {
            w->style |= WS_VISIBLE;
            shown = true;
        }
        if ((flags & SWP_HIDEWINDOW) != 0 && (w->style & WS_VISIBLE) != 0) {
            w->style &= ~WS_VISIBLE;
            hidden = true;
        }
    }
    if (sized) {
        // Taken after the desktop mutex is released: whoever draws holds the raster mutex and may
        // call methods that need the desktop mutex, so holding both here in the other order could
        // deadlock.
        std::lock_guard<std::recursive_mutex> guard(target->rasterMutex);
        target->sizeRaster(now.width(), now.height());
    }
    if (!(moved || sized || reordered || shown || hidden)) {
        return true;
    }
    screenChanged();
    // The message tells what happened, not what was asked: a move to the place the window already
    // had is reported with SWP_NOMOVE. Bits are only added, so the caller's other flags pass
    // through.
    std::uint32_t changed = flags;
    changed |= moved ? 0 : SWP_NOMOVE;
    changed |= sized ? 0 : SWP_NOSIZE;
    changed |= reordered ? 0 : SWP_NOZORDER;
    WindowPos position{window, insertAfter, now.left, now.top, now.width(), now.height(), changed};
    if (shown) {
        send(window, WM_SHOWWINDOW, 1, 0);
    }
    if (hidden) {
        send(window, WM_SHOWWINDOW, 0, 0);
    }
    // The message carries the address of a local, so a procedure must not keep it after it
    // returns. The rectangle sent was noted under the mutex and may be outdated if another call
    // has moved the window since.
    send(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<std::intptr_t>(&position));
    if (moved) {
        send(window, WM_MOVE, 0, packWords(now.left, now.top));
    }
    if (sized) {
        send(window, WM_SIZE, SIZE_RESTORED, packWords(now.width(), now.height()));
    }
    if (moved || sized) {
        queueEvent(EVENT_OBJECT_LOCATIONCHANGE, window);
    }
    if (reordered) {
        queueEvent(EVENT_OBJECT_REORDER, window);
    }
    if (shown || hidden) {
        queueEvent(shown ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, window);
    }
    // A window that was only reordered or hidden is not marked for painting by this call.
    if ((flags & SWP_NOREDRAW) == 0 && (sized || moved || shown)) {
        markInvalid(window, true);
    }
    return true;
}

bool Windows::move(HWND window, int x, int y, int width, int height, bool repaint) {
    // HWND_TOP is only a filler here, since SWP_NOZORDER makes setPosition leave the order alone.
    return setPosition(window, HWND_TOP, x, y, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

bool Windows::show(HWND window, int command) {
    // Read before the change, because the answer is the earlier visibility, not whether the call
    // worked. Each command other than SW_HIDE shows the window, without changing its size.
    const bool wasVisible = (style(window) & WS_VISIBLE) != 0;
    const std::uint32_t flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    setPosition(window, HWND_TOP, 0, 0, 0, 0, flags | (command == SW_HIDE ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
    return wasVisible;
}

bool Windows::bringToTop(HWND window) {
    // SWP_NOZORDER is left out, so the order step runs and puts the window first among its
    // siblings; it does not raise the container.
    return setPosition(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Goes down from the desktop one level at a time, taking the first visible child that holds the
// point. Children of a hidden window are thus never found, nor parts of a child outside its
// parent. Null when no child of the desktop is hit.
HWND Windows::windowFromPoint(Point screenPoint) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    HWND found = nullptr;
    WindowData* level = d.find(d.desktop);
    Point local = screenPoint;
    while (level != nullptr) {
        WindowData* hit = nullptr;
        for (HWND each : level->children) {
            WindowData* w = d.find(each);
            if (w != nullptr && (w->style & WS_VISIBLE) != 0 && w->rect.contains(local)) {
                hit = w;
                break;
            }
        }
        if (hit == nullptr) {
            break;
        }
        found = hit->handle;
        // The next level's rectangles are relative to this window, so the point must be too.
        local.x -= hit->rect.left;
        local.y -= hit->rect.top;
        level = hit;
    }
    return found;
}

}  // namespace platform
