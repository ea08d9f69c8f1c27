#pragma once
// Slot 0 of the snapshot set for a caller that waits for no answer (a toolbar button, a snapshot of
// every window): the device's snapshot goes through the later slot while it is bound, whose answer
// nobody hears, so that the component thread does not wait for the device's pictures; any other
// source through slot 0.
#include <atomic>
#include <memory>

#include "interfaces/ISerialCrabPicSet.h"

namespace Avcore {

class SnapWithoutWaiting {
  public:
    SnapWithoutWaiting() {
        answer_.alive = std::make_shared<std::atomic<bool>>(true);
        answer_.done.bind(this, &SnapWithoutWaiting::Unheard);
    }
    ~SnapWithoutWaiting() { answer_.alive->store(false); }
    SnapWithoutWaiting(const SnapWithoutWaiting&) = delete;
    SnapWithoutWaiting& operator=(const SnapWithoutWaiting&) = delete;

    // Slot 0's value, or for a later one whether it was queued.
    bool Take(Partsdeck::ISerialCrabPicSet& set, int player, int count, int format, const char* path,
              bool open) {
        if (!set.crabPictureLater.empty()) {
            return set.crabPictureLater(player, count, format, path, open, &answer_);
        }
        return !set.crabPicture.empty() && set.crabPicture(player, count, format, path, open);
    }

  private:
    void Unheard(int, const char*) {}

    Partsdeck::LaterAnswer answer_;
};

}  // namespace Avcore
