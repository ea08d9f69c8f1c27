/*
 * Hands out clients of a registered factory, sharing a listed remote client when class and server
 * match. Both public makers run one routine under a process-wide lock, so search, creation and
 * insertion form a single step across all wrappers.
 */
#include "infra/tools/component/IClientFactoryWrap.h"

#include <cstring>

#include "infra/base/CRecursiveMutex.h"
#include "infra/base/CustomAbort.h"
#include "infra/base/LastError.h"
#include "infra/base/PrintLog.h"
#include "infra/tools/component/CClientInstanceList.h"

namespace General::Component {

namespace {

// Being recursive, the lock lets a factory's create make another client on the same thread. It is
// never deleted, so it stays usable during process exit.
Infra::CRecursiveMutex& creationLock() {
    static Infra::CRecursiveMutex* lock = new Infra::CRecursiveMutex();
    return *lock;
}

bool isLocal(const char* name) {
    return name != nullptr && std::strcmp(name, "Local") == 0;
}

}  // namespace

// The cast goes sideways between unrelated bases, so it needs the run-time type; a null factory
// also ends in the abort.
IClientFactoryWrap::IClientFactoryWrap(IFactoryUnknown* factory)
    : m_original(dynamic_cast<IClient::IFactory*>(factory)) {
    if (m_original == nullptr) {
        custom_abort("m_original != NULL", __PRETTY_FUNCTION__, __FILE_NAME__, __LINE__);
    }
}

const char* IClientFactoryWrap::name() {
    return m_original->name();
}

IClient* IClientFactoryWrap::create(const ServerInfo& server) {
    return make(server, true);
}

IClient* IClientFactoryWrap::createAndMake(const ServerInfo& server) {
    return make(server, false);
}

// A new client starts with one reference; createAndMake adds a second, create does not. A shared
// client gains one for the caller either way.
IClient* IClientFactoryWrap::make(const ServerInfo& server, bool madeByCreate) {
    Infra::CRecursiveMutex& lock = creationLock();
    lock.enter();
    const char* className = m_original->name();
    ClassID classId{className};
    CClientInstanceList* list = CClientInstanceList::instance();
    bool remote = !isLocal(className);
    if (remote) {
        if (IClient* existing = list->findClientInstance(classId, server)) {
            existing->addRef();
            lock.leave();
            return existing;
        }
    }
    IClient* client = m_original->create(server);
    if (client == nullptr) {
        lock.leave();
        return nullptr;
    }
    // The record must exist first: marking the client aborts without one.
    clientCreateInternal(client, classId, server, madeByCreate);
    clientGetAndMarkUsing(client);
    if (!madeByCreate) {
        client->markUsing();
        client->addRef();
    }
    // A nested creation inside the factory may have listed an equal client meanwhile. That is only
    // logged, and the new one is still inserted.
    if (remote && list->findClientInstance(classId, server) != nullptr) {
        INFRA_ERROR("this:%p remote client instance:%p has been in CClientInstanceList already.\n",
                    static_cast<void*>(this), static_cast<void*>(client));
    }
    list->insertClientInstance(client);
    lock.leave();
    return client;
}

}  // namespace General::Component
