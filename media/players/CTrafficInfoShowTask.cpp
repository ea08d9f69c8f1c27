/*
 * Passes traffic records from Store to Run through a small ring of slots under one lock. Store
 * picks a slot, fills it and marks it newest; Run claims the newest slot, copies it out and calls
 * the routine. Older unread records are skipped, not queued.
 */
#include "media/players/CTrafficInfoShowTask.h"

#include <cstring>

namespace Avcore {

bool CTrafficInfoShowTask::Store(int windowId, const char* name, int channel, int streamType, int kbps,
                                 int width, int height) {
    Record record{};
    record.windowId = windowId;
    record.channel = channel;
    record.kbps = kbps;
    record.width = width;
    record.height = height;
    record.streamType = streamType;
    if (name != nullptr) {
        // The zeroed record holds one byte more than the copy limit, so a cut name still ends in a
        // null.
        std::strncpy(record.name, name, kMaxNameLength);
    }
    std::lock_guard<std::mutex> guard(lock_);
    int next = lastWritten_ + 1;
    if (next == 2) {
        next = 0;
    } else if (next == kSlots) {
        next = 4;
    }
    // beingRead_ keeps its value after Run: with slot 0 read, writes go to 1, then to 4 instead of
    // 0.
    if (next == beingRead_) {
        next = next > 2 ? 0 : 4;
    }
    slots_[next].record = record;
    slots_[next].full = true;
    lastWritten_ = next;
    return true;
}

bool CTrafficInfoShowTask::Run() {
    Record record{};
    {
        std::lock_guard<std::mutex> guard(lock_);
        beingRead_ = lastWritten_;
        if (beingRead_ == kNone) {
            return false;
        }
        Slot& slot = slots_[beingRead_];
        const bool full = slot.full;
        record = slot.record;
        slot.full = false;
        if (!full) {
            return false;
        }
    }
    if (!routine_) {
        return false;
    }
    // Called outside the lock, so the routine may itself call Store.
    return routine_(record.windowId, record.name, record.channel, record.kbps, record.width, record.height,
                    record.streamType);
}

int CTrafficInfoShowTask::lastWritten() const {
    std::lock_guard<std::mutex> guard(lock_);
    return lastWritten_;
}

int CTrafficInfoShowTask::beingRead() const {
    std::lock_guard<std::mutex> guard(lock_);
    return beingRead_;
}

}  // namespace Avcore
