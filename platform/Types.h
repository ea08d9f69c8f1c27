#pragma once

#include <cstdint>

// Window handles are opaque pointers to an incomplete type, the same type the interface sets use,
// so handles pass between them unchanged.
struct HWND__;
using HWND = struct HWND__*;
struct HDC__;
using HDC = struct HDC__*;

namespace platform {

using ThreadId = std::uint32_t;
using ProcessId = std::uint32_t;
using HWND = ::HWND;
using HDC = ::HDC;

// A wait without time limit.
constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

enum class WaitResult {
    Signaled,
    Timeout,
    // A named mutex whose owner died while holding it; the caller now owns it.
    Abandoned,
    Failed,
};

}  // namespace platform
