/*
 * Gives access to a window's pixels under its raster mutex: for the length of a call, for as long
 * as a lock object lives, or as a copy. The desktop mutex is held only to find the window, so long
 * drawing does not hold up other window calls.
 */
#include "platform/WindowState.h"
#include "platform/Windows.h"

namespace platform {

using namespace detail;

namespace {

// The shared pointer keeps raster and mutex alive even if the window is destroyed during drawing.
// Null for unknown and foreign windows.
WindowPtr ownRasterWindow(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowPtr target = d.share(window);
    return target && !target->foreign ? target : nullptr;
}

}  // namespace

bool Windows::withRaster(HWND window, const std::function<void(Raster&)>& use) {
    WindowPtr target = ownRasterWindow(window);
    if (!target) {
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(target->rasterMutex);
        use(target->raster);
    }
    // After the pixels were written, so a composition that sees the change also sees them.
    screenChanged();
    return true;
}

std::unique_ptr<RasterLock> Windows::lockRaster(HWND window) {
    WindowPtr target = ownRasterWindow(window);
    if (!target) {
        return nullptr;
    }
    // Both references are taken before the pointer is moved into the lock, since target is empty
    // afterwards.
    Raster& raster = target->raster;
    std::recursive_mutex& mutex = target->rasterMutex;
    return std::make_unique<RasterLock>(std::move(target), mutex, raster, &screenChanged);
}

// An empty raster when the window is unknown or foreign.
Raster Windows::rasterCopy(HWND window) {
    Raster copy;
    WindowPtr target = ownRasterWindow(window);
    if (target) {
        std::lock_guard<std::recursive_mutex> guard(target->rasterMutex);
        copy = target->raster;
    }
    return copy;
}

}  // namespace platform
