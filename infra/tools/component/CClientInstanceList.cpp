/*
 * Holds the shared clients and decides when one is closed. Look-ups hand out a client that matches
 * class and server, releaseClientInstance counts references down, and a timer callback takes out
 * clients that are idle with at most one reference left. The list is used under m_lock, while
 * closing and destroying come after that hold has ended.
 */
#include "infra/tools/component/CClientInstanceList.h"

#include <algorithm>
#include <vector>

#include "infra/base/Singleton.h"

namespace General::Component {

namespace {

constexpr int kCheckPeriodMs = 60;
constexpr int kCheckTimeoutMs = 60000;

// The caller must have taken the client out of the list and brought its count to zero first, so
// that no look-up can still return it.
void closeAndDestroy(IClient* client) {
    client->close();
    client->destroy();
}

// Scoped hold of a recursive mutex.
class RecursiveHold {
  public:
    explicit RecursiveHold(Infra::CRecursiveMutex& mutex) : m_mutex(mutex) { m_mutex.enter(); }
    ~RecursiveHold() { m_mutex.leave(); }
    RecursiveHold(const RecursiveHold&) = delete;
    RecursiveHold& operator=(const RecursiveHold&) = delete;

  private:
    Infra::CRecursiveMutex& m_mutex;
};

}  // namespace

CClientInstanceList* CClientInstanceList::instance() {
    return Infra::Singleton<CClientInstanceList>::instance([] { return new CClientInstanceList(); });
}

CClientInstanceList::CClientInstanceList() {
    m_timer.start(Infra::CTimer::TimerProc(this, &CClientInstanceList::removeIdleClientInstance), 0,
                  kCheckPeriodMs, 0, kCheckTimeoutMs);
}

CClientInstanceList::~CClientInstanceList() {
    // Waits for a running check, because removeIdleClientInstance uses m_lock and m_clients, which
    // are destroyed after this body.
    m_timer.stopAndWait();
}

void CClientInstanceList::insertClientInstance(IClient* client) {
    RecursiveHold hold(m_lock);
    m_clients.push_back(client);
}

IClient* CClientInstanceList::getAndMakeClientInstance(const ClassID& classId, const ServerInfo& server) {
    RecursiveHold hold(m_lock);
    for (IClient* client : m_clients) {
        if (!clientIsSameAs(client, classId, server)) {
            continue;
        }
        if (clientGetAndMarkUsing(client)) {
            client->addRef();
        }
        return client;
    }
    return nullptr;
}

// Skips broken clients, which getAndMakeClientInstance does not, and adds no reference for the
// caller.
IClient* CClientInstanceList::findClientInstance(const ClassID& classId, const ServerInfo& server) {
    RecursiveHold hold(m_lock);
    for (IClient* client : m_clients) {
        if (!clientIsBroken(client) && clientIsSameAs(client, classId, server)) {
            return client;
        }
    }
    return nullptr;
}

int CClientInstanceList::releaseClientInstance(IClient* client) {
    int count = 0;
    {
        RecursiveHold hold(m_lock);
        // Counting and removal share one hold, so no look-up can find a client whose count reached
        // zero here. A count of 2 goes to 1 and the client stays listed.
        count = client->m_object->refCount.decrement();
        if (count == 0) {
            m_clients.remove(client);
        }
    }
    if (count == 0) {
        closeAndDestroy(client);
    }
    return count;
}

void CClientInstanceList::removeIdleClientInstance(int /*argument*/) {
    std::vector<IClient*> idle;
    {
        RecursiveHold hold(m_lock);
        for (auto it = m_clients.begin(); it != m_clients.end();) {
            IClient* client = *it;
            if (clientIsIdle(client) && client->m_object->refCount.value() <= 1) {
                idle.push_back(client);
                it = m_clients.erase(it);
                continue;
            }
            ++it;
        }
    }
    for (IClient* client : idle) {
        // These clients are already out of the list. A count going from 1 to 0 closes the client
        // here, without holding up other users of the list.
        if (client->m_object->refCount.decrement() == 0) {
            closeAndDestroy(client);
        }
    }
}

bool CClientInstanceList::contains(IClient* client) {
    RecursiveHold hold(m_lock);
    return std::find(m_clients.begin(), m_clients.end(), client) != m_clients.end();
}

}  // namespace General::Component
