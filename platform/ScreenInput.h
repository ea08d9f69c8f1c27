#pragma once

#include <cstdint>
#include <string>

#include "platform/WindowTypes.h"

namespace platform {

// One action of a person on the simulated screen, in screen pixels.
struct ScreenInput {
    enum class Kind { Down, Up, Move, DoubleClick, Wheel, Key };
    enum class Button { Left, Right, Middle };

    Kind kind = Kind::Move;
    Point point;
    Button button = Button::Left;
    int wheelDelta = 0;  // Wheel: multiples of 120 per notch, positive away from the person
    std::string key;     // Key: a key name (see virtualKey)

    // The virtual-key code of a key name: one letter or digit, "Enter", "Escape", "Tab",
    // "Backspace", "Space" (or " "), "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
    // "ArrowLeft", "ArrowUp", "ArrowRight", "ArrowDown", "Shift", "Control", "Alt", "F1".."F12".
    // 0 for any other name.
    static int virtualKey(const std::string& name);
};

}  // namespace platform
