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
};

}  // namespace platform
