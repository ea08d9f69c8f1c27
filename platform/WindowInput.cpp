/*
 * Holds the focus and the mouse capture, one of each for the whole desktop, and turns injected
 * input into posted messages. Changes are made under the desktop mutex and announced after it is
 * released, so a procedure that asks during the message already sees the new holder. Mouse input
 * follows the capture first and then the window under the point, while keys follow the focus.
 */
#include <utility>

#include "platform/MessageNumbers.h"
#include "platform/WindowState.h"
#include "platform/Windows.h"

namespace platform {

using namespace detail;

// Null takes the focus from every window. A null answer means either that no window had the focus
// or that the given one is unknown.
HWND Windows::setFocus(HWND window) {
    auto& d = desktopState();
    HWND previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        if (window != nullptr && d.find(window) == nullptr) {
            return nullptr;
        }
        previous = d.focus;
        // Setting the focus where it already is sends no messages.
        if (previous == window) {
            return previous;
        }
        d.focus = window;
    }
    if (previous != nullptr) {
        send(previous, WM_KILLFOCUS, reinterpret_cast<std::intptr_t>(window), 0);
    }
    if (window != nullptr) {
        send(window, WM_SETFOCUS, reinterpret_cast<std::intptr_t>(previous), 0);
    }
    return previous;
}

HWND Windows::focus() {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    return d.focus;
}

HWND Windows::setCapture(HWND window) {
    auto& d = desktopState();
    HWND previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        if (d.find(window) == nullptr) {
            return nullptr;
        }
        previous = d.capture;
        d.capture = window;
    }
    // Capturing again for the same window is no loss, so that window is not told.
    if (previous != nullptr && previous != window) {
        send(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<std::intptr_t>(window));
    }
    return previous;
}

bool Windows::releaseCapture() {
    auto& d = desktopState();
    HWND previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        // Read and cleared in one step under the mutex, so two releases at once cannot both tell
        // the same window.
        previous = std::exchange(d.capture, nullptr);
    }
    if (previous != nullptr) {
        send(previous, WM_CAPTURECHANGED, 0, 0);
    }
    return true;
}

HWND Windows::capture() {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    return d.capture;
}

bool Windows::injectMouse(std::uint32_t message, Point screenPoint, std::intptr_t keys) {
    // A captured window gets the input wherever the point lies, so a drag keeps working after the
    // pointer leaves the window. A disabled target swallows nothing and passes nothing on: the
    // call just answers false.
    HWND target = capture();
    if (target == nullptr) {
        target = windowFromPoint(screenPoint);
    }
    if (target == nullptr || !isEnabled(target)) {
        return false;
    }
    // As the window system does, the point becomes the target's own when the message is taken, not
    // now (the wheel's stays on the screen).
    return postToWindow(
        Message{target, message, keys, packWords(screenPoint.x, screenPoint.y), message != WM_MOUSEWHEEL});
}

bool Windows::injectKey(std::uint32_t message, std::intptr_t key, std::intptr_t lParam) {
    HWND target = focus();
    // Posted, not sent: true means the message was queued, not that it was handled.
    return target != nullptr && post(target, message, key, lParam);
}

}  // namespace platform
