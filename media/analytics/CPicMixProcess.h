#pragma once
// The base of the statistic picture mixers: a mixer turns what a device streams for one video
// window into a picture over that window's current frame, and tells the page how it went
// ("HeatMapStatus").
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/players/PostWhileAlive.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class CPicMixProcess {
  public:
    CPicMixProcess(const ComponentContext* context, int nodeIndex);
    CPicMixProcess(const CPicMixProcess&) = delete;
    CPicMixProcess& operator=(const CPicMixProcess&) = delete;
    virtual ~CPicMixProcess();

    virtual bool SetValueRange(int* min, int* max);
    virtual bool process(const unsigned char* data, int length);
    // The node's current frame as a 24-bit (or 32-bit) bitmap with its 54-byte header.
    virtual bool getBackgroundBitmapBuffer(unsigned char* buffer, int* size, int* width, int* height,
                                           int* bitsPerPixel);
    // Saves the finished picture; false before there is one.
    virtual bool SaveToFile(const char* path);
    virtual void FireStatus(bool ok);
    virtual bool IsIdle() { return idle_.load(); }

    int nodeIndex() const { return nodeIndex_; }

  protected:
    // The node's picture size through the player manager; false when it cannot be had.
    bool PictureSize(int* width, int* height);
    // The drawing surface, once made; shared so that a save and a composition never free it
    // under each other.
    std::shared_ptr<Panekit::IVirtualImage> Surface();
    void KeepSurface(std::shared_ptr<Panekit::IVirtualImage> surface);
    void ClearIdle() { idle_.store(false); }

    ComponentContext context_{};
    int nodeIndex_ = 0;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    std::atomic<bool> idle_{true};
    LivenessFlag alive_ = MakeLivenessFlag();

  private:
    std::mutex surfaceMutex_;
    std::shared_ptr<Panekit::IVirtualImage> surface_;
};

}  // namespace Avcore
