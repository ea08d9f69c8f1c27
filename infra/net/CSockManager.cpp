/*
 * Maps descriptors, socket objects and listening descriptors to shared status records. Each map
 * has its own lock, which every method takes through a scoped hold, so early returns release it
 * too. Lookups copy the shared pointer out while the lock is held, so the caller's record stays
 * alive even if another thread erases the entry afterwards. The three maps are not updated
 * together: a caller that needs them to agree has to make each call itself.
 */
#include "infra/net/CSockManager.h"

#include "infra/net/CSock.h"
#include "infra/net/NetLog.h"

namespace General {
namespace NetFramework {

namespace {

// Scoped reader and writer holds of a CReadWriteMutex.
class ReadHold {
  public:
    explicit ReadHold(Infra::CReadWriteMutex& m) : m_m(m) { m_m.enterReading(); }
    ~ReadHold() { m_m.leave(); }

  private:
    Infra::CReadWriteMutex& m_m;
};

class WriteHold {
  public:
    explicit WriteHold(Infra::CReadWriteMutex& m) : m_m(m) { m_m.enterWriting(); }
    ~WriteHold() { m_m.leave(); }

  private:
    Infra::CReadWriteMutex& m_m;
};

class MutexHold {
  public:
    explicit MutexHold(Infra::CMutex& m) : m_m(m) { m_m.enter(); }
    ~MutexHold() { m_m.leave(); }

  private:
    Infra::CMutex& m_m;
};

// Used for log text only; the maps work with the pointer value and do not need the object.
int fdOf(const CSock* sock) {
    return sock ? sock->GetHandle() : -1;
}

}  // namespace

CSockManager& CSockManager::instance() {
    // Initialization of a local static runs once even when several threads make the first call
    // together.
    static CSockManager* manager = new CSockManager();  // outlives every socket object at exit
    return *manager;
}

int CSockManager::insertValueByFD(int fd, const StatusPtr& status) {
    MutexHold hold(m_fdMutex);
    // emplace leaves an existing entry alone, so a duplicate key is logged and then explicitly
    // overwritten; the newest status wins and the result is still 0.
    auto [it, inserted] = m_fdStatus.emplace(fd, status);
    if (!inserted) {
        NET_LOG(3, "%s : The key value already exists in the MapFdStatus! sockfd :%d\n", NET_FN, fd);
        it->second = status;
    }
    return 0;
}

int CSockManager::insertValueBySock(const CSock* sock, const StatusPtr& status) {
    WriteHold hold(m_sockMutex);
    auto [it, inserted] = m_sockStatus.emplace(sock, status);
    if (!inserted) {
        NET_LOG(3, "%s : The key value already exists in the MapSockStatus! Socket: %p, sockfd :%d\n", NET_FN,
                static_cast<const void*>(sock), fdOf(sock));
        it->second = status;
    }
    return 0;
}

int CSockManager::insertValueByListenFD(int fd, const ListenStatusPtr& status) {
    WriteHold hold(m_listenMutex);
    auto [it, inserted] = m_listenStatus.emplace(fd, status);
    if (!inserted) {
        NET_LOG(3, "%s : The key value already exists in the MapListenFdStatus! sockfd :%d\n", NET_FN, fd);
        it->second = status;
    }
    return 0;
}

// On -1 the caller's out is left unchanged, so it must not be taken for a result.
int CSockManager::findValueByFD(int fd, StatusPtr& out) {
    MutexHold hold(m_fdMutex);
    auto it = m_fdStatus.find(fd);
    if (it == m_fdStatus.end()) {
        return -1;
    }
    // Inserts accept a null status, so a present key can still have no record; it is reported like
    // a missing one.
    if (!it->second) {
        NET_LOG(3, "%s : fdStatus is NULL! sockfd :%d\n", NET_FN, fd);
        return -1;
    }
    out = it->second;
    return 0;
}

int CSockManager::findValueBySock(const CSock* sock, StatusPtr& out) {
    // A shared hold is enough, as the map is only read and lookups can run side by side.
    ReadHold hold(m_sockMutex);
    auto it = m_sockStatus.find(sock);
    if (it == m_sockStatus.end()) {
        return -1;
    }
    if (!it->second) {
        NET_LOG(3, "%s : sockStatus is NULL! Socket: %p, sockfd :%d\n", NET_FN,
                static_cast<const void*>(sock), fdOf(sock));
        return -1;
    }
    out = it->second;
    return 0;
}

int CSockManager::findValueByListenFD(int fd, ListenStatusPtr& out) {
    ReadHold hold(m_listenMutex);
    auto it = m_listenStatus.find(fd);
    if (it == m_listenStatus.end()) {
        return -1;
    }
    if (!it->second) {
        NET_LOG(3, "%s : ListenSocketStatus is NULL! sockfd :%d\n", NET_FN, fd);
        return -1;
    }
    out = it->second;
    return 0;
}

// Replaces the status of a registered object only. An unknown sock is not added, and 0 is returned
// either way.
int CSockManager::setValueBySock(const CSock* sock, const StatusPtr& status) {
    WriteHold hold(m_sockMutex);
    auto it = m_sockStatus.find(sock);
    if (it != m_sockStatus.end()) {
        it->second = status;
    }
    return 0;
}

int CSockManager::eraseValueByFD(int fd) {
    StatusPtr released;  // the record is freed after the lock is left
    // Must stay below released: locals are destroyed in reverse order, so the lock goes first and
    // the record's destructor runs outside it.
    MutexHold hold(m_fdMutex);
    auto it = m_fdStatus.find(fd);
    if (it != m_fdStatus.end()) {
        released = it->second;
        m_fdStatus.erase(it);
    }
    return 0;
}

// Erasing an unknown key does nothing and returns 0, so repeated calls are harmless to the map.
int CSockManager::eraseValueBySock(const CSock* sock) {
    StatusPtr released;
    WriteHold hold(m_sockMutex);
    auto it = m_sockStatus.find(sock);
    if (it != m_sockStatus.end()) {
        released = it->second;
        m_sockStatus.erase(it);
    }
    return 0;
}

int CSockManager::eraseValueByListenFD(int fd) {
    // Holds the last map reference past the unlock; a record someone else still shares lives on.
    ListenStatusPtr released;
    WriteHold hold(m_listenMutex);
    auto it = m_listenStatus.find(fd);
    if (it != m_listenStatus.end()) {
        released = it->second;
        m_listenStatus.erase(it);
    }
    return 0;
}

}  // namespace NetFramework
}  // namespace General
