/*
 * Opens a listening TCP socket and turns incoming connections into CSock objects. Open creates,
 * configures, binds and listens, and enters the listener in CSockManager only after all steps
 * succeeded. Accept registers the new descriptor first and then attaches it to the caller's
 * object, which finds that status and shares it. AcceptNew wraps this with a stream object that it
 * creates itself.
 */
#include "infra/net/CSockAcceptor.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "infra/net/CSockAddrIPv4.h"
#include "infra/net/CSockAddrIPv6.h"
#include "infra/net/CSockAddrStorage.h"
#include "infra/net/CSockManager.h"
#include "infra/net/CSockStream.h"
#include "infra/net/NetLog.h"
#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

namespace {

// Returns the port in host order: the bytes 0x1F 0x90 give 8080. Families other than AF_INET6 are
// read as sockaddr_in.
int portOf(const sockaddr_storage& raw) {
    if (raw.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&raw)->sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in*>(&raw)->sin_port);
}

}  // namespace

CSockAcceptor::CSockAcceptor() : CSock(-1, SOCK_TYPE_ACCEPTOR) {
    // Enters the object with an empty status, which Open later replaces with that of the new
    // descriptor.
    registerObject();
}

// Returns 0 or -1. After a failure past the socket call the object still holds the descriptor; the
// next Open or the destructor closes it, so the error paths do not.
int CSockAcceptor::Open(const CSockAddr* local, int v6Only) {
    if (m_sockfd >= 0) {
        NET_LOG(3, "this:%p %s : socket fd[%d] has opened, close old first\n", static_cast<void*>(this),
                NET_FN, m_sockfd);
        // Runs before the new address is checked, so the old listener is gone even if that address
        // is then refused.
        Close();
    }
    int family = local ? local->GetSockFamily() : 0;
    if (family != CSockAddr::SOCKADDR_TYPE_IPV4 && family != CSockAddr::SOCKADDR_TYPE_IPV6) {
        NET_LOG(2, "this:%p %s : invalid local addresst type[%u]!\n", static_cast<void*>(this), NET_FN,
                static_cast<unsigned>(local ? local->GetType() : 0));
        return -1;
    }
    int nativeFamily = family == CSockAddr::SOCKADDR_TYPE_IPV6 ? AF_INET6 : AF_INET;
    // SOCK_CLOEXEC keeps the listener out of programs started with exec, which would otherwise
    // hold the port.
    int fd = ::socket(nativeFamily, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        netTakeErrno();
        NET_LOG(2, "this:%p %s : socket failed, error:%d,%s\n", static_cast<void*>(this), NET_FN,
                netGetLastError(), netErrorText(netGetLastError()).c_str());
        return -1;
    }
    adoptNewDescriptor(fd);
    int one = 1;
    // Has to come before bind to have an effect there; it allows a restart while old connections
    // on the port are in TIME_WAIT.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0) {
        netTakeErrno();
        NET_LOG(2, "this:%p %s : set reuseaddr failed! fd[%d], error:%d,%s\n", static_cast<void*>(this),
                NET_FN, fd, netGetLastError(), netErrorText(netGetLastError()).c_str());
        return -1;
    }
    if (nativeFamily == AF_INET6) {
        // Only the value 1 restricts the socket to IPv6; 0, 2 or -1 all give dual stack. The
        // option is written in both cases because the system default can differ, and it must be
        // set before bind.
        int only = v6Only == 1 ? 1 : 0;
        if (setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof(only)) != 0) {
            netTakeErrno();
            NET_LOG(2, "this:%p %s : set IPV6_V6ONLY failed! fd[%d], error:%d, %s\n",
                    static_cast<void*>(this), NET_FN, fd, netGetLastError(),
                    netErrorText(netGetLastError()).c_str());
            return -1;
        }
    }
    sockaddr_storage raw{};
    local->GetAddr(reinterpret_cast<sockaddr*>(&raw));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&raw), static_cast<socklen_t>(local->GetAddrLen())) != 0) {
        netTakeErrno();
        NET_LOG(2, "this:%p %s : bind failed! port[%d] fd[%d], error:%d, %s\n", static_cast<void*>(this),
                NET_FN, portOf(raw), fd, netGetLastError(), netErrorText(netGetLastError()).c_str());
        return -1;
    }
    if (::listen(fd, kBacklog) != 0) {
        netTakeErrno();
        NET_LOG(2, "this:%p %s : listen failed! fd[%d], error:%d, %s\n", static_cast<void*>(this), NET_FN, fd,
                netGetLastError(), netErrorText(netGetLastError()).c_str());
        return -1;
    }
    // Applies the stored mode, so accept4 does not wait on the listener unless blocking was
    // switched on.
    if (set_block_opt() != 0) {
        return -1;
    }
    CSockManager::ListenStatusPtr listen(
        new CListenSocketStatus(fd, static_cast<uint16_t>(portOf(raw)), family));
    // Done last, so a socket that failed to bind or listen does not appear among the listeners;
    // the close paths in CSock remove the entry.
    CSockManager::instance().insertValueByListenFD(fd, listen);
    return 0;
}

// Fills an existing object with the next connection. remote may be null, and then the storage kind
// merely lets the check pass. Both arguments are checked before accept4, so a refused call leaves
// the connection in the queue.
int CSockAcceptor::Accept(CSock* into, CSockAddr* remote) {
    int kind = remote ? remote->GetType() : CSockAddr::SOCKADDR_TYPE_STORAGE;
    if (kind != CSockAddr::SOCKADDR_TYPE_IPV4 && kind != CSockAddr::SOCKADDR_TYPE_IPV6 &&
        kind != CSockAddr::SOCKADDR_TYPE_STORAGE) {
        NET_LOG(2, "this:%p %s : invalid local address type[%u]!\n", static_cast<void*>(this), NET_FN,
                static_cast<unsigned>(kind));
        return -1;
    }
    if (into == nullptr) {
        return -1;
    }
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    int fd = ::accept4(m_sockfd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        int error = netTakeErrno();
        // Soft errors are not logged, but the caller gets -1 for them as well.
        if (!netIsSoftError(error)) {
            NET_LOG(2, "this:%p %s : accept failed! fd[%d], error:%d, %s\n", static_cast<void*>(this), NET_FN,
                    m_sockfd, error, netErrorText(error).c_str());
        }
        return -1;
    }
    CSockManager::StatusPtr status(new CSocketStatus(fd, true));
    // Must precede Attach, which would otherwise take the descriptor for an externally created one
    // and log a warning.
    CSockManager::instance().insertValueByFD(fd, status);
    if (remote != nullptr) {
        if (kind == CSockAddr::SOCKADDR_TYPE_IPV4) {
            if (peer.ss_family == AF_INET) {
                static_cast<CSockAddrIPv4*>(remote)->SetAddr(reinterpret_cast<const sockaddr_in*>(&peer));
            } else {
                // Only the address is lost: remote stays unchanged and the connection is still
                // attached.
                NET_LOG(3, "this:%p a ipv6 address can't be put into CSockAddrIPv4!\n",
                        static_cast<void*>(this));
            }
        } else if (kind == CSockAddr::SOCKADDR_TYPE_IPV6) {
            static_cast<CSockAddrIPv6*>(remote)->SetAddr(reinterpret_cast<const sockaddr_in6*>(&peer));
        } else {
            static_cast<CSockAddrStorage*>(remote)->SetAddr(reinterpret_cast<const sockaddr*>(&peer));
        }
    }
    // Attach fails in two ways. If the object already held another descriptor, the new one has no
    // owner; if only setting the mode failed, the object holds the new one and will close it, so
    // closing here would close it twice.
    if (into->Attach(fd) != 0) {
        NET_LOG(2, "this:%p %s : Attach sockfd failed, m_sockfd: %d, sockfd :%d\n", static_cast<void*>(this),
                NET_FN, into->GetHandle(), fd);
        // The descriptor belongs to nobody: close it rather than leak it.
        if (into->GetHandle() != fd) {
            // As in CSock, the entry goes before the close, since the number can be reused
            // straight away.
            CSockManager::instance().eraseValueByFD(fd);
            status->open = false;
            ::close(fd);
        }
        return -1;
    }
    return 0;
}

// The caller owns the returned stream. A nullptr can also just mean that no connection was
// waiting.
CSock* CSockAcceptor::AcceptNew(CSockAddr* remote) {
    auto* stream = new CSockStream();
    if (Accept(stream, remote) != 0) {
        // If Attach had already taken the descriptor, the CSock destructor closes it here.
        delete stream;
        return nullptr;
    }
    return stream;
}

}  // namespace NetFramework
}  // namespace General
