/*
 * Opens, finds and closes the web servers through one process-wide table guarded by one mutex. A
 * server enters the table only after its open succeeded, under the port that open returned, and
 * leaves it before it is closed. An absent table and an empty one both mean that no server is
 * listed.
 */
#include "webservice/ServerControl.h"

#include <map>
#include <memory>
#include <mutex>

#include "webservice/CHttpSvr.h"

namespace HttpServer {
namespace {

// Starts come from the launcher's thread and from the component thread: the table is guarded.
std::mutex& PortMapMutex() {
    static std::mutex mutex;
    return mutex;
}

// Created on first use and dropped when a stop leaves it empty.
std::unique_ptr<std::map<int, IHttpSvr*>>& ServerPortMap() {
    static std::unique_ptr<std::map<int, IHttpSvr*>> map;
    return map;
}

std::map<int, IHttpSvr*>& PortMap() {
    auto& map = ServerPortMap();
    if (!map) {
        map = std::make_unique<std::map<int, IHttpSvr*>>();
    }
    return *map;
}

}  // namespace

int StartServerOnPort(const char* ip, int port, bool tls) {
    std::lock_guard<std::mutex> lock(PortMapMutex());
    auto& map = PortMap();
    // Port 0 is never a key, as a failed open returns before the insert, so each start with port 0
    // tries to open another server.
    if (map.count(port) != 0) {
        return port;
    }
    auto* server = new CHttpSvr;
    const int opened = server->open(ip, port, tls);
    if (opened == 0) {
        server->close();
        return 0;
    }
    map[opened] = server;
    return opened;
}

bool StopServerOnPort(int port) {
    IHttpSvr* server = nullptr;
    {
        // Lookup and removal share one lock, so two stops of the same port cannot both take the
        // pointer. The close runs after the lock is released and holds up no other user of the
        // table.
        std::lock_guard<std::mutex> lock(PortMapMutex());
        auto& map = PortMap();
        auto found = map.find(port);
        if (found != map.end()) {
            server = found->second;
            map.erase(found);
        }
        if (map.empty()) {
            ServerPortMap().reset();
        }
    }
    if (server != nullptr) {
        server->close();
    }
    return true;
}

int SetServerRootPath(int port, const char* folder) {
    std::lock_guard<std::mutex> lock(PortMapMutex());
    auto& map = PortMap();
    auto found = map.find(port);
    if (found == map.end()) {
        return 0;
    }
    found->second->setRootPath(folder);
    return 1;
}

bool NoServerRuns() {
    std::lock_guard<std::mutex> lock(PortMapMutex());
    // An empty table can remain after a failed start or a SetServerRootPath that found nothing, so
    // a null test alone is not enough.
    return !ServerPortMap() || ServerPortMap()->empty();
}

}  // namespace HttpServer
