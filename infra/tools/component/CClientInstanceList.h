#pragma once
// The shared list of clients. A timer ("ClientCheck") takes out clients that stayed idle.
#include <list>

#include "infra/base/CRecursiveMutex.h"
#include "infra/base/CTimer.h"
#include "infra/tools/component/IClient.h"

namespace General::Component {

class CClientInstanceList {
  public:
    static CClientInstanceList* instance();

    CClientInstanceList();
    ~CClientInstanceList();
    CClientInstanceList(const CClientInstanceList&) = delete;
    CClientInstanceList& operator=(const CClientInstanceList&) = delete;

    void insertClientInstance(IClient* client);
    IClient* getAndMakeClientInstance(const ClassID& classId, const ServerInfo& server);
    IClient* findClientInstance(const ClassID& classId, const ServerInfo& server);
    // The new reference count; at zero the client is closed and destroyed.
    int releaseClientInstance(IClient* client);
    void removeIdleClientInstance(int argument);

    bool contains(IClient* client);

  private:
    Infra::CRecursiveMutex m_lock;
    std::list<IClient*> m_clients;
    Infra::CTimer m_timer{"ClientCheck"};
};

}  // namespace General::Component
