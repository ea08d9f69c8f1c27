#pragma once
// Negative 64-bit object ids of one pool: (counter x 64 + pool) x 16, with a 4-bit reuse generation.
#include <cstdint>
#include <vector>

#include "infra/base/CMutex.h"

namespace General {
namespace NetFramework {

class CIdPool {
  public:
    static constexpr unsigned kInitialCapacity = 2048;
    static constexpr unsigned kMaxCapacity = 204800;
    static constexpr unsigned kReuseThreshold = 1024;

    explicit CIdPool(int poolNumber);
    CIdPool(const CIdPool&) = delete;
    CIdPool& operator=(const CIdPool&) = delete;

    int64_t GetId();
    void PutId(int64_t id);

    unsigned waitingCount();
    unsigned capacity();

  private:
    int m_pool;
    int64_t m_counter = -100;
    std::vector<int64_t> m_ring;
    unsigned m_read = 0;
    unsigned m_write = 0;
    unsigned m_fill = 0;
    Infra::CMutex m_mutex;
};

}  // namespace NetFramework
}  // namespace General
