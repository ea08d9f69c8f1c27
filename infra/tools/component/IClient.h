#pragma once
// A component object that stands for a component on a server, with its login state. The state
// functions below keep the client's internal record; every one of them needs a client with a record.
#include <atomic>
#include <cstdint>
#include <string>

#include "infra/base/CMutex.h"
#include "infra/base/CTime.h"
#include "infra/tools/component/ComponentTypes.h"
#include "infra/tools/component/IUnknown.h"

namespace General::Component {

struct ClientInternal {
    enum State : int { kCreated = 0, kLogined = 1, kBroken = 2 };
    static constexpr int kSlotCount = 8;

    std::string className;
    std::string address;
    int port = 0;
    std::string userName;
    std::string password;
    int flags = 0;
    std::string extra;
    std::atomic<int> state{kCreated};
    Infra::CTime loginTime;
    std::atomic<uint64_t> lastOperation{0};  // ms of the client clock
    bool madeByCreate = false;
    std::atomic<bool> inUse{false};
    Infra::CMutex slotLock;
    void* slots[kSlotCount] = {};
};

class IClient : public IUnknown {
  public:
    class IFactory {
      public:
        virtual ~IFactory() = default;
        // The class name of the clients it makes ("Local" for the local machine).
        virtual const char* name() = 0;
        virtual IClient* create(const ServerInfo& server) = 0;
    };

    ~IClient() override;

    // True when the connection turned out to be broken.
    virtual bool checkConnection() = 0;
    virtual bool login() = 0;
    virtual void close() = 0;
    // The value that becomes the calling thread's current client.
    virtual void* currentValue() = 0;

    ClientInternal* m_internal = nullptr;
};

// The millisecond clock of the idle rule; null restores CTime::getCurrentMilliSecond. Tests set it.
using ClientClock = uint64_t (*)();
void setClientClock(ClientClock clock);
uint64_t clientNow();

bool clientLogin(IClient* client);
bool clientUpdateBroken(IClient* client);
bool clientIsCreated(IClient* client);
bool clientIsLogined(IClient* client);
bool clientIsBroken(IClient* client);
bool clientIsIdle(IClient* client);
bool clientIsSameAs(IClient* client, const ClassID& classId, const ServerInfo& server);
bool clientGetAndMarkUsing(IClient* client);
void clientCreateInternal(IClient* client, const ClassID& classId, const ServerInfo& server,
                          bool madeByCreate);

// The class name up to its first ".".
std::string classBaseName(const char* name);

}  // namespace General::Component
