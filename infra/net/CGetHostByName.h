#pragma once
// Host names to socket addresses within a time limit. Each lookup runs on a pooled timer thread, so
// a caller waits at most its limit however long the system resolver takes.
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "infra/base/CMutex.h"
#include "infra/base/CTimer.h"
#include "infra/base/Delegate.h"

namespace General {
namespace NetFramework {

class CGetHostByName {
  public:
    static constexpr int kSlots = 10;

    struct Request {
        const char* name;
        int family;    // 0 unspecified, 2 IPv4, 23 IPv6
        int sockKind;  // 0 stream, 1 datagram, 2 raw, 3 any
    };

    struct Result {
        char address[48];
        int family;
    };

    using Callback = Infra::TDelegate<void(const Result*, bool)>;

    static CGetHostByName* instance();
    static void destroy();
    // lookup on the current instance, kept alive for the call even when destroy runs meanwhile.
    static bool Lookup(const Request& request, void* buffer, int bufferLength, int limitMs);

    // The blocking lookup of the address classes: getAddrInfo without a callback.
    bool lookup(const Request& request, void* buffer, int bufferLength, int limitMs);
    bool getAddrInfo(const Request& request, void* buffer, int bufferLength, int limitMs);
    bool addRequest(int& slotIndex, const Request& request, const Callback& callback, bool withCallback,
                    int limitMs);
    bool getAddr(int slotIndex, void* buffer, int bufferLength);
    void timeoutProc(int slotIndex);

    static bool convert(const char* name, int family, int sockKind, Result& result, sockaddr_storage& address,
                        int& addressLength);
    static bool addrTostr(int family, const sockaddr* address, char* text);

  private:
    struct Slot {
        std::string name;
        int family = 0;
        int sockKind = 0;
        uint64_t start = 0;
        uint64_t limit = 0;
        Result result{};
        sockaddr_storage address{};
        int addressLength = 0;
        Infra::CTimer lookupTimer{"GetHostByName"};
        Infra::CTimer limitTimer{"GetHostByName_Proc"};
        Callback callback;
        bool busy = false;
        bool done = false;
        bool succeeded = false;
        bool finished = false;
        bool withCallback = false;
    };

    CGetHostByName() = default;
    ~CGetHostByName();
    void lookupProc(int slotIndex);
    void freeSlotNoLock(int slotIndex);

    Slot m_slots[kSlots];
    Infra::CMutex m_mutex;
    std::atomic<int> m_waiters{0};
    std::atomic<bool> m_closing{false};
};

}  // namespace NetFramework
}  // namespace General
