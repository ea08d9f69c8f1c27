#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace platform {

// One queued message: a thread message has no window.
struct Message {
    HWND window = nullptr;
    std::uint32_t number = 0;
    std::intptr_t wParam = 0;
    std::intptr_t lParam = 0;
    // Mouse input carries its point on the screen: it becomes the window's own as it is taken
    // from the queue, so a window that moved while the input waited gets it where it now lies.
    bool pointOnScreen = false;
};

}  // namespace platform
