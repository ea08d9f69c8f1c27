/*
 * Orders events and stops by one counter instead of a clock: a stop raises it and notes the new
 * number under its scope, an event only reads it. An event is stale when a covering stop has a
 * number above its stamp, so the stamp must be taken on arrival, before any work a stop may
 * overtake.
 */
#include "media/events/EventStopBook.h"

#include <algorithm>

namespace Avcore {

uint64_t EventStopBook::Stamp() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
}

void EventStopBook::StopAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    allAt_ = ++last_;
}

void EventStopBook::StopDevice(int device) {
    std::lock_guard<std::mutex> lock(mutex_);
    deviceAt_[device] = deviceAnyAt_[device] = ++last_;
}

void EventStopBook::StopChannel(int device, int channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    channelAt_[{device, channel}] = deviceAnyAt_[device] = ++last_;
}

uint64_t EventStopBook::At(const std::map<int, uint64_t>& stops, int key) {
    const auto found = stops.find(key);
    return found == stops.end() ? 0 : found->second;
}

bool EventStopBook::StoppedSince(uint64_t stamp, int device, int channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (device == kUnknownDevice) {
        // Without a device, a stop of any device or channel may be the event's own.
        return last_ > stamp;
    }
    if (channel == kUnknownChannel) {
        return std::max(allAt_, At(deviceAnyAt_, device)) > stamp;
    }
    const auto found = channelAt_.find({device, channel});
    const uint64_t channelAt = found == channelAt_.end() ? 0 : found->second;
    // With stamp 4, a StopChannel(7, 2) that gets number 5 makes events of channel 2 stale and
    // leaves channel 3 of device 7 valid.
    return std::max({allAt_, At(deviceAt_, device), channelAt}) > stamp;
}

}  // namespace Avcore
