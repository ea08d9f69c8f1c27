/*
 * Holds the latest camera motion per address, port and channel under one lock, and empties out a
 * device's entries as it hands them over.
 */
#include "device/KeptPtzStops.h"

namespace Devlink {

KeptPtzStops& KeptPtzStops::ForLauncher() {
    static KeptPtzStops table;
    return table;
}

void KeptPtzStops::Keep(const std::string& ip, uint32_t port, int32_t channel, const PtzMotion& motion) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A later motion for the same channel replaces the earlier one.
    stops_.insert_or_assign(Key{ip, port, channel}, motion);
}

std::map<int32_t, PtzMotion> KeptPtzStops::Take(const std::string& ip, uint32_t port) {
    std::map<int32_t, PtzMotion> taken;
    std::lock_guard<std::mutex> lock(mutex_);
    // Keys sort by address, port, then channel, so the lowest channel number finds the device's
    // first entry and the rest follow it.
    for (auto it = stops_.lower_bound(Key{ip, port, INT32_MIN}); it != stops_.end();) {
        const auto& [address, devicePort, channel] = it->first;
        if (address != ip || devicePort != port) {
            break;
        }
        taken.emplace(channel, it->second);
        it = stops_.erase(it);
    }
    return taken;
}

}  // namespace Devlink
