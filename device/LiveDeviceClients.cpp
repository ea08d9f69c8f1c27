/*
 * Maps serial numbers to client pointers it does not own; the recursive lock guards the counter
 * and the map together.
 */
#include "device/LiveDeviceClients.h"

namespace Devlink {

namespace {

uint64_t g_lastSerial = 0;  // under the list's lock

}  // namespace

std::recursive_mutex& LiveDeviceClients::Mutex() {
    // Built on first use, so callers that run during static initialization find it ready.
    static std::recursive_mutex mutex;
    return mutex;
}

std::map<uint64_t, CRemoteDeviceMgr*>& LiveDeviceClients::Clients() {
    static std::map<uint64_t, CRemoteDeviceMgr*> clients;
    return clients;
}

uint64_t LiveDeviceClients::Add(CRemoteDeviceMgr* client) {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    // Incremented before use, so the first client gets 1 and none gets 0.
    const uint64_t serial = ++g_lastSerial;
    Clients()[serial] = client;
    return serial;
}

void LiveDeviceClients::Remove(uint64_t serial) {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    Clients().erase(serial);
}

CRemoteDeviceMgr* LiveDeviceClients::Find(uint64_t serial) {
    // Released on return, so it does not protect the returned pointer.
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    auto found = Clients().find(serial);
    return found == Clients().end() ? nullptr : found->second;
}

}  // namespace Devlink
