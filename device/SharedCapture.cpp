#include "device/SharedCapture.h"

#include <mutex>

#include "device/SdkBinding.h"

namespace Devlink {

namespace {

// Talks that share the capture now. The SDK calls are made under the lock: a start and a stop
// of two pages never cross.
std::mutex g_captureMutex;
int g_talks = 0;

}  // namespace

bool SharedCapture::Acquire(const ComponentContext* context) {
    std::lock_guard<std::mutex> lock(g_captureMutex);
    if (g_talks == 0) {
        auto recordStart = DEVLINK_SDK(context, RecordStart);
        if (recordStart == nullptr || recordStart() == 0) {
            return false;
        }
    }
    ++g_talks;
    return true;
}

void SharedCapture::Release(const ComponentContext* context) {
    std::lock_guard<std::mutex> lock(g_captureMutex);
    if (g_talks == 0 || --g_talks > 0) {
        return;
    }
    if (auto recordStop = DEVLINK_SDK(context, RecordStop)) {
        recordStop();
    }
}

}  // namespace Devlink
