#include "infra/base/CSemaphore.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "infra/base/CustomAbort.h"

namespace General::Infra {

namespace {
constexpr long long kMaxCount = 0x7FFFFFFF;
}

struct CSemaphore::Internal {
    std::mutex mutex;
    std::condition_variable available;
    long long count = 0;
};

CSemaphore::CSemaphore(int initialCount) : m_internal(std::make_unique<Internal>()) {
    INFRA_ASSERT(initialCount >= 0);
    m_internal->count = initialCount;
}

CSemaphore::~CSemaphore() = default;

int CSemaphore::pend() {
    std::unique_lock lock(m_internal->mutex);
    m_internal->available.wait(lock, [this] { return m_internal->count > 0; });
    --m_internal->count;
    return 0;
}

int CSemaphore::pend(unsigned milliseconds) {
    std::unique_lock lock(m_internal->mutex);
    const bool got = m_internal->available.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                                    [this] { return m_internal->count > 0; });
    if (!got) {
        return -1;
    }
    --m_internal->count;
    return 0;
}

int CSemaphore::tryPend() {
    std::lock_guard lock(m_internal->mutex);
    if (m_internal->count == 0) {
        return -1;
    }
    --m_internal->count;
    return 0;
}

int CSemaphore::post() {
    std::lock_guard lock(m_internal->mutex);
    if (m_internal->count >= kMaxCount) {
        return -1;
    }
    ++m_internal->count;
    m_internal->available.notify_one();
    return 0;
}

}  // namespace General::Infra
