#pragma once
// The process-wide heap of armed handler timers, ordered by due time.
#include <cstdint>
#include <vector>

#include "infra/base/CMutex.h"

namespace General {
namespace NetFramework {

struct SEvent;

class MinHeap {
  public:
    static constexpr size_t kInitialCapacity = 200;
    static constexpr size_t kGrowth = 50;

    static MinHeap& instance();

    MinHeap();
    MinHeap(const MinHeap&) = delete;
    MinHeap& operator=(const MinHeap&) = delete;

    // The new earliest due time when the record became the earliest, else 0.
    int64_t Push(SEvent* record);
    int64_t Peek();
    // Moves every record due at or before limit to the front of its owner pool's chain; a pool
    // whose chain was empty joins the list of pools.
    void PopDue(int64_t limit, SEvent* chains[64], std::vector<int>& pools);
    size_t size();
    size_t capacity();

  private:
    void siftDown(size_t index);

    std::vector<SEvent*> m_items;
    Infra::CMutex m_mutex;
};

}  // namespace NetFramework
}  // namespace General
