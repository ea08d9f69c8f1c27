#pragma once
// The device clients of this library that live now, one per page. The SDK's connection callback
// names only a login handle (its user pointer tells no page apart), so it asks each of them in turn.
// A report handed to a page's component thread finds its client again by serial number there: a
// client released in between is simply not found.
#include <cstdint>
#include <map>
#include <mutex>

namespace Devlink {

class CRemoteDeviceMgr;

class LiveDeviceClients {
  public:
    // The client's serial number, never reused.
    static uint64_t Add(CRemoteDeviceMgr* client);
    static void Remove(uint64_t serial);
    // Runs visit(client) for every live client, under the list's lock: a client cannot go meanwhile.
    // The lock is recursive: a report that a host runs at once (posted from its own component
    // thread) finds its client under it.
    template <class Visit>
    static void ForEach(Visit visit) {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        for (const auto& [serial, client] : Clients()) {
            visit(*client);
        }
    }
    // The client of that serial number, or null. Only on that client's component thread, where it is
    // also released, may the answer be used after the call.
    static CRemoteDeviceMgr* Find(uint64_t serial);

  private:
    static std::recursive_mutex& Mutex();
    static std::map<uint64_t, CRemoteDeviceMgr*>& Clients();
};

}  // namespace Devlink
