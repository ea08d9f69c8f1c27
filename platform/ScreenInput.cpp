/*
 * Turns one mouse or key input into window messages. Mouse input takes its message number from the
 * button and carries the mask of held buttons; a key name becomes a virtual key code, sent as a
 * press and a release. The mask is one atomic for the whole process: Down and Up change it, the
 * other mouse kinds only read it, so a Down without its Up leaves the bit set in later messages.
 */
#include "platform/ScreenInput.h"

#include <atomic>
#include <cctype>
#include <map>

#include "platform/MessageNumbers.h"
#include "platform/Screen.h"
#include "platform/Windows.h"

namespace platform {
namespace {

constexpr std::uint32_t kMiddleDoubleClick = 0x0209;

struct ButtonMessages {
    std::uint32_t down;
    std::uint32_t up;
    std::uint32_t doubleClick;
    std::intptr_t keyBit;
};

ButtonMessages messagesOf(ScreenInput::Button button) {
    switch (button) {
        case ScreenInput::Button::Right:
            return {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, MK_RBUTTON};
        case ScreenInput::Button::Middle:
            return {WM_MBUTTONDOWN, WM_MBUTTONUP, kMiddleDoubleClick, 0x0010};
        case ScreenInput::Button::Left:
        default:
            return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, MK_LBUTTON};
    }
}

// The buttons held down, as the mouse messages report them.
std::atomic<std::intptr_t>& heldButtons() {
    static std::atomic<std::intptr_t> held{0};
    return held;
}

bool deliverKey(const ScreenInput& input) {
    const int code = ScreenInput::virtualKey(input.key);
    if (code == 0) {
        return false;
    }
    // Once the press is taken here, the release's result is final: falling through would deliver
    // the key a second time.
    if (Windows::injectKey(WM_KEYDOWN, code)) {
        return Windows::injectKey(WM_KEYUP, code);
    }
    // No window of ours has the focus: the window at the point takes the key.
    HWND target = Windows::windowFromPoint(input.point);
    return target != nullptr && Windows::post(target, WM_KEYDOWN, code, 0) &&
           Windows::post(target, WM_KEYUP, code, 0);
}

}  // namespace

int ScreenInput::virtualKey(const std::string& name) {
    if (name.size() == 1) {
        // The cast matters: std::isalnum is undefined for a negative char, which a byte above 127
        // may be.
        const unsigned char c = static_cast<unsigned char>(name[0]);
        if (std::isalnum(c)) {
            // Virtual key codes of letters and digits equal their upper-case ASCII codes, so "a"
            // and "A" both give 0x41.
            return std::toupper(c);
        }
        return c == ' ' ? 0x20 : 0;
    }
    static const std::map<std::string, int> named = {
        {"Enter", 0x0D},    {"Escape", 0x1B},    {"Tab", 0x09},     {"Backspace", 0x08},  {"Space", 0x20},
        {"Delete", 0x2E},   {"Insert", 0x2D},    {"Home", 0x24},    {"End", 0x23},        {"PageUp", 0x21},
        {"PageDown", 0x22}, {"ArrowLeft", 0x25}, {"ArrowUp", 0x26}, {"ArrowRight", 0x27}, {"ArrowDown", 0x28},
        {"Shift", 0x10},    {"Control", 0x11},   {"Alt", 0x12}};
    if (auto found = named.find(name); found != named.end()) {
        return found->second;
    }
    // "F5" gives 0x70 + 5 - 1 = 0x74, while "F0" and "F13" give 0, which deliverKey refuses. A
    // lone "F" was already answered as a letter.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int number = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
                return 0;
            }
            number = number * 10 + (name[i] - '0');
        }
        return number >= 1 && number <= 12 ? 0x70 + number - 1 : 0;
    }
    return 0;
}

bool Screen::deliver(const ScreenInput& input) {
    const ButtonMessages button = messagesOf(input.button);
    std::atomic<std::intptr_t>& held = heldButtons();
    switch (input.kind) {
        case ScreenInput::Kind::Down:
            // fetch_or answers the mask from before the change, so the bit is added again: a right
            // press (2) with the left button held (1) sends 3.
            return Windows::injectMouse(button.down, input.point,
                                        held.fetch_or(button.keyBit) | button.keyBit);
        case ScreenInput::Kind::Up:
            // Likewise the old mask comes back, so the released button's bit is cleared again:
            // from 3, a right release sends 1.
            return Windows::injectMouse(button.up, input.point,
                                        held.fetch_and(~button.keyBit) & ~button.keyBit);
        case ScreenInput::Kind::DoubleClick:
            // The bit goes into this message only; the stored mask stays as it was.
            return Windows::injectMouse(button.doubleClick, input.point, held.load() | button.keyBit);
        case ScreenInput::Kind::Move:
            return Windows::injectMouse(WM_MOUSEMOVE, input.point, held.load());
        case ScreenInput::Kind::Wheel:
            // The distance rides in the high word, the held buttons in the low one.
            return Windows::injectMouse(WM_MOUSEWHEEL, input.point,
                                        packWords(static_cast<int>(held.load()), input.wheelDelta));
        case ScreenInput::Kind::Key:
            return deliverKey(input);
    }
    return false;
}

}  // namespace platform
