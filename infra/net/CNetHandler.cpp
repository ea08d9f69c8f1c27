/*
 * Gives network objects their identity, use count and close protocol through one heap record that
 * is also handed to the pool. Construction places the record in pool 0; Close flips its state once
 * and posts the close message, and the Release that brings the use count to zero runs
 * handle_close. Socket calls go on to CNetSock, messages to CMessage and timers to CNetTimer. The
 * record's lock guards state and closeDone.
 */
#include "infra/net/CNetHandler.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "infra/base/CustomAbort.h"
#include "infra/net/CMessage.h"
#include "infra/net/CNetSock.h"
#include "infra/net/CNetThread.h"
#include "infra/net/CNetTimer.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/EventBits.h"
#include "infra/net/NetLog.h"

namespace General {
namespace NetFramework {

CNetHandler::CNetHandler() : m_record(new SNetHandlerRecord()) {
    open_object(0);
}

// Close must have run before destruction: a record in any other state goes to custom_abort, while
// sockets still counted are merely logged.
CNetHandler::~CNetHandler() {
    if (m_record->state != SNetHandlerRecord::kClosing) {
        custom_abort("__m_magic == 0x0202", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    }
    if (m_record->sockCount->value() > 0) {
        NET_LOG(2,
                "this:%p some sockets registered on obj %p has not been removed, please remove it before "
                "close the "
                "obj!\n",
                static_cast<void*>(this), static_cast<void*>(this));
    }
    delete m_record->useCount;
    delete m_record->sockCount;
    delete m_record;
}

void CNetHandler::open_object(unsigned pool) {
    m_record->state = SNetHandlerRecord::kOpen;
    m_record->closeDone = 0;
    m_record->entry.owner = this;
    m_record->useCount = new Infra::CAtomicCount(0);
    m_record->sockCount = new Infra::CAtomicCount(0);
    CThreadPool* threadPool =
        pool < CNetThread::kMaxPools ? CNetThread::GetPool(static_cast<int>(pool)) : nullptr;
    if (threadPool == nullptr) {
        NET_LOG(1, "this:%p Can't find the thread pool %d, create thread pool first!\n",
                static_cast<void*>(this), static_cast<int>(pool));
        custom_abort("pool != NULL", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    }
    // Handed over last, once owner, state and both counts are filled in, because whoever finds the
    // entry through the pool's map uses them at once.
    threadPool->AddObject(m_record);
}

// Keeps the low 32 bits of the id: 4294967301 comes back as 5. GetObjectId gives the whole value.
int CNetHandler::GetID() const {
    return static_cast<int>(m_record->entry.id);
}

int64_t CNetHandler::GetObjectId() const {
    return m_record->entry.id;
}

void CNetHandler::AddRef() {
    m_record->useCount->increment();
}

void CNetHandler::Release() {
    if (m_record->useCount->decrement() != 0) {
        return;
    }
    // closeDone keeps handle_close to one run even if the count rises and falls to zero again. The
    // lock is left before the hook and nothing of the object is touched after it, so an override
    // may delete the object.
    m_record->lock.enter();
    if (m_record->closeDone != 0) {
        m_record->lock.leave();
        return;
    }
    m_record->closeDone = 1;
    m_record->lock.leave();
    handle_close(this);
}

void CNetHandler::IncSockCount() {
    m_record->sockCount->increment();
}

void CNetHandler::DecSockCount() {
    m_record->sockCount->decrement();
}

int CNetHandler::GetSockCount() const {
    return m_record->sockCount->value();
}

int CNetHandler::GetUseCount() const {
    return m_record->useCount->value();
}

bool CNetHandler::IsClosing() {
    m_record->lock.enter();
    bool closing = m_record->state != SNetHandlerRecord::kOpen;
    m_record->lock.leave();
    return closing;
}

int CNetHandler::RegisterSock(CSock* sock, int mask, int timeoutMicroseconds) {
    m_record->lock.enter();
    if (m_record->state != SNetHandlerRecord::kOpen) {
        m_record->lock.leave();
        return -1;
    }
    // Taken under the same lock that showed the state open, so a Close right after cannot let the
    // count reach zero while CNetSock still uses the handler.
    AddRef();
    m_record->lock.leave();
    int result = CNetSock::RegisterSock(this, sock, mask, timeoutMicroseconds);
    Release();
    return result;
}

int CNetHandler::UnregisterSock(CSock* sock, int mask) {
    return CNetSock::UnregisterSock(this, sock, mask);
}

int CNetHandler::RemoveSock(CSock* sock) {
    return CNetSock::RemoveSock(this, sock);
}

void CNetHandler::PreferIdleReader(CSock* sock) {
    CNetSock::PreferIdleReader(this, sock);
}

void CNetHandler::Notify(int receiverId, int messageType, int attachment) {
    CMessage::Notify(m_record->entry.id, receiverId, messageType, static_cast<int64_t>(attachment), false);
}

int64_t CNetHandler::SetTimer(int64_t intervalMicroseconds) {
    if (IsClosing()) {
        return 0;
    }
    return CNetTimer::StartTimer(this, intervalMicroseconds);
}

void CNetHandler::Close() {
    m_record->lock.enter();
    if (m_record->state != SNetHandlerRecord::kOpen) {
        m_record->lock.leave();
        return;
    }
    // A second Close finds the state changed and returns, so the message is posted once. From here
    // on RegisterSock answers -1 and SetTimer 0.
    m_record->state = SNetHandlerRecord::kClosing;
    m_record->lock.leave();
    CMessage::NotifyUrgent(m_record->entry.id, static_cast<int>(m_record->entry.id), kMessageClose);
}

std::string CNetHandler::ClassName() const {
    // typeid gives the dynamic type, so a derived object prints its own name. The demangled text
    // is malloc'ed, hence the copy before free; if demangling fails, the mangled name serves.
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

}  // namespace NetFramework
}  // namespace General
