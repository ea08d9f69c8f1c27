/*
 * Maps an interface id and class name to a factory and, for a remote server, gets a logged-in
 * client before handing the factory out. getComponentFactory takes a client from the shared list
 * or makes one through the factory registered under "Client", logs it in, looks up the wanted
 * factory and stores the client's value in a slot of the calling thread. When the login or the
 * factory look-up fails, the client is released again. The registry lock guards the two-level map
 * and is not taken around the making or login of a client.
 */
#include "infra/tools/component/CComponentHelper.h"

#include <cstring>
#include <map>
#include <string>

#include "infra/base/CRecursiveMutex.h"
#include "infra/base/CThreadSpecific.h"
#include "infra/base/LastError.h"
#include "infra/base/PrintLog.h"
#include "infra/tools/component/CClientInstanceList.h"
#include "infra/tools/component/ClientFactory.h"
#include "infra/tools/component/IClientFactoryWrap.h"

namespace General::Component::Detail {

namespace {

constexpr const char* kClientIid = "Client";

struct FactoryRegistry {
    Infra::CRecursiveMutex lock;
    std::map<std::string, std::map<std::string, IFactoryUnknown*>> factories;
};

// Allocated once and never deleted, so the registry stays usable while static objects are
// destroyed at exit.
FactoryRegistry& registry() {
    static FactoryRegistry* table = new FactoryRegistry();
    return *table;
}

Infra::CThreadSpecific& currentClientSlot() {
    static Infra::CThreadSpecific* slot = new Infra::CThreadSpecific();
    return *slot;
}

// The lock has to be recursive: getComponentFactory holds it while findFactory takes it again.
class RegistryHold {
  public:
    RegistryHold() { registry().lock.enter(); }
    ~RegistryHold() { registry().lock.leave(); }
    RegistryHold(const RegistryHold&) = delete;
    RegistryHold& operator=(const RegistryHold&) = delete;
};

// The registered factory, or null with the last error set.
IFactoryUnknown* findFactory(const char* iid, const std::string& className) {
    RegistryHold hold;
    auto& factories = registry().factories;
    auto byIid = factories.find(iid != nullptr ? iid : "");
    if (byIid == factories.end()) {
        Infra::setLastError(kErrorNoInterface);
        return nullptr;
    }
    auto byClass = byIid->second.find(className);
    if (byClass == byIid->second.end()) {
        Infra::setLastError(kErrorNoClass);
        return nullptr;
    }
    return byClass->second;
}

// A new client made through the factory of interface "Client"; null with the last error set.
IClient* makeClient(const std::string& className, const ServerInfo& server) {
    IFactoryUnknown* clientFactory = findFactory(kClientIid, className);
    if (clientFactory == nullptr) {
        // Replaces the code that findFactory has just set, so the caller learns that the client
        // factory was missing, not the wanted one.
        Infra::setLastError(kErrorNoClientFactory);
        return nullptr;
    }
    IClient* client = ClientFactory::findOrMakeWrap(clientFactory)->createAndMake(server);
    if (client == nullptr) {
        Infra::setLastError(kErrorNoClientMade);
    }
    return client;
}

// Logs the client in as its state asks; false (client released, line logged) when that fails.
bool logClientIn(IClient* client, bool isNew, const char* iid) {
    // A new client is logged in without a look at its state; the state matters for one found in
    // the list.
    if (isNew) {
        if (clientLogin(client)) {
            return true;
        }
        ClientFactory::releaseClientObject(client);
        INFRA_DEBUG("iid:%s could not been generated because log failed.\n", iid);
        return false;
    }
    int state = client->m_internal->state;
    bool reLogin = false;
    bool ok = true;
    if (state == ClientInternal::kCreated || state == ClientInternal::kBroken) {
        ok = clientLogin(client);
    } else if (state == ClientInternal::kLogined) {
        // A logged-in client logs in again only if clientUpdateBroken returns true; otherwise ok
        // stays true and the client is used as it is.
        if (clientUpdateBroken(client)) {
            reLogin = true;
            ok = clientLogin(client);
        }
    } else {
        INFRA_ERROR("Infra.getComponentFactory(): client state is unknown!\n");
        ClientFactory::releaseClientObject(client);
        return false;
    }
    if (ok) {
        return true;
    }
    // After a false return the caller must not touch the client, since this release can destroy
    // it.
    ClientFactory::releaseClientObject(client);
    if (reLogin) {
        INFRA_DEBUG("iid:%s could not been got because re-log failed.\n", iid);
    } else {
        INFRA_DEBUG("iid:%s could not been got because log failed.\n", iid);
    }
    return false;
}

}  // namespace

IFactoryUnknown* CComponentHelper::getComponentFactory(const char* iid, const ClassID* classId,
                                                       const ServerInfo* server, IClient** outClient) {
    // Cleared first, so that the early returns leave null there.
    if (outClient != nullptr) {
        *outClient = nullptr;
    }
    const char* safeIid = iid != nullptr ? iid : "";
    // Factories and clients are searched by this shortened name, while registerComponentFactory
    // stores names as given: "A.B" is searched as "A", so a factory registered as "A.B" is not
    // found here.
    std::string className = classBaseName(classId != nullptr ? classId->name : nullptr);
    ClassID baseClass{className.c_str()};
    // A missing server description means the local machine: no client is needed for it.
    bool needsClient =
        std::strcmp(safeIid, kClientIid) != 0 && server != nullptr && server != &localServerInfo;
    IClient* client = nullptr;
    // The test above compares addresses, so a copy of localServerInfo counts as a remote server. A
    // look-up of "Client" itself takes no client, whatever the server.
    if (needsClient) {
        client = CClientInstanceList::instance()->getAndMakeClientInstance(baseClass, *server);
        bool isNew = client == nullptr;
        if (isNew) {
            client = makeClient(className, *server);
        }
        if (client == nullptr) {
            INFRA_ERROR("iid:%s could not been got because clientInstance could not be created.\n", safeIid);
            return nullptr;
        }
        if (!logClientIn(client, isNew, safeIid)) {
            return nullptr;
        }
    }
    // Held until the return, so the factory cannot be unregistered between the look-up and the
    // making of its wrap.
    RegistryHold hold;
    IFactoryUnknown* factory = findFactory(safeIid, className);
    if (factory == nullptr) {
        if (client != nullptr) {
            ClientFactory::releaseClientObject(client);
        }
        return nullptr;
    }
    if (client != nullptr) {
        // A look-up without a client leaves the slot alone, so the thread keeps the value of an
        // earlier one.
        currentClientSlot().setValue(client->currentValue());
        if (outClient != nullptr) {
            *outClient = client;
        }
    }
    if (std::strcmp(safeIid, kClientIid) == 0) {
        return ClientFactory::findOrMakeWrap(factory);
    }
    if (client != nullptr && !clientGetAndMarkUsing(client)) {
        ClientFactory::releaseClientObject(client);
    }
    return factory;
}

bool CComponentHelper::registerComponentFactory(const char* iid, const char* className,
                                                IFactoryUnknown* factory) {
    if (iid == nullptr || className == nullptr || factory == nullptr) {
        return false;
    }
    RegistryHold hold;
    // operator[] adds a null entry for a new pair, so a non-null slot means the pair is taken, and
    // the first registration stays.
    auto& slot = registry().factories[iid][className];
    if (slot != nullptr) {
        return false;
    }
    slot = factory;
    return true;
}

bool CComponentHelper::unregisterComponentFactory(const char* iid, const char* className) {
    if (iid == nullptr || className == nullptr) {
        return false;
    }
    RegistryHold hold;
    auto& factories = registry().factories;
    auto byIid = factories.find(iid);
    if (byIid == factories.end()) {
        return false;
    }
    auto byClass = byIid->second.find(className);
    if (byClass == byIid->second.end()) {
        return false;
    }
    // Must come before the erase, which makes byClass invalid. The factory object itself is not
    // deleted here.
    ClientFactory::forgetWrap(byClass->second);
    byIid->second.erase(byClass);
    // Without this, a look-up after the last class is gone would report kErrorNoClass instead of
    // kErrorNoInterface.
    if (byIid->second.empty()) {
        factories.erase(byIid);
    }
    return true;
}

// The slot belongs to the calling thread, so a look-up made on another thread does not show here.
void* CComponentHelper::currentClientValue() {
    void* value = nullptr;
    currentClientSlot().getValue(&value);
    return value;
}

}  // namespace General::Component::Detail
