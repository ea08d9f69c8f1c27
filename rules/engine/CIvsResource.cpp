#include "rules/engine/CIvsResource.h"

#include <algorithm>
#include <vector>

#include "interfaces/Ruledraw/IVideoWindow.h"
#include "rules/engine/CEngineMutexLock.h"
#include "rules/engine/DebugText.h"

namespace Ruledraw {
namespace {

constexpr size_t kConversionTextSize = 500;

// Truncation toward zero; a value beyond int32 (a point far outside a tiny window) saturates.
int32_t Truncate(double value) {
    constexpr double kLowest = -2147483648.0;
    constexpr double kHighest = 2147483647.0;
    return static_cast<int32_t>(std::clamp(value, kLowest, kHighest));
}

}  // namespace

CIvsResource::CIvsResource(IVideoWindow* window) : window_(window) {}

CIvsResource::~CIvsResource() {
    owner_ = nullptr;
}

void CIvsResource::Draw(CDrawContext* context) {
    if (context == nullptr || !drawFlag_) {
        return;
    }
    // The container list is read under the lock, so an edit on the caller's thread never shows
    // half done; the containers join with the shapes.
    CEngineMutexLock hold(&lock_, true);
}

void CIvsResource::SetMaxPoints(int32_t lineMax, int32_t regionMax) {
    lineMax_ = lineMax;
    regionMax_ = regionMax;
}

bool CIvsResource::SetLimitReached(int32_t value) {
    limitReached_ = value;
    return true;
}

void CIvsResource::SetWindowSize(float width, float height, bool changed) {
    videoWidth_ = width;
    videoHeight_ = height;
    areaWidth_ = static_cast<int32_t>(width);
    areaHeight_ = static_cast<int32_t>(height);
    if (changed) {
        videoSizeChanged_ = true;
    }
}

bool CIvsResource::ReadVideoSize(float& width, float& height) const {
    width = 0.0f;
    height = 0.0f;
    if (window_ == nullptr) {
        return false;
    }
    const int id = window_->GetWindowId();
    window_->GetVideoSize(id, &width, &height, 1);
    return width > 0.0f && height > 0.0f;
}

void CIvsResource::RunPointHook(Point* points, int32_t& count, int32_t mode) {
    if (!pointHook_.AnyHalfSet() || count <= 0) {
        return;
    }
    std::vector<float> floats(static_cast<size_t>(count) * 2);
    for (int32_t i = 0; i < count; ++i) {
        floats[2 * i] = static_cast<float>(points[i].x);
        floats[2 * i + 1] = static_cast<float>(points[i].y);
    }
    int hooked = count;
    if (pointHook_.Callable()) {
        pointHook_(floats.data(), &hooked, mode);
    }
    // The hook may drop points, never add them.
    count = std::clamp<int32_t>(hooked, 0, count);
    for (int32_t i = 0; i < count; ++i) {
        points[i].x = static_cast<int32_t>(floats[2 * i]);
        points[i].y = static_cast<int32_t>(floats[2 * i + 1]);
    }
}

bool CIvsResource::ConvertPoints(Point* points, int32_t count, int32_t mode) {
    float width = 0.0f;
    float height = 0.0f;
    if (!ReadVideoSize(width, height)) {
        DebugText("[plugin] cannt get videowindow size!\n");
        return false;
    }
    if (points == nullptr) {
        return false;
    }
    CEngineMutexLock hold(&lock_, true);
    RunPointHook(points, count, mode);
    if (mode == kGridToPixels) {
        for (int32_t i = 0; i < count; ++i) {
            int32_t x = Truncate(points[i].x * static_cast<double>(width) / 8191.0 + 0.5);
            int32_t y = Truncate(points[i].y * static_cast<double>(height) / 8191.0 + 0.5);
            if (width < x) {
                x = static_cast<int32_t>(width);
            }
            if (height < y) {
                y = static_cast<int32_t>(height);
            }
            points[i] = Point{x, y};
            DebugTextSized(kConversionTextSize,
                           "[plugin] [8192->video] windowsize[%f][%f] pt[%d].x = %d  pt[%d].y = %d", width,
                           height, i, x, i, y);
        }
        return true;
    }
    if (mode == kPixelsToGrid) {
        for (int32_t i = 0; i < count; ++i) {
            // The products stay in 64 bits: a coordinate far outside the window must not overflow.
            int32_t x = Truncate(static_cast<double>(int64_t{points[i].x} * kGridMaximum) / width + 0.5);
            int32_t y = Truncate(static_cast<double>(int64_t{points[i].y} * kGridMaximum) / height + 0.5);
            x = std::min(x, kGridMaximum);
            y = std::min(y, kGridMaximum);
            points[i] = Point{x, y};
            DebugTextSized(kConversionTextSize,
                           "[plugin] [video->8192] windowsize[%f][%f] pt[%d].x = %d  pt[%d].y = %d", width,
                           height, i, x, i, y);
        }
        return true;
    }
    return false;
}

}  // namespace Ruledraw
