/*
 * Keeps the internal record of each client: one call attaches it, the state functions read and
 * change it, and the destructor frees it. Login and connection checks stamp the time of the last
 * operation from a replaceable clock, and the idle test measures from that stamp. Null texts
 * become empty both when a record is filled and when it is compared, so both sides follow the same
 * rule.
 */
#include "infra/tools/component/IClient.h"

#include <cstring>

#include "infra/base/CustomAbort.h"

namespace General::Component {

namespace {

// The comparison is strict: a client is not yet idle at exactly 300000 ms, but is at 300001.
constexpr uint64_t kIdleLimitMs = 300000;

uint64_t systemClock() {
    return Infra::CTime::getCurrentMilliSecond();
}

// Atomic, so the clock can be swapped while other threads read it.
std::atomic<ClientClock> g_clock{&systemClock};

std::string text(const char* value) {
    return value != nullptr ? value : "";
}

void checkClient(IClient* client) {
    if (client == nullptr || client->m_internal == nullptr) {
        custom_abort("client != NULL && client->m_internal != NULL", __PRETTY_FUNCTION__, __FILE_NAME__,
                     __LINE__);
    }
}

}  // namespace

IClient::~IClient() {
    delete m_internal;
}

void setClientClock(ClientClock clock) {
    g_clock = clock != nullptr ? clock : &systemClock;
}

uint64_t clientNow() {
    return g_clock.load()();
}

// "Local.Console" gives "Local"; without a dot, find returns npos and the whole name is kept; null
// gives "".
std::string classBaseName(const char* name) {
    std::string full = text(name);
    return full.substr(0, full.find('.'));
}

// The stamp comes before the attempt, so a failed login also restarts the idle time. On failure
// the state stays as it was.
bool clientLogin(IClient* client) {
    checkClient(client);
    client->m_internal->lastOperation = clientNow();
    if (!client->login()) {
        return false;
    }
    client->m_internal->loginTime = Infra::CTime::getCurrentTime();
    client->m_internal->state = ClientInternal::kLogined;
    return true;
}

// Returns true when the connection is broken. A healthy one leaves the state alone, so a client
// already marked broken stays so until a login succeeds.
bool clientUpdateBroken(IClient* client) {
    checkClient(client);
    client->m_internal->lastOperation = clientNow();
    if (!client->checkConnection()) {
        return false;
    }
    client->m_internal->state = ClientInternal::kBroken;
    return true;
}

bool clientIsCreated(IClient* client) {
    checkClient(client);
    return client->m_internal->state == ClientInternal::kCreated;
}

bool clientIsLogined(IClient* client) {
    checkClient(client);
    return client->m_internal->state == ClientInternal::kLogined;
}

bool clientIsBroken(IClient* client) {
    checkClient(client);
    return client->m_internal->state == ClientInternal::kBroken;
}

// A client that has logged in or broken is never idle, however old its stamp, nor is one made
// through create.
bool clientIsIdle(IClient* client) {
    checkClient(client);
    const ClientInternal& internal = *client->m_internal;
    return internal.state == ClientInternal::kCreated && !internal.madeByCreate &&
           clientNow() - internal.lastOperation > kIdleLimitMs;
}

bool clientIsSameAs(IClient* client, const ClassID& classId, const ServerInfo& server) {
    checkClient(client);
    const ClientInternal& internal = *client->m_internal;
    return internal.className == classBaseName(classId.name) && internal.address == text(server.address) &&
           internal.port == server.port && internal.userName == text(server.userName) &&
           internal.password == text(server.password) && internal.flags == server.flags &&
           internal.extra == text(server.extra);
}

// Returns the earlier value. This flag belongs to the client record and is separate from the one
// markUsing sets.
bool clientGetAndMarkUsing(IClient* client) {
    checkClient(client);
    return client->m_internal->inUse.exchange(true);
}

// A record may be attached only once. It is filled completely before the client points to it, and
// its state starts as created.
void clientCreateInternal(IClient* client, const ClassID& classId, const ServerInfo& server,
                          bool madeByCreate) {
    if (client == nullptr || client->m_internal != nullptr) {
        custom_abort("client != NULL && client->m_internal == NULL", __PRETTY_FUNCTION__, __FILE_NAME__,
                     __LINE__);
    }
    auto* internal = new ClientInternal();
    internal->className = classBaseName(classId.name);
    internal->address = text(server.address);
    internal->port = server.port;
    internal->userName = text(server.userName);
    internal->password = text(server.password);
    internal->flags = server.flags;
    internal->extra = text(server.extra);
    internal->loginTime = Infra::CTime::getCurrentTime();
    internal->lastOperation = clientNow();
    internal->madeByCreate = madeByCreate;
    client->m_internal = internal;
}

}  // namespace General::Component
