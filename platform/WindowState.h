#pragma once

// Shared state of the window system, for its own source files only.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Message.h"
#include "platform/Raster.h"
#include "platform/Windows.h"

namespace platform {
namespace detail {

// The root window's size, and the most pixels a window's raster holds per side: a window larger
// than the screen can show no more than the screen, and a huge size cannot ask for gigabytes.
// Drawing beyond the raster is dropped.
constexpr int kRootWidth = 1920;
constexpr int kRootHeight = 1080;

struct WindowData {
    HWND handle = nullptr;
    std::string className;
    std::string title;
    std::uint32_t style = 0;
    WindowProcedure procedure = nullptr;
    ColorRef background = 0;
    std::intptr_t userData = 0;
    HWND container = nullptr;  // the parent in the window tree (the desktop for top-level windows)
    HWND owner = nullptr;
    std::vector<HWND> children;  // Z order: the first is on top
    ThreadId thread = 0;
    ProcessId process = 0;
    std::string processName;
    bool foreign = false;
    Rect rect;  // in the container's client coordinates
    bool invalid = false;
    std::recursive_mutex rasterMutex;
    Raster raster;

    // Sizes the raster for a window of this size, held to the root window's size per side.
    void sizeRaster(int width, int height) {
        raster.resize(std::min(width, kRootWidth), std::min(height, kRootHeight));
    }
};

struct Hook {
    std::uint32_t eventMin;
    std::uint32_t eventMax;
    WinEventProcedure procedure;
    ProcessId process;
    ThreadId thread;
    std::uint32_t flags;
    ThreadId installer;
};

using WindowPtr = std::shared_ptr<WindowData>;

// All window state; one lock, never held while a procedure or hook runs.
struct Desktop {
    std::mutex mutex;
    std::map<std::uintptr_t, WindowPtr> windows;
    std::map<std::string, WindowClass> classes;
    std::map<std::uintptr_t, Hook> hooks;
    std::map<std::string, ProcessId> foreignProcesses;
    std::uintptr_t nextWindow = 0x10010;
    std::uintptr_t nextHook = 1;
    ProcessId nextForeignProcess = 0x40000000u;
    HWND desktop = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    // Counts every change that can alter what the screen shows (windows made, moved, restacked,
    // shown, hidden or destroyed, pixels written), so the screen is composed only after one.
    std::atomic<std::uint64_t> changes{0};

    Desktop() {
        auto root = std::make_shared<WindowData>();
        root->handle = newHandle();
        root->className = "#32769";
        root->style = WS_VISIBLE;
        root->rect = Rect{0, 0, kRootWidth, kRootHeight};
        desktop = root->handle;
        windows[key(desktop)] = root;
    }

    static std::uintptr_t key(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }
    HWND newHandle() {
        const auto value = nextWindow;
        nextWindow += 0x10;
        return reinterpret_cast<HWND>(value);
    }
    WindowData* find(HWND window) {
        auto found = windows.find(key(window));
        return found == windows.end() ? nullptr : found->second.get();
    }
    WindowPtr share(HWND window) {
        auto found = windows.find(key(window));
        return found == windows.end() ? nullptr : found->second;
    }
    Point screenOrigin(const WindowData& window) {
        Point origin{window.rect.left, window.rect.top};
        for (WindowData* up = find(window.container); up != nullptr && up->handle != desktop;
             up = find(up->container)) {
            origin.x += up->rect.left;
            origin.y += up->rect.top;
        }
        return origin;
    }
    bool isAncestorOrSelf(HWND candidate, HWND window) {
        for (WindowData* w = find(window); w != nullptr; w = find(w->container)) {
            if (w->handle == candidate) {
                return true;
            }
        }
        return false;
    }
    void detach(WindowData& window) {
        if (WindowData* up = find(window.container)) {
            std::erase(up->children, window.handle);
        }
    }
};

// The one desktop; made on first use, with the foreign windows that $PP_FOREIGN_WINDOWS names.
Desktop& desktopState();
// Notes a change of what the screen shows.
void screenChanged();
// Hands the event to every matching hook's installing thread.
void queueEvent(std::uint32_t event, HWND window);
// Marks the window (and its descendants) for one WM_PAINT.
void markInvalid(HWND window, bool withChildren);
// Queues the message on its window's thread; false for a foreign or unknown window.
bool postToWindow(const Message& message);

}  // namespace detail
}  // namespace platform
