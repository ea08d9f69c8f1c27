#pragma once
// Host names to socket addresses within a time limit. Each lookup runs on a job of its own that
// holds its own record, so a caller waits at most its limit however long the system resolver
// takes, and tearing the resolver down never waits for a lookup the system resolver holds.
#include <netdb.h>
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "infra/base/CMutex.h"
#include "infra/base/CTimer.h"
#include "infra/base/Delegate.h"

namespace General {
namespace NetFramework {

class CGetHostByName {
  public:
    static constexpr int kSlots = 10;
    // Lookups still in the system resolver whose waiters gave up, that no longer hold a slot.
    // Beyond them a given-up lookup keeps its slot until the resolver lets it go.
    static constexpr int kMaxStuck = 10;
    // The time a caller waits for one name, however many families it asks for.
    static constexpr int kLimitMs = 3000;

    struct Request {
        const char* name;
        int family;    // 0 unspecified, 2 IPv4, 23 IPv6
        int sockKind;  // 0 stream, 1 datagram, 2 raw, 3 any
    };

    struct Result {
        char address[48];
        int family;
    };

    // The system resolver's pair of calls (getaddrinfo with no service, freeaddrinfo), or a
    // stand-in with the same contract.
    struct Resolver {
        int (*resolve)(const char* name, const addrinfo* hints, addrinfo** answers);
        void (*release)(addrinfo* answers);
    };

    using Callback = Infra::TDelegate<void(const Result*, bool)>;

    static CGetHostByName* instance();
    static void destroy();
    // lookup on the current instance, kept alive for the call even when destroy runs meanwhile. A
    // caller that may be stopped passes its flag: once it is set the wait ends within 10 ms.
    static bool Lookup(const Request& request, void* buffer, int bufferLength, int limitMs,
                       const std::atomic<bool>* stop = nullptr);
    // A name as an IPv6 address, or as its IPv4 address mapped into IPv6 when it has no IPv6 one;
    // both lookups together wait at most limitMs (no limit when it is 0 or less).
    static bool LookupIPv6OrMapped(const char* name, sockaddr_in6& found, int limitMs,
                                   const std::atomic<bool>* stop = nullptr);
    // The resolver of the lookups that start from now on; the system's by default and again when
    // either call is null.
    static void SetResolver(const Resolver& resolver);
    // Lookups in the resolver now whose waiters gave up (those that hold no slot).
    static int StuckLookups();

    // The blocking lookup of the address classes: getAddrInfo without a callback.
    bool lookup(const Request& request, void* buffer, int bufferLength, int limitMs,
                const std::atomic<bool>* stop = nullptr);
    bool getAddrInfo(const Request& request, void* buffer, int bufferLength, int limitMs,
                     const std::atomic<bool>* stop = nullptr);
    bool addRequest(int& slotIndex, const Request& request, const Callback& callback, bool withCallback,
                    int limitMs);
    bool getAddr(int slotIndex, void* buffer, int bufferLength);
    void timeoutProc(int slotIndex);

    static bool convert(const char* name, int family, int sockKind, Result& result, sockaddr_storage& address,
                        int& addressLength);
    static bool addrTostr(int family, const sockaddr* address, char* text);

  private:
    struct LookupRecord;
    enum class Answer { Pending, Found, Failed };

    struct Slot {
        std::shared_ptr<LookupRecord> lookup;  // null until first used
        Infra::CTimer limitTimer{"GetHostByName_Proc"};
    };

    CGetHostByName() = default;
    ~CGetHostByName();
    static void runLookup(const std::shared_ptr<LookupRecord>& lookup);
    // The resolver's hints for a family and a socket kind (logged as they are chosen).
    static addrinfo hintsFor(int family, int sockKind);
    // The resolver's first answer of the hinted family. A lookup's job runs it and may outlive the
    // process's teardown, so it touches only what it is given and logs nothing: why it failed goes
    // into `failure`, for its waiter to log.
    static bool resolveWith(const Resolver& resolver, const char* name, const addrinfo& hints, Result& result,
                            sockaddr_storage& address, int& addressLength, std::string& failure);
    static bool addressText(int family, const sockaddr* address, char* text, std::string& failure);
    // Copies a successful answer; a waiter that took an answer, or heard of a failure, is done.
    Answer takeAnswer(int slotIndex, void* buffer, int bufferLength);
    // The waiter gives up: its slot is free for a new lookup while the old one ends on its own.
    void giveUp(int slotIndex);
    bool isFreeNoLock(int slotIndex);

    Slot m_slots[kSlots];
    Infra::CMutex m_mutex;
    std::atomic<int> m_waiters{0};
    std::atomic<bool> m_closing{false};
};

}  // namespace NetFramework
}  // namespace General
