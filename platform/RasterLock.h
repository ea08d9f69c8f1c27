#pragma once

#include <memory>
#include <mutex>

#include "platform/Raster.h"

namespace platform {

// Holds a window's raster locked (and the window's state alive) for as long as it exists.
class RasterLock {
  public:
    RasterLock(std::shared_ptr<void> owner, std::recursive_mutex& mutex, Raster& raster)
        : owner_(std::move(owner)), lock_(mutex), raster_(&raster) {}

    Raster& raster() { return *raster_; }

  private:
    std::shared_ptr<void> owner_;  // declared first: released last
    std::unique_lock<std::recursive_mutex> lock_;
    Raster* raster_;
};

}  // namespace platform
