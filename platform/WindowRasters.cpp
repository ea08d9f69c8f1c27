#include "platform/WindowState.h"
#include "platform/Windows.h"

namespace platform {

using namespace detail;

bool Windows::withRaster(HWND window, const std::function<void(Raster&)>& use) {
    WindowPtr target;
    {
        auto& d = desktopState();
        std::lock_guard<std::mutex> guard(d.mutex);
        target = d.share(window);
    }
    if (!target || target->foreign) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(target->rasterMutex);
    use(target->raster);
    return true;
}

std::unique_ptr<RasterLock> Windows::lockRaster(HWND window) {
    WindowPtr target;
    {
        auto& d = desktopState();
        std::lock_guard<std::mutex> guard(d.mutex);
        target = d.share(window);
    }
    if (!target || target->foreign) {
        return nullptr;
    }
    Raster& raster = target->raster;
    std::recursive_mutex& mutex = target->rasterMutex;
    return std::make_unique<RasterLock>(std::move(target), mutex, raster);
}

Raster Windows::rasterCopy(HWND window) {
    Raster copy;
    withRaster(window, [&](Raster& raster) { copy = raster; });
    return copy;
}

}  // namespace platform
