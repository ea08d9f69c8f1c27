/*
 * Maps state numbers to functions that build the states. The four built-in states register
 * themselves while static objects are initialised, and CreateStatusObject looks a number up and
 * runs its creator on the given client.
 */
#include "webservice/client/StatusRegistry.h"

#include <map>
#include <mutex>

#include "webservice/client/CReceivingDataStatus.h"
#include "webservice/client/CSendingDataStatus.h"
#include "webservice/client/CUnAuthorizedStatus.h"
#include "webservice/client/CUnpackedStatus.h"

namespace HttpServer {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<int, StatusCreator> creators;
};

// Made on first use: registrations run from static initialisers in any order.
Registry& TheRegistry() {
    // The registry is never deleted, so it can still be used while other static objects are
    // destroyed.
    static Registry* registry = new Registry();
    return *registry;
}

template <class State>
IHttpStatus* Create(CHttpClient& client) {
    return new State(client);
}

// The constant exists for its side effect. The chain relies on RegisterStatusCreator returning
// true, as a false would skip the registrations after it.
[[maybe_unused]] const bool kBuiltInStates = RegisterStatusCreator(0, &Create<CUnpackedStatus>) &&
                                             RegisterStatusCreator(1, &Create<CUnAuthorizedStatus>) &&
                                             RegisterStatusCreator(2, &Create<CSendingDataStatus>) &&
                                             RegisterStatusCreator(3, &Create<CReceivingDataStatus>);

}  // namespace

bool RegisterStatusCreator(int number, StatusCreator creator) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.creators[number] = creator;
    return true;
}

IHttpStatus* CreateStatusObject(int number, CHttpClient& client) {
    Registry& registry = TheRegistry();
    StatusCreator creator = nullptr;
    {
        // The lock covers only the lookup; the creator runs after it is released, so a state's
        // constructor does not hold up other lookups.
        std::lock_guard<std::mutex> lock(registry.mutex);
        auto found = registry.creators.find(number);
        if (found != registry.creators.end()) {
            creator = found->second;
        }
    }
    return creator != nullptr ? creator(client) : nullptr;
}

}  // namespace HttpServer
