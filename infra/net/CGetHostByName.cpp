/*
 * Resolves host names within a time limit, although a call into the resolver cannot be
 * interrupted. A request gets a slot and a detached thread; slot and thread share one
 * reference-counted record, so a late answer lands in memory that still exists. A blocking caller
 * polls its slot until the answer, its limit, a stop flag or teardown; with a callback, the job
 * and the limit timer compete to report once. Given-up lookups free their slots up to a
 * process-wide count. A record's reporting mutex is taken before its data mutex, and the callback
 * runs with only the former held.
 */
#include "infra/net/CGetHostByName.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "infra/base/CThread.h"
#include "infra/base/CTime.h"
#include "infra/net/InetNtop.h"
#include "infra/net/NetLog.h"
#include "infra/net/ResolverStandIn.h"
#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

namespace {

// Allocated once and not deleted, so it can still be locked while static objects are being
// destroyed at exit.
Infra::CMutex& instanceMutex() {
    static Infra::CMutex* mutex = new Infra::CMutex();
    return *mutex;
}

// Handed out by reference so that callers can replace it; read and write it only with
// instanceMutex held.
CGetHostByName*& instancePointer() {
    static CGetHostByName* pointer = nullptr;
    return pointer;
}

// An unknown kind falls back to a stream socket: 7 gives SOCK_STREAM, while 3 gives 0.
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
            // Zero in ai_socktype puts no restriction on the type, so the resolver may list one
            // address several times, once per type.
            return 0;
        default:
            NET_LOG(3, "The Socktype is not specified, the default setting is SOCK_STREAM!\n");
            return SOCK_STREAM;
    }
}

// Translates the NET_AF_ constants into the platform's. An unknown value becomes AF_UNSPEC, so the
// answer may then be of either family.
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

int systemResolve(const char* name, const addrinfo* hints, addrinfo** answers) {
    return ResolverStandIn::Resolve(name, hints, answers);
}

void systemRelease(addrinfo* answers) {
    freeaddrinfo(answers);
}

// The two functions are kept as a pair under one mutex, because a list must be freed by the
// counterpart of whatever allocated it.
struct ResolverSetting {
    std::mutex mutex;
    CGetHostByName::Resolver resolver{&systemResolve, &systemRelease};
};

ResolverSetting& resolverSetting() {
    static auto* setting = new ResolverSetting();
    return *setting;
}

// Returns a copy, so a lookup under way keeps its own pair when SetResolver changes the setting.
CGetHostByName::Resolver currentResolver() {
    ResolverSetting& setting = resolverSetting();
    std::lock_guard<std::mutex> lock(setting.mutex);
    return setting.resolver;
}

// Lookups that outlive their waiters, across instances: their jobs end on their own.
std::atomic<int> g_stuckLookups{0};

// Counts one more stuck lookup; false when kMaxStuck are counted already.
bool countStuckLookup() {
    // A failed exchange reloads stuck and the bound is tested again, so the count cannot pass
    // kMaxStuck. If two threads both read kMaxStuck - 1, one wins and the other then reads
    // kMaxStuck and gets false.
    int stuck = g_stuckLookups.load();
    while (stuck < CGetHostByName::kMaxStuck) {
        if (g_stuckLookups.compare_exchange_weak(stuck, stuck + 1)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Creates the instance on first use, and again after destroy. The pointer is not counted as a
// waiter, so a caller must not use it across a destroy; Lookup does its own counting.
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

bool CGetHostByName::Lookup(const Request& request, void* buffer, int bufferLength, int limitMs,
                            const std::atomic<bool>* stop) {
    Infra::CMutex& mutex = instanceMutex();
    mutex.enter();
    CGetHostByName*& pointer = instancePointer();
    if (pointer == nullptr) {
        pointer = new CGetHostByName();
    }
    CGetHostByName* current = pointer;
    // Counted before the mutex is released: destroy takes the pointer under the same mutex, so its
    // destructor sees this waiter and holds off freeing the object.
    ++current->m_waiters;
    mutex.leave();
    bool found = current->lookup(request, buffer, bufferLength, limitMs, stop);
    // The last touch of the instance; once the count reaches zero a waiting destructor may go on.
    --current->m_waiters;
    return found;
}

// Falls back to the IPv4 address in IPv4-mapped IPv6 form, so the caller needs only one address
// type. On false, found is left as it was.
bool CGetHostByName::LookupIPv6OrMapped(const char* name, sockaddr_in6& found, int limitMs,
                                        const std::atomic<bool>* stop) {
    const uint64_t start = Infra::CTime::getCurrentMilliSecond();
    const Request six{name, NET_AF_INET6, 0};
    if (Lookup(six, &found, sizeof(found), limitMs, stop)) {
        return true;
    }
    // A stopped caller also gets false from the first lookup; without this test a second job would
    // be started for nobody.
    if (stop != nullptr && stop->load()) {
        return false;
    }
    // The IPv4 lookup has what the IPv6 one left of the limit.
    int leftMs = 0;
    // A limit of zero or less means no limit, and leftMs stays 0 to pass that on. That is also why
    // a used-up limit must return here: a remainder of 0 would wait forever. With a limit of 3000
    // and 1200 spent, the IPv4 lookup gets 1800.
    if (limitMs > 0) {
        const uint64_t spent = Infra::CTime::getCurrentMilliSecond() - start;
        if (spent >= static_cast<uint64_t>(limitMs)) {
            return false;
        }
        leftMs = limitMs - static_cast<int>(spent);
    }
    sockaddr_in four{};
    const Request v4{name, NET_AF_INET, 0};
    if (!Lookup(v4, &four, sizeof(four), leftMs, stop)) {
        return false;
    }
    // The zeroed structure supplies the ten leading zero bytes of the mapped form; two 0xff bytes
    // and the four IPv4 bytes follow. Those are already in network order and are copied unchanged.
    sockaddr_in6 mapped{};
    mapped.sin6_family = AF_INET6;
    mapped.sin6_addr.s6_addr[10] = 0xff;
    mapped.sin6_addr.s6_addr[11] = 0xff;
    std::memcpy(mapped.sin6_addr.s6_addr + 12, &four.sin_addr, 4);
    mapped.sin6_port = four.sin_port;
    found = mapped;
    return true;
}

// The pointer is detached under the mutex but deleted outside it, since the destructor waits for
// callers and would otherwise block new ones. A Lookup arriving meanwhile makes a fresh instance.
void CGetHostByName::destroy() {
    Infra::CMutex& mutex = instanceMutex();
    mutex.enter();
    CGetHostByName* pointer = instancePointer();
    instancePointer() = nullptr;
    mutex.leave();
    delete pointer;
}

// One lookup, shared by its slot and its job: the job keeps it however long the resolver takes.
struct CGetHostByName::LookupRecord {
    // Fixed when made.
    std::string name;
    int family = 0;
    int sockKind = 0;
    Resolver resolver{};
    addrinfo hints{};
    uint64_t start = 0;
    // Milliseconds from start; 0 means no limit.
    uint64_t limit = 0;
    bool withCallback = false;
    // Under the mutex.
    std::mutex mutex;
    Result result{};
    sockaddr_storage address{};
    int addressLength = 0;
    bool done = false;
    // Has a meaning only once done is set.
    bool succeeded = false;
    std::string failure;        // why it failed, logged by its waiter (the job logs nothing)
    bool waiterGone = false;    // the waiter took its answer or gave up; a callback has run
    bool countedStuck = false;  // given up while in the resolver, counted in g_stuckLookups
    Callback callback;
    // Held while a callback runs, so a teardown returns only once none runs.
    std::mutex reporting;
};

// An incomplete pair restores the system resolver. The change applies to lookups registered
// afterwards.
void CGetHostByName::SetResolver(const Resolver& resolver) {
    ResolverSetting& setting = resolverSetting();
    std::lock_guard<std::mutex> lock(setting.mutex);
    const bool complete = resolver.resolve != nullptr && resolver.release != nullptr;
    setting.resolver = complete ? resolver : Resolver{&systemResolve, &systemRelease};
}

int CGetHostByName::StuckLookups() {
    return g_stuckLookups.load();
}

CGetHostByName::~CGetHostByName() {
    // Waiting callers give up at their next poll; lookups still in the resolver end on their own
    // and drop their answers. A callback running now is waited for; none runs after this.
    m_closing = true;
    // Callers inside getAddrInfo notice m_closing after at most one polling sleep and then leave.
    while (m_waiters.load() > 0) {
        Infra::CThread::sleep(10);
    }
    for (Slot& slot : m_slots) {
        // Stopped before the record's locks are taken: timeoutProc needs the same locks, so
        // waiting for it while holding them could deadlock.
        slot.limitTimer.stopAndWait();
        if (!slot.lookup) {
            continue;
        }
        std::lock_guard<std::mutex> reporting(slot.lookup->reporting);
        std::lock_guard<std::mutex> lock(slot.lookup->mutex);
        // A job that finishes later finds this set and returns without reporting. It uses only its
        // record and globals, so it may outlive the instance.
        slot.lookup->waiterGone = true;
        slot.lookup->callback = Callback();
    }
}

bool CGetHostByName::lookup(const Request& request, void* buffer, int bufferLength, int limitMs,
                            const std::atomic<bool>* stop) {
    return getAddrInfo(request, buffer, bufferLength, limitMs, stop);
}

// Turns the asynchronous job into a blocking call by looking at the slot every 10 ms. With no free
// slot it fails at once instead of queueing.
bool CGetHostByName::getAddrInfo(const Request& request, void* buffer, int bufferLength, int limitMs,
                                 const std::atomic<bool>* stop) {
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
    while (!m_closing && (stop == nullptr || !stop->load())) {
        // Tested before the answer is looked at. With a limit of 25 the slot is read at about 0,
        // 10 and 20 ms; at 30 the caller gives up, even if an answer came in between.
        if (limitMs > 0 && Infra::CTime::getCurrentMilliSecond() - start >= static_cast<uint64_t>(limitMs)) {
            break;
        }
        const Answer answer = takeAnswer(slot, buffer, bufferLength);
        if (answer != Answer::Pending) {
            // A failed lookup is reported when it fails (the resolver logged why).
            return answer == Answer::Found;
        }
        Infra::CThread::sleep(10);
    }
    NET_LOG(3, "GetHostByName failed, request timeout!\n");
    // Reached on limit, stop and closing alike. Without this the slot would stay taken, because
    // isFreeNoLock requires the waiter to be gone.
    giveUp(slot);
    return false;
}

// Call with m_mutex held; the record's mutex is taken inside it. A finished job alone does not
// free a slot, since its waiter may not have read the answer yet.
bool CGetHostByName::isFreeNoLock(int slotIndex) {
    const std::shared_ptr<LookupRecord>& lookup = m_slots[slotIndex].lookup;
    if (!lookup) {
        return true;
    }
    std::lock_guard<std::mutex> lock(lookup->mutex);
    return lookup->waiterGone && (lookup->done || lookup->countedStuck);
}

// Returns true once a slot is taken, even if no thread could be started; that failure shows up in
// the record. On false, slotIndex is untouched.
bool CGetHostByName::addRequest(int& slotIndex, const Request& request, const Callback& callback,
                                bool withCallback, int limitMs) {
    auto lookup = std::make_shared<LookupRecord>();
    lookup->name = request.name;
    lookup->family = request.family;
    lookup->sockKind = request.sockKind;
    lookup->hints = hintsFor(request.family, request.sockKind);
    lookup->resolver = currentResolver();
    lookup->start = Infra::CTime::getCurrentMilliSecond();
    // A negative limit is mapped to 0 here, as the cast would turn it into an enormous one.
    lookup->limit = limitMs > 0 ? static_cast<uint64_t>(limitMs) : 0;
    lookup->withCallback = withCallback;
    lookup->callback = withCallback ? callback : Callback();
    m_mutex.enter();
    int found = -1;
    for (int i = 0; i < kSlots && found < 0; ++i) {
        if (isFreeNoLock(i)) {
            found = i;
        }
    }
    if (found < 0) {
        m_mutex.leave();
        NET_LOG(3, "getHostByName failed, there is no more resouce to deal the request!\n");
        return false;
    }
    Slot& slot = m_slots[found];
    // Drops only the slot's reference to the previous record. A stuck job still owns that record,
    // so its late answer cannot reach the new lookup.
    slot.lookup = lookup;
    slotIndex = found;
    try {
        // The lambda captures the shared pointer by value and nothing of this instance, which a
        // detached thread could outlast.
        std::thread([lookup] { runLookup(lookup); }).detach();
    } catch (const std::system_error&) {
        // No thread for the job: the lookup fails as the resolver's refusal would.
        std::lock_guard<std::mutex> lock(lookup->mutex);
        // With succeeded still false and no failure text, takeAnswer reports a failure without
        // logging a reason.
        lookup->done = true;
    }
    if (withCallback) {
        // The slot's timer may still be set for an earlier lookup, so it is stopped before being
        // started with the new limit.
        slot.limitTimer.stop();
        slot.limitTimer.start(Infra::CTimer::TimerProc(this, &CGetHostByName::timeoutProc), limitMs, 0, found,
                              0);
    }
    m_mutex.leave();
    return true;
}

void CGetHostByName::runLookup(const std::shared_ptr<LookupRecord>& lookup) {
    Result result{};
    sockaddr_storage address{};
    int addressLength = 0;
    std::string failure;
    // Runs without any lock, as it may block for long; waiters can keep polling the record
    // meanwhile.
    const bool succeeded = resolveWith(lookup->resolver, lookup->name.c_str(), lookup->hints, result, address,
                                       addressLength, failure);
    // Held until the callback returns, which makes the destructor and timeoutProc wait for it. A
    // callback must therefore not destroy the instance.
    std::lock_guard<std::mutex> reporting(lookup->reporting);
    Callback callback;
    {
        std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->result = result;
        lookup->address = address;
        lookup->addressLength = addressLength;
        lookup->succeeded = succeeded;
        lookup->failure = std::move(failure);
        lookup->done = true;
        // The resolver has returned, so the lookup gives back its place in the stuck count.
        // Setting done under the same lock keeps the slot free if it still holds this record.
        if (lookup->countedStuck) {
            lookup->countedStuck = false;
            g_stuckLookups.fetch_sub(1);
        }
        // With a callback a failure is reported now and a success within the limit; a success
        // past it is the limit timer's failure. A waiter without one reads the answer by its slot.
        const bool inTime =
            lookup->limit == 0 || Infra::CTime::getCurrentMilliSecond() - lookup->start < lookup->limit;
        if (!lookup->withCallback || lookup->waiterGone || (succeeded && !inTime)) {
            return;
        }
        // Claims the report before the data mutex is released, so the timer cannot report the same
        // lookup again.
        lookup->waiterGone = true;
        callback = lookup->callback;
    }
    if (!callback.empty()) {
        // The result is a local of this thread, valid only during the call.
        callback(&result, succeeded);
    }
}

void CGetHostByName::timeoutProc(int slotIndex) {
    if (slotIndex < 0 || slotIndex >= kSlots) {
        return;
    }
    // Only the pointer is fetched under m_mutex. Waiting for reporting with it held would block
    // all slots for as long as a callback runs.
    m_mutex.enter();
    std::shared_ptr<LookupRecord> lookup = m_slots[slotIndex].lookup;
    m_mutex.leave();
    if (!lookup) {
        return;
    }
    std::lock_guard<std::mutex> reporting(lookup->reporting);
    Result result{};
    Callback callback;
    {
        std::lock_guard<std::mutex> lock(lookup->mutex);
        // Also turns away a firing meant for an earlier lookup in this slot: the newer record's
        // limit has not passed yet.
        const bool limitPassed = Infra::CTime::getCurrentMilliSecond() - lookup->start >= lookup->limit;
        if (!lookup->withCallback || lookup->waiterGone || !limitPassed) {
            return;
        }
        lookup->waiterGone = true;
        // A job that has finished, though late, is not stuck. If the count is full this stays
        // false and the slot remains taken until the resolver returns.
        lookup->countedStuck = !lookup->done && countStuckLookup();
        result = lookup->result;
        callback = lookup->callback;
    }
    NET_LOG(3, "GetHostByName failed, request timeout!\n");
    if (!callback.empty()) {
        callback(&result, false);
    }
}

// Hands over an answer and marks its waiter gone, which releases the slot. Records with a callback
// are left unmarked, since the mark would suppress their report.
CGetHostByName::Answer CGetHostByName::takeAnswer(int slotIndex, void* buffer, int bufferLength) {
    if (slotIndex < 0 || slotIndex >= kSlots || buffer == nullptr) {
        return Answer::Failed;
    }
    m_mutex.enter();
    std::shared_ptr<LookupRecord> lookup = m_slots[slotIndex].lookup;
    m_mutex.leave();
    if (!lookup) {
        return Answer::Failed;
    }
    std::unique_lock<std::mutex> lock(lookup->mutex);
    if (!lookup->done) {
        return Answer::Pending;
    }
    if (!lookup->succeeded) {
        lookup->waiterGone = !lookup->withCallback;
        const std::string failure = lookup->failure;
        lock.unlock();
        // Empty when no thread could be started or when the resolver listed no usable address.
        if (!failure.empty()) {
            NET_LOG(3, "%s", failure.c_str());
        }
        return Answer::Failed;
    }
    // Can happen when the family is left open: a buffer for a 16-byte IPv4 address cannot take a
    // 28-byte IPv6 one. Nothing is copied.
    if (lookup->addressLength > bufferLength) {
        lock.unlock();
        NET_LOG(2, "GetHostByName failed, the buffer too short to save the address!\n");
        return Answer::Pending;  // the caller polls on until its limit
    }
    std::memcpy(buffer, &lookup->address, static_cast<size_t>(lookup->addressLength));
    if (!lookup->withCallback) {
        lookup->waiterGone = true;
    }
    return Answer::Found;
}

// False covers both a failed lookup and one still running.
bool CGetHostByName::getAddr(int slotIndex, void* buffer, int bufferLength) {
    return takeAnswer(slotIndex, buffer, bufferLength) == Answer::Found;
}

// The index must come from a successful addRequest; it is not range-checked here.
void CGetHostByName::giveUp(int slotIndex) {
    m_mutex.enter();
    std::shared_ptr<LookupRecord> lookup = m_slots[slotIndex].lookup;
    m_mutex.leave();
    if (!lookup) {
        return;
    }
    std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->waiterGone = true;
    // Counted, the slot is free at once and the late answer is dropped; past the count the
    // lookup keeps its slot until the resolver lets it go.
    if (!lookup->done && !lookup->countedStuck) {
        lookup->countedStuck = countStuckLookup();
    }
}

// Resolves on the calling thread, without slot or limit, so it blocks for as long as the resolver
// does.
bool CGetHostByName::convert(const char* name, int family, int sockKind, Result& result,
                             sockaddr_storage& address, int& addressLength) {
    std::string failure;
    const bool ok = resolveWith(currentResolver(), name, hintsFor(family, sockKind), result, address,
                                addressLength, failure);
    if (!failure.empty()) {
        NET_LOG(3, "%s", failure.c_str());
    }
    return ok;
}

// The remaining fields stay zero, which asks for no flags and any protocol.
addrinfo CGetHostByName::hintsFor(int family, int sockKind) {
    addrinfo hints{};
    hints.ai_socktype = toSocketType(sockKind);
    hints.ai_family = toHintFamily(family);
    return hints;
}

// Takes the first answer of the wanted family that fits. Failure text is returned instead of
// logged, because the job thread must not log. On false, address and addressLength may already
// have been written.
bool CGetHostByName::resolveWith(const Resolver& resolver, const char* name, const addrinfo& hints,
                                 Result& result, sockaddr_storage& address, int& addressLength,
                                 std::string& failure) {
    addrinfo* answers = nullptr;
    int error = resolver.resolve(name, &hints, &answers);
    if (error != 0) {
        failure = std::string(NET_FN) + " : getaddrinfo failed, errno:" + std::to_string(error) + ", " +
                  gai_strerror(error) + "!\n";
        return false;
    }
    bool ok = false;
    for (addrinfo* answer = answers; answer != nullptr; answer = answer->ai_next) {
        if (answer->ai_addr == nullptr ||
            (hints.ai_family != AF_UNSPEC && answer->ai_family != hints.ai_family)) {
            continue;
        }
        // Keeps the copy below from running past the end of address.
        if (answer->ai_addrlen > sizeof(address)) {
            continue;
        }
        std::memcpy(&address, answer->ai_addr, answer->ai_addrlen);
        addressLength = static_cast<int>(answer->ai_addrlen);
        // addressText expects the NET_AF_ constants, hence the conversion. An answer that cannot
        // be written as text ends the search; later ones are not tried.
        if (!addressText(fromNativeFamily(answer->ai_family), answer->ai_addr, result.address, failure)) {
            failure += "addrToStr failed\n";
            break;
        }
        result.family = fromNativeFamily(answer->ai_family);
        ok = true;
        break;
    }
    // Reached on success and failure alike once there is a list; everything needed from it has
    // been copied by now.
    resolver.release(answers);
    return ok;
}

bool CGetHostByName::addrTostr(int family, const sockaddr* address, char* text) {
    std::string failure;
    const bool ok = addressText(family, address, text, failure);
    if (!ok) {
        NET_LOG(3, "%s", failure.c_str());
    }
    return ok;
}

// The address must really be of the structure that family names, as it is cast accordingly. The
// text buffer needs 48 bytes, enough for the longest IPv6 text of 45 characters and its
// terminator.
bool CGetHostByName::addressText(int family, const sockaddr* address, char* text, std::string& failure) {
    const unsigned char* bytes = nullptr;
    if (family == NET_AF_INET) {
        bytes =
            reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    } else if (family == NET_AF_INET6) {
        bytes = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr.s6_addr;
    } else {
        failure = "addrTostr faild, Invalid address family :" + std::to_string(family) + "\n";
        return false;
    }
    if (inet_ntop_b(family, bytes, text, 48) == nullptr) {
        failure = "inet_ntop_b error:" + std::to_string(netGetLastError()) + ", " +
                  netErrorText(netGetLastError()) + "\n";
        return false;
    }
    return true;
}

}  // namespace NetFramework
}  // namespace General
