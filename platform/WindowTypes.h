#pragma once

#include <cstdint>
#include <string>

#include "platform/Types.h"

// Window styles, flags and records with the window system's numbers, so callers keep the
// values they were written with.
namespace platform {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Right and bottom are outside the rectangle.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const Rect&) const = default;
};

using WindowProcedure = std::intptr_t (*)(HWND window, std::uint32_t message, std::intptr_t wParam,
                                          std::intptr_t lParam);

// Window styles.
constexpr std::uint32_t WS_POPUP = 0x80000000u;
constexpr std::uint32_t WS_CHILD = 0x40000000u;
constexpr std::uint32_t WS_MINIMIZE = 0x20000000u;
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
constexpr std::uint32_t WS_DISABLED = 0x08000000u;
constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000u;
constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000u;
constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
constexpr std::uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000u;

// Class styles.
constexpr std::uint32_t CS_VREDRAW = 0x0001u;
constexpr std::uint32_t CS_HREDRAW = 0x0002u;

// Position flags.
constexpr std::uint32_t SWP_NOSIZE = 0x0001u;
constexpr std::uint32_t SWP_NOMOVE = 0x0002u;
constexpr std::uint32_t SWP_NOZORDER = 0x0004u;
constexpr std::uint32_t SWP_NOREDRAW = 0x0008u;
constexpr std::uint32_t SWP_NOACTIVATE = 0x0010u;
constexpr std::uint32_t SWP_SHOWWINDOW = 0x0040u;
constexpr std::uint32_t SWP_HIDEWINDOW = 0x0080u;

// Z-order places for setPosition.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// Relations for Windows::related.
constexpr std::uint32_t GW_HWNDFIRST = 0;
constexpr std::uint32_t GW_HWNDLAST = 1;
constexpr std::uint32_t GW_HWNDNEXT = 2;
constexpr std::uint32_t GW_HWNDPREV = 3;
constexpr std::uint32_t GW_OWNER = 4;
constexpr std::uint32_t GW_CHILD = 5;

// Window events for event hooks.
constexpr std::uint32_t EVENT_OBJECT_CREATE = 0x8000u;
constexpr std::uint32_t EVENT_OBJECT_DESTROY = 0x8001u;
constexpr std::uint32_t EVENT_OBJECT_SHOW = 0x8002u;
constexpr std::uint32_t EVENT_OBJECT_HIDE = 0x8003u;
constexpr std::uint32_t EVENT_OBJECT_REORDER = 0x8004u;
constexpr std::uint32_t EVENT_OBJECT_LOCATIONCHANGE = 0x800Bu;
constexpr std::uint32_t EVENT_OBJECT_NAMECHANGE = 0x800Cu;
constexpr std::uint32_t EVENT_OBJECT_PARENTCHANGE = 0x800Fu;
constexpr std::uint32_t WINEVENT_OUTOFCONTEXT = 0x0000u;
constexpr std::uint32_t WINEVENT_SKIPOWNTHREAD = 0x0001u;
constexpr std::uint32_t WINEVENT_SKIPOWNPROCESS = 0x0002u;
constexpr long OBJID_WINDOW = 0;
constexpr long CHILDID_SELF = 0;

// Mouse key state bits (wParam of mouse messages).
constexpr std::intptr_t MK_LBUTTON = 0x0001;
constexpr std::intptr_t MK_RBUTTON = 0x0002;
constexpr std::intptr_t MK_SHIFT = 0x0004;
constexpr std::intptr_t MK_CONTROL = 0x0008;

// lParam of WM_WINDOWPOSCHANGED points at one of these.
struct WindowPos {
    HWND window = nullptr;
    HWND insertAfter = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    std::uint32_t flags = 0;
};

// lParam of WM_CREATE points at one of these.
struct CreateParams {
    void* userParam = nullptr;
    HWND parent = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    std::uint32_t style = 0;
    const char* title = "";
    const char* className = "";
};

// Two 16-bit values packed as the window system packs points and sizes.
inline std::intptr_t packWords(int low, int high) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(low) & 0xFFFFu) |
                                      ((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16));
}
inline int lowWord(std::intptr_t value) {
    return static_cast<std::int16_t>(value & 0xFFFF);
}
inline int highWord(std::intptr_t value) {
    return static_cast<std::int16_t>((value >> 16) & 0xFFFF);
}

}  // namespace platform
