#pragma once
// An interlocked counter.
#include <atomic>

namespace General::Infra {

class CAtomicCount {
  public:
    explicit CAtomicCount(int value = 0) : m_value(value) {}

    void set(int value) { m_value.store(value); }
    // Each returns the new value.
    int increment() { return m_value.fetch_add(1) + 1; }
    int decrement() { return m_value.fetch_sub(1) - 1; }
    int value() const { return m_value.load(std::memory_order_relaxed); }

  private:
    std::atomic<int> m_value;
};

}  // namespace General::Infra
