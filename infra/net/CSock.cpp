/*
 * Owns one socket descriptor and keeps its open state in step with CSockManager. A status object
 * is shared between the registry's entry for the descriptor and its entry for the CSock, so
 * closing through one object is visible to another that holds the same descriptor. Attach and
 * adoptNewDescriptor link the two entries, Detach unlinks the object, and the close paths remove
 * the descriptor's entries before the number is released. The blocking mode lives in m_block and
 * is applied whenever a descriptor is present.
 */
#include "infra/net/CSock.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "infra/net/CSockAddrIPv4.h"
#include "infra/net/CSockAddrIPv6.h"
#include "infra/net/CSockAddrStorage.h"
#include "infra/net/CSockManager.h"
#include "infra/net/NetLog.h"
#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

namespace {

// Changes O_NONBLOCK alone and keeps the other status flags. The second fcntl is skipped when the
// flag already has the wanted value.
int applyNonBlocking(int fd, bool nonBlocking) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) {
        return -1;
    }
    int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (wanted == flags) {
        return 0;
    }
    return fcntl(fd, F_SETFL, wanted);
}

// Hands a raw address found by getsockname/getpeername to an address object of a fitting kind.
int storeAddress(const sockaddr_storage& raw, CSockAddr* out) {
    // The kind must fit the family: an IPv6 address for an IPv4 object gives -2, while a storage
    // object takes both families.
    int kind = out->GetType();
    if (raw.ss_family == AF_INET && kind == CSockAddr::SOCKADDR_TYPE_IPV4) {
        return static_cast<CSockAddrIPv4*>(out)->SetAddr(reinterpret_cast<const sockaddr_in*>(&raw));
    }
    if (raw.ss_family == AF_INET6 && kind == CSockAddr::SOCKADDR_TYPE_IPV6) {
        return static_cast<CSockAddrIPv6*>(out)->SetAddr(reinterpret_cast<const sockaddr_in6*>(&raw));
    }
    if ((raw.ss_family == AF_INET || raw.ss_family == AF_INET6) && kind == CSockAddr::SOCKADDR_TYPE_STORAGE) {
        return static_cast<CSockAddrStorage*>(out)->SetAddr(reinterpret_cast<const sockaddr*>(&raw));
    }
    return -2;
}

}  // namespace

// The base constructors do not enter the object in the registry; subclasses call registerObject
// for that.
CSock::CSock() : m_sockfd(-1), m_type(SOCK_TYPE_PLAIN) {}

CSock::CSock(int fd, int type) : m_sockfd(fd), m_type(type) {}

CSock::~CSock() {
    // real_Close rather than Close, because Close refuses the SSL types. It must run before the
    // erase, as it looks up the status by this object.
    real_Close();
    CSockManager::instance().eraseValueBySock(this);
}

void CSock::registerObject() {
    CSockManager::instance().insertValueBySock(this, CSockManager::StatusPtr());
}

// Stores the same status under both keys, so marking it closed through the object also reaches
// holders who found it by descriptor.
void CSock::adoptNewDescriptor(int fd) {
    CSockManager::StatusPtr status(new CSocketStatus(fd, true));
    CSockManager::instance().insertValueByFD(fd, status);
    CSockManager::instance().setValueBySock(this, status);
    m_sockfd = fd;
}

void CSock::closeRaw() {
    if (m_sockfd < 0) {
        return;
    }
    CSockManager::StatusPtr status;
    if (CSockManager::instance().findValueBySock(this, status) == 0) {
        status->open = false;
    }
    // The entries go before the close: once closed, the number can be handed to another thread,
    // and a late erase would remove that thread's new entry.
    CSockManager::instance().eraseValueByFD(m_sockfd);
    CSockManager::instance().eraseValueByListenFD(m_sockfd);
    ::close(m_sockfd);
    m_sockfd = -1;
}

void CSock::SetBlockOpt(bool block) {
    if (block == m_block) {
        return;
    }
    // Stored first because set_block_opt reads it. Without a descriptor the call succeeds and the
    // mode is applied by a later Attach.
    m_block = block;
    if (set_block_opt() != 0) {
        NET_LOG(2, "this:%p %s : SetBlockOpt failed! fd[%d], error:%d,%s\n", static_cast<void*>(this), NET_FN,
                m_sockfd, netGetLastError(), netErrorText(netGetLastError()).c_str());
    }
}

// Having no descriptor counts as success; a descriptor whose shared status is already closed is
// refused, since its number may by now belong to another socket.
int CSock::set_block_opt() {
    if (m_sockfd < 0) {
        return 0;
    }
    CSockManager::StatusPtr status;
    if (CSockManager::instance().findValueBySock(this, status) == 0 && !status->open) {
        NET_LOG(3, "this:%p SockManager error! %s failed! sockfd: %d is INVALID\n", static_cast<void*>(this),
                NET_FN, m_sockfd);
        return -1;
    }
    // The sense is inverted: m_block starts as false, so a socket is non-blocking unless
    // SetBlockOpt(true) was called.
    if (applyNonBlocking(m_sockfd, !m_block) != 0) {
        netTakeErrno();
        NET_LOG(2, "this:%p %s : set socket block failed! fd[%d], error:%d,%s\n", static_cast<void*>(this),
                NET_FN, m_sockfd, netGetLastError(), netErrorText(netGetLastError()).c_str());
        return -1;
    }
    return 0;
}

// Takes over a descriptor only when none is held. On -1 the caller has to compare GetHandle() with
// fd: if they are equal, the object has taken the descriptor and only setting the mode failed.
int CSock::Attach(int fd) {
    if (m_sockfd >= 0) {
        NET_LOG(2, "this:%p %s : Attach sockfd failed, m_sockfd: %d is valid, sockfd :%d\n",
                static_cast<void*>(this), NET_FN, m_sockfd, fd);
        return -1;
    }
    CSockManager::StatusPtr status;
    // A descriptor already known keeps its status object, so all its holders see the same open
    // flag; an unknown one gets a new status.
    if (CSockManager::instance().findValueByFD(fd, status) == 0) {
        CSockManager::instance().setValueBySock(this, status);
    } else {
        NET_LOG(3, "this:%p %s : Externally created sockfd: %d\n", static_cast<void*>(this), NET_FN, fd);
        CSockManager::StatusPtr created(new CSocketStatus(fd, true));
        CSockManager::instance().insertValueByFD(fd, created);
        CSockManager::instance().setValueBySock(this, created);
    }
    m_sockfd = fd;
    int pending = 0;
    socklen_t length = sizeof(pending);
    // Reading SO_ERROR also clears the pending error. It is only logged and does not make Attach
    // fail.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
        netTakeErrno();
        NET_LOG(3, "this:%p %s : getsockopt error, fd: %d, error:%d, %s\n", static_cast<void*>(this), NET_FN,
                fd, netGetLastError(), netErrorText(netGetLastError()).c_str());
    } else if (pending != 0) {
        NET_LOG(3, "this:%p %s : error: %d\n", static_cast<void*>(this), NET_FN, netErrorFromErrno(pending));
    }
    return set_block_opt() == 0 ? 0 : -1;
}

// Hands the open descriptor to the caller, or -1 if there was none. The entry by descriptor stays,
// so a later Attach of the same number finds its status again.
int CSock::Detach() {
    CSockManager::instance().setValueBySock(this, CSockManager::StatusPtr());
    int fd = m_sockfd;
    m_sockfd = -1;
    return fd;
}

int CSock::real_Close() {
    if (m_sockfd < 0) {
        return -1;
    }
    CSockManager::StatusPtr status;
    bool known = CSockManager::instance().findValueBySock(this, status) == 0;
    // Another holder has closed this descriptor. Closing the number again could hit an unrelated
    // socket that has since received it.
    if (known && !status->open) {
        NET_LOG(3, "this:%p SockManager error! %s failed! fd: %d is INVALID\n", static_cast<void*>(this),
                NET_FN, m_sockfd);
        return -1;
    }
    // Erased before the close for the same reason as in closeRaw: the number may be reused
    // immediately.
    CSockManager::instance().eraseValueByFD(m_sockfd);
    CSockManager::instance().eraseValueByListenFD(m_sockfd);
    if (::close(m_sockfd) != 0) {
        netTakeErrno();
        NET_LOG(2, "this:%p CSock::Close failed! fd[%d], error:%d,%s\n", static_cast<void*>(this), m_sockfd,
                netGetLastError(), netErrorText(netGetLastError()).c_str());
        // Linux releases the number even when close reports an error such as EINTR, so it is
        // forgotten here and not tried again.
        m_sockfd = -1;
        return -1;
    }
    if (known) {
        status->open = false;
    }
    m_sockfd = -1;
    return 0;
}

// For the two SSL types this returns -1 and leaves the descriptor open; for the others it is
// real_Close.
int CSock::Close() {
    if (m_sockfd < 0) {
        return -1;
    }
    if (m_type == SOCK_TYPE_SSL_STREAM || m_type == SOCK_TYPE_SSL_ASYNC_STREAM) {
        NET_LOG(2, "this:%p CSock::Close ssl_socket fd: %d, Type: %u\n", static_cast<void*>(this), m_sockfd,
                static_cast<unsigned>(m_type));
        return -1;
    }
    return real_Close();
}

// Needs an address object that fits the socket's family. A mismatch gives -1 just like a failed
// getsockname, but without a log line.
int CSock::GetLocalAddr(CSockAddr* out) const {
    if (out == nullptr) {
        NET_LOG(3, "this:%p %s : Invalid local addresst type! fd:%d\n", static_cast<const void*>(this),
                NET_FN, m_sockfd);
        return -1;
    }
    sockaddr_storage raw{};
    // The size of sockaddr_in6 is enough for both families storeAddress accepts.
    socklen_t length = sizeof(sockaddr_in6);
    if (getsockname(m_sockfd, reinterpret_cast<sockaddr*>(&raw), &length) != 0) {
        netTakeErrno();
        NET_LOG(3, "this:%p %s : getsockname failed! fd[%d], error:%d,%s\n", static_cast<const void*>(this),
                NET_FN, m_sockfd, netGetLastError(), netErrorText(netGetLastError()).c_str());
        return -1;
    }
    int result = storeAddress(raw, out);
    return result == 0 ? 0 : -1;
}

// Fails with -1 on an unconnected socket. An IPv4 peer on a dual-stack IPv6 socket is reported as
// a mapped IPv6 address, so an IPv4 object is refused there.
int CSock::GetRemoteAddr(CSockAddr* out) const {
    if (out == nullptr) {
        NET_LOG(3, "this:%p %s : Invalid remote addresst type! fd:%d\n", static_cast<const void*>(this),
                NET_FN, m_sockfd);
        return -1;
    }
    sockaddr_storage raw{};
    socklen_t length = sizeof(sockaddr_in6);
    if (getpeername(m_sockfd, reinterpret_cast<sockaddr*>(&raw), &length) != 0) {
        netTakeErrno();
        NET_LOG(3, "this:%p %s : getpeername failed! fd[%d], error:%d,%s\n", static_cast<const void*>(this),
                NET_FN, m_sockfd, netGetLastError(), netErrorText(netGetLastError()).c_str());
        return -1;
    }
    int result = storeAddress(raw, out);
    if (result == -2) {
        NET_LOG(3, "this:%p %s : Unkonw Sockaddr Type[%u].\n", static_cast<const void*>(this), NET_FN,
                static_cast<unsigned>(out->GetType()));
        return -1;
    }
    return result == 0 ? 0 : -1;
}

}  // namespace NetFramework
}  // namespace General
