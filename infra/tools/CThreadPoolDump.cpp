// The pool dumps of the debug console: socket registrations and handlers of one pool. Records are
// copied under the map and record locks and printed after leaving them, so that neither a print
// hook nor a handler's last release runs inside the reactor's locks.
#include <fcntl.h>
#include <sys/socket.h>

#include <functional>
#include <string>
#include <vector>

#include "infra/net/CNetHandler.h"
#include "infra/net/CSock.h"
#include "infra/net/CSockAddrStorage.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/NetLog.h"
#include "infra/net/SEvent.h"
#include "infra/tools/CDebugControl.h"
#include "infra/tools/EventFormat.h"

namespace General {
namespace NetFramework {

namespace {

// The level is read again for each line, so a changed level applies from the next line on.
#define DEBUG_LINE(...) NET_LOG(CDebugControl::DebugLineLevel(), __VA_ARGS__)

// Holds plain values and no pointer to the record, so it stays usable after the locks are left,
// even if the registration is gone by then.
struct SockSnapshot {
    int64_t fd;
    int64_t ownerId;
    unsigned eventMask;
    uint16_t revents;
    int setTime;
    int64_t timeOut;
};

// The caller must hold the record's lock, or the fields could come from different moments.
SockSnapshot snapshotOf(SEvent* record) {
    return SockSnapshot{record->key,       record->obj_id,    record->eventMask(),
                        record->revents(), record->setTime(), record->timeOut()};
}

// wanted runs with the locks held, so it should do no more than compare its two numbers. The
// records it accepts are copied, and the caller prints from the returned vector.
std::vector<SockSnapshot> snapshotSockets(BTree& map, const std::function<bool(int64_t, int64_t)>& wanted) {
    std::vector<SockSnapshot> result;
    map.Walk([&](int64_t key, void* value) {
        auto* record = static_cast<SEvent*>(value);
        record->lock.enter();
        if (wanted(key, record->obj_id)) {
            result.push_back(snapshotOf(record));
        }
        record->lock.leave();
        return true;
    });
    return result;
}

// Asks the system at the time of printing, not the registration. A descriptor closed since the
// snapshot gives "ERR".
const char* socketTypeName(int fd) {
    int type = 0;
    socklen_t length = sizeof(type);
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type == 0) {
        return "ERR";
    }
    switch (type) {
        case SOCK_STREAM:
            return "TCP";
        case SOCK_DGRAM:
            return "UDP";
        case SOCK_RAW:
            return "RAW";
        default:
            return "Unkown";
    }
}

// The owner's lines; false when it is not found.
bool dumpOwner(CThreadPool& pool, int64_t ownerId) {
    auto* entry = static_cast<SObjectEntry*>(pool.GetObjectMap().Find(ownerId));
    if (entry == nullptr) {
        DEBUG_LINE("<NetFrameWork Debug>---- obj: not found\n");
        DEBUG_LINE("<NetFrameWork Debug>---- obj_id: %lld\n", static_cast<long long>(ownerId));
        return false;
    }
    CNetHandler* owner = entry->owner;
    DEBUG_LINE("<NetFrameWork Debug>---- obj: %p\n", static_cast<void*>(owner));
    DEBUG_LINE("<NetFrameWork Debug>---- obj_id: %lld\n", static_cast<long long>(ownerId));
    DEBUG_LINE("<NetFrameWork Debug>---- obj_type: %s\n", owner->ClassName().c_str());
    // Gives back the reference that came with the lookup. It may be the last one, so owner must
    // not be used after this line; the not-found path has nothing to release.
    owner->Release();
    return true;
}

void dumpEventLines(const SockSnapshot& sock) {
    char revents[kFormatBufferSize];
    char mask[kFormatBufferSize];
    DEBUG_LINE("<NetFrameWork Debug>---- m_revents: %s\n",
               FormatRevents(sock.revents, revents, sizeof(revents)));
    DEBUG_LINE("<NetFrameWork Debug>---- m_event_mask: %s\n",
               FormatEventMask(sock.eventMask, mask, sizeof(mask)));
    DEBUG_LINE("<NetFrameWork Debug>---- timer.m_set_time: %d\n", sock.setTime);
    DEBUG_LINE("<NetFrameWork Debug>---- timer.m_time_out: %lld\n", static_cast<long long>(sock.timeOut));
}

// The result of dumpOwner is ignored here: if the handler went away after the snapshot, the event
// lines are still printed. DumpSockEventByFD stops in that case.
void dumpSocket(CThreadPool& pool, const SockSnapshot& sock) {
    int fd = static_cast<int>(sock.fd);
    const char* type = socketTypeName(fd);
    DEBUG_LINE("<NetFrameWork Debug>------------ Dump Sock fd[%lld][%s] SEvent ------------\n",
               static_cast<long long>(sock.fd), type);
    dumpOwner(pool, sock.ownerId);
    dumpEventLines(sock);
    CThreadPool::DumpEventConnInfo(fd);
}

void dumpSockets(CThreadPool& pool, const std::vector<SockSnapshot>& sockets) {
    for (const SockSnapshot& sock : sockets) {
        dumpSocket(pool, sock);
    }
}

// format must take a string and then the port. The address comes by reference, so it is read after
// the query in the caller's argument list has filled it, whatever order the arguments are
// evaluated in. A failed query prints no line.
void addressLine(const char* format, int result, const CSockAddrStorage& address) {
    char text[128] = {0};
    if (result != 0) {
        return;
    }
    address.GetIpString(text, sizeof(text));
    DEBUG_LINE(format, text, address.GetPort());
}

}  // namespace

// The snapshot is complete before dumpSockets prints its first line, so slow output does not hold
// up the reactor.
void CThreadPool::DumpSockEventALL() {
    dumpSockets(*this, snapshotSockets(m_sockMap, [](int64_t, int64_t) { return true; }));
}

// A null list or a count of 0 or less means all sockets, not none.
void CThreadPool::DumpSockEventArray(const int* fds, int count) {
    if (fds == nullptr || count <= 0) {
        DumpSockEventALL();
        return;
    }
    std::vector<int> wanted(fds, fds + count);
    // The map is walked and the list searched for each key, so the output has the map's order. For
    // 7, 5, 7 each registered socket is printed once, and a descriptor that is not registered
    // gives no line.
    dumpSockets(*this, snapshotSockets(m_sockMap, [&](int64_t key, int64_t) {
        for (int fd : wanted) {
            if (fd == key) {
                return true;
            }
        }
        return false;
    }));
}

void CThreadPool::DumpSockEventByFD(int fd) {
    DEBUG_LINE("<NetFrameWork Debug>------------ Dump Sock fd[%d][%s] SEvent ------------\n", fd,
               socketTypeName(fd));
    // Find hands the record back with its lock held, which is why there is a leave below without
    // an enter. Each path that gets a record must leave the lock, and do so before printing.
    auto* record = static_cast<SEvent*>(m_sockMap.Find(fd));
    if (record == nullptr) {
        DEBUG_LINE("<NetFrameWork Debug>---- sock fd[%d] not found\n", fd);
        return;
    }
    SockSnapshot sock = snapshotOf(record);
    record->lock.leave();
    if (!dumpOwner(*this, sock.ownerId)) {
        return;
    }
    dumpEventLines(sock);
    DumpEventConnInfo(fd);
}

// Only the ids are gathered during the walk. Each handler is then looked up afresh, so one that
// disappeared in between is reported as not found.
void CThreadPool::DumpNethandlerEventALL() {
    std::vector<int64_t> ids;
    m_objectMap.Walk([&](int64_t key, void*) {
        ids.push_back(key);
        return true;
    });
    for (int64_t id : ids) {
        DEBUG_LINE("<NetFrameWork Debug>------------ Dump NetHandler obj[%lld] SEvent ------------\n",
                   static_cast<long long>(id));
        dumpOwner(*this, id);
    }
}

// The handler's own lines come first, then each socket registered under its id. An unknown id ends
// after the not-found lines, without a walk over the sockets.
void CThreadPool::DumpNethandlerEventByID(int64_t objectId) {
    DEBUG_LINE("<NetFrameWork Debug>------------ Dump NetHandler obj[%lld] SEvent ------------\n",
               static_cast<long long>(objectId));
    if (!dumpOwner(*this, objectId)) {
        return;
    }
    dumpSockets(*this, snapshotSockets(m_sockMap, [&](int64_t, int64_t owner) { return owner == objectId; }));
}

void CThreadPool::DumpEventConnInfo(int fd) {
    // The names are compared as text, not as pointers. "ERR", the answer for a closed descriptor,
    // ends here too, so no address is asked of it.
    const char* type = socketTypeName(fd);
    if (std::string(type) != "TCP" && std::string(type) != "UDP") {
        return;
    }
    // A plain wrapper around the descriptor: it neither enters the socket registry nor changes the
    // descriptor's blocking mode, and it gives the descriptor back without closing it.
    if (fcntl(fd, F_GETFD) < 0) {
        NET_LOG(3, "this:%p %s : Attach sockfd failed, sockfd :%d\n", static_cast<void*>(nullptr), NET_FN,
                fd);
        return;
    }
    CSock sock(fd, CSock::SOCK_TYPE_PLAIN);
    CSockAddrStorage local;
    CSockAddrStorage remote;
    addressLine("<NetFrameWork Debug>---- local addr: %s :%d\n", sock.GetLocalAddr(&local), local);
    addressLine("<NetFrameWork Debug>---- remote addr: %s :%d\n", sock.GetRemoteAddr(&remote), remote);
    sock.Detach();
}

}  // namespace NetFramework
}  // namespace General
