#pragma once
// The drawing resources of the engine: the video geometry, the point limits of new shapes, the
// lock that keeps the drawing thread away from half-changed points, and the one conversion between
// the device's 0..8191 grid and the window's video pixels.
#include <cstdint>

#include "interfaces/Ruledraw/RuledrawTypes.h"
#include "rules/engine/CDrawResource.h"
#include "rules/engine/CEngineMutex.h"
#include "rules/engine/EnginePoint.h"

class IVideoWindow;

namespace Ruledraw {

class CRuledraw;

// Grid conversion modes.
inline constexpr int32_t kGridToPixels = 1;
inline constexpr int32_t kPixelsToGrid = 2;
inline constexpr int32_t kGridMaximum = 8191;

class CIvsResource : public CDrawResource {
  public:
    explicit CIvsResource(IVideoWindow* window);
    ~CIvsResource() override;

    void Draw(CDrawContext* context) override;

    void SetOwner(CRuledraw* owner) { owner_ = owner; }
    CRuledraw* Owner() const { return owner_; }
    void SetDrawFlag(bool on) { drawFlag_ = on; }
    bool DrawFlag() const { return drawFlag_; }
    void SetMaxPoints(int32_t lineMax, int32_t regionMax);
    int32_t LineMax() const { return lineMax_; }
    int32_t RegionMax() const { return regionMax_; }
    void SetOwnerFilter(int32_t ptzId) { ownerFilter_ = ptzId; }
    int32_t OwnerFilter() const { return ownerFilter_; }
    bool SetLimitReached(int32_t value);
    void ClearLimitReached() { limitReached_ = 0; }
    int32_t LimitReached() const { return limitReached_; }
    void SetPointHook(const PointHook& hook) { pointHook_ = hook; }

    // The size of the video area; with `changed` the shapes are rescaled to it.
    void SetWindowSize(float width, float height, bool changed);
    float VideoWidth() const { return videoWidth_; }
    float VideoHeight() const { return videoHeight_; }
    bool VideoSizeChanged() const { return videoSizeChanged_; }

    // Converts the points in place: mode 1 grid to window pixels, mode 2 window pixels to grid; any
    // other mode only runs the point hook. True when the points were converted; false when the
    // video size is unknown (the points keep their unit) or the mode converts nothing.
    bool ConvertPoints(Point* points, int32_t count, int32_t mode);

    CEngineMutex& Lock() { return lock_; }

  private:
    bool ReadVideoSize(float& width, float& height) const;
    void RunPointHook(Point* points, int32_t& count, int32_t mode);

    IVideoWindow* window_;
    float videoWidth_ = -1.0f;
    float videoHeight_ = -1.0f;
    int32_t areaWidth_ = 0;
    int32_t areaHeight_ = 0;
    int32_t lineMax_ = 20;
    int32_t regionMax_ = 20;
    int32_t ownerFilter_ = 0;
    bool videoSizeChanged_ = false;
    CRuledraw* owner_ = nullptr;
    int32_t limitReached_ = 0;
    CEngineMutex lock_;
    PointHook pointHook_;
};

}  // namespace Ruledraw
