#pragma once
// The stream information of one window, handed from any thread to the component thread: a writer
// stores records into a ring of six slots and a run shows the newest one once. The writer alternates
// between slots 0 and 1 and moves to 4 and 5 while the reader holds one of 0 to 2 (and back), so it
// never fills the slot the reader took; slots 2 and 3 keep the pairs apart. The display keeps the
// task and posts it again and again, so its release does nothing.
#include <cstdint>
#include <functional>
#include <mutex>

#include "framework/ITask.h"

namespace Avcore {

class CTrafficInfoShowTask final : public Foundation::ITask {
  public:
    static constexpr size_t kMaxNameLength = 15;
    static constexpr int kSlots = 6;
    static constexpr int kNone = -1;
    // (window id, name, channel, kbit/s, width, height, stream type) -> shown
    using Routine = std::function<bool(int, const char*, int, int, int, int, int)>;

    // The 40-byte record of a slot.
    struct Record {
        int32_t windowId;
        int32_t channel;
        int32_t kbps;
        int32_t width;
        int32_t height;
        int32_t streamType;
        char name[kMaxNameLength + 1];
    };
    static_assert(sizeof(Record) == 40);

    explicit CTrafficInfoShowTask(Routine routine) : routine_(std::move(routine)) {}

    // Keeps the values as the newest record; the name is cut to 15 characters. Any thread. True.
    bool Store(int windowId, const char* name, int channel, int streamType, int kbps, int width, int height);
    // Shows the newest record; false when nothing new was stored since the last run, or without a
    // routine; else the routine's answer.
    bool Run() override;
    bool Release() override { return true; }

    int lastWritten() const;
    int beingRead() const;

  private:
    struct Slot {
        bool full = false;
        Record record{};
    };

    Routine routine_;
    // A record is never read while it is written: both sides copy under this short lock.
    mutable std::mutex lock_;
    Slot slots_[kSlots];
    int lastWritten_ = kNone;
    int beingRead_ = kNone;
};

}  // namespace Avcore
