#include "infra/net/CGetHostByName.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

#include "infra/base/CThread.h"
#include "infra/base/CTime.h"
#include "infra/net/InetNtop.h"
#include "infra/net/NetLog.h"
#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

namespace {

Infra::CMutex& instanceMutex() {
    static Infra::CMutex* mutex = new Infra::CMutex();
    return *mutex;
}

CGetHostByName*& instancePointer() {
    static CGetHostByName* pointer = nullptr;
    return pointer;
}

int toSocketType(int sockKind) {
    switch (sockKind) {
        case 0:
            NET_LOG(4, "The Socktype is SOCK_STREAM!\n");
            return SOCK_STREAM;
        case 1:
            NET_LOG(4, "The Socktype is SOCK_DGRAM!\n");
            return SOCK_DGRAM;
        case 2:
            NET_LOG(4, "The Socktype is SOCK_RAW!\n");
            return SOCK_RAW;
        case 3:
            NET_LOG(4, "The Socktype is SOCK_TYPE_ALL!\n");
            return 0;
        default:
            NET_LOG(3, "The Socktype is not specified, the default setting is SOCK_STREAM!\n");
            return SOCK_STREAM;
    }
}

int toHintFamily(int family) {
    switch (family) {
        case 0:
            NET_LOG(4, "The ai_family is AF_UNSPEC!\n");
            return AF_UNSPEC;
        case NET_AF_INET:
            NET_LOG(4, "The ai_family is AF_INET!\n");
            return AF_INET;
        case NET_AF_INET6:
            NET_LOG(4, "The ai_family is AF_INET6!\n");
            return AF_INET6;
        default:
            NET_LOG(3, "The family is not specified, the default setting is AF_UNSPEC!\n");
            return AF_UNSPEC;
    }
}

// Outstanding lookups keep the instance alive: destroy waits until no waiter is inside.
class WaiterHold {
  public:
    explicit WaiterHold(std::atomic<int>& count) : m_count(count) { ++m_count; }
    ~WaiterHold() { --m_count; }

  private:
    std::atomic<int>& m_count;
};

}  // namespace

CGetHostByName* CGetHostByName::instance() {
    Infra::CMutex& mutex = instanceMutex();
    mutex.enter();
    CGetHostByName*& pointer = instancePointer();
    if (pointer == nullptr) {
        pointer = new CGetHostByName();
    }
    CGetHostByName* current = pointer;
    mutex.leave();
    return current;
}

bool CGetHostByName::Lookup(const Request& request, void* buffer, int bufferLength, int limitMs) {
    Infra::CMutex& mutex = instanceMutex();
    mutex.enter();
    CGetHostByName*& pointer = instancePointer();
    if (pointer == nullptr) {
        pointer = new CGetHostByName();
    }
    CGetHostByName* current = pointer;
    ++current->m_waiters;
    mutex.leave();
    bool found = current->lookup(request, buffer, bufferLength, limitMs);
    --current->m_waiters;
    return found;
}

void CGetHostByName::destroy() {
    Infra::CMutex& mutex = instanceMutex();
    mutex.enter();
    CGetHostByName* pointer = instancePointer();
    instancePointer() = nullptr;
    mutex.leave();
    delete pointer;
}

CGetHostByName::~CGetHostByName() {
    // Waiting callers give up at their next poll; running lookups are waited for.
    m_closing = true;
    while (m_waiters.load() > 0) {
        Infra::CThread::sleep(10);
    }
    for (Slot& slot : m_slots) {
        slot.limitTimer.stopAndWait();
        slot.lookupTimer.stopAndWait();
    }
}

bool CGetHostByName::lookup(const Request& request, void* buffer, int bufferLength, int limitMs) {
    return getAddrInfo(request, buffer, bufferLength, limitMs);
}

bool CGetHostByName::getAddrInfo(const Request& request, void* buffer, int bufferLength, int limitMs) {
    WaiterHold hold(m_waiters);
    if (request.name == nullptr || m_closing) {
        NET_LOG(3, "getAddrInfo failed, Invalid parameter, ADDR_INFO :%p, name :%p!\n",
                static_cast<const void*>(&request), static_cast<const void*>(request.name));
        return false;
    }
    int slot = -1;
    if (!addRequest(slot, request, Callback(), false, limitMs)) {
        return false;
    }
    uint64_t start = Infra::CTime::getCurrentMilliSecond();
    while (!m_closing) {
        if (limitMs > 0 && Infra::CTime::getCurrentMilliSecond() - start >= static_cast<uint64_t>(limitMs)) {
            break;
        }
        if (getAddr(slot, buffer, bufferLength)) {
            return true;
        }
        Infra::CThread::sleep(10);
    }
    NET_LOG(3, "GetHostByName failed, request timeout!\n");
    m_mutex.enter();
    freeSlotNoLock(slot);
    m_mutex.leave();
    return false;
}

void CGetHostByName::freeSlotNoLock(int slotIndex) {
    m_slots[slotIndex].busy = false;
    m_slots[slotIndex].callback = Callback();
}

bool CGetHostByName::addRequest(int& slotIndex, const Request& request, const Callback& callback,
                                bool withCallback, int limitMs) {
    m_mutex.enter();
    int found = -1;
    for (int i = 0; i < kSlots; ++i) {
        if (!m_slots[i].busy && !m_slots[i].lookupTimer.isRunning()) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        m_mutex.leave();
        NET_LOG(3, "getHostByName failed, there is no more resouce to deal the request!\n");
        return false;
    }
    Slot& slot = m_slots[found];
    slot.start = Infra::CTime::getCurrentMilliSecond();
    slot.limit = limitMs > 0 ? static_cast<uint64_t>(limitMs) : 0;
    slot.busy = true;
    slot.done = false;
    slot.succeeded = false;
    slot.finished = false;
    slot.withCallback = withCallback;
    slot.sockKind = request.sockKind;
    slot.name = request.name;
    slot.family = request.family;
    slot.callback = withCallback ? callback : Callback();
    slotIndex = found;
    slot.lookupTimer.start(Infra::CTimer::TimerProc(this, &CGetHostByName::lookupProc), 0, 0, found, 0);
    if (withCallback) {
        slot.limitTimer.start(Infra::CTimer::TimerProc(this, &CGetHostByName::timeoutProc), limitMs, 0, found,
                              0);
    }
    m_mutex.leave();
    return true;
}

void CGetHostByName::lookupProc(int slotIndex) {
    m_mutex.enter();
    Slot& slot = m_slots[slotIndex];
    std::string name = slot.name;
    int family = slot.family;
    int sockKind = slot.sockKind;
    m_mutex.leave();

    Result result{};
    sockaddr_storage address{};
    int addressLength = 0;
    bool succeeded = convert(name.c_str(), family, sockKind, result, address, addressLength);

    m_mutex.enter();
    slot.result = result;
    slot.address = address;
    slot.addressLength = addressLength;
    slot.succeeded = succeeded;
    slot.done = true;
    bool withCallback = slot.withCallback && slot.busy && !slot.finished;
    bool inTime = Infra::CTime::getCurrentMilliSecond() - slot.start < slot.limit || slot.limit == 0;
    Callback callback = slot.callback;
    if (withCallback && succeeded && inTime) {
        slot.finished = true;
        freeSlotNoLock(slotIndex);
    } else {
        withCallback = false;
    }
    m_mutex.leave();
    // Without a callback the slot stays taken until its waiter has copied the result (getAddr).
    if (withCallback) {
        slot.limitTimer.stop();
        if (!callback.empty()) {
            callback(&result, true);
        }
    }
}

void CGetHostByName::timeoutProc(int slotIndex) {
    m_mutex.enter();
    Slot& slot = m_slots[slotIndex];
    if (!slot.withCallback || slot.finished || !slot.busy) {
        m_mutex.leave();
        return;
    }
    slot.finished = true;
    Result result = slot.result;
    Callback callback = slot.callback;
    freeSlotNoLock(slotIndex);
    m_mutex.leave();
    NET_LOG(3, "GetHostByName failed, request timeout!\n");
    slot.lookupTimer.stop();
    if (!callback.empty()) {
        callback(&result, false);
    }
}

bool CGetHostByName::getAddr(int slotIndex, void* buffer, int bufferLength) {
    if (slotIndex < 0 || slotIndex >= kSlots || buffer == nullptr) {
        return false;
    }
    m_mutex.enter();
    Slot& slot = m_slots[slotIndex];
    if (!slot.busy || !slot.done || !slot.succeeded) {
        m_mutex.leave();
        return false;
    }
    if (slot.addressLength > bufferLength) {
        m_mutex.leave();
        NET_LOG(2, "GetHostByName failed, the buffer too short to save the address!\n");
        return false;
    }
    std::memcpy(buffer, &slot.address, static_cast<size_t>(slot.addressLength));
    if (!slot.withCallback) {
        freeSlotNoLock(slotIndex);
    }
    m_mutex.leave();
    return true;
}

bool CGetHostByName::convert(const char* name, int family, int sockKind, Result& result,
                             sockaddr_storage& address, int& addressLength) {
    addrinfo hints{};
    hints.ai_socktype = toSocketType(sockKind);
    hints.ai_family = toHintFamily(family);
    addrinfo* answers = nullptr;
    int error = getaddrinfo(name, nullptr, &hints, &answers);
    if (error != 0) {
        NET_LOG(3, "%s : getaddrinfo failed, errno:%d, %s!\n", NET_FN, error, gai_strerror(error));
        return false;
    }
    bool ok = false;
    for (addrinfo* answer = answers; answer != nullptr; answer = answer->ai_next) {
        if (answer->ai_addr == nullptr ||
            (hints.ai_family != AF_UNSPEC && answer->ai_family != hints.ai_family)) {
            continue;
        }
        if (answer->ai_addrlen > sizeof(address)) {
            continue;
        }
        std::memcpy(&address, answer->ai_addr, answer->ai_addrlen);
        addressLength = static_cast<int>(answer->ai_addrlen);
        if (!addrTostr(fromNativeFamily(answer->ai_family), answer->ai_addr, result.address)) {
            NET_LOG(3, "addrToStr failed\n");
            break;
        }
        result.family = fromNativeFamily(answer->ai_family);
        ok = true;
        break;
    }
    freeaddrinfo(answers);
    return ok;
}

bool CGetHostByName::addrTostr(int family, const sockaddr* address, char* text) {
    const unsigned char* bytes = nullptr;
    if (family == NET_AF_INET) {
        bytes =
            reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    } else if (family == NET_AF_INET6) {
        bytes = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr.s6_addr;
    } else {
        NET_LOG(3, "addrTostr faild, Invalid address family :%d\n", family);
        return false;
    }
    if (inet_ntop_b(family, bytes, text, 48) == nullptr) {
        NET_LOG(3, "inet_ntop_b error:%d, %s\n", netGetLastError(), netErrorText(netGetLastError()).c_str());
        return false;
    }
    return true;
}

}  // namespace NetFramework
}  // namespace General
