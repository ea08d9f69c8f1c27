#pragma once
// The process-wide free list of event records; records keep their mutex while recycled.
#include <cstdint>

#include "infra/base/CMutex.h"
#include "infra/net/SEvent.h"

namespace General {
namespace NetFramework {

class SEventPool {
  public:
    static SEventPool& instance();

    SEventPool() = default;
    ~SEventPool();
    SEventPool(const SEventPool&) = delete;
    SEventPool& operator=(const SEventPool&) = delete;

    SEvent* Get();
    void Put(SEvent* record);

    int64_t allocatedCount();
    int64_t freeCount();

  private:
    Infra::CMutex m_mutex;
    SEvent* m_free = nullptr;
    int64_t m_allocated = 0;
    int64_t m_freeCount = 0;
};

}  // namespace NetFramework
}  // namespace General
