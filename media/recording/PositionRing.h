#pragma once
// Hands the newest (total, position) pair from one writer thread to one reader thread without a
// lock: six entries, each with a fresh flag; the writer never picks the entry the reader took last.
// Each value is atomic on its own, so a reader racing a writer sees each value whole.
#include <atomic>
#include <cstdint>

namespace Avcore {

class PositionRing {
  public:
    static constexpr uint8_t kNone = 255;

    // Writer side.
    void Put(int total, int position) {
        const uint8_t write = writeIndex_.load(std::memory_order_relaxed);
        uint8_t next =
            (write == kNone || write == 1) ? 0 : (write == 5 ? 4 : static_cast<uint8_t>(write + 1));
        if (next == readIndex_.load(std::memory_order_acquire)) {
            next = next <= 2 ? 4 : 0;
        }
        Entry& entry = entries_[next];
        entry.total.store(total, std::memory_order_relaxed);
        entry.position.store(position, std::memory_order_relaxed);
        entry.fresh.store(1, std::memory_order_relaxed);
        writeIndex_.store(next, std::memory_order_release);
    }

    // Reader side: the newest pair; false when nothing was put or it was taken already.
    bool Take(int& total, int& position) {
        const uint8_t read = writeIndex_.load(std::memory_order_acquire);
        readIndex_.store(read, std::memory_order_release);
        if (read == kNone) {
            return false;
        }
        Entry& entry = entries_[read];
        if (entry.fresh.exchange(0, std::memory_order_relaxed) == 0) {
            return false;
        }
        total = entry.total.load(std::memory_order_relaxed);
        position = entry.position.load(std::memory_order_relaxed);
        return true;
    }

    void Clear() {
        for (Entry& entry : entries_) {
            entry.fresh.store(0);
        }
        writeIndex_.store(kNone);
        readIndex_.store(kNone);
    }

  private:
    struct Entry {
        std::atomic<uint8_t> fresh{0};
        std::atomic<int> total{0};
        std::atomic<int> position{0};
    };
    Entry entries_[6];
    std::atomic<uint8_t> writeIndex_{kNone};
    std::atomic<uint8_t> readIndex_{kNone};
};

}  // namespace Avcore
