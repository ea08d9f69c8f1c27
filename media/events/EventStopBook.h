#pragma once
// The stops of the event subscriptions of one receiver: an event stamped when it arrived is stale once
// a stop that covers it came later (a stop of all, of its device, or of its device's channel). Read
// by the worker and by the page-event tasks on their way to the component thread; any thread.
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace Avcore {

class EventStopBook {
  public:
    // An event of an unknown device (0) or channel (-1) is covered by every stop that may be its own.
    static constexpr int kUnknownDevice = 0;
    static constexpr int kUnknownChannel = -1;

    // The stamp of an event arriving now.
    uint64_t Stamp() const;
    void StopAll();
    void StopDevice(int device);
    void StopChannel(int device, int channel);
    // True when a stop covering (device, channel) came after `stamp`.
    bool StoppedSince(uint64_t stamp, int device, int channel) const;

  private:
    static uint64_t At(const std::map<int, uint64_t>& stops, int key);

    mutable std::mutex mutex_;
    uint64_t last_ = 0;                    // the latest stop of any kind
    uint64_t allAt_ = 0;                   // the latest stop of all
    std::map<int, uint64_t> deviceAt_;     // the latest stop of a whole device
    std::map<int, uint64_t> deviceAnyAt_;  // the latest stop touching a device (whole or one channel)
    std::map<std::pair<int, int>, uint64_t> channelAt_;
};

}  // namespace Avcore
