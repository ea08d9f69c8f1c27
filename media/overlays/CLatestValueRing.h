#pragma once
// Hands the newest record from one writer thread to one reader thread without a lock: the mouse and
// page handlers (or a stream thread) put drawing data, the play library's draw callback takes the
// newest. Six entries, of which the writer uses only 0, 1, 4 and 5, alternating within a pair and
// jumping to the other pair rather than touching the entry the reader took last.
//
//   CLatestValueRing<ShownRect> ring;
//   ring.Put(ShownRect{band, 1});          // writer
//   ShownRect latest;
//   if (ring.Take(latest)) { Draw(latest); }  // reader: nothing before the first Put
#include <atomic>
#include <cstdint>

namespace Avcore {

template <class Record>
class CLatestValueRing {
  public:
    static constexpr int kEntries = 6;
    static constexpr uint8_t kNone = 255;

    struct Entry {
        Entry() : flag(1), record{} {}
        uint8_t flag;
        Record record;
    };

    CLatestValueRing() = default;
    CLatestValueRing(const CLatestValueRing&) = delete;
    CLatestValueRing& operator=(const CLatestValueRing&) = delete;

    // Writer side: copies the record into the entry after the newest one, never the entry being
    // read, and only then makes it the newest.
    void Put(const Record& record) {
        const uint8_t next = NextEntry(newest_.load(), reading_.load());
        entries_[next].record = record;
        entries_[next].flag = 1;
        newest_.store(next);
    }

    // Reader side: the newest entry, held as "being read" until the next Take; null when nothing
    // was put. The record stays untouched by the writer until this side takes again.
    const Record* Take() {
        uint8_t newest = newest_.load();
        // Announce the entry, then check it is still the newest: a writer that chose its entry
        // before the announcement may be about to fill an older one, never the current newest.
        // Every index access is sequentially consistent, which this check relies on.
        for (;;) {
            reading_.store(newest);
            const uint8_t again = newest_.load();
            if (again == newest) {
                break;
            }
            newest = again;
        }
        if (newest == kNone) {
            return nullptr;
        }
        entries_[newest].flag = 1;
        return &entries_[newest].record;
    }

    // Reader side: copies the newest record out; false when nothing was put.
    bool Take(Record& out) {
        const Record* latest = Take();
        if (latest == nullptr) {
            return false;
        }
        out = *latest;
        return true;
    }

    // Back to "nothing put"; only while neither side is using the ring.
    void Reset() {
        newest_.store(kNone);
        reading_.store(kNone);
    }

    // For diagnostics and tests: the newest entry and the one read last (255 for none).
    uint8_t NewestIndex() const { return newest_.load(); }
    uint8_t ReadingIndex() const { return reading_.load(); }

    // The entry Put writes after `newest` while the reader holds `reading`.
    static uint8_t NextEntry(uint8_t newest, uint8_t reading) {
        int next = newest == kNone ? 0 : newest + 1;
        if (next == 2) {
            next = 0;
        } else if (next == 6) {
            next = 4;
        }
        if (next == reading) {
            next = next <= 2 ? 4 : 0;
        }
        return static_cast<uint8_t>(next);
    }

  private:
    Entry entries_[kEntries];
    std::atomic<uint8_t> newest_{kNone};
    std::atomic<uint8_t> reading_{kNone};
};

}  // namespace Avcore
