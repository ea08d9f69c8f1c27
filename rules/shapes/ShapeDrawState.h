#pragma once
// What a shape publishes to the draw thread: its look and edit state in one record, copied whole.
// The last three fields have the layout of the window library's text pen (colour, size, face).
#include <cstddef>
#include <cstring>
#include <string>

#include "interfaces/IRulepen.h"
#include "interfaces/types/wpRect.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Rulepen {

// Red, green and blue 0..255, alpha 0..1.
using Color = Panekit::wpColor;

struct TextStyle {
    Color fontColor{0, 0, 0, 1.0f};
    float fontSize = 0;
    char fontName[256] = "Tahoma";
};
static_assert(sizeof(TextStyle) == sizeof(Panekit::wpPen));
static_assert(offsetof(TextStyle, fontSize) == offsetof(Panekit::wpPen, size));
static_assert(offsetof(TextStyle, fontName) == offsetof(Panekit::wpPen, font));

struct ShapeDrawState {
    wpRect videoRect{0, 0, 0, 0};  // the window's video rectangle in window pixels
    std::string showName;
    int direction = -1;
    int lineThickness = 1;
    Color selColor{255, 255, 0, 1.0f};  // while selected or being drawn
    Color unselColor{0, 0, 255, 1.0f};
    bool canAdjust = true;  // handles shown and draggable
    bool canMove = true;
    bool shown = true;
    int penStyle = 0;      // 1 and 2 draw one pixel wide
    int handleIndex = -1;  // point under the pointer
    bool selected = false;
    int editState = 0;
    wpPoint cursorPoint{-1.0f, -1.0f};  // pointer while drawing; -1 none
    // Where the current press started, published with the rest so that the draw thread never reads
    // the live shape.
    wpPoint anchorPoint{0, 0};
    TextStyle text;

    // The text style as the window library takes it.
    Panekit::wpPen Pen() const {
        Panekit::wpPen pen{};
        std::memcpy(&pen, &text, sizeof(pen));
        return pen;
    }
};

}  // namespace Rulepen
