#pragma once

#include <memory>
#include <mutex>

#include "platform/Raster.h"

namespace platform {

// Holds a window's raster locked (and the window's state alive) for as long as it exists. The
// holder may write the pixels: `released`, when given, runs once the lock is let go.
class RasterLock {
  public:
    RasterLock(std::shared_ptr<void> owner, std::recursive_mutex& mutex, Raster& raster,
               void (*released)() = nullptr)
        : owner_(std::move(owner)), lock_(mutex), raster_(&raster), released_(released) {}
    ~RasterLock() {
        lock_.unlock();
        if (released_ != nullptr) {
            released_();
        }
    }
    RasterLock(const RasterLock&) = delete;
    RasterLock& operator=(const RasterLock&) = delete;

    Raster& raster() { return *raster_; }

  private:
    std::shared_ptr<void> owner_;  // declared first: released last
    std::unique_lock<std::recursive_mutex> lock_;
    Raster* raster_;
    void (*released_)();
};

}  // namespace platform
