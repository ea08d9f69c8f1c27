/*
 * Keeps one SEvent record per watched descriptor in the pool's socket map and runs the owner's
 * hooks when the multiplexer reports it. A record with nonzero revents is in flight: registering,
 * unregistering and removing then only edit it, and handle_netevent applies the result when the
 * hook returns, by arming the socket again or freeing the record. The map's lock is taken before a
 * record's lock, and a map lookup hands the record back locked. Timeouts arrive in microseconds
 * and are kept in milliseconds.
 */
#include "infra/net/CNetSock.h"

#include <csignal>

#include "infra/base/CTime.h"
#include "infra/net/BTree.h"
#include "infra/net/CMultiplexer.h"
#include "infra/net/CNetHandler.h"
#include "infra/net/CNetThread.h"
#include "infra/net/CSock.h"
#include "infra/net/CSockTimer.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/EventBits.h"
#include "infra/net/NetLog.h"
#include "infra/net/SEvent.h"
#include "infra/net/SEventPool.h"
#include "infra/tools/SockFlow.h"

namespace General {
namespace NetFramework {

namespace {

// The pool number is part of the object id, so the pool is found without touching the handler.
// Callers check for null, which means the pool is gone.
CThreadPool* poolOf(int64_t objectId) {
    return CNetThread::GetPool(poolOfId(objectId));
}

// The owner of a record for a log line: looked up, named, released.
std::string ownerName(int64_t ownerId, void*& owner) {
    owner = nullptr;
    CThreadPool* pool = poolOf(ownerId);
    auto* entry = pool ? static_cast<SObjectEntry*>(pool->GetObjectMap().Find(ownerId)) : nullptr;
    if (entry == nullptr) {
        return "NULL";
    }
    // Find returned the handler with a reference, dropped below once the name is copied. The
    // pointer given back is for printing only, as nothing keeps the handler alive after that.
    owner = entry->owner;
    std::string name = entry->owner->ClassName();
    entry->owner->Release();
    return name;
}

void logProtected(const char* format, SEvent* record, CNetHandler* handler) {
    void* owner = nullptr;
    std::string name = ownerName(record->obj_id, owner);
    ::General::Infra::printLog(3, "Unknown", __FILE__, "General::NetFramework::CNetSock", __LINE__, "Unknown",
                               format, static_cast<int>(record->key), owner, name.c_str(),
                               static_cast<void*>(handler), handler->ClassName().c_str());
}

// Protect shuts out other handlers only; the handler whose id the record carries may still change
// or remove its socket.
bool isProtectedFrom(SEvent* record, CNetHandler* handler) {
    return (record->eventMask() & Protect) && record->obj_id != handler->GetObjectId();
}

}  // namespace

int CNetSock::InitEnvironment() {
    // The BSD socket layer needs no start-up. A write to a connection the peer has closed must
    // fail with an error, as the system's sockets do, rather than end the process: the TLS
    // library writes without MSG_NOSIGNAL.
    signal(SIGPIPE, SIG_IGN);
    return CSockTimer::Init();
}

int CNetSock::ClearEnvironment() {
    return 0;
}

int CNetSock::check_valid(int fd) {
    if (fd < 0) {
        NET_LOG(2, "RegisterSock sock fd error, fd: %d\n", fd);
        return -1;
    }
    // Descriptors 0 to 2 are logged but accepted, since a process that closed its standard streams
    // can get these numbers for sockets.
    if (fd <= 2) {
        NET_LOG(3, "RegisterSock sock fd specially with standard stream value: %d\n", fd);
    }
    return 0;
}

int CNetSock::RegisterSock(CNetHandler* handler, CSock* sock, int mask, int timeoutMicroseconds) {
    flowRegister(handler, sock, mask, timeoutMicroseconds);
    int fd = sock ? sock->GetHandle() : -1;
    if (sock == nullptr || check_valid(fd) != 0) {
        NET_LOG(3,
                "CNetSock Register an invalid sock, obj:%p, obj_id:%ld, obj_type:%s, socket:%d\n, mask:%d, "
                "time_out:%u\n",
                static_cast<void*>(handler), static_cast<long>(handler->GetObjectId()),
                handler->ClassName().c_str(), fd, mask, static_cast<unsigned>(timeoutMicroseconds));
        return -1;
    }
    // For this socket type the hook sees the call first. When it answers -1 nothing is recorded
    // here and the caller is told 0, success; UnregisterSock and RemoveSock follow the same
    // pattern.
    if (sock->GetType() == CSock::SOCK_TYPE_SSL_ASYNC_STREAM &&
        sock->registerHook(handler, mask, timeoutMicroseconds, 0) == -1) {
        return 0;
    }
    // Whole milliseconds only: 1500000 becomes 1500, while 999 becomes 0, which means no timeout.
    int timeoutMs = timeoutMicroseconds / 1000;
    CThreadPool* pool = poolOf(handler->GetObjectId());
    if (pool == nullptr) {
        return -1;  // the pool was torn down under a handler that outlived it
    }
    BTree& map = pool->GetSockMap();
    // The writer lock spans lookup and insertion, so two threads registering the same descriptor
    // cannot both insert a record.
    map.LockWrite();
    auto* record = static_cast<SEvent*>(map.FindNoLock(fd));
    if (record != nullptr) {
        // The map is let go but the record stays locked; modify_exist_event releases it on each of
        // its paths.
        map.Unlock();
        return modify_exist_event(handler, record, mask, timeoutMs);
    }
    if (map.size() >= CMultiplexer::kMaxSetSize - 1) {
        // The sets hold 4096 descriptors with the wake pipe among them; a registration beyond
        // that could never be watched, so it is refused rather than left silent.
        map.Unlock();
        NET_LOG(2, "CNetSock Register refused, the descriptor sets are full, obj:%p, socket:%d\n",
                static_cast<void*>(handler), fd);
        return -1;
    }
    record = SEventPool::instance().Get();
    // Records come from a pool and go back to it, so the fields of an earlier socket are
    // overwritten before the map can show this one.
    record->key = fd;
    record->obj_id = handler->GetObjectId();
    record->revents() = 0;
    record->eventMask() = static_cast<unsigned>(mask);
    record->setTime() = 0;
    record->timeOut() = 0;
    record->timer = {};
    record->timer.container = record;
    record->next = nullptr;
    // Locked before the insertion makes it findable: another thread that looks it up waits until
    // timer, arming and socket count are all in place.
    record->lock.enter();
    map.InsertNoLock(fd, record);
    map.Unlock();
    flowNewEvent(handler, fd, mask, timeoutMs);
    if (timeoutMs > 0) {
        CSockTimer::Add(record, timeoutMs);
    }
    // A page connection asks for the main thread's reading once registered; a mark left on this
    // number by a socket that ended unregistered is not this socket's.
    pool->GetMultiplexer().ClearIdleReader(fd);
    pool->GetMultiplexer().Add(record);
    handler->IncSockCount();
    record->lock.leave();
    return 0;
}

int CNetSock::modify_exist_event(CNetHandler* handler, SEvent* record, int mask, int timeoutMs) {
    // A record marked Delete was given up by its owner during a dispatch, so another handler may
    // take it over.
    if (isProtectedFrom(record, handler) && !(record->eventMask() & Delete)) {
        logProtected(
            "modify a protected socket event failed, socket:%d, owner:%p, owner type:%s, new:%p, new "
            "type:%s,\n",
            record, handler);
        record->lock.leave();
        return -1;
    }
    flowExistEvent(handler, record, mask, timeoutMs);
    record->obj_id = handler->GetObjectId();
    // In flight, the new timeout is only stored, and handle_netevent starts the timer after the
    // hook. An idle record gets its timer changed at once.
    bool inFlight = record->revents() != 0;
    if (record->setTime() != 0 || timeoutMs != 0) {
        if (inFlight) {
            record->setTime() = timeoutMs;
        } else {
            reset_timer(record, timeoutMs);
        }
    }
    // Bits are added, never replaced: registering Write on a socket watched for Read leaves both.
    // Taking bits away is UnregisterSock's work.
    record->eventMask() |= static_cast<unsigned>(mask);
    CThreadPool* pool = poolOf(handler->GetObjectId());
    // A socket in flight is disarmed, and handle_netevent arms it with the mask as it then stands.
    // Arming it here could start a second dispatch beside the running one.
    if (!inFlight) {
        pool->GetMultiplexer().Modify(record);
    }
    // RemoveSock had already lowered the count and left the freeing to the dispatch. Counting the
    // socket again and clearing Delete revives the record, so handle_netevent keeps it.
    if (record->eventMask() & Delete) {
        handler->IncSockCount();
        record->eventMask() &= ~static_cast<unsigned>(Delete);
    }
    record->lock.leave();
    return 0;
}

int CNetSock::UnregisterSock(CNetHandler* handler, CSock* sock, int mask) {
    flowUnregister(handler, sock, mask);
    if (sock == nullptr) {
        return 0;
    }
    if (sock->GetType() == CSock::SOCK_TYPE_SSL_ASYNC_STREAM &&
        sock->unregisterHook(handler, mask, 0) == -1) {
        return 0;
    }
    CThreadPool* pool = poolOf(handler->GetObjectId());
    if (pool == nullptr) {
        return 0;
    }
    auto* record = static_cast<SEvent*>(pool->GetSockMap().Find(sock->GetHandle()));
    if (record == nullptr) {
        return 0;
    }
    if (isProtectedFrom(record, handler)) {
        logProtected(
            "unregister a protected socket event failed, socket:%d, owner:%p, owner type:%s, new:%p, new "
            "type:%s\n",
            record, handler);
        record->lock.leave();
        return -1;
    }
    unsigned bits = static_cast<unsigned>(mask);
    // Clearing the last bit does not end the registration: the record stays in the map and counted
    // until RemoveSock.
    if (record->eventMask() & bits) {
        record->eventMask() &= ~bits;
    }
    // With neither Read nor Write wanted there is nothing left to time out.
    if (!(record->eventMask() & (Read | Write)) && CSockTimer::IsArmed(record)) {
        CSockTimer::Delete(record);
    }
    if (record->revents() == 0) {
        pool->GetMultiplexer().Modify(record);
    }
    record->lock.leave();
    return 0;
}

int CNetSock::RemoveSock(CNetHandler* handler, CSock* sock) {
    flowRemove(handler, sock);
    if (sock == nullptr) {
        return 0;
    }
    if (sock->GetType() == CSock::SOCK_TYPE_SSL_ASYNC_STREAM && sock->removeHook(handler, 0) == -1) {
        return 0;
    }
    int fd = sock->GetHandle();
    CThreadPool* pool = poolOf(handler->GetObjectId());
    if (pool == nullptr) {
        return 0;
    }
    BTree& map = pool->GetSockMap();
    map.LockWrite();
    auto* record = static_cast<SEvent*>(map.FindNoLock(fd));
    if (record == nullptr) {
        map.Unlock();
        return 0;
    }
    if (isProtectedFrom(record, handler)) {
        record->lock.leave();
        map.Unlock();
        logProtected(
            "remove a protected socket failed, socket:%d, owner:%p, owner type:%s, new:%p, new type:%s\n",
            record, handler);
        return -1;
    }
    // The dispatching thread still uses the record, so it is only marked and handle_netevent frees
    // it. The Delete test keeps a second removal from lowering the count twice. Storing QV_POLLDEL
    // keeps revents nonzero, thus still in flight, and the new mask drops Protect along with the
    // rest.
    if (record->revents() != 0) {
        map.Unlock();
        if (!(record->eventMask() & Delete)) {
            handler->DecSockCount();
            record->revents() = QV_POLLDEL;
            record->eventMask() = Delete;
        }
        flowRemoveDeferred(handler, fd);
        record->lock.leave();
        return 0;
    }
    handler->DecSockCount();
    // Taken out of the multiplexer first, because remove_sock returns the record to the pool,
    // where another registration may pick it up.
    pool->GetMultiplexer().Remove(record);
    remove_sock(record);
    flowRemoveIdle(handler, fd);
    return 0;
}

// Expects the map's writer lock and the record's lock to be held, and releases both. The timer is
// deleted before the record goes back to the pool, so it cannot fire on a record that serves
// another socket.
void CNetSock::remove_sock(SEvent* record) {
    flowRemoveSock(record);
    CThreadPool* pool = poolOf(record->obj_id);
    pool->GetSockMap().RemoveNoLock(record->key);
    pool->GetSockMap().Unlock();
    if (CSockTimer::IsArmed(record)) {
        CSockTimer::Delete(record);
    }
    record->lock.leave();
    SEventPool::instance().Put(record);
}

// A timeout of zero or less removes the timer; a positive one restarts an armed timer or adds a
// new one. Callers hold the record's lock.
void CNetSock::reset_timer(SEvent* record, int timeoutMs) {
    flowResetTimer(record, timeoutMs);
    if (timeoutMs > 0) {
        if (CSockTimer::IsArmed(record)) {
            CSockTimer::Reset(record, timeoutMs);
        } else {
            CSockTimer::Add(record, timeoutMs);
        }
        return;
    }
    if (CSockTimer::IsArmed(record)) {
        CSockTimer::Delete(record);
    }
}

// Must follow RegisterSock, which clears the mark for a new record. A missing pool, a null socket
// or an asynchronous TLS socket is passed over silently.
void CNetSock::PreferIdleReader(CNetHandler* handler, CSock* sock) {
    CThreadPool* pool = poolOf(handler->GetObjectId());
    if (pool != nullptr && sock != nullptr && sock->GetType() != CSock::SOCK_TYPE_SSL_ASYNC_STREAM) {
        pool->GetMultiplexer().PreferIdleReader(sock->GetHandle());
    }
}

int CNetSock::handle_netevent(SEvent* record) {
    // The record is in flight: only its lock holder changes it, and nobody else dispatches it.
    record->lock.enter();
    // Copied under the lock, which is then left so that the hook can register or remove its own
    // socket; doing so may change both fields before the hook returns.
    int64_t ownerId = record->obj_id;
    uint16_t revents = record->revents();
    record->lock.leave();
    int64_t result = 0;
    if (revents & (QV_POLLIN_TIMEOUT | QV_POLLOUT_TIMEOUT)) {
        result = handle_timeout(record, ownerId, revents);
    } else {
        result = handle_net(record, ownerId, revents);
    }
    CThreadPool* pool = poolOf(ownerId);
    BTree& map = pool->GetSockMap();
    record->lock.enter();
    flowEventEnd(record, revents, result);
    if (record->eventMask() & Delete) {
        // Removing takes the map's writer lock, which comes before a record's lock. The record
        // stays meanwhile: it is in flight, so only this thread frees it.
        record->lock.leave();
        map.LockWrite();
        record->lock.enter();
        // Tested again because the lock was open for a moment: a registration in between clears
        // Delete, and the record then goes on to be armed below.
        if (record->eventMask() & Delete) {
            pool->GetMultiplexer().Forget(record);
            remove_sock(record);
            return 0;
        }
        map.Unlock();
    }
    // The socket was removed and registered anew during the hook. The old hook's result must not
    // set the new registration's timeout, so the stored one applies.
    if (record->revents() & QV_POLLDEL) {
        result = 0;
    }
    // Ends the flight, and comes before arming so that the next report starts from an empty field.
    // The pool is looked up again since a new owner may belong to another one.
    record->revents() = 0;
    CThreadPool* current = poolOf(record->obj_id);
    (current ? current : pool)->GetMultiplexer().Add(record);
    int timeoutMs = record->setTime();
    // A positive result is the next timeout in microseconds: 2500000 gives 2500 ms and is
    // remembered. Zero keeps the stored timeout. A negative one stops the timer but leaves the
    // socket registered and armed.
    if (result > 0) {
        timeoutMs = static_cast<int>(result / 1000);
        record->setTime() = timeoutMs;
    } else if (result < 0) {
        timeoutMs = 0;
    }
    reset_timer(record, timeoutMs);
    record->lock.leave();
    return 0;
}

int CNetSock::handle_net(SEvent* record, int64_t ownerId, uint16_t revents) {
    CThreadPool* pool = poolOf(ownerId);
    auto* entry = pool ? static_cast<SObjectEntry*>(pool->GetObjectMap().Find(ownerId)) : nullptr;
    int fd = static_cast<int>(record->key);
    // The owner is no longer in the object map, so no hook runs; -1 makes handle_netevent drop the
    // timer.
    if (entry == nullptr) {
        flowNotFound("handle_net", ownerId, fd);
        return -1;
    }
    CNetHandler* handler = entry->owner;
    flowHandle("handle_net", handler, fd, revents);
    CThreadPool::SetThreadModule(handler);
    int result = -1;
    // An error is reported alone, without the read and write hooks. Otherwise both may run, input
    // first, and the later result counts: 5000000 from input and -1 from output yield -1, so no
    // timer.
    if (revents & QV_POLLERR) {
        result = handler->handle_exception(fd);
    } else {
        if (revents & QV_POLLIN) {
            result = handler->handle_input(fd);
        }
        if (revents & QV_POLLOUT) {
            result = handler->handle_output(fd);
        }
    }
    CThreadPool::SetThreadModule(nullptr);
    handler->Release();
    return result;
}

int CNetSock::handle_timeout(SEvent* record, int64_t ownerId, uint16_t revents) {
    CThreadPool* pool = poolOf(ownerId);
    auto* entry = pool ? static_cast<SObjectEntry*>(pool->GetObjectMap().Find(ownerId)) : nullptr;
    int fd = static_cast<int>(record->key);
    if (entry == nullptr) {
        flowNotFound("handle_timeout", ownerId, fd);
        return -1;
    }
    CNetHandler* handler = entry->owner;
    flowHandle("handle_timeout", handler, fd, revents);
    CThreadPool::SetThreadModule(handler);
    // One timeout hook runs per dispatch, input before output, and its result is ignored. The -1
    // returned below leaves the timer off afterwards, so a timeout does not repeat by itself.
    if (revents & QV_POLLIN_TIMEOUT) {
        handler->handle_input_timeout(fd);
    } else {
        handler->handle_output_timeout(fd);
    }
    CThreadPool::SetThreadModule(nullptr);
    handler->Release();
    return -1;
}

}  // namespace NetFramework
}  // namespace General
